// How every screen refuses what was typed or what the database would not take, the same way.
#pragma once

#include <QString>

class QLineEdit;

// Warns with `message`, then gives `champ` back `texte` (the value as the program read it, such
// as the cleaned name), all of it selected, with the focus, so that the person can type over it.
void refuserChamp(QLineEdit* champ, const QString& message, const QString& texte);
// The same, the field keeping its own text.
void refuserChamp(QLineEdit* champ, const QString& message);

// The database refused a change: nothing was changed. `detail`, when given, is the database's
// own message, shown below.
void avertirBaseRefusee(const QString& detail = {});
