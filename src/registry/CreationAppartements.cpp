// Automatic apartment creation.
#include "registry/CreationAppartements.h"

#include "registry/Appartements.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Refus.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <limits>

namespace registre {

namespace {

// Line ending that joins the lines of both prompts.
const QString kFinLigne = QStringLiteral("\r\n");

QString questionNombre() {
    return QStringList{QStringLiteral("La création automatique d'appartements permet"),
                       QStringLiteral("de créer en une seule fois tous les appartements"),
                       QStringLiteral("de votre résidence."), QString(),
                       QStringLiteral("Combien d'appartements voulez-vous créer ?")}
        .join(kFinLigne);
}

QString questionRacine() {
    return QStringList{QStringLiteral("Vous pouvez définir une racine commune pour les"),
                       QStringLiteral("appartements. Par exemple, si vous définissez 'A'"),
                       QStringLiteral("comme racine commune, les appartements"),
                       QStringLiteral("se nommeront : 'A01', 'A02', etc..."),
                       QString(),
                       QStringLiteral("Entrez la racine commune à utiliser :")}
        .join(kFinLigne);
}

// The value of a text that passed the number test, read with the same decimal separator.
double valeurNombre(const QString& texte) {
    // The user's locale separator is turned into '.', and the text is read with the C locale. In a
    // French locale, "2,5" becomes "2.5" and then 2.5.
    QString t = texte.trimmed();
    t.replace(QLocale().decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (ok)
        return v;
    // Out of range: a huge magnitude (or a tiny one, with a negative exponent).
    const qsizetype e = t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    // When the read fails, a negative exponent is taken as an underflow to 0: "1e-400" gives 0.
    // Any other failure gives an infinity of the text's sign: "1e400" gives +inf, which
    // lireNombreAppartements then reports as TropGrand.
    if (e >= 0 && t.mid(e + 1).startsWith(QLatin1Char('-')))
        return 0.0;
    return t.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::infinity()
                                          : std::numeric_limits<double>::infinity();
}

// Numbers run from 1 to `demande.nombre`, each padded to the same width.
QStringList nomsAppartements(const QString& racine, const NombreDemande& demande) {
    QStringList noms;
    noms.reserve(demande.nombre);
    for (int i = 1; i <= demande.nombre; ++i)
        noms << nomAppartementAuto(racine, i, demande.largeur);
    return noms;
}

} // namespace

// An empty or non-numeric answer returns Rien. Rounding: "2.5" gives 2 and "3.5" gives 4, while
// "0.4" gives 0 and is rejected as not above 0, as is NaN. Infinity counts as above 32767.
NombreDemande lireNombreAppartements(const QString& reponse) {
    NombreDemande demande;
    if (reponse.isEmpty() || !EstNumerique(reponse))
        return demande;
    // nearbyint rounds halves to the even number in the default rounding mode.
    const double nombre = std::nearbyint(valeurNombre(reponse));
    if (!(nombre > 0))
        return demande;
    if (nombre > std::numeric_limits<qint16>::max()) {
        demande.issue = NombreDemande::TropGrand;
        return demande;
    }
    demande.issue = NombreDemande::Creer;
    demande.nombre = int(nombre);
    // The width is the length of the text as typed. "10" gives width 2, so A01 to A10; "010" gives
    // width 3, so A001 to A010.
    demande.largeur = int(reponse.size());
    return demande;
}

QString nomAppartementAuto(const QString& racine, int numero, int largeur) {
    // rightJustified does not truncate, so number 100 at width 2 stays "100".
    return racine + QString::number(numero).rightJustified(largeur, QLatin1Char('0'));
}

// Cancelling the count prompt gives an empty answer, which reads as Rien and returns false without
// any message.
bool creationAutomatiqueAppartements(qint32 idCage) {
    const QString reponse = dialogues()
                                .saisirAvecTitre(QStringLiteral("Nombre d'appartements"),
                                                 questionNombre(), QStringLiteral("10"))
                                .value_or(QString());
    const NombreDemande demande = lireNombreAppartements(reponse);
    if (demande.issue == NombreDemande::TropGrand) {
        Avertir("MsgBox", "ErrNbAppartTrop",
                "On ne peut pas créer plus de 32767 appartements en une fois !");
        return false;
    }
    if (demande.issue != NombreDemande::Creer)
        return false;
    // Cancel gives an empty prefix: the apartments are still created.
    const QString racine =
        dialogues()
            .saisirAvecTitre(QStringLiteral("Racine commune"), questionRacine(), QString())
            .value_or(QString());
    const store::Resultat<BilanCreation> bilan =
        creerAppartementsEnSerie(idCage, nomsAppartements(racine, demande));
    if (!bilan) {
        avertirEcritureRefusee(bilan.refus());
        return false;
    }
    // The counts are reported whether or not any apartment was created.
    dialogues().message(LireTexte("MsgBox", "MsgCreationAuto",
                                  "Appartements créés : %1*/*Appartements ignorés car leur nom "
                                  "existe déjà dans la résidence : %2")
                            .arg(bilan->creees)
                            .arg(bilan->ignorees),
                        Icone::Information, Boutons::Ok);
    // False when every name was skipped.
    return bilan->creees > 0;
}

} // namespace registre
