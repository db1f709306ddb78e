// The apartments of a stairwell.
#include "registry/Appartements.h"

#include "store/JournalModifs.h"
#include "store/Requete.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace registre {

namespace {

using store::modifs::Action;
using store::modifs::Champs;

// Table name passed to the journal and to lireChamps; the SQL statements below spell the table out
// themselves.
const QString kTable = QStringLiteral("Appart");

// The change journal's row for apartment `id`, read before the change as `avant`; its residence
// is its stairwell's.
store::Issue consignerAppartement(Action action, qint32 id, qint32 idCage, const Champs& avant) {
    // A stairwell that cannot be found (Cause::Absente) does not fail the change: the journal row
    // then gets residence 0. Any other read failure is returned, and nothing is journalled.
    const auto idRes = store::lireLigne<qint32>(
        QStringLiteral("SELECT IDRES FROM Cage WHERE ID = ?"), {idCage},
        [](const store::Requete& q) { return q.entier(QStringLiteral("IDRES")); });
    if (!idRes && idRes.cause() != store::Cause::Absente)
        return idRes.refus();
    return store::modifs::consignerLigne(action, store::modifs::objets::kAppartement, kTable, id,
                                         idRes ? *idRes : 0, avant);
}

// Finds the stairwell among the fields read before a change. It gives 0 when IDCAGE is not among
// them.
qint32 cageDe(const Champs& appartement) {
    for (const auto& [nom, valeur] : appartement) {
        if (nom == QLatin1String("IDCAGE"))
            return valeur.toInt();
    }
    return 0;
}

// Whether an apartment of stairwell `idCage` other than `id` is named `nom`.
store::Resultat<bool> nomPris(qint32 idCage, const QString& nom, qint32 id) {
    // The `NOT ID = ?` clause lets an apartment keep its own name when saved. Creation passes 0,
    // which excludes no saved apartment, since saved ones have a non-zero id.
    return store::existe(
        QStringLiteral("SELECT ID FROM Appart WHERE IDCAGE = ? AND NOM = ? AND NOT ID = ? LIMIT 1"),
        {idCage, nom, id});
}

// A name as the database compares apartment names: ASCII letters without regard to case.
QString cleNom(QString nom) {
    // Only code points below 128 are lowered, so "A01" and "a01" match while "É" and "é" stay
    // distinct. This lets the series creation agree with the check done by nomPris.
    for (QChar& c : nom) {
        if (c.unicode() < 128)
            c = c.toLower();
    }
    return nom;
}

} // namespace

// The subquery gives 0 for an apartment with no keys. Ordering by ID after NOM keeps equal names
// in a fixed order.
store::Resultat<QList<Appartement>> appartementsDeLaCage(qint32 idCage) {
    // One statement gives each apartment with its number of keys.
    return store::lireLignes<Appartement>(
        QStringLiteral("SELECT A.ID, A.IDCAGE, A.NOM, A.COMMENTS, "
                       "(SELECT count(*) FROM Cles C WHERE C.IDAPPART = A.ID) AS NbCle "
                       "FROM Appart A WHERE A.IDCAGE = ? ORDER BY A.NOM, A.ID"),
        {idCage}, [](const store::Requete& q) {
            return Appartement{q.entier(QStringLiteral("ID")), q.entier(QStringLiteral("IDCAGE")),
                               q.texte(QStringLiteral("NOM")), q.texte(QStringLiteral("COMMENTS")),
                               q.entier(QStringLiteral("NbCle"))};
        });
}

// Reads no key count, so nombreCles stays 0.
store::Resultat<Appartement> lireAppartement(qint32 id) {
    return store::lireLigne<Appartement>(
        QStringLiteral("SELECT ID, IDCAGE, NOM, COMMENTS FROM Appart WHERE ID = ?"), {id},
        [](const store::Requete& q) {
            return Appartement{q.entier(QStringLiteral("ID")), q.entier(QStringLiteral("IDCAGE")),
                               q.texte(QStringLiteral("NOM")), q.texte(QStringLiteral("COMMENTS"))};
        });
}

// The join keeps only loss rows with an empty DATEREMPLACEMENT, that is, losses not yet replaced.
// COALESCE turns "no such row" into '', which becomes an invalid QDateTime below.
store::Resultat<QList<CleListee>> clesDeLAppartement(qint32 idAppart) {
    return store::lireLignes<CleListee>(
        QStringLiteral("SELECT k.ID, k.SERIALGRAVE, k.TYPE, k.COULEUR, "
                       "COALESCE(p.DATEPERTE, '') AS PERDUE FROM Cles k "
                       "LEFT JOIN ClesPerdues p ON p.IDCLE = k.ID AND p.DATEREMPLACEMENT = '' "
                       "WHERE k.IDAPPART = ? ORDER BY k.ID"),
        {idAppart}, [](const store::Requete& q) {
            // The stored text is read as ISO with milliseconds and converted to UTC. A text that
            // does not parse also gives an invalid date.
            const QString perdue = q.texte(QStringLiteral("PERDUE"));
            return CleListee{q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("SERIALGRAVE")),
                             q.valeur(QStringLiteral("TYPE")), q.valeur(QStringLiteral("COULEUR")),
                             perdue.isEmpty()
                                 ? QDateTime()
                                 : QDateTime::fromString(perdue, Qt::ISODateWithMs).toUTC()};
        });
}

