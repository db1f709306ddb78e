// The backup screen's work on the program's database: the store's backup and restore, on the
// database that start-up opened (a file or a server's) and with its password.
#pragma once

#include "store/Sauvegarde.h"

#include <QString>
#include <QStringList>

using store::Restauration;

// The kind of file a backup of the open database is: the type its name must have (the text after
// its first "."), the file dialog's filters (every file first) with the one chosen at first, and
// the text that asks for that type.
struct FichiersSauvegarde {
    QString type;
    QStringList filtres;
    int filtreChoisi = 1;
    QString cleTypeRefuse;
    QString texteTypeRefuse;
};
FichiersSauvegarde fichiersSauvegarde();

// Writes a copy of the open database to `cible`; `detail` takes the tool's words when it failed.
bool SauvegarderBaseCourante(const QString& cible, QString* detail = nullptr);
// What a restore finds in `source`: `Ouverte` for a backup it may take; `detail` says why not
// when the server's tool refused it.
store::EtatBase EtatSauvegarde(const QString& source, QString* detail = nullptr);
// Closes the main connection and puts the content of `source` in the database.
Restauration RestaurerBaseCourante(const QString& source, QString* detail = nullptr);
// Opens the main connection again on the database (closed first if still open).
bool RouvrirBaseCourante();
// Writes the change journal's row of a restore from `source` into the database now open.
void JournaliserRestauration(const QString& source);
