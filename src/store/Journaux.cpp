// The chain of the journals.
#include "store/Journaux.h"

#include "store/Schema.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <algorithm>

namespace store::journaux {

namespace {

// The row's values in hashing order, read from the query's current row.
QStringList valeursLues(const QSqlQuery& q, const QList<schema::ColonneChainee>& colonnes) {
    // Each value is read by column name, in the order of schema::colonnesChainees, which is the
    // order the hash was computed in.
    QStringList valeurs;
    for (const schema::ColonneChainee& c : colonnes)
        valeurs << q.value(c.nom).toString();
    return valeurs;
}

// The statement that reads the rows of `table` from `depuis` (an identifier) on, in order.
QString selection(const QString& table) {
    // With `depuis` 0, the statement reads the whole table.
    return QStringLiteral("SELECT * FROM %1 WHERE ID >= ? ORDER BY ID").arg(table);
}

} // namespace

// Each piece is preceded by its UTF-8 length as four big-endian bytes, so ("ab","c") and
// ("a","bc") hash differently. The previous hash comes first, so each row's hash depends on every
// row before it.
QString empreinte(const QString& precedente, const QStringList& valeurs) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    const auto ajouter = [&h](const QString& texte) {
        const QByteArray octets = texte.toUtf8();
        const quint32 longueur = qToBigEndian(quint32(octets.size()));
        h.addData(QByteArrayView(reinterpret_cast<const char*>(&longueur), sizeof longueur));
        h.addData(octets);
    };
    ajouter(precedente);
    for (const QString& v : valeurs)
        ajouter(v);
    return QString::fromLatin1(h.result().toHex());
}

// Computes the hash before the row exists. A column not given is hashed as "0" for an integer
// column and as empty text otherwise; this has to match what valeursLues later reads from the
// stored default, or verifier reports the row.
QString empreinteLigne(const QString& table, const QString& precedente, const Colonnes& colonnes) {
    QHash<QString, QVariant> donnees;
    for (const auto& [nom, valeur] : colonnes)
        donnees.insert(nom, valeur);
    QStringList valeurs;
    for (const schema::ColonneChainee& c : schema::colonnesChainees(table)) {
        const QVariant v = donnees.value(c.nom);
        valeurs << (v.isValid() ? v.toString() : (c.entier ? QStringLiteral("0") : QString()));
    }
    return empreinte(precedente, valeurs);
}

Resultat<QString> derniereEmpreinte(const QString& table, const QSqlDatabase& db) {
    const auto derniere = lireLigne<QString>(
        QStringLiteral("SELECT HASH FROM %1 ORDER BY ID DESC LIMIT 1").arg(table), {},
        [](const Requete& q) { return q.texte(QStringLiteral("HASH")); }, db);
    // An empty journal makes lireLigne report Cause::Absente. That case becomes empty text, the
    // chain's start, while any other refusal is passed on.
    if (!derniere && derniere.cause() == Cause::Absente)
        return QString();
    return derniere;
}

Resultat<qint32> inserer(const QString& table, const Colonnes& colonnes, const QSqlDatabase& db) {
    // The previous hash and the new row's values give its HASH. A row added by someone else
    // between this read and the insertion would break the chain, which is why the write lock is
    // needed.
    const Resultat<QString> precedente = derniereEmpreinte(table, db);
    if (!precedente)
        return precedente.refus();
    Colonnes avecEmpreinte = colonnes;
    avecEmpreinte.emplace_back(QStringLiteral("HASH"),
                               empreinteLigne(table, *precedente, colonnes));
    return insererLigne(table, avecEmpreinte, db);
}

Resultat<Verification> verifier(const QString& table, int dernieres, const QSqlDatabase& db) {
    const QList<schema::ColonneChainee> colonnes = schema::colonnesChainees(table);
    Verification v;
    QString precedente;
    qint32 depuis = 0;
    // For example, with `dernieres` 100, OFFSET 100 picks the 101st newest row as the anchor. The
    // rows after its identifier are checked, and the anchor's own hash is trusted as stored. With
    // 100 rows or fewer there is no anchor, so the whole table is checked from an empty previous
    // hash.
    if (dernieres > 0) {
        // The row before the last ones anchors them: its own hash is taken as it is.
        const auto ancre = lireLigne<std::pair<qint32, QString>>(
            QStringLiteral("SELECT ID, HASH FROM %1 ORDER BY ID DESC LIMIT 1 OFFSET ?").arg(table),
            {dernieres},
            [](const Requete& q) {
                return std::pair{q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("HASH"))};
            },
            db);
        if (!ancre && ancre.cause() != Cause::Absente)
            return ancre.refus();
        if (ancre) {
            depuis = ancre->first + 1;
            precedente = ancre->second;
        }
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(selection(table)))
        return refusBase(q.lastError().text());
    q.addBindValue(depuis);
    if (!q.exec())
        return refusBase(q.lastError().text());
    while (q.next()) {
        ++v.lignes;
        const QString stockee = q.value(QStringLiteral("HASH")).toString();
        // Only the first mismatch is recorded, but each row is counted. The chain always continues
        // from the stored hash, so `derniere` is the last stored hash.
        if (v.premiereFausse == 0 && stockee != empreinte(precedente, valeursLues(q, colonnes)))
            v.premiereFausse = q.value(QStringLiteral("ID")).toInt();
        precedente = stockee;
    }
    // Catches an error that ended the reading early, which next() alone reports as the end of the
    // rows.
    if (q.lastError().isValid())
        return refusBase(q.lastError().text());
    v.derniere = precedente;
    return v;
}

Resultat<bool> contientEmpreinte(const QString& table, const QString& empreinteCherchee,
                                 const QSqlDatabase& db) {
    return existe(QStringLiteral("SELECT ID FROM %1 WHERE HASH = ?").arg(table),
                  {empreinteCherchee}, db);
}

// Computes all hashes in one forward-only read, chaining each from the hash computed for the row
// before it. The read query is closed at the end of the block, before any UPDATE runs. all_of
// stops at the first UPDATE that fails and returns false; rows already updated keep their new
// hash.
bool chainerLignesExistantes(const QSqlDatabase& db, const QString& table) {
    const QList<schema::ColonneChainee> colonnes = schema::colonnesChainees(table);
    QList<std::pair<qint32, QString>> empreintes;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table)))
            return false;
        QString precedente;
        while (q.next()) {
            precedente = empreinte(precedente, valeursLues(q, colonnes));
            empreintes.append({q.value(QStringLiteral("ID")).toInt(), precedente});
        }
        if (q.lastError().isValid())
            return false;
    }
    return std::all_of(empreintes.cbegin(), empreintes.cend(), [&](const auto& e) {
        return executer(QStringLiteral("UPDATE %1 SET HASH = ? WHERE ID = ?").arg(table),
                        {e.second, e.first}, db);
    });
}

} // namespace store::journaux
