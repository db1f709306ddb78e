// What a change of doors does to the keys, said when it is saved: how many keys no longer match
// their doors and where to find them.
#pragma once

#include <QString>

#include <optional>

// The number of keys out of date among residence `idRes`'s and the manager's pass keys, taken
// before a change; nothing when it cannot be read (the change is then said with no comparison).
std::optional<int> clesAJourAvantChangement(qint32 idGest, qint32 idRes);

// After a change saved: when more keys of the residence and pass keys are out of date than
// `avant`, tells how many now are and where to find them.
void annoncerClesAJour(qint32 idGest, qint32 idRes, std::optional<int> avant);

// "3 clés ne correspondent plus à leurs portes. ..." for `nombre` keys.
QString texteClesAJour(int nombre);
