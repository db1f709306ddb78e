// The authorisations of a residence.
#include "rights/Autorisations.h"

#include "store/JournalModifs.h"
#include "store/Requete.h"

#include <QHash>
#include <QStringList>

namespace {

using store::modifs::Action;
using store::modifs::Champs;

// An authorisation as the change journal compares it: its row and its doors, each with what it
// opens ("Hall (prox, HF)").
store::Resultat<Champs> lireAutorisation(qint32 id) {
    // A failed read, or one that gives no fields, is returned as it is, with no door list added.
    store::Resultat<Champs> champs = store::modifs::lireChamps(QStringLiteral("Autorisation"), id);
    if (!champs || champs->isEmpty())
        return champs;
    // Each door row becomes one text of the door's name with the raw LECT and C1 values, under the
    // field PORTES that the journal compares.
    const store::Issue portes = store::modifs::ajouterListe(
        &champs.valeur(), QStringLiteral("PORTES"),
        QStringLiteral("SELECT CAST(ac.NOM AS TEXT) || ' (prox ' || CAST(aa.LECT AS TEXT) || "
                       "', HF ' || CAST(aa.C1 AS TEXT) || ')' FROM AutoAcces aa "
                       "JOIN Acces ac ON ac.ID = aa.IDACCES WHERE aa.IDAUTORIS = ?"),
        {id});
    if (!portes)
        return portes.refus();
    return champs;
}

// The after state is read here, so it must be called once every write is done, inside the same
// transaction; the journal entry's name comes from nomDe over both states.
store::Issue consignerAutorisation(Action action, qint32 id, qint32 idRes, const Champs& avant) {
    const store::Resultat<Champs> apres = lireAutorisation(id);
    if (!apres)
        return apres.refus();
    return store::modifs::consigner(
        action,
        {store::modifs::objets::kAutorisation, id, idRes, store::modifs::nomDe(avant, *apres)},
        avant, *apres);
}

// Whether another authorisation of residence `idRes` than `id` is named `nom`.
store::Resultat<bool> nomPris(qint32 idRes, const QString& nom, qint32 id) {
    // Only authorisations with a door row in `idRes` are seen, as ListeAutorisations lists them;
    // skipping `id` lets an authorisation keep its own name, and with `id` 0 every listed one
    // counts.
    const auto liste = ListeAutorisations(idRes);
    if (!liste)
        return liste.refus();
    for (const AutorisationListee& a : *liste) {
        if (a.id != id && a.nom.compare(nom, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Makes the door rows of authorisation `id` exactly `marques`; a new authorisation has none yet.
store::Issue ecrireMarques(qint32 idRes, qint32 id, bool creation,
                           const QList<MarquePorte>& marques) {
    // `gardees` opens with `id` for the DELETE's first placeholder; each door then adds its
    // identifier and one "?", so doors 7 and 9 give "NOT IN (?,?)" bound to {id, 7, 9}.
    QVariantList gardees{id};
    QStringList places;
    for (const MarquePorte& m : marques) {
        const int lect = m.prox ? 1 : 0;
        const int c1 = m.hf ? 1 : 0;
        gardees << m.porte;
        places << QStringLiteral("?");
        // A new authorisation has no rows yet, so the existence check is skipped and every door is
        // inserted.
        store::Resultat<bool> existe = false;
        if (!creation)
            existe = store::existe(QStringLiteral("SELECT IDACCES FROM AutoAcces "
                                                  "WHERE IDAUTORIS = ? AND IDACCES = ?"),
                                   {id, m.porte});
        if (!existe)
            return existe.refus();
        // C2 is written with `idRes` on both paths: it is what ties the authorisation to the
        // residence.
        const store::Resultat<int> ecrite =
            *existe
                ? store::modifier(QStringLiteral("UPDATE AutoAcces SET LECT = ?, C1 = ?, C2 = ? "
                                                 "WHERE IDAUTORIS = ? AND IDACCES = ?"),
                                  {lect, c1, idRes, id, m.porte})
                : store::modifier(QStringLiteral("INSERT INTO AutoAcces "
                                                 "(IDAUTORIS, IDACCES, LECT, C1, C2) "
                                                 "VALUES (?, ?, ?, ?, ?)"),
                                  {id, m.porte, lect, c1, idRes});
        if (!ecrite)
            return ecrite.refus();
    }
    // Nothing to remove for a new authorisation: it only has the rows just inserted.
    if (creation)
        return store::Fait{};
    // With no marks the clause is empty and the DELETE removes every door row of the
    // authorisation.
    const QString autres =
        places.isEmpty()
            ? QString()
            : QStringLiteral(" AND IDACCES NOT IN (%1)").arg(places.join(QLatin1Char(',')));
    const store::Resultat<int> retirees = store::modifier(
        QStringLiteral("DELETE FROM AutoAcces WHERE IDAUTORIS = ?") + autres, gardees);
    if (!retirees)
        return retirees.refus();
    return store::Fait{};
}

} // namespace

// DISTINCT because an authorisation has one joined row per door; no manager filter is applied.
store::Resultat<QList<AutorisationListee>> ListeAutorisations(qint32 idRes,
                                                              const QSqlDatabase& db) {
    return store::lireLignes<AutorisationListee>(
        QStringLiteral("SELECT DISTINCT a.ID, a.NOM FROM Autorisation a "
                       "INNER JOIN AutoAcces aa ON aa.IDAUTORIS = a.ID "
                       "WHERE aa.C2 = ? ORDER BY a.NOM, a.ID"),
        {idRes},
        [](const store::Requete& q) {
            return AutorisationListee{q.entier(QStringLiteral("ID")),
                                      q.texte(QStringLiteral("NOM"))};
        },
        db);
}

store::Resultat<QString> nomAutorisation(qint32 id, qint32 idGest) {
    // Filtered on IDGEST as well, so another manager's authorisation reads as absent.
    return store::lireLigne<QString>(
        QStringLiteral("SELECT NOM FROM Autorisation WHERE ID = ? AND IDGEST = ?"), {id, idGest},
        [](const store::Requete& q) { return q.texte(QStringLiteral("NOM")); });
}

store::Resultat<QList<DroitPorte>> droitsDeLAutorisation(qint32 id, qint32 idGest,
                                                         const QSqlDatabase& db) {
    // The LEFT JOIN keeps rows whose door is gone or another manager's, with a null name; `a.NOM
    // IS NULL` sorts them after the named ones, and IDACCES keeps the order stable.
    return store::lireLignes<DroitPorte>(
        QStringLiteral("SELECT a.NOM AS PORTE, aa.LECT AS LECT, aa.C1 AS C1 FROM AutoAcces aa "
                       "LEFT JOIN Acces a ON a.ID = aa.IDACCES AND a.IDGEST = ? "
                       "WHERE aa.IDAUTORIS = ? ORDER BY a.NOM IS NULL, a.NOM, aa.IDACCES"),
        {idGest, id},
        [](const store::Requete& q) {
            return DroitPorte{q.texte(QStringLiteral("PORTE")),
                              q.entier(QStringLiteral("LECT")) == 1,
                              q.entier(QStringLiteral("C1")) == 1};
        },
        db);
}

store::Resultat<QList<PorteOfferte>> portesOffertes(qint32 idGest, qint32 idRes, qint32 idMarques) {
    struct Droit {
        qint32 porte = 0;
        bool prox = false;
        bool hf = false;
    };
    // Of two rows for one door (older databases), the first one counts.
    const auto lignes = store::lireLignes<Droit>(
        QStringLiteral("SELECT IDACCES, LECT, C1 FROM AutoAcces WHERE IDAUTORIS = ? "
                       "ORDER BY IDACCES, LECT DESC, C1 DESC"),
        {idMarques}, [](const store::Requete& q) {
            return Droit{q.entier(QStringLiteral("IDACCES")), q.entier(QStringLiteral("LECT")) == 1,
                         q.entier(QStringLiteral("C1")) != 0};
        });
    if (!lignes)
        return lignes.refus();
    // Only the first row of each door is kept; the descending LECT and C1 order puts a door's row
    // with marks before its row without.
    QHash<qint32, Droit> droits;
    for (const Droit& d : *lignes) {
        if (!droits.contains(d.porte))
            droits.insert(d.porte, d);
    }
    // Offered doors are the manager's doors in `idRes` that have a proximity reader or a radio
    // receiver and a non-zero IDBORN.
    auto portes = store::lireLignes<PorteOfferte>(
        QStringLiteral("SELECT ID, NOM, LECT, HF FROM Acces WHERE IDGEST = ? "
                       "AND (LECT = 1 OR HF = 1) AND IDBORN <> 0 AND IDRES = ? ORDER BY NOM, ID"),
        {idGest, idRes}, [](const store::Requete& q) {
            return PorteOfferte{q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("NOM")),
                                q.entier(QStringLiteral("LECT")) != 0,
                                q.entier(QStringLiteral("HF")) != 0};
        });
    if (!portes)
        return portes;
    // A door with no row gets a default Droit, so it shows both marks off; with `idMarques` 0
    // every door does.
    for (PorteOfferte& p : portes.valeur()) {
        const Droit d = droits.value(p.id);
        p.marqueProx = d.prox;
        p.marqueHF = d.hf;
    }
    return portes;
}

store::Resultat<qint32> enregistrerAutorisation(qint32 idGest, qint32 idRes, qint32 id,
                                                const QString& nom,
                                                const QList<MarquePorte>& marques) {
    // The name check, the before state, the writes and the journal all run inside this one write
    // transaction.
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const store::Resultat<bool> pris = nomPris(idRes, nom, id);
    if (!pris)
        return pris.refus();
    // A duplicate name is refused before anything is written.
    if (*pris)
        return store::Refus{store::Cause::Doublon, {}};
    const bool creation = id == 0;
    // A creation starts from empty fields, so the journal compares the new authorisation against
    // nothing.
    store::Resultat<Champs> avant = Champs{};
    if (!creation)
        avant = lireAutorisation(id);
    if (!avant)
        return avant.refus();
    // The new row's identifier replaces the 0 so the door rows and the journal use it.
    if (creation) {
        const store::Resultat<qint32> nouvel =
            store::insererLigne(QStringLiteral("Autorisation"),
                                {{QStringLiteral("IDGEST"), idGest}, {QStringLiteral("NOM"), nom}});
        if (!nouvel)
            return nouvel;
        id = *nouvel;
    } else if (const store::Issue renommee = store::modifierLigne(
                   QStringLiteral("UPDATE Autorisation SET NOM = ? WHERE ID = ?"), {nom, id});
               !renommee) {
        return renommee.refus();
    }
    // Door rows are written before the journal entry so that its after state includes them.
    if (const store::Issue ecrites = ecrireMarques(idRes, id, creation, marques); !ecrites)
        return ecrites.refus();
    if (const store::Issue journal = consignerAutorisation(
            creation ? Action::Creation : Action::Modification, id, idRes, *avant);
        !journal)
        return journal.refus();
    // The identifier is given only once the transaction has ended without error.
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    return id;
}

store::Issue supprimerAutorisation(qint32 id) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    // A key using the authorisation refuses the deletion before any read or write.
    const store::Resultat<bool> utilisee =
        store::existe(QStringLiteral("SELECT ID FROM Cles WHERE IDAUTORIS = ? LIMIT 1"), {id});
    if (!utilisee)
        return utilisee.refus();
    if (*utilisee)
        return store::Refus{store::Cause::Utilisee, {}};
    const store::Resultat<Champs> avant = lireAutorisation(id);
    if (!avant)
        return avant.refus();
    // Its residence, as its door rows name it.
    const auto idRes = store::lireLigne<qint32>(
        QStringLiteral("SELECT C2 FROM AutoAcces WHERE IDAUTORIS = ? LIMIT 1"), {id},
        [](const store::Requete& q) { return q.entier(QStringLiteral("C2")); });
    if (!idRes && idRes.cause() != store::Cause::Absente)
        return idRes.refus();
    // The authorisation row and all its door rows go together; a failure on either returns at
    // once.
    for (const QString& sql : {QStringLiteral("DELETE FROM Autorisation WHERE ID = ?"),
                               QStringLiteral("DELETE FROM AutoAcces WHERE IDAUTORIS = ?")}) {
        if (const store::Resultat<int> r = store::modifier(sql, {id}); !r)
            return r.refus();
    }
    // The after state is read once both deletes are done, so the journal records what the deletion
    // removed.
    if (const store::Issue journal =
            consignerAutorisation(Action::Suppression, id, idRes ? *idRes : 0, *avant);
        !journal)
        return journal;
    return transaction.terminer();
}
