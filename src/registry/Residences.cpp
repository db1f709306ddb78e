// The residences.
#include "registry/Residences.h"

#include "store/JournalModifs.h"
#include "store/Requete.h"

#include <QStringList>

namespace registre {

namespace {

using store::modifs::Action;
using store::modifs::Champs;

// One table name shared by the before-field reads and the journal entries.
const QString kTable = QStringLiteral("Residence");

// The change journal's row for residence `id`, read before the change as `avant`.
store::Issue consignerResidence(Action action, qint32 id, const Champs& avant) {
    // A residence is journalled with its own id as its residence.
    return store::modifs::consignerLigne(action, store::modifs::objets::kResidence, kTable, id, id,
                                         avant);
}

// The braces follow Residence's member order, so the column read for each member is chosen by its
// position here.
Residence lireLigneResidence(const store::Requete& q) {
    return {q.entier(QStringLiteral("ID")),     q.texte(QStringLiteral("NOM")),
            q.texte(QStringLiteral("ADR")),     q.texte(QStringLiteral("ADR2")),
            q.texte(QStringLiteral("CP")),      q.texte(QStringLiteral("VILLE")),
            q.texte(QStringLiteral("COMMENTS"))};
}

// Whether a residence other than `id` is named `nom`.
store::Resultat<bool> nomPris(const QString& nom, qint32 id) {
    // Names are compared across all residences, not only those of one manager; id 0 excludes no
    // saved residence.
    return store::existe(
        QStringLiteral("SELECT ID FROM Residence WHERE NOM = ? AND NOT ID = ? LIMIT 1"), {nom, id});
}

} // namespace

store::Resultat<QList<ResidenceListee>> residencesDuGestionnaire(qint32 idGest) {
    // The join with Cage drops a residence that has no stairwell and lists one with several
    // stairwells once for each, CID telling them apart.
    return store::lireLignes<ResidenceListee>(
        QStringLiteral("SELECT r.ID, r.NOM, r.ADR, r.ADR2, c.ID AS CID "
                       "FROM Residence r, Cage c "
                       "WHERE r.IDGEST = ? AND r.ID = c.IDRES ORDER BY r.NOM, r.ID"),
        {idGest}, [](const store::Requete& q) {
            return ResidenceListee{q.entier(QStringLiteral("ID")), q.entier(QStringLiteral("CID")),
                                   q.texte(QStringLiteral("NOM")), q.texte(QStringLiteral("ADR")),
                                   q.texte(QStringLiteral("ADR2"))};
        });
}

store::Resultat<Residence> lireResidence(qint32 id) {
    return store::lireLigne<Residence>(
        QStringLiteral(
            "SELECT ID, NOM, ADR, ADR2, CP, VILLE, COMMENTS FROM Residence WHERE ID = ?"),
        {id}, lireLigneResidence);
}

store::Resultat<QString> NomResidence(qint32 id) {
    return store::lireLigne<QString>(
        QStringLiteral("SELECT NOM FROM Residence WHERE ID = ?"), {id},
        [](const store::Requete& q) { return q.texte(QStringLiteral("NOM")); });
}

store::Resultat<ResidenceCreee> creerResidence(qint32 idGest, const Residence& r) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    // The name is checked inside the write transaction, so no other write can take it before the
    // insert.
    const store::Resultat<bool> pris = nomPris(r.nom, 0);
    if (!pris)
        return pris.refus();
    if (*pris)
        return store::Refus{store::Cause::Doublon, {}};
    const store::Resultat<qint32> idRes = store::insererLigne(
        QStringLiteral("Residence"), {{QStringLiteral("IDGEST"), idGest},
                                      {QStringLiteral("NOM"), r.nom},
                                      {QStringLiteral("ADR"), r.adresse},
                                      {QStringLiteral("ADR2"), r.adresse2},
                                      {QStringLiteral("CP"), r.codePostal},
                                      {QStringLiteral("VILLE"), r.ville},
                                      {QStringLiteral("COMMENTS"), r.commentaires}});
    if (!idRes)
        return idRes.refus();
    // Each new residence gets one stairwell bearing its name; both ids are returned.
    const store::Resultat<qint32> idCage =
        store::insererLigne(QStringLiteral("Cage"),
                            {{QStringLiteral("IDRES"), *idRes}, {QStringLiteral("NOM"), r.nom}});
    if (!idCage)
        return idCage.refus();
    // A creation is journalled with empty before-fields.
    if (const store::Issue journal = consignerResidence(Action::Creation, *idRes, {}); !journal)
        return journal.refus();
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    return ResidenceCreee{*idRes, *idCage};
}

