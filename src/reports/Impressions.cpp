// The residence printout.
#include "reports/Impressions.h"

#include "reports/FenetreImpression.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Refus.h"
#include "shell/TouchesFonction.h"
#include "store/Base.h"

#include <QSaveFile>

#include <algorithm>

namespace {

// The line width that Centrer centres on.
constexpr int kLargeurPage = 80;
const QString kVersion = QStringLiteral("V1.0.2");

// Every table line starts with this 4-space margin, and the separator is 4 + 60 = 64 columns wide.
QString marge() {
    return Repeter(QLatin1Char(' '), 4);
}

QString separateur() {
    return marge() + Repeter(QLatin1Char('-'), 60);
}

// An empty line, the title, a rule as long as the title, an empty line.
void titreSection(QStringList& lignes, const QString& titre) {
    // The rule has as many dashes as the title has UTF-16 units; for example, a 12-character title
    // gets 12 dashes.
    lignes << QString() << titre << Repeter(QLatin1Char('-'), static_cast<int>(titre.size()))
           << QString();
}

// AspectBravena chooses the program name shown. The underline of the residence line is as long as
// "Résidence : " plus the name, and is centred independently of it.
void entete(QStringList& lignes, const QString& nomRes, const QDate& date) {
    const QString programme =
        etat().AspectBravena ? QStringLiteral("BravenaSoft") : QStringLiteral("Portiva");
    const QString residence = QStringLiteral("Résidence : ") + nomRes;
    lignes << QString() << Centrer(programme + QLatin1Char(' ') + kVersion) << QString()
           << Centrer(residence)
           << Centrer(Repeter(QLatin1Char('='), static_cast<int>(residence.size()))) << QString()
           << QStringLiteral("Date : ") + date.toString(QStringLiteral("dd/MM/yyyy")) << QString();
}

// A door marked both prox and hf is shown as Prox; a door with neither flag leaves the Type column
// empty.
QString typePorte(const PorteImprimee& porte) {
    if (porte.prox)
        return QStringLiteral("Prox");
    return porte.hf ? QStringLiteral("HF") : QString();
}

void sectionPortes(QStringList& lignes, const QList<PorteImprimee>& portes) {
    titreSection(lignes, QStringLiteral("Liste des accès gérés sur cette résidence :"));
    // The columns are a 4-space margin, a 20-character name, a space, a 10-character code, 3
    // spaces and the type. Longer names and codes are cut to their width.
    lignes << marge() + Completer(QStringLiteral("Portes"), 20) + QLatin1Char(' ') +
                  Completer(QStringLiteral("N° canon"), 10) + QStringLiteral("   Type");
    for (const PorteImprimee& porte : portes)
        lignes << marge() + Completer(porte.nom, 20) + QLatin1Char(' ') +
                      Completer(porte.serie, 10) + QStringLiteral("   ") + typePorte(porte);
}

// The Prox column holds the mark unless the door is granted by radio, which wins.
QString marqueDroit(const DroitPorte& droit) {
    // Both mark columns are 9 wide, matching the 9-character "  Prox   " and "   HF    " headers.
    // For example, a door granted by radio gives 9 blanks followed by "    X    ", putting the X
    // under HF.
    const QString vide = Repeter(QLatin1Char(' '), 9);
    const QString marque = QStringLiteral("    X    ");
    if (droit.hf)
        return vide + marque;
    return droit.prox ? marque + vide : vide + vide;
}

void sectionAutorisations(QStringList& lignes, const QList<AutorisationImprimee>& autorisations) {
    titreSection(lignes, QStringLiteral("Liste des autorisations déclarées sur cette résidence :"));
    // With no authorisations, only the title is printed, without the column header.
    if (autorisations.isEmpty())
        return;
    lignes << marge() + Completer(QStringLiteral("Autorisations"), 20) +
                  Completer(QStringLiteral("Portes"), 20) + QLatin1Char(' ') +
                  QStringLiteral("  Prox   ") + QStringLiteral("   HF    ")
           << separateur();
    for (const AutorisationImprimee& a : autorisations) {
        // The authorisation's name appears only on its first door line. An authorisation without
        // doors prints only its separator.
        bool premiere = true;
        for (const DroitPorte& droit : a.droits) {
            lignes << marge() + Completer(premiere ? a.nom : QString(), 20) +
                          Completer(droit.porte, 20) + QLatin1Char(' ') + marqueDroit(droit);
            premiere = false;
        }
        lignes << separateur();
    }
}

void sectionAppartements(QStringList& lignes, const QList<AppartementImprime>& appartements) {
    titreSection(lignes,
                 QStringLiteral("Liste des appartements et des clés sur cette résidence :"));
    // With no apartments, only the title is printed.
    if (appartements.isEmpty())
        return;
    lignes << marge() + Completer(QStringLiteral("Appartements"), 20) +
                  Completer(QStringLiteral("Clés"), 20) +
                  Completer(QStringLiteral("Autorisations"), 20)
           << separateur();
    for (const AppartementImprime& appartement : appartements) {
        bool premiere = true;
        for (const CleImprimee& cle : appartement.cles) {
            lignes << marge() + Completer(premiere ? appartement.nom : QString(), 20) +
                          Completer(cle.serie, 20) + Completer(cle.autorisation, 20);
            premiere = false;
        }
        lignes << separateur();
    }
}

} // namespace

