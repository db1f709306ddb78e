// Statement helpers: every statement of the program runs through these, with bound parameters only.
#pragma once

#include "store/Base.h"
#include "store/Resultat.h"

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
    // The database's message when the statement, or the reading of a row, failed; else empty.
    QString erreur() const;
    bool suivant() { return m_q.next(); }
    QVariant valeur(const QString& colonne) const { return m_q.value(colonne); }
    qint32 entier(const QString& colonne) const { return m_q.value(colonne).toInt(); }
    QString texte(const QString& colonne) const { return m_q.value(colonne).toString(); }
    // Row count of the result; the next `suivant()` reads the first row again.
    int nombre();
    int lignesModifiees() const { return m_q.numRowsAffected(); }
    QSqlQuery& sql() { return m_q; }

private:
    QSqlQuery m_q;
    bool m_ok = false;
};

// Runs a statement that changes data; false (and a warning in the log) when the database refuses
// it.
bool executer(const QString& sql, const QVariantList& valeurs = {},
              const QSqlDatabase& db = base());

// Runs a statement that changes data and gives the number of rows it changed, or the database's
// refusal.
Resultat<int> modifier(const QString& sql, const QVariantList& valeurs = {},
                       const QSqlDatabase& db = base());

// The same for a statement that names one row: Cause::Absente when it changed none (another desk
// deleted the row).
Issue modifierLigne(const QString& sql, const QVariantList& valeurs,
                    const QSqlDatabase& db = base());

// Whether the query gives at least one row, or the database's refusal.
Resultat<bool> existe(const QString& sql, const QVariantList& valeurs,
                      const QSqlDatabase& db = base());

using Colonnes = std::vector<std::pair<QString, QVariant>>;

// "INSERT INTO `table` (its columns) VALUES (?, ...) RETURNING ID" for `colonnes`, whose values
// are bound in order (valeursDe).
QString instructionInsertion(const QString& table, const Colonnes& colonnes);
QVariantList valeursDe(const Colonnes& colonnes);

// Inserts one row into `table` (a name from the program, never from input; a table with an `ID`)
// and gives the identifier the database gave it, or the database's refusal.
Resultat<qint32> insererLigne(const QString& table, const Colonnes& colonnes,
                              const QSqlDatabase& db = base());
// The same, with 0 when the insertion failed.
qint32 inserer(const QString& table, const Colonnes& colonnes, const QSqlDatabase& db = base());

// One statement prepared once and run many times with new values: a long series of inserts in
// one transaction (an import) without preparing each row again. Each run gives the database's
// refusal, never a bare false.
class Preparee {
public:
    explicit Preparee(const QString& sql, const QSqlDatabase& db = base());
    // Runs the statement with `valeurs` bound to its placeholders, in order.
    Issue executer(const QVariantList& valeurs);
    // Runs an INSERT ... RETURNING ID and gives the new row's identifier.
    Resultat<qint32> inserer(const QVariantList& valeurs);

private:
    QSqlQuery m_q;
    QString m_erreur; // why the statement could not be prepared
};

// Every row of a query, each read by `lire(Requete&)`; the database's refusal when the statement
// or any row fails, never a shortened list.
template <typename T, typename Lecteur>
Resultat<QList<T>> lireLignes(const QString& sql, const QVariantList& valeurs, Lecteur lire,
                              const QSqlDatabase& db = base()) {
    Requete q(sql, valeurs, db);
    QList<T> lignes;
    while (q.ok() && q.suivant())
        lignes.append(lire(q));
    if (const QString e = q.erreur(); !e.isEmpty())
        return refusBase(e);
    return lignes;
}

// The first row of a query read by `lire`; Cause::Absente when there is none.
template <typename T, typename Lecteur>
Resultat<T> lireLigne(const QString& sql, const QVariantList& valeurs, Lecteur lire,
                      const QSqlDatabase& db = base()) {
    Requete q(sql, valeurs, db);
    const bool trouvee = q.ok() && q.suivant();
    if (const QString e = q.erreur(); !e.isEmpty())
        return refusBase(e);
    if (!trouvee)
        return Refus{Cause::Absente, {}};
    return T(lire(q));
}

// Row count of a result: moves to the last row, takes the count, moves back before the first row.
// An empty result counts 0.
int CompteEnreg(QSqlQuery& resultat);

// Groups statements that must all take effect or none: rolls back unless `valider()` succeeded.
// An `Ecriture` transaction takes the write lock at once (store/Dialecte), so that the checks it
// reads first (a name already taken, rows still in use) stay true until it writes, whichever
// desk writes at the same moment.
class Transaction {
public:
    enum class Verrou { Differe, Ecriture };
    explicit Transaction(const QSqlDatabase& db = base(), Verrou verrou = Verrou::Differe);
    explicit Transaction(Verrou verrou)
        : Transaction(base(), verrou) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool active() const { return m_active; }
    bool valider();
    // Commits; the database's refusal when the transaction could not start or commit.
    Issue terminer();
    // Why the transaction could not start or commit.
    QString erreur() const { return m_erreur; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_erreur;
};

} // namespace store
