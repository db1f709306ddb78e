// The residence printout.
#include "reports/Impressions.h"

#include "reports/FenetreImpression.h"
#include "rights/Autorisations.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/TouchesFonction.h"
#include "store/Requete.h"

#include <QSaveFile>

#include <algorithm>

namespace {

constexpr int kLargeurPage = 80;
const QString kVersion = QStringLiteral("V1.0.2");

QString marge() {
    return Repeter(QLatin1Char(' '), 4);
}

QString separateur() {
    return marge() + Repeter(QLatin1Char('-'), 60);
}

// An empty line, the title, a rule as long as the title, an empty line.
void titreSection(QStringList& lignes, const QString& titre) {
    lignes << QString() << titre << Repeter(QLatin1Char('-'), static_cast<int>(titre.size()))
           << QString();
}

void entete(QStringList& lignes, const QString& nomRes, const QDate& date) {
    const QString programme =
        etat().AspectBravena ? QStringLiteral("BravenaSoft") : QStringLiteral("Portiva");
    const QString residence = QStringLiteral("Résidence : ") + nomRes;
    lignes << QString() << Centrer(programme + QLatin1Char(' ') + kVersion) << QString()
           << Centrer(residence)
           << Centrer(Repeter(QLatin1Char('='), static_cast<int>(residence.size()))) << QString()
           << QStringLiteral("Date : ") + date.toString(QStringLiteral("dd/MM/yyyy")) << QString();
}

QString typePorte(int lect, int hf) {
    if (lect == 1)
        return QStringLiteral("Prox");
    return hf == 1 ? QStringLiteral("HF") : QString();
}

void sectionPortes(QStringList& lignes, qint32 idRes) {
    titreSection(lignes, QStringLiteral("Liste des accès gérés sur cette résidence :"));
    lignes << marge() + Completer(QStringLiteral("Portes"), 20) + QLatin1Char(' ') +
                  Completer(QStringLiteral("N° canon"), 10) + QStringLiteral("   Type");
    store::Requete portes(QStringLiteral("SELECT a.NOM AS NOM, c.SERIE AS SERIE, a.LECT AS LECT, "
                                         "a.HF AS HF FROM Acces a "
                                         "INNER JOIN Bornier b ON a.IDBORN = b.ID "
                                         "INNER JOIN Centrale c ON b.IDCENTRALE = c.ID "
                                         "WHERE a.IDRES = ? AND a.IDCAG = 0 ORDER BY a.NOM, a.ID"),
                          {idRes});
    while (portes.suivant())
        lignes << marge() + Completer(portes.texte(QStringLiteral("NOM")), 20) + QLatin1Char(' ') +
                      Completer(portes.texte(QStringLiteral("SERIE")), 10) + QStringLiteral("   ") +
                      typePorte(portes.entier(QStringLiteral("LECT")),
                                portes.entier(QStringLiteral("HF")));
}

// The Prox column holds the mark unless the door is granted by radio, which wins.
QString marqueDroit(int lect, int c1) {
    const QString vide = Repeter(QLatin1Char(' '), 9);
    const QString marque = QStringLiteral("    X    ");
    if (c1 == 1)
        return vide + marque;
    return lect == 1 ? marque + vide : vide + vide;
}

void sectionAutorisations(QStringList& lignes, qint32 idRes) {
    titreSection(lignes, QStringLiteral("Liste des autorisations déclarées sur cette résidence :"));
    // The printout's own reads are checked by the printout; what cannot be read is left out.
    const auto liste = ListeAutorisations(idRes);
    if (!liste || liste->isEmpty())
        return;
    const QList<AutorisationListee>& autorisations = *liste;
    lignes << marge() + Completer(QStringLiteral("Autorisations"), 20) +
                  Completer(QStringLiteral("Portes"), 20) + QLatin1Char(' ') +
                  QStringLiteral("  Prox   ") + QStringLiteral("   HF    ")
           << separateur();
    for (const AutorisationListee& a : autorisations) {
        const auto droits = droitsDeLAutorisation(a.id, etat().IdGest);
        bool premiere = true;
        for (const DroitPorte& droit : droits ? *droits : QList<DroitPorte>()) {
            lignes << marge() + Completer(premiere ? a.nom : QString(), 20) +
                          Completer(droit.porte, 20) + QLatin1Char(' ') +
                          marqueDroit(droit.prox ? 1 : 0, droit.hf ? 1 : 0);
            premiere = false;
        }
        lignes << separateur();
    }
}

void sectionAppartements(QStringList& lignes, qint32 idRes) {
    titreSection(lignes,
                 QStringLiteral("Liste des appartements et des clés sur cette résidence :"));
    store::Requete cage(QStringLiteral("SELECT ID FROM Cage WHERE IDRES = ? ORDER BY NOM, ID"),
                        {idRes});
    if (!cage.suivant())
        return;
    store::Requete appartements(
        QStringLiteral("SELECT ID, NOM FROM Appart WHERE IDCAGE = ? ORDER BY NOM, ID"),
        {cage.entier(QStringLiteral("ID"))});
    if (appartements.nombre() == 0)
        return;
    lignes << marge() + Completer(QStringLiteral("Appartements"), 20) +
                  Completer(QStringLiteral("Clés"), 20) +
                  Completer(QStringLiteral("Autorisations"), 20)
           << separateur();
    while (appartements.suivant()) {
        store::Requete cles(QStringLiteral("SELECT k.SERIALGRAVE AS SERIE, a.NOM AS AUTORISATION "
                                           "FROM Cles k LEFT JOIN Autorisation a "
                                           "ON a.ID = k.IDAUTORIS "
                                           "WHERE k.IDAPPART = ? ORDER BY k.ID"),
                            {appartements.entier(QStringLiteral("ID"))});
        bool premiere = true;
        while (cles.suivant()) {
            lignes << marge() +
                          Completer(premiere ? appartements.texte(QStringLiteral("NOM"))
                                             : QString(),
                                    20) +
                          Completer(cles.texte(QStringLiteral("SERIE")), 20) +
                          Completer(cles.texte(QStringLiteral("AUTORISATION")), 20);
            premiere = false;
        }
        lignes << separateur();
    }
}

} // namespace

QString Completer(const QString& texte, int n) {
    return texte.left(n).leftJustified(n, QLatin1Char(' '));
}

QString Repeter(QChar c, int n) {
    return QString(std::max(n, 0), c);
}

QString Centrer(const QString& texte) {
    return Repeter(QLatin1Char(' '), (kLargeurPage - static_cast<int>(texte.size())) / 2) + texte;
}

QStringList LignesImpression(qint32 idRes, const QString& nomRes, const QDate& date) {
    QStringList lignes;
    entete(lignes, nomRes, date);
    sectionPortes(lignes, idRes);
    sectionAutorisations(lignes, idRes);
    sectionAppartements(lignes, idRes);
    return lignes;
}

bool ImprimerResidence(qint32 idRes, const QString& nomRes, const QString& chemin) {
    if (!store::baseOuverte()) {
        Avertir("MsgBox", "ErrImpBase",
                "La base de données n'est pas ouverte : impossible d'imprimer la résidence !");
        return false;
    }
    QByteArray contenu;
    for (const QString& ligne : LignesImpression(idRes, nomRes, QDate::currentDate()))
        contenu += encoderCp1252(ligne) + "\r\n";
    // Written beside and renamed into place (a link at `chemin` is replaced, never followed),
    // readable by its owner only: it holds the residence's data.
    QSaveFile fichier(chemin);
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
    definirImpression(ImprimerResidence);
    definirVisionneuse(afficherFenetreImpression);
}
