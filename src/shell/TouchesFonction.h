// F1 (help) and F2 (printout of the current residence), the same on every screen.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Makes F1 and F2 reach the shared handling before any field of `ecran` sees them.
void installerTouchesFonction(QWidget* ecran);

// F1: opens the help document with the desktop's default action when it exists.
void ToucheAide();
// F2: writes the printout of the current residence in a private temporary folder, shows it,
// then deletes the file and the folder.
void ToucheImpression();

// Writes the printout of residence `idRes` named `nomRes` into `chemin`; false when it could not
// (the writer has told the person why). The reports layer provides it.
using EcrireImpression =
    std::function<bool(qint32 idRes, const QString& nomRes, const QString& chemin)>;
void definirImpression(EcrireImpression ecrire);

// Opens a document with the desktop's default action; tests replace it.
using OuvrirDocument = std::function<bool(const QString& chemin)>;
void definirOuvreurDocument(OuvrirDocument ouvrir);
