// Start-up sequence.
#include "shell/Demarrage.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "store/Base.h"
#include "store/Sauvegarde.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString& nomChoisi() {
    static QString nom;
    return nom;
}

// Tells the person why the database cannot be used. Missing, or not a database of this program:
// the historical message.
void signalerBaseInutilisable(store::EtatBase etat, const QString& chemin) {
    const QString fichier = QStringLiteral("\r\n") + QDir::toNativeSeparators(chemin);
    switch (etat) {
    case store::EtatBase::Verrouillee:
        dialogues().avertir(LireTexte("MsgBox", "ErrBaseVerrouillee",
                                      "La base de données est verrouillée par un autre "
                                      "programme.*/*Fermez-le, puis relancez Portiva.") +
                            fichier);
        break;
    case store::EtatBase::LectureSeule:
        dialogues().avertir(LireTexte("MsgBox", "ErrBaseLectureSeule",
                                      "La base de données est en lecture seule : Portiva ne "
                                      "peut pas y enregistrer.*/*Donnez le droit d'écriture sur "
                                      "le fichier et son dossier, puis relancez Portiva.") +
                            fichier);
        break;
    case store::EtatBase::Endommagee:
        dialogues().avertir(LireTexte("MsgBox", "ErrBaseEndommagee",
                                      "La base de données est endommagée !*/*Remplacez-la par "
                                      "votre dernière sauvegarde, puis relancez Portiva.") +
                            fichier);
        break;
    case store::EtatBase::VersionPlusRecente:
        dialogues().avertir(LireTexte("MsgBox", "ErrBaseVersion",
                                      "Cette base de données vient d'une version plus récente "
                                      "de Portiva.*/*Installez cette version pour l'ouvrir.") +
                            fichier);
        break;
    default:
        Avertir("Msgbox", "ErrBase", "Aucune base de donnée détectée !");
        break;
    }
}

QString lireSysteme(const char* cle, const char* defaut) {
    return LireIni(etat().CheminIni, QStringLiteral("System"), QLatin1String(cle),
                   QLatin1String(defaut), false);
}
} // namespace

bool estAspectBravena(const QString& nomBase) {
    return nomBase == QLatin1String("BravenaSoft");
}

QString nomBaseExecutable() {
    if (!nomChoisi().isEmpty())
        return nomChoisi();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void definirNomBaseExecutable(const QString& nom) {
    nomChoisi() = nom;
}

QString fichierLangue(const QString& langue) {
    const QString code = langue.toUpper();
    if (code == QLatin1String("ENG"))
        return QStringLiteral("English.lng");
    if (code == QLatin1String("DK"))
        return QStringLiteral("Danemark.lng");
    if (code == QLatin1String("NO"))
        return QStringLiteral("Norwegian.lng");
    return QStringLiteral("French.lng");
}

bool demarrer() {
    Declaration& d = etat();
    d.CheminIni = cheminApplication(QStringLiteral("Portiva.ini"));
    d.CheminLangue =
        cheminApplication(QStringLiteral("Lang/") + fichierLangue(lireSysteme("Langue", "Fr")));
    d.CheminAide = cheminApplication(estAspectBravena(nomBaseExecutable())
                                         ? QStringLiteral("Aide BravenaSoft.hlp")
                                         : QStringLiteral("Aide/AidePortiva.htm"));
    d.TimingFactor = 1.0f;
    d.ModeDebug = lireSysteme("ModeDebug", "No").toUpper() == QLatin1String("YES");
    d.CheminBase = cheminApplication(lireSysteme("Base", "base.mdb"));
    d.MotDePasseBase = lireSysteme("MotDePasseBase", "");

    // The quick check finds a damaged file before anything is read from it or written into it.
    const store::Diagnostic base =
        store::ouvrirBase(d.CheminBase, d.MotDePasseBase,
                          QLatin1String(store::kConnexionPrincipale), store::Verification::Rapide);
    if (!base) {
        signalerBaseInutilisable(base.etat, d.CheminBase);
        return false;
    }
    store::supprimerRestes(QFileInfo(d.CheminBase).absolutePath());
    return true;
}