store::Issue modifierResidence(const Residence& r) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const store::Resultat<bool> pris = nomPris(r.nom, r.id);
    if (!pris)
        return pris.refus();
    if (*pris)
        return store::Refus{store::Cause::Doublon, {}};
    // The before-state is read after the name check and before the write; a missing residence is
    // refused here with nothing changed.
    const store::Resultat<Champs> avant = store::modifs::lireChamps(kTable, r.id);
    if (!avant)
        return avant.refus();
    // All six editable fields are rewritten together, whether or not they changed.
    if (const store::Issue ecrite = store::modifierLigne(
            QStringLiteral("UPDATE Residence SET NOM = ?, ADR = ?, ADR2 = ?, "
                           "CP = ?, VILLE = ?, COMMENTS = ? WHERE ID = ?"),
            {r.nom, r.adresse, r.adresse2, r.codePostal, r.ville, r.commentaires, r.id});
        !ecrite)
        return ecrite;
    if (const store::Issue journal = consignerResidence(Action::Modification, r.id, *avant);
        !journal)
        return journal;
    return transaction.terminer();
}

// Each statement takes the residence id as its only parameter, and the order matters: rows found
// through Centrale, AutoAcces, Acces, Appart or Cage are deleted while those rows still exist, so
// terminals go before central units, cards and keys before apartments, and Cage, Acces and
// Residence come last.
QStringList instructionsSuppressionResidence() {
    return {
        // Central units of the residence (found by IDCENTRALE) with their terminals.
        "DELETE FROM Bornier WHERE IDCENTRALE IN (SELECT ID FROM Centrale WHERE IDCENTRALE = ?)",
        "DELETE FROM Centrale WHERE IDCENTRALE = ?",
        // Authorisations used in the residence, then their door rows.
        "DELETE FROM Autorisation WHERE ID IN (SELECT IDAUTORIS FROM AutoAcces WHERE C2 = ?)",
        "DELETE FROM AutoAcces WHERE C2 = ?",
        // Rows of other tables that name one of its doors.
        "DELETE FROM AutoAcces WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
        "DELETE FROM codeclavier WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
        "DELETE FROM codeouv WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
        "DELETE FROM PassPorte WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
        "DELETE FROM passres WHERE IDRES = ?",
        "UPDATE Bornier SET IDACCES = 0 WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
        // Resident cards, keys and apartments of its stairwell.
        "DELETE FROM fiches WHERE IDAPPART IN (SELECT a.ID FROM Appart a, Cage c "
        "WHERE a.IDCAGE = c.ID AND c.IDRES = ?)",
        "DELETE FROM Cles WHERE IDAPPART IN (SELECT a.ID FROM Appart a, Cage c "
        "WHERE a.IDCAGE = c.ID AND c.IDRES = ?)",
        "DELETE FROM Appart WHERE IDCAGE IN (SELECT ID FROM Cage WHERE IDRES = ?)",
        "DELETE FROM cagebornier WHERE IDCAGE IN (SELECT ID FROM Cage WHERE IDRES = ?)",
        "DELETE FROM passcage WHERE IDCAGE IN (SELECT ID FROM Cage WHERE IDRES = ?)",
        "DELETE FROM Cage WHERE IDRES = ?",
        "DELETE FROM Acces WHERE IDRES = ?",
        "DELETE FROM Residence WHERE ID = ?",
    };
}

store::Issue supprimerResidence(qint32 idRes) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    // The before-state is read first; a residence that can't be read stops the deletion before any
    // statement runs.
    const store::Resultat<Champs> avant = store::modifs::lireChamps(kTable, idRes);
    if (!avant)
        return avant.refus();
    // The first failing statement stops the deletion and its refusal is returned.
    for (const QString& sql : instructionsSuppressionResidence()) {
        if (const store::Resultat<int> r = store::modifier(sql, {idRes}); !r)
            return r.refus();
    }
    // Only the residence row is journalled; the rows deleted with it get no entry of their own.
    if (const store::Issue journal = consignerResidence(Action::Suppression, idRes, *avant);
        !journal)
        return journal;
    return transaction.terminer();
}

} // namespace registre
