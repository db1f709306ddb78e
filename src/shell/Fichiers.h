// Configuration and language files, the application folder, and text lookup.
#pragma once

#include <QByteArray>
#include <QString>

// The folder of the executable, or the one a test chose.
QString dossierApplication();
void definirDossierApplication(const QString& dossier);
// A path under the application folder; `relatif` uses '/' and comes out with native separators.
QString cheminApplication(const QString& relatif);

// Windows-1252, the encoding of the configuration file, the language files and the printout.
QString decoderCp1252(const QByteArray& octets);
QByteArray encoderCp1252(const QString& texte);

// Value of `cle` in `section` of the initialisation file at `chemin` (names matched without regard
// to case; blanks and one pair of enclosing quotes dropped; at most 254 characters), or `defaut`
// when the file, section or key is missing. With `sautLigne`, each "*/*" becomes CR LF.
QString LireIni(const QString& chemin, const QString& section, const QString& cle,
                const QString& defaut, bool sautLigne);

// A text of the language file (with line breaks), or the built-in French default.
QString LireTexte(const QString& section, const QString& cle, const QString& defaut);

// Shows a text of the language file in a warning box with OK.
void Avertir(const QString& section, const QString& cle, const QString& defaut);

bool FichierExiste(const QString& chemin);
