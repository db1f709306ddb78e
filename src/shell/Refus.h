// How every screen refuses what was typed or what the database would not take, the same way.
#pragma once

#include "store/Resultat.h"

#include <QString>

class QLineEdit;

// Warns with `message`, then gives `champ` back `texte` (the value as the program read it, such
// as the cleaned name), all of it selected, with the focus, so that the person can type over it.
void refuserChamp(QLineEdit* champ, const QString& message, const QString& texte);
// The same, the field keeping its own text.
void refuserChamp(QLineEdit* champ, const QString& message);

// `texte`, then the database's own message when it gave one, so that the person (or support)
// sees the cause.
void avertirAvecCause(const QString& texte, const store::Refus& refus);
// A read failed: nothing is shown as if it were empty, nothing is written.
void avertirLectureRefusee(const store::Refus& refus);
// The database refused a change: nothing was changed.
void avertirEcritureRefusee(const store::Refus& refus = {});
