// The program's database connection: one SQLite file, opened once at start and shared by every
// screen.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace store {

// Name of the main connection; a second connection (printout, restore test) uses its own name.
inline constexpr const char* kConnexionPrincipale = "portiva";

// Opens the database file at `chemin` under `nomConnexion`. Fails when the file is missing (SQLite
// would otherwise create it), is not a SQLite file, or is not a database of this program.
// `motDePasse` is handed to the driver; SQLite has none to check.
bool ouvrirBase(const QString& chemin, const QString& motDePasse,
                const QString& nomConnexion = kConnexionPrincipale);

// Closes and removes the connection; harmless when it is not open.
void fermerBase(const QString& nomConnexion = kConnexionPrincipale);

// The main connection (invalid when closed).
QSqlDatabase base();
bool baseOuverte();

} // namespace store
