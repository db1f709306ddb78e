// The shared state of the run, and the field helpers every screen uses.
#pragma once

#include "store/Emplacement.h"

#include <QString>

// One record for the whole run: what the screens work on, handed from one screen to the next.
// 0 in an identifier means no row, or a record not yet saved.
struct Declaration {
    qint32 IdGest = 0;
    qint32 IdRes = 0;
    QString NomRes;
    qint32 IdCage = 0;
    qint32 IdAcces = 0;
    qint32 IdCentrale = 0;
    qint32 IdAppart = 0;
    qint32 IdCle = 0;
    qint32 IdPass = 0;
    qint16 OrigineEcranCle = 0;
    QString IdAutorisChoisie;
    bool AspectBravena = false;
    QString EcranPrecedent; // name of a screen ("PTV0003"), empty for none
    float TimingFactor = 1.0f;
    bool ModeDebug = false;
    QString CheminIni;
    QString CheminLangue;
    QString CheminAide;
    QString CheminBase;
    // Where the database is: the file CheminBase, or a server (section Base of Portiva.ini).
    store::Emplacement EmplacementBase;
    // Password handed to the database engine (setting System/MotDePasseBase).
    QString MotDePasseBase;
};

// The single shared record.
Declaration& etat();

// Trims the text and reduces every run of blanks inside it to one blank.
QString NettoieChaine(const QString& texte);
// Whether the text reads as a number: blanks around, optional sign, digits, at most one decimal
// separator of the user's locale, optional exponent.
bool EstNumerique(const QString& texte);
// Whether every character is a decimal digit; true for empty text.
bool QueChiffres(const QString& texte);

// A validator's verdict: valid, or the message to show.
struct Verdict {
    bool valide = true;
    QString message;
};
Verdict VerifEmail(const QString& texte);
Verdict VerifFax(const QString& texte);
Verdict VerifSiret(const QString& texte);
