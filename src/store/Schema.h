// The database schema: every table and column of the program, and the steps that bring an
// older database file up to the current version. The program itself never changes the schema;
// the `portiva-base` command and the tests do.
#pragma once

#include "store/Base.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace store::schema {

// Marks a database as one of this program's (SQLite `application_id`; on a server, the table
// PortivaBase).
inline constexpr qint32 kApplicationId = 0x50545641;
// Current schema version (SQLite `user_version`; on a server, beside the mark).
inline constexpr int kVersion = 5;

// The names of the program's tables at the current version, in the order they are made.
QStringList tables();

// The journals, whose rows are chained and never changed.
QStringList journaux();
// The columns of journal `table` whose values its rows' hashes cover, in the order they are
// hashed: every column but the identifier and the hash.
struct ColonneChainee {
    QString nom;
    bool entier = false; // an integer column (0 by default), else a text (empty by default)
};
QList<ColonneChainee> colonnesChainees(const QString& table);

// Whether `db` is a database of this program at the current version, the only one it uses.
bool estBasePortiva(const QSqlDatabase& db);

// Whether `db` is a database of this program at an older version, which `portiva-base` upgrades.
bool estVersionAncienne(const QSqlDatabase& db);

// Brings `db` to `versionCible` (the current version unless a test asks for an older one):
// creates every table in an empty database, applies the upgrade steps to an older one, all in one
// transaction. False, with nothing changed, when a step fails or the file belongs to another
// program or a newer version.
bool mettreAJour(const QSqlDatabase& db, int versionCible = kVersion);

// Creates (readable by its owner only) or upgrades the database file at `chemin`, after the full
// integrity check of an existing file; the command-line tool and tests use it. `erreur` takes the
// engine's words when it fails.
Diagnostic creerOuMettreAJourFichier(const QString& chemin, QString* erreur = nullptr);
// The same for any database; on a server the database must exist (its owner creates it) and the
// connection's user must be allowed to create tables in it.
Diagnostic creerOuMettreAJour(const Emplacement& emplacement, QString* erreur = nullptr);

} // namespace store::schema
