// What a change of doors does to the keys, said when it is saved: how many keys no longer match
// their doors and where to find them.
#pragma once

#include <QString>

#include <optional>

class Ecran;
class QPushButton;

// The number of keys out of date among residence `idRes`'s and the manager's pass keys, taken
// before a change; nothing when it cannot be read (the change is then said with no comparison).
std::optional<int> clesAJourAvantChangement(qint32 idGest, qint32 idRes);

// After a change saved: when more keys of the residence and pass keys are out of date than
// `avant`, tells how many now are and where to find them.
void annoncerClesAJour(qint32 idGest, qint32 idRes, std::optional<int> avant);

// "3 clés ne correspondent plus à leurs portes. ..." for `nombre` keys.
QString texteClesAJour(int nombre);

// "Mettre à jour la clé" on a key's screen: shown when key `idCle` (or pass key `idPass`) is out
// of date, with the doors to add and to remove in its tooltip; a click leaves `ecran` for the
// list of keys out of date, where laying the key brings it up to date.
void preparerMiseAJourCle(Ecran* ecran, QPushButton* bouton, qint32 idCle, qint32 idPass);
