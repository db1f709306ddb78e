// What the programmer link tells the person: the port warning, the firmware update notice, its
// progress and its failure. The program shows them in windows; the command line prints them;
// tests record them. The link itself shows nothing.
#pragma once

#include <QString>

class Signalements {
public:
    virtual ~Signalements() = default;

    // The programmer's port cannot be opened again (an error box with OK in the program).
    virtual void portIndisponible(const QString& texte);
    // A newer firmware is about to be loaded; returns once the person has been told.
    virtual void annoncerMiseAJour() {}
    // Firmware load under way: `faits` chunks of `total` sent over both regions.
    virtual void progressionMiseAJour(int faits, int total);
    // The firmware image `fichier` is not loaded: `raison` says why (its size, its model). The
    // programmer keeps the firmware it runs.
    virtual void imageRefusee(const QString& fichier, const QString& raison);
    // The load is over, whatever its outcome.
    virtual void finMiseAJour() {}
    // The load failed or was stopped: the program shows "Erreur de communication !" and ends.
    // When this returns (tests, the command line) the programmer counts as not found.
    virtual void echecMiseAJour();
    // The kind of the key on the programmer keeps door codes where the program does not handle
    // them (a box with OK and no icon in the program).
    virtual void supportNonTraite(const QString& texte);
};

// The text of the refused-image message: the file and the reason.
QString TexteImageRefusee(const QString& fichier, const QString& raison);

// The signalements in force: a silent default (warnings to the log) unless one was installed.
Signalements& signalements();
// Installs `s` (not owned); nullptr restores the default.
void installerSignalements(Signalements* s);
// Installs `s` (not owned) for the calling thread only, ahead of the above: a link's own thread
// hands what it has to tell over to the interface's thread. nullptr removes it.
void installerSignalementsDuFil(Signalements* s);
