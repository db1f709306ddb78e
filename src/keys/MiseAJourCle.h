// Bringing a key up to date on a key screen: the cycle's next write made to leave in the key
// exactly the codes it should hold and the foreign codes read from it, and what the attempt's
// journal row says.
#pragma once

#include "keys/ClesAJour.h"
#include "keys/CycleLecture.h"

#include <optional>

// A key about to be brought up to date, and the codes read from it before.
struct MiseAJourPreparee {
    clesAJour::CleAMettreAJour cle;
    QString codesAvant;
};

// Prepares `cycle`'s next write for `cle`, from the codes just read from the key: the codes it
// should hold after the foreign ones it holds, and the codes read set aside so that the write
// replaces the memory. Nothing, with the refusal shown (and, for the limit of ten, noted in the
// journal under screen `ecran`), when it cannot be written.
std::optional<MiseAJourPreparee>
preparerMiseAJour(CycleLecture& cycle, const clesAJour::CleAMettreAJour& cle, const QString& ecran);

// The journal row of the update: the key, this system's codes written and the codes read before;
// a write kept by the key is "mise à jour".
void completerJournalMiseAJour(journal::Entree& entree, const MiseAJourPreparee& preparee);

// "La clé ... est à jour." and the like, from the language file.
QString texteCleAJour(const QString& serie);
