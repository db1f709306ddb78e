/*
 * These helpers build test fixtures by writing rows straight into the tables, and each returns the
 * new id so calls can be chained. A residence comes with one cage, and an apartment hangs off a
 * cage. A door is a Centrale and an Acces, optionally tied together by a Bornier. An authorisation
 * gets one AutoAcces row per right, and a key links an apartment to an authorisation.
 */
#include "SiteTest.h"

#include "store/Requete.h"

namespace site {

using store::executer;
using store::inserer;

qint32 residence(qint32 idGest, const QString& nom) {
    const qint32 id = inserer("Residence", {{"IDGEST", idGest}, {"NOM", nom}});
    // The cage takes the residence's name, so cage() can find a cage for every residence made
    // here.
    inserer("Cage", {{"IDRES", id}, {"NOM", nom}});
    return id;
}

qint32 cage(qint32 idRes) {
    store::Requete q("SELECT ID FROM Cage WHERE IDRES = ? ORDER BY ID", {idRes});
    // The cage with the lowest id is returned, or 0 when the residence has none.
    return q.suivant() ? q.entier("ID") : 0;
}

qint32 porte(qint32 idGest, qint32 idRes, const QString& nom, bool lect, bool hf,
             const QString& serie, bool rattachee) {
    const qint32 centrale = inserer("Centrale", {{"IDGEST", idGest},
                                                 {"IDCENTRALE", idRes},
                                                 {"NOM", nom},
                                                 {"SERIE", serie},
                                                 {"TYPE", lect ? 5 : 6}});
    const qint32 acces = inserer("Acces", {{"IDGEST", idGest},
                                           {"IDRES", idRes},
                                           {"NOM", nom},
                                           {"LECT", lect ? 1 : 0},
                                           {"HF", hf ? 1 : 0}});
    // An unattached door keeps no IDBORN and no Bornier row.
    if (rattachee) {
        const qint32 bornier = inserer("Bornier", {{"IDCENTRALE", centrale},
                                                   {"IDACCES", acces},
                                                   {"NUM", 1},
                                                   {"IDMATOS", lect ? 3 : 2},
                                                   {"LECT", lect ? 1 : 0},
                                                   {"HF", lect ? 0 : 1}});
        // The bornier's id is known only after its insert, so Acces is updated afterwards to point
        // back to it.
        store::executer("UPDATE Acces SET IDBORN = ? WHERE ID = ?", {bornier, acces});
    }
    return acces;
}

qint32 autorisation(qint32 idGest, const QString& nom, qint32 idRes, const QList<Droit>& droits) {
    const qint32 id = inserer("Autorisation", {{"IDGEST", idGest}, {"NOM", nom}});
    // Each right becomes one AutoAcces row, with the residence id stored in C2.
    for (const Droit& d : droits)
        executer("INSERT INTO AutoAcces (IDAUTORIS, IDACCES, LECT, C1, C2) VALUES (?, ?, ?, ?, ?)",
                 {id, d.porte, d.lect, d.c1, idRes});
    return id;
}

qint32 appartement(qint32 idCage, const QString& nom) {
    return inserer("Appart", {{"IDCAGE", idCage}, {"NOM", nom}});
}

qint32 cle(qint32 idAppart, const QString& serie, qint32 idAutoris) {
    // The same serial is written to both the engraved and the tag columns.
    return inserer("Cles", {{"IDAPPART", idAppart},
                            {"SERIALGRAVE", serie},
                            {"SERIALTAG", serie},
                            {"IDAUTORIS", idAutoris},
                            {"IDPLAGE", -1}});
}

} // namespace site