// The write lock is taken before the name check, so the check and the insert happen under one
// lock. Every failure returns before terminer(), so nothing is committed by this call.
store::Resultat<qint32> creerAppartement(const Appartement& a) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const store::Resultat<bool> pris = nomPris(a.idCage, a.nom, 0);
    if (!pris)
        return pris.refus();
    if (*pris)
        return store::Refus{store::Cause::Doublon, {}};
    const store::Resultat<qint32> id = store::insererLigne(
        QStringLiteral("Appart"), {{QStringLiteral("IDCAGE"), a.idCage},
                                   {QStringLiteral("NOM"), a.nom},
                                   {QStringLiteral("COMMENTS"), a.commentaires}});
    if (!id)
        return id;
    // The journal gets no "before" fields, since the apartment did not exist.
    if (const store::Issue journal = consignerAppartement(Action::Creation, *id, a.idCage, {});
        !journal)
        return journal.refus();
    // Commit comes only after both the insert and its journal row have succeeded.
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    return id;
}

// Only NOM and COMMENTS are written. `a.idCage` serves only for the name check, so the apartment
// never changes stairwell here.
store::Issue modifierAppartement(const Appartement& a) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const store::Resultat<bool> pris = nomPris(a.idCage, a.nom, a.id);
    if (!pris)
        return pris.refus();
    if (*pris)
        return store::Refus{store::Cause::Doublon, {}};
    // Read before the UPDATE so that the journal keeps the former values.
    const store::Resultat<Champs> avant = store::modifs::lireChamps(kTable, a.id);
    if (!avant)
        return avant.refus();
    if (const store::Issue ecrite = store::modifierLigne(
            QStringLiteral("UPDATE Appart SET NOM = ?, COMMENTS = ? WHERE ID = ?"),
            {a.nom, a.commentaires, a.id});
        !ecrite)
        return ecrite;
    // The stairwell is taken from the former fields, not from `a`.
    if (const store::Issue journal =
            consignerAppartement(Action::Modification, a.id, cageDe(*avant), *avant);
        !journal)
        return journal;
    return transaction.terminer();
}

// Keys are deleted first, then the apartment, both inside the one write transaction. Any failing
// statement returns before terminer().
store::Issue supprimerAppartement(qint32 idAppart) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    // Must be read before the DELETEs, which remove the row it describes.
    const store::Resultat<Champs> avant = store::modifs::lireChamps(kTable, idAppart);
    if (!avant)
        return avant.refus();
    for (const QString& sql : {QStringLiteral("DELETE FROM Cles WHERE IDAPPART = ?"),
                               QStringLiteral("DELETE FROM Appart WHERE ID = ?")}) {
        if (const store::Resultat<int> r = store::modifier(sql, {idAppart}); !r)
            return r.refus();
    }
    if (const store::Issue journal =
            consignerAppartement(Action::Suppression, idAppart, cageDe(*avant), *avant);
        !journal)
        return journal;
    return transaction.terminer();
}

// All inserts share one write transaction, and a single failure returns before terminer(), so
// nothing is committed.
store::Resultat<BilanCreation> creerAppartementsEnSerie(qint32 idCage, const QStringList& noms) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    // The stairwell's names, read once, compared as the database compares them.
    const store::Resultat<QList<QString>> existants = store::lireLignes<QString>(
        QStringLiteral("SELECT NOM FROM Appart WHERE IDCAGE = ?"), {idCage},
        [](const store::Requete& q) { return cleNom(q.texte(QStringLiteral("NOM"))); });
    if (!existants)
        return existants.refus();
    // The stairwell's names, already passed through cleNom. This set is not updated as names are
    // inserted.
    const QSet<QString> pris(existants->cbegin(), existants->cend());
    // One prepared statement is reused for every name. Only IDCAGE and NOM are bound; COMMENTS is
    // always ''.
    QSqlQuery insertion(store::base());
    if (!insertion.prepare(
            QStringLiteral("INSERT INTO Appart (IDCAGE, NOM, COMMENTS) VALUES (?, ?, '')")))
        return store::refusBase(insertion.lastError().text());
    BilanCreation bilan;
    QStringList crees;
    for (const QString& nom : noms) {
        // A name already present, ignoring ASCII case, is skipped and counted rather than refused.
        if (pris.contains(cleNom(nom))) {
            ++bilan.ignorees;
            continue;
        }
        insertion.addBindValue(idCage);
        insertion.addBindValue(nom);
        if (!insertion.exec())
            return store::refusBase(insertion.lastError().text());
        ++bilan.creees;
        crees << nom;
    }
    // One row for the series: the stairwell and the names made.
    if (!crees.isEmpty()) {
        const auto idRes = store::lireLigne<qint32>(
            QStringLiteral("SELECT IDRES FROM Cage WHERE ID = ?"), {idCage},
            [](const store::Requete& q) { return q.entier(QStringLiteral("IDRES")); });
        // Unlike consignerAppartement, a stairwell that cannot be found fails the whole series
        // here.
        if (!idRes)
            return idRes.refus();
        const store::Issue journal =
            store::modifs::consigner(Action::Creation,
                                     {store::modifs::objets::kAppartement, 0, *idRes,
                                      QStringLiteral("%1 appartements").arg(crees.size())},
                                     {},
                                     {{QStringLiteral("IDCAGE"), QString::number(idCage)},
                                      {QStringLiteral("NOM"), crees.join(QStringLiteral(", "))}});
        if (!journal)
            return journal.refus();
    }
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    return bilan;
}

} // namespace registre