// The text is cut to n, then padded to n. For example, "Porte" with n = 8 gives "Porte   ", and a
// 25-character name with n = 20 keeps its first 20 characters.
QString Completer(const QString& texte, int n) {
    return texte.left(n).leftJustified(n, QLatin1Char(' '));
}

QString Repeter(QChar c, int n) {
    // A negative count gives an empty string; Centrer relies on this.
    return QString(std::max(n, 0), c);
}

QString Centrer(const QString& texte) {
    // The padding is half of what is left, rounded down. For example, a 30-character text gets (80
    // − 30) / 2 = 25 spaces, and a 31-character one gets 24. Text longer than 80 gets none.
    return Repeter(QLatin1Char(' '), (kLargeurPage - static_cast<int>(texte.size())) / 2) + texte;
}

// The header comes first, then the doors, authorisations and apartments sections, in that order.
QStringList LignesImpression(const DonneesImpression& donnees, const QString& nomRes,
                             const QDate& date) {
    QStringList lignes;
    entete(lignes, nomRes, date);
    sectionPortes(lignes, donnees.portes);
    sectionAutorisations(lignes, donnees.autorisations);
    sectionAppartements(lignes, donnees.appartements);
    return lignes;
}

store::Resultat<QStringList> LignesImpression(qint32 idRes, const QString& nomRes,
                                              const QDate& date) {
    // Reads through the default connection, as the manager in etat().IdGest.
    const auto donnees = lireDonneesImpression(idRes, etat().IdGest);
    if (!donnees)
        return donnees.refus();
    return LignesImpression(*donnees, nomRes, date);
}

bool ImprimerResidence(qint32 idRes, const QString& nomRes, const QString& chemin) {
    // Checked first, so a closed database gives its own message instead of a read refusal.
    if (!store::baseOuverte()) {
        Avertir("MsgBox", "ErrImpBase",
                "La base de données n'est pas ouverte : impossible d'imprimer la résidence !");
        return false;
    }
    const auto lignes = LignesImpression(idRes, nomRes, QDate::currentDate());
    if (!lignes) {
        // Never an empty or partial report presented as the residence's.
        avertirLectureRefusee(lignes.refus());
        return false;
    }
    QByteArray contenu;
    for (const QString& ligne : *lignes)
        contenu += encoderCp1252(ligne) + "\r\n";
    // Written beside and renamed into place (a link at `chemin` is replaced, never followed),
    // readable by its owner only: it holds the residence's data.
    QSaveFile fichier(chemin);
    // Comparing the written size catches a short write; any failure skips commit, so the previous
    // file at `chemin` stays as it was.
    if (!fichier.open(QIODevice::WriteOnly) ||
        !fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        fichier.write(contenu) != contenu.size() || !fichier.commit()) {
        dialogues().avertir(
            LireTexte("MsgBox", "ErrImpFichier", "Impossible d'écrire le fichier d'impression :") +
            QStringLiteral("\r\n") + chemin);
        return false;
    }
    return true;
}

void enregistrerImpression() {
    // Both functions are handed over as plain function pointers, so neither keeps any state
    // between calls.
    definirImpression(ImprimerResidence);
    definirVisionneuse(afficherFenetreImpression);
}
