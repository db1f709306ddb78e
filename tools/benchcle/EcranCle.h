// The single key screen timed from a key laid on the paced emulator to its row in Cles.
#pragma once

#include <QTextStream>

namespace progsim {
class Emulateur;
}

// Lays `tours` keys, one at a time, on the single key screen and prints, for each, the time to
// its row beside its floor (the wait for the next tick, the line time of the exchanges and the
// fixed pause before the save). False when a key was not recorded or the program's own share
// (median of the keys) reached 5 % of the time.
bool mesurerEcranCle(progsim::Emulateur& emulateur, int tours, QTextStream& sortie,
                     QTextStream& erreurs);
