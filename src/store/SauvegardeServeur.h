// Backup and restore of a database on a PostgreSQL server, through the server's own client tools
// (pg_dump and pg_restore, custom format). The tools are run directly with a list of arguments,
// never through a shell; where the database is goes to them through the client library's
// environment, and the password comes from the user's password file or service, never from here.
#pragma once

#include "store/Emplacement.h"

#include <QMap>
#include <QString>

namespace store {

enum class Restauration;
struct SuiviRestauration;

// Writes a custom-format dump of the database `emplacement` to the file `fichier` (created or
// truncated). `detail` takes the tool's own words when it fails. With `instantane`, the dump reads
// the database as the transaction that exported that snapshot sees it.
bool ecrireDump(const Emplacement& emplacement, const QString& fichier, QString* detail,
                const QString& instantane = {});

// The rows of each table of the dump `fichier` (table names in lower case, as the server keeps
// them), read back through pg_restore. `detail` says why they could not be counted.
bool compterLignesDump(const QString& fichier, QMap<QString, qint64>* lignes, QString* detail);

// Whether `fichier` is a dump of a database of this program at the current schema version that
// holds nothing but the program's tables (read with pg_restore, nothing is written). `detail`
// says why not.
bool dumpRestaurable(const QString& fichier, QString* detail);

// Replaces the content of the database `emplacement` by the dump `fichier`, in one transaction of
// the server: a dump that fails half-way leaves the database as it was. It holds the program's
// site lock meanwhile, so that other desks' writing transactions wait for it, and gives up
// (`BaseOccupee`) once it has waited for another desk as long as a statement waits for a lock.
// `detail` takes the tool's words; `suivi`, when given, says while it waits.
Restauration restaurerDump(const QString& fichier, const Emplacement& emplacement, QString* detail,
                           SuiviRestauration* suivi = nullptr);

} // namespace store
