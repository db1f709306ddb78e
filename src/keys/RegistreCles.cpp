// The key screens' statements.
#include "keys/RegistreCles.h"

#include "keys/ClesPerdues.h"
#include "store/Requete.h"

#include <QSqlError>
#include <QSqlQuery>

namespace registreCles {

namespace {

// An empty driver text is replaced by a generic one, because Resultat::ok() tests the emptiness of
// erreur: a failure must never read as success.
QString messageErreur(store::Requete& q) {
    const QString texte = q.sql().lastError().text();
    return texte.isEmpty() ? QStringLiteral("erreur inconnue de la base de données") : texte;
}

// %1 is the right column, LECT or C1, set by seriesCentrales. DISTINCT lists a central unit wired
// to several doors of the authorisation once, ordered by central unit id.
const QString kCodesAutorisation = QStringLiteral(
    "SELECT DISTINCT c.ID, c.SERIE FROM Centrale c, Bornier b, AutoAcces a "
    "WHERE a.IDACCES = b.IDACCES AND b.IDCENTRALE = c.ID AND a.IDAUTORIS = ? AND a.%1 = 1 "
    "ORDER BY c.ID");

Resultat<QStringList> seriesCentrales(qint32 idAutorisation, const QString& droit) {
    // The right is inserted into the text, not bound; here it is only ever one of two constants.
    store::Requete q(kCodesAutorisation.arg(droit), {idAutorisation});
    if (!q.ok())
        return {{}, messageErreur(q)};
    QStringList series;
    while (q.suivant())
        series << q.texte(QStringLiteral("SERIE"));
    return {series, {}};
}

} // namespace

// A missing key returns no value with an empty error, so ok() is true. Callers tell "no such key"
// from a failed read this way.
Resultat<std::optional<CleEnregistree>> lireCle(qint32 idCle) {
    store::Requete q(QStringLiteral("SELECT ID, IDAPPART, SERIALGRAVE, SERIALFLASH, TYPE, COULEUR, "
                                    "HF, IDAUTORIS FROM Cles WHERE ID = ?"),
                     {idCle});
    if (!q.ok())
        return {std::nullopt, messageErreur(q)};
    if (!q.suivant())
        return {std::nullopt, {}};
    CleEnregistree cle;
    cle.id = q.entier(QStringLiteral("ID"));
    cle.idAppart = q.entier(QStringLiteral("IDAPPART"));
    cle.serie = q.texte(QStringLiteral("SERIALGRAVE"));
    cle.smuc = q.texte(QStringLiteral("SERIALFLASH"));
    cle.type = q.entier(QStringLiteral("TYPE"));
    // COULEUR is stored as text: " 3" gives 3, and a value that is not a number gives 0.
    cle.couleur = q.texte(QStringLiteral("COULEUR")).trimmed().toInt();
    cle.hf = q.entier(QStringLiteral("HF"));
    cle.idAutorisation = q.entier(QStringLiteral("IDAUTORIS"));
    return {cle, {}};
}

Resultat<std::optional<Emplacement>> emplacementAppartement(qint32 idAppart) {
    store::Requete q(QStringLiteral("SELECT c.IDRES, c.ID FROM Appart a "
                                    "INNER JOIN Cage c ON c.ID = a.IDCAGE WHERE a.ID = ?"),
                     {idAppart});
    if (!q.ok())
        return {std::nullopt, messageErreur(q)};
    if (!q.suivant())
        return {std::nullopt, {}};
    // c.ID here is the stairwell's id, stored as idCage.
    return {Emplacement{q.entier(QStringLiteral("IDRES")), q.entier(QStringLiteral("ID"))}, {}};
}

Resultat<CodesPortes> codesAutorisation(qint32 idAutorisation) {
    // Two separate reads: the first failure returns at once with empty codes.
    const Resultat<QStringList> prox = seriesCentrales(idAutorisation, QStringLiteral("LECT"));
    if (!prox.ok())
        return {{}, prox.erreur};
    const Resultat<QStringList> hf = seriesCentrales(idAutorisation, QStringLiteral("C1"));
    if (!hf.ok())
        return {{}, hf.erreur};
    return {{prox.valeur, hf.valeur}, {}};
}

Resultat<CodesPortes> codesPortesPasse(const QList<qint32>& portes) {
    CodesPortes codes;
    for (const qint32 porte : portes) {
        store::Requete q(QStringLiteral("SELECT c.SERIE, a.LECT, a.HF FROM Acces a, Bornier b, "
                                        "Centrale c WHERE a.ID = ? AND a.IDBORN = b.ID "
                                        "AND b.IDCENTRALE = c.ID"),
                         {porte});
        if (!q.ok())
            return {{}, messageErreur(q)};
        // A door with no row in the join, such as one with no central unit, is skipped.
        if (!q.suivant())
            continue;
        // LECT wins: a door with both LECT = 1 and HF = 1 gives only a proximity code, and a door
        // with neither gives none. Any failed read stops the loop and discards the codes gathered.
        if (q.entier(QStringLiteral("LECT")) == 1)
            codes.prox << q.texte(QStringLiteral("SERIE"));
        else if (q.entier(QStringLiteral("HF")) == 1)
            codes.hf << q.texte(QStringLiteral("SERIE"));
    }
    return {codes, {}};
}

Resultat<int> compterDoublons(const QString& serie, qint32 idCage, qint32 idCleExclue) {
    store::Requete q(QStringLiteral("SELECT COUNT(*) AS N FROM Cles c INNER JOIN Appart a "
                                    "ON a.ID = c.IDAPPART WHERE a.IDCAGE = ? "
                                    "AND c.SERIALGRAVE = ? AND NOT c.ID = ?"),
                     {idCage, serie, idCleExclue});
    // Both a failed statement and a missing count row give 0 with a message, so the caller must
    // check ok() before the count.
    if (!q.ok() || !q.suivant())
        return {0, messageErreur(q)};
    return {q.entier(QStringLiteral("N")), {}};
}

Enregistrement enregistrerCle(const CleAEnregistrer& cle, qint32 idCle, qint32 idAppart,
                              qint32 idCage, const std::optional<journal::Entree>& entree,
                              const std::optional<QString>& entreeDix) {
    // The write lock is taken before the check, so that two desks cannot record the same serial.
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return {Issue::Refusee, 0, transaction.erreur()};
    const Resultat<int> doublons = compterDoublons(cle.serie, idCage, idCle);
    if (!doublons.ok())
        return {Issue::Refusee, 0, doublons.erreur};
    // A duplicate returns no message and no id: the caller tells it by the issue alone.
    if (doublons.valeur != 0)
        return {Issue::Doublon, 0, {}};

    // The serial is bound twice, to SERIALGRAVE and SERIALTAG. The order must match the
    // placeholders of both statements below. The colour is written as text, which lireCle reads
    // back with toInt.
    const QVariantList valeurs{
        cle.serie, cle.smuc,          cle.serie, cle.type, QString::number(cle.couleur),
        cle.hf,    cle.idAutorisation};
    qint32 id = idCle;
    // The update leaves IDAPPART alone and resets APB to 0 and IDPLAGE to -1. The insert sets the
    // same fixed values.
    if (idCle != 0) {
        store::Requete q(QStringLiteral("UPDATE Cles SET SERIALGRAVE = ?, SERIALFLASH = ?, "
                                        "SERIALTAG = ?, TYPE = ?, COULEUR = ?, HF = ?, APB = 0, "
                                        "IDAUTORIS = ?, IDPLAGE = -1 WHERE ID = ?"),
                         valeurs + QVariantList{idCle});
        if (!q.ok())
            return {Issue::Refusee, 0, messageErreur(q)};
        // Zero rows changed means the key was deleted meanwhile. This and every early return leave
        // before valider() is reached.
        if (q.lignesModifiees() != 1)
            return {Issue::Refusee, 0,
                    QStringLiteral("la clé n'existe plus dans la base de données")};
    } else {
        store::Requete q(QStringLiteral("INSERT INTO Cles (SERIALGRAVE, SERIALFLASH, SERIALTAG, "
                                        "TYPE, COULEUR, HF, APB, IDAUTORIS, IDPLAGE, IDAPPART) "
                                        "VALUES (?, ?, ?, ?, ?, ?, 0, ?, -1, ?) RETURNING ID"),
                         valeurs + QVariantList{idAppart});
        // RETURNING ID gives the new row's id, needed below by the loss note and the journal row.
        if (!q.ok() || !q.suivant())
            return {Issue::Refusee, 0, messageErreur(q)};
        id = q.entier(QStringLiteral("ID"));
    }
    // With no journal entry, the replaced serial is empty text.
    if (const store::Issue note =
            perdues::noterEnregistrement(perdues::Cible::cle(id), cle.serie, entreeDix,
                                         entree ? entree->serieRemplacee : QString());
        !note)
        return {Issue::Refusee, 0, note.erreur()};
    if (entree) {
        // The copy gets the key's id, which a new key only has after the insert above.
        journal::Entree ligne = *entree;
        ligne.idCle = id;
        const auto journalise = journal::ajouter(ligne);
        if (!journalise)
            return {Issue::Refusee, 0, journalise.erreur()};
    }
    // Committed only after the key row, the loss note and the journal row all succeeded.
    if (!transaction.valider())
        return {Issue::Refusee, 0, transaction.erreur()};
    return {Issue::Enregistree, id, {}};
}

QString supprimerCle(qint32 idCle) {
    // A key that no longer exists deletes no row and still returns empty text.
    store::Requete q(QStringLiteral("DELETE FROM Cles WHERE ID = ?"), {idCle});
    return q.ok() ? QString() : messageErreur(q);
}

Resultat<QList<CageListee>> cagesDuGestionnaire(qint32 idGest) {
    // The inner join leaves out a residence with no stairwell. Each stairwell gives one entry.
    store::Requete q(QStringLiteral("SELECT r.ID AS RID, r.NOM, c.ID AS CID FROM Residence r "
                                    "INNER JOIN Cage c ON c.IDRES = r.ID WHERE r.IDGEST = ? "
                                    "ORDER BY r.NOM, c.ID"),
                     {idGest});
    if (!q.ok())
        return {{}, messageErreur(q)};
    QList<CageListee> cages;
    while (q.suivant())
        cages.append({q.entier(QStringLiteral("RID")), q.entier(QStringLiteral("CID")),
                      q.texte(QStringLiteral("NOM"))});
    return {cages, {}};
}

Resultat<QList<AppartementCompte>> appartementsDeCage(qint32 idCage) {
    // LEFT JOIN with COUNT(c.ID) counts no nulls, so an apartment without keys is listed with 0.
    store::Requete q(QStringLiteral("SELECT a.ID, a.NOM, COUNT(c.ID) AS NBCLE FROM Appart a "
                                    "LEFT JOIN Cles c ON a.ID = c.IDAPPART WHERE a.IDCAGE = ? "
                                    "GROUP BY a.ID, a.NOM ORDER BY a.ID"),
                     {idCage});
    if (!q.ok())
        return {{}, messageErreur(q)};
    QList<AppartementCompte> appartements;
    while (q.suivant())
        appartements.append({q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("NOM")),
                             q.entier(QStringLiteral("NBCLE"))});
    return {appartements, {}};
}

} // namespace registreCles
