// Export of a residence's keys and journal.
#include "keys/ExportCles.h"

#include "keys/CouleursCles.h"
#include "keys/Csv.h"
#include "keys/Journal.h"
#include "store/Requete.h"

namespace exportcles {

namespace {

// Empty text when codeCouleur finds no code in the value; otherwise the colour's caption as the
// key lists show it.
QString nomCouleur(const QVariant& valeur) {
    const auto code = codeCouleur(valeur);
    return code ? legendeCouleur(*code, Legende::ListesCles) : QString();
}

// The ten values follow the heading row of lignesCles in the same order. A NULL TYPE is exported
// as empty text.
QStringList ligneCle(store::Requete& q) {
    const QVariant type = q.valeur("TYPE");
    return {q.texte("CAGE"),
            q.texte("APPART"),
            q.texte("SERIALGRAVE"),
            type.isNull() ? QString() : type.toString(),
            nomCouleur(q.valeur("COULEUR")),
            q.texte("AUTORISATION"),
            q.texte("DERNIERE"),
            q.texte("GESTIONNAIRE"),
            q.texte("PERDUE"),
            q.texte("SERIALREMPLACE")};
}

QStringList ligneJournal(const journal::Entree& e) {
    // The date is written in UTC, in ISO form with milliseconds, to match the "Date (UTC)"
    // heading. The 17 values follow that heading's order.
    return {e.dateHeure.toUTC().toString(Qt::ISODateWithMs),
            e.gestionnaire,
            e.ecran,
            e.residence,
            e.cage,
            e.appart,
            e.pass,
            e.serie,
            QString::number(e.type),
            nomCouleur(e.couleur),
            e.autorisation,
            e.codesProx,
            e.codesHf,
            e.codesAvant,
            e.serieRemplacee,
            journal::libelleCode(e.resultat),
            e.empreinte};
}

bool ecrireLignes(const store::Resultat<QList<QStringList>>& lignes, const QString& chemin,
                  QString* erreur) {
    // A failed query stops before any file is written, and its message goes into *erreur.
    if (!lignes) {
        *erreur = lignes.erreur();
        return false;
    }
    // Writing the file and reporting its failure are left to csv::ecrire, through the same erreur.
    return csv::ecrire(chemin, *lignes, erreur);
}

} // namespace

// The subquery picks each key's journal row with the highest ID among those with result
// Programmee. The LEFT JOINs keep keys with no authorisation, no such row or no loss, and those
// columns come out empty. A ClesPerdues row with an empty DATEREMPLACEMENT gives the loss date.
// The two ? placeholders take the Programmee code, then idRes.
store::Resultat<QList<QStringList>> lignesCles(qint32 idRes) {
    // The last successful programming of each key comes from its journal rows (newest has the
    // greatest ID).
    auto cles = store::lireLignes<QStringList>(
        QStringLiteral(
            "SELECT c.NOM AS CAGE, a.NOM AS APPART, k.SERIALGRAVE, k.TYPE, k.COULEUR, "
            "COALESCE(au.NOM, '') AS AUTORISATION, "
            "COALESCE(j.DATEHEURE, '') AS DERNIERE, COALESCE(j.GESTIONNAIRE, '') AS GESTIONNAIRE, "
            "COALESCE(p.DATEPERTE, '') AS PERDUE, k.SERIALREMPLACE "
            "FROM Cles k JOIN Appart a ON a.ID = k.IDAPPART JOIN Cage c ON c.ID = a.IDCAGE "
            "LEFT JOIN Autorisation au ON au.ID = k.IDAUTORIS "
            "LEFT JOIN ClesPerdues p ON p.IDCLE = k.ID AND p.DATEREMPLACEMENT = '' "
            "LEFT JOIN JournalCles j ON j.ID = (SELECT MAX(ID) FROM JournalCles "
            "WHERE IDCLE = k.ID AND RESULTAT = ?) "
            "WHERE c.IDRES = ? ORDER BY c.NOM, a.NOM, k.ID"),
        {journal::codeAboutissement(journal::Aboutissement::Programmee), idRes}, ligneCle);
    // A failed query is passed up as it is, with no heading row.
    if (!cles)
        return cles;
    // The heading row comes first, then the keys ordered by cage name, apartment name and key ID.
    QList<QStringList> lignes{
        {QStringLiteral("Cage"), QStringLiteral("Appartement"), QStringLiteral("Numéro de série"),
         QStringLiteral("Type"), QStringLiteral("Couleur"), QStringLiteral("Autorisation"),
         QStringLiteral("Dernière programmation (UTC)"), QStringLiteral("Gestionnaire"),
         QStringLiteral("Perdue le"), QStringLiteral("Remplace")}};
    lignes += *cles;
    return lignes;
}

store::Resultat<QList<QStringList>> lignesJournal(qint32 idRes) {
    // A refusal from the journal read is passed up as its refusal, with no heading row.
    const auto entrees = journal::journalResidence(idRes);
    if (!entrees)
        return entrees.refus();
    QList<QStringList> lignes{
        {QStringLiteral("Date (UTC)"), QStringLiteral("Gestionnaire"), QStringLiteral("Écran"),
         QStringLiteral("Résidence"), QStringLiteral("Cage"), QStringLiteral("Appartement"),
         QStringLiteral("Clé pass"), QStringLiteral("Numéro de série"), QStringLiteral("Type"),
         QStringLiteral("Couleur"), QStringLiteral("Autorisation"),
         QStringLiteral("Codes proximité écrits"), QStringLiteral("Codes HF écrits"),
         QStringLiteral("Codes avant"), QStringLiteral("Clé remplacée"), QStringLiteral("Résultat"),
         QStringLiteral("Empreinte")}};
    // The rows keep the order in which journalResidence returns them.
    for (const journal::Entree& e : *entrees)
        lignes.append(ligneJournal(e));
    return lignes;
}

// All rows are built in memory first, then written in a single csv::ecrire call.
bool exporterCles(qint32 idRes, const QString& chemin, QString* erreur) {
    return ecrireLignes(lignesCles(idRes), chemin, erreur);
}

bool exporterJournal(qint32 idRes, const QString& chemin, QString* erreur) {
    return ecrireLignes(lignesJournal(idRes), chemin, erreur);
}

} // namespace exportcles
