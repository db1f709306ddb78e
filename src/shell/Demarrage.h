// The start-up sequence: configuration, language, help document, shared state and database.
#pragma once

#include "store/Emplacement.h"

#include <QString>

#include <functional>

// The application folder of a program started from `dossierExecutable`: that folder itself when
// it is a self-contained application folder (it holds Portiva.ini and may be written to), as a
// build folder is. Otherwise, when installed defaults lie beside it (`../share/portiva`), the
// user's data folder `dossierDonnees`, filled from them: Portiva.ini when missing, the language
// files and the help when missing or when the installed ones changed, and with `creerBase` an
// empty database made by the installed portiva-base when the one Portiva.ini names is missing.
// Otherwise `dossierExecutable`, as before.
QString preparerDossierApplication(const QString& dossierExecutable, const QString& dossierDonnees,
                                   bool creerBase);
// Chooses the application folder at start, unless one was chosen already (tests):
// preparerDossierApplication for this executable and ~/.local/share/Portiva.
void choisirDossierApplication(bool creerBase);

// Where the database is, as the configuration file `cheminIni` says (section `Base`, key `Type`:
// `SQLite`, the default, for the file `System`/`Base` relative to the application folder; or
// `PostgreSQL` with `Serveur`, `Port`, `NomBase`, `Utilisateur`, `Service` and `SSLMode`). False,
// with `emplacement` untouched, for a `Type` or `Port` the program does not know.
bool lireEmplacementBase(const QString& cheminIni, store::Emplacement* emplacement);

// Runs the start-up steps up to the opening of the database. False when the program must end:
// the database is missing or cannot be opened (the person has been warned).
bool demarrer();
// The end of the run: runs what the program asked to run then (the automatic backup), then closes
// the database that start-up opened.
void terminer();
void definirAvantFermeture(std::function<void()> avantFermeture);

// How many of the last rows of each journal the start checks against the rows before them.
inline constexpr int kLignesVerifieesAuDemarrage = 200;
// Checks the chain of the last rows of each journal and warns, naming the first row that does
// not match, when one was changed or removed outside the program.
void verifierJournaux();

// Whether an executable of this base name (file name without extension) takes the alternate look.
bool estAspectBravena(const QString& nomBase);
// Base name of the running executable; tests may pretend another one.
QString nomBaseExecutable();
void definirNomBaseExecutable(const QString& nom);

// Language file name for a `System`/`Langue` value.
QString fichierLangue(const QString& langue);
