// Statement helpers: every statement of the program runs through these, with bound parameters only.
#pragma once

#include "store/Base.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace store {

// A query run at construction with its values bound to the `?` placeholders, in order.
// Rows are read by column name; the result can be stepped forwards and counted.
class Requete {
public:
    explicit Requete(const QString& sql, const QVariantList& valeurs = {},
                     const QSqlDatabase& db = base());

    bool ok() const { return m_ok; }
    bool suivant() { return m_q.next(); }
    QVariant valeur(const QString& colonne) const { return m_q.value(colonne); }
    qint32 entier(const QString& colonne) const { return m_q.value(colonne).toInt(); }
    QString texte(const QString& colonne) const { return m_q.value(colonne).toString(); }
    // Row count of the result; the next `suivant()` reads the first row again.
    int nombre();
    int lignesModifiees() const { return m_q.numRowsAffected(); }
    qint32 dernierId() const { return m_q.lastInsertId().toInt(); }
    QSqlQuery& sql() { return m_q; }

private:
    QSqlQuery m_q;
    bool m_ok = false;
};

// Runs a statement that changes data; false (and a warning in the log) when the database refuses
// it.
bool executer(const QString& sql, const QVariantList& valeurs = {},
              const QSqlDatabase& db = base());

using Colonnes = std::vector<std::pair<QString, QVariant>>;

// Inserts one row into `table` (a name from the program, never from input) and returns the
// identifier the database gave it, or 0 when the insertion failed.
qint32 inserer(const QString& table, const Colonnes& colonnes, const QSqlDatabase& db = base());

// Row count of a result: moves to the last row, takes the count, moves back before the first row.
// An empty result counts 0.
int CompteEnreg(QSqlQuery& resultat);

// NOM of residence `id`, or empty text when there is no such residence.
QString NomResidence(qint32 id);

// Groups statements that must all take effect or none: rolls back unless `valider()` succeeded.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& db = base());
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool valider();

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

} // namespace store
