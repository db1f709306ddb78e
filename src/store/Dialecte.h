// What differs between the two stores, SQLite and PostgreSQL, kept in this one place: column
// definitions, the mark of a database of this program and its version, and the write lock.
// Statements are written once for both stores (the column USER, a reserved word on the server, is
// quoted in them as "USER"). Screens and data modules never ask
// which store they are on; the store layer asks here.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace store::dialecte {

// Whether `db` is a connection to a database server rather than an SQLite file.
bool estServeur(const QSqlDatabase& db);

enum class Genre {
    Identifiant, // the row's identifier, given by the database, never reused
    Entier,      // an integer, 0 by default
    Texte,       // a text, empty by default, compared without regard to letter case
};
// The definition of column `nom` in a CREATE TABLE of `db`.
QString colonne(const QSqlDatabase& db, Genre genre, const QString& nom);

// What an empty database needs before the tables (the server's case-insensitive text type).
bool preparerCreation(const QSqlDatabase& db);

// Whether the database holds no table at all, or the failure that reading it met.
bool estVide(const QSqlDatabase& db, bool* vide, QSqlError* erreur = nullptr);

// The table that holds the mark and version of a server's database (not one of the program's
// data tables: a copy or a backup check leaves it to the schema).
QString tableMarque();

// The application mark and schema version of the database (both 0 when unmarked), or the
// failure that reading them met. The whole schema is read as well, so that a damaged list of
// tables is found here.
bool lireMarque(const QSqlDatabase& db, int* application, int* version,
                QSqlError* erreur = nullptr);
// Marks the database as this program's at `version`; within the caller's transaction.
bool ecrireMarque(const QSqlDatabase& db, int application, int version);

// Makes the store refuse every change and deletion of the rows of `table` (a journal): triggers
// on SQLite; on the server, row triggers and a TRUNCATE trigger over one shared function.
bool figerTable(const QSqlDatabase& db, const QString& table);

// Begins a transaction that holds the write lock from its first statement on: one writer at a
// time, and whatever it reads is what the others committed. SQLite takes its file lock
// (BEGIN IMMEDIATE); the server takes this program's advisory lock for the transaction.
bool commencerEcriture(QSqlDatabase& db, QString* erreur);

// Begins any other transaction. On the server it takes the write lock as well: a transaction that
// reads before it writes (a deferred one on SQLite) would otherwise not see the row another desk
// adds meanwhile, where SQLite refuses its write instead.
bool commencer(QSqlDatabase& db, QString* erreur);

// How long a statement on `db` waits for another connection's lock before it fails.
void reglerAttente(const QSqlDatabase& db, int attenteMs);

// Settings of a new connection: how long a statement waits for a lock before it fails, and
// read-only when asked.
void reglerSession(const QSqlDatabase& db, int attenteMs, bool lectureSeule);

// After rows were written in bulk (a copy, a restore): the server gathers its statistics of the
// tables now rather than at its next automatic pass, so that its plans fit the rows at once
// (without them the first rows of the key search are read by sorting every key). Nothing on
// SQLite, whose plans do not depend on such statistics here.
void rafraichirStatistiques(const QSqlDatabase& db);

} // namespace store::dialecte
