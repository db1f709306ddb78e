// The messages of a read or a write that the database refused: the program's text, then the
// database's own message, so that the person (or support) sees the cause.
#pragma once

#include "store/Resultat.h"

// `texte`, then the database's message when it gave one.
void avertirAvecCause(const QString& texte, const store::Refus& refus);
// A read failed: nothing is shown as if it were empty, nothing is written.
void avertirLectureRefusee(const store::Refus& refus);
// A write failed: nothing was changed.
void avertirEcritureRefusee(const store::Refus& refus);
