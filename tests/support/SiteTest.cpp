/*
 * Inserts the rows of a test site straight into the tables with store::inserer and
 * store::executer. Each builder returns the new ID, so one call feeds the next: a residence gives
 * its stairwell, the stairwell gives apartments, and an apartment gives keys. A door takes a
 * manager and a residence ID and writes its central unit, door and terminal rows. Authorisations
 * reach doors through AutoAcces rows whose C2 holds the residence.
 */
#include "SiteTest.h"

#include "store/Requete.h"

namespace site {

using store::executer;
using store::inserer;

qint32 residence(qint32 idGest, const QString& nom, qint32* idCage, const QString& adr,
                 const QString& adr2) {
    // Each residence gets exactly one stairwell of the same name, which `cage` later finds by its
    // lowest ID.
    const qint32 id =
        inserer("Residence", {{"IDGEST", idGest}, {"NOM", nom}, {"ADR", adr}, {"ADR2", adr2}});
    const qint32 idNouvelleCage = inserer("Cage", {{"IDRES", id}, {"NOM", nom}});
    if (idCage)
        *idCage = idNouvelleCage;
    return id;
}

qint32 cage(qint32 idRes) {
    store::Requete q("SELECT ID FROM Cage WHERE IDRES = ? ORDER BY ID", {idRes});
    // Gives 0 when the residence has no stairwell; if there are several, it gives the first one
    // created.
    return q.suivant() ? q.entier("ID") : 0;
}

Porte porte(qint32 idGest, qint32 idRes, const QString& nom, bool lect, bool hf,
            const QString& serie, bool rattachee) {
    Porte p;
    // The central unit's IDCENTRALE takes the residence ID. TYPE is 6 for an `hf` door and 5
    // otherwise.
    p.centrale = inserer("Centrale", {{"IDGEST", idGest},
                                      {"IDCENTRALE", idRes},
                                      {"NOM", nom},
                                      {"SERIE", serie},
                                      {"TYPE", hf ? 6 : 5}});
    p.acces = inserer("Acces", {{"IDGEST", idGest},
                                {"IDRES", idRes},
                                {"NOM", nom},
                                {"LECT", lect ? 1 : 0},
                                {"HF", hf ? 1 : 0}});
    if (rattachee) {
        // The terminal is number 1 of the central unit, and its LECT is the opposite of HF
        // whatever `lect` the door has.
        p.bornier = inserer("Bornier", {{"IDCENTRALE", p.centrale},
                                        {"IDACCES", p.acces},
                                        {"NUM", 1},
                                        {"IDMATOS", hf ? 2 : 3},
                                        {"LECT", hf ? 0 : 1},
                                        {"HF", hf ? 1 : 0}});
        // The door can only point back at its terminal after both rows exist, because the terminal
        // row needs the door's ID.
        store::executer("UPDATE Acces SET IDBORN = ? WHERE ID = ?", {p.bornier, p.acces});
    }
    return p;
}

qint32 autorisation(qint32 idGest, const QString& nom) {
    return inserer("Autorisation", {{"IDGEST", idGest}, {"NOM", nom}});
}

qint32 autorisation(qint32 idGest, const QString& nom, qint32 idRes, const QList<Droit>& droits) {
    const qint32 id = autorisation(idGest, nom);
    // Each right takes its LECT and C1 from the Droit, while C2 is always `idRes`.
    for (const Droit& d : droits)
        executer("INSERT INTO AutoAcces (IDAUTORIS, IDACCES, LECT, C1, C2) VALUES (?, ?, ?, ?, ?)",
                 {id, d.porte, d.lect, d.c1, idRes});
    return id;
}

void autoriser(qint32 idAutoris, qint32 idAcces, qint32 idRes) {
    // LECT is fixed at 1 and C1 is left out, unlike the rights written by `autorisation`.
    executer("INSERT INTO AutoAcces (IDAUTORIS, IDACCES, LECT, C2) VALUES (?, ?, 1, ?)",
             {idAutoris, idAcces, idRes});
}

qint32 appartement(qint32 idCage, const QString& nom) {
    return inserer("Appart", {{"IDCAGE", idCage}, {"NOM", nom}});
}

qint32 cle(qint32 idAppart, const QString& serie, qint32 idAutoris) {
    // Both the engraved serial and the tag serial take `serie`.
    return inserer("Cles", {{"IDAPPART", idAppart},
                            {"SERIALGRAVE", serie},
                            {"SERIALTAG", serie},
                            {"IDAUTORIS", idAutoris},
                            {"IDPLAGE", -1}});
}

qint32 cle(qint32 idAppart, const QString& serie, const QVariant& type, const QVariant& couleur) {
    store::Colonnes colonnes{{"IDAPPART", idAppart}, {"SERIALGRAVE", serie}, {"SERIALTAG", serie}};
    // An invalid type or colour adds no column, so the database's default for it applies.
    if (type.isValid())
        colonnes.emplace_back("TYPE", type);
    if (couleur.isValid())
        colonnes.emplace_back("COULEUR", couleur);
    return inserer("Cles", colonnes);
}

} // namespace site
