// The key screens timed on the paced emulator: the single key screen from a key laid to its row
// in Cles, the batch screen in keys programmed per minute.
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

// Programs `cles` keys on the batch screen, one apartment each, every key laid as soon as the
// previous one has its row, and prints the keys per minute beside the floor (per key the timer's
// interval, the line time of the exchanges and the pause before writing). False when a key was
// not recorded.
bool mesurerLot(progsim::Emulateur& emulateur, int cles, QTextStream& sortie, QTextStream& erreurs);
