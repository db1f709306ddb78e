// The residence printout's reads.
#include "reports/DonneesImpression.h"

#include "store/Requete.h"

namespace {

// Doors are ordered by NOM, and ID breaks ties between equal names. The column aliases are the
// names the lambda reads.
store::Resultat<QList<PorteImprimee>> lirePortes(qint32 idRes, const QSqlDatabase& db) {
    // Stairwell doors and doors without a central unit are not printed.
    return store::lireLignes<PorteImprimee>(
        QStringLiteral("SELECT a.NOM AS NOM, c.SERIE AS SERIE, a.LECT AS LECT, a.HF AS HF "
                       "FROM Acces a "
                       "INNER JOIN Bornier b ON a.IDBORN = b.ID "
                       "INNER JOIN Centrale c ON b.IDCENTRALE = c.ID "
                       "WHERE a.IDRES = ? AND a.IDCAG = 0 ORDER BY a.NOM, a.ID"),
        {idRes},
        [](store::Requete& q) {
            // LECT and HF count as set only when they equal 1; any other value prints as unset.
            return PorteImprimee{q.texte(QStringLiteral("NOM")), q.texte(QStringLiteral("SERIE")),
                                 q.entier(QStringLiteral("LECT")) == 1,
                                 q.entier(QStringLiteral("HF")) == 1};
        },
        db);
}

// One read for the list, then one read of rights per authorisation. The first refusal abandons the
// whole list, so the caller never gets a partial one.
store::Resultat<QList<AutorisationImprimee>> lireAutorisations(qint32 idRes, qint32 idGest,
                                                               const QSqlDatabase& db) {
    const auto liste = ListeAutorisations(idRes, db);
    if (!liste)
        return liste.refus();
    QList<AutorisationImprimee> autorisations;
    for (const AutorisationListee& a : *liste) {
        auto droits = droitsDeLAutorisation(a.id, idGest, db);
        if (!droits)
            return droits.refus();
        autorisations.append({a.nom, std::move(droits.valeur())});
    }
    return autorisations;
}

// One row per key, and one row without a key for an apartment that has none.
struct LigneAppartement {
    qint32 idAppart = 0;
    QString appartement;
    // False for the single row the LEFT JOIN yields for an apartment without keys.
    bool avecCle = false;
    CleImprimee cle;
};

// Only the first stairwell by NOM, then ID, is read, since lireLigne keeps one row.
store::Resultat<QList<AppartementImprime>> lireAppartements(qint32 idRes, const QSqlDatabase& db) {
    const auto cage = store::lireLigne<qint32>(
        QStringLiteral("SELECT ID FROM Cage WHERE IDRES = ? ORDER BY NOM, ID"), {idRes},
        [](store::Requete& q) { return q.entier(QStringLiteral("ID")); }, db);
    // A residence without a stairwell is not an error: it gives an empty apartment list, while any
    // other refusal is passed on.
    if (!cage)
        return cage.cause() == store::Cause::Absente
                   ? store::Resultat<QList<AppartementImprime>>(QList<AppartementImprime>())
                   : cage.refus();
    const auto lignes = store::lireLignes<LigneAppartement>(
        QStringLiteral("SELECT p.ID AS IDAPPART, p.NOM AS APPART, k.ID AS IDCLE, "
                       "k.SERIALGRAVE AS SERIE, a.NOM AS AUTORISATION "
                       "FROM Appart p "
                       "LEFT JOIN Cles k ON k.IDAPPART = p.ID "
                       "LEFT JOIN Autorisation a ON a.ID = k.IDAUTORIS "
                       "WHERE p.IDCAGE = ? ORDER BY p.NOM, p.ID, k.ID"),
        {*cage},
        [](store::Requete& q) {
            // A NULL IDCLE means the LEFT JOIN found no key. AUTORISATION is NULL when the key's
            // authorisation row is gone, which gives the empty name the header describes.
            return LigneAppartement{
                q.entier(QStringLiteral("IDAPPART")),
                q.texte(QStringLiteral("APPART")),
                !q.valeur(QStringLiteral("IDCLE")).isNull(),
                {q.texte(QStringLiteral("SERIE")), q.texte(QStringLiteral("AUTORISATION"))}};
        },
        db);
    if (!lignes)
        return lignes.refus();
    // Grouping depends on ORDER BY p.NOM, p.ID keeping each apartment's rows together. For
    // example, rows (7,A,key1), (7,A,key2), (9,B,no key) give A with two keys and B with none.
    QList<AppartementImprime> appartements;
    qint32 precedent = 0;
    for (const LigneAppartement& l : *lignes) {
        // The isEmpty test starts the first group even when its ID equals the initial 0 in
        // precedent.
        if (appartements.isEmpty() || l.idAppart != precedent)
            appartements.append({l.appartement, {}});
        precedent = l.idAppart;
        if (l.avecCle)
            appartements.last().cles.append(l.cle);
    }
    return appartements;
}

} // namespace

// The three reads run in turn, and the first failure is returned with nothing else, so no report
// is built from part of the data.
store::Resultat<DonneesImpression> lireDonneesImpression(qint32 idRes, qint32 idGest,
                                                         const QSqlDatabase& db) {
    auto portes = lirePortes(idRes, db);
    if (!portes)
        return portes.refus();
    auto autorisations = lireAutorisations(idRes, idGest, db);
    if (!autorisations)
        return autorisations.refus();
    auto appartements = lireAppartements(idRes, db);
    if (!appartements)
        return appartements.refus();
    return DonneesImpression{std::move(portes.valeur()), std::move(autorisations.valeur()),
                             std::move(appartements.valeur())};
}
