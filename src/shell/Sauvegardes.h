// The backup screen's work on the program's database: the store's backup and restore, on the
// database that start-up opened and with its password.
#pragma once

#include "store/Sauvegarde.h"

#include <QString>

using store::Restauration;

// Writes a copy of the open database to `cible`.
bool SauvegarderBaseCourante(const QString& cible);
// What a restore finds in `source`: `Ouverte` for a backup it may take.
store::EtatBase EtatSauvegarde(const QString& source);
// Closes the main connection and puts the content of `source` in the database file.
Restauration RestaurerBaseCourante(const QString& source);
// Opens the main connection again on the database file (closed first if still open).
bool RouvrirBaseCourante();
