// Moving a site: every row of one database of this program copied into another, from an SQLite
// file to a server's database or back, identifiers kept.
#pragma once

#include "store/Emplacement.h"

#include <QString>

namespace store {

enum class IssueCopie {
    Reussie,
    SourceRefusee, // not a database of this program at the current version, or unreadable
    CibleRefusee,  // holds data, or another program's tables, or cannot be opened or made
    Echec,         // a row refused, or a table whose rows do not all arrive: nothing was kept
};

// Copies the whole database `source` into `cible`, which must be empty (no table; a missing file
// is made), or a database of this program just made with no row in it. The rows are written in
// one transaction of `cible` and counted per table before it commits, so that a copy that fails
// leaves no row there; each table's identifier counter is set past both the highest identifier
// copied and the one the source had reached, so that no identifier is given twice. `erreur` says
// what failed, naming the table when its rows differ.
IssueCopie copierBase(const Emplacement& source, const Emplacement& cible, QString* erreur);

} // namespace store
