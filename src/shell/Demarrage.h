// The start-up sequence: configuration, language, help document, shared state and database.
#pragma once

#include <QString>

// Runs the start-up steps up to the opening of the database. False when the program must end:
// the database is missing or cannot be opened (the person has been warned).
bool demarrer();

// Whether an executable of this base name (file name without extension) takes the alternate look.
bool estAspectBravena(const QString& nomBase);
// Base name of the running executable; tests may pretend another one.
QString nomBaseExecutable();
void definirNomBaseExecutable(const QString& nom);

// Language file name for a `System`/`Langue` value.
QString fichierLangue(const QString& langue);
