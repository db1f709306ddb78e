// The SQLite engine under Qt SQL, for what the driver does not offer: the online backup, the
// read-only state, and the engine's own error codes. Used inside the store only.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>

struct sqlite3;

namespace store {

// The engine's handle of an open SQLite connection; nullptr for any other.
sqlite3* poigneeSqlite(const QSqlDatabase& db);

// The engine's primary result code behind a Qt SQL error (SQLITE_BUSY, SQLITE_CORRUPT, ...); 0
// when there is none.
int codeErreur(const QSqlError& erreur);

} // namespace store
