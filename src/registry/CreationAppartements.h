// Automatic apartment creation: a count and a common prefix asked in two prompts, then the
// apartments prefix + zero-padded number inserted into the stairwell.
#pragma once

#include <QString>

namespace registre {

// What a count answer asks for.
struct NombreDemande {
    enum Issue { Rien, TropGrand, Creer };
    Issue issue = Rien;
    int nombre = 0;  // with Creer: 1 to 32767
    int largeur = 0; // number width: the answer's length as typed
};

// Reads the count answer: empty, non-numeric and not above 0 ask for nothing; the number is
// rounded to a whole one (halves to the even one) and must fit a signed 16-bit count.
NombreDemande lireNombreAppartements(const QString& reponse);

// Name of apartment `numero`: the prefix, then the number with leading zeros up to `largeur`
// digits (written in full when it has more).
QString nomAppartementAuto(const QString& racine, int numero, int largeur);

// Asks for the count and the prefix, then inserts the apartments into stairwell `idCage`, all or
// none, skipping names the stairwell already has, and tells how many were created and skipped.
// True when apartments were created.
bool creationAutomatiqueAppartements(qint32 idCage);

} // namespace registre
