// What a key is: its type and colour, read from the type byte the programmer reports and from the
// identification data in the key's memory.
#pragma once

#include "programmer/AccesMemoireCle.h"
#include "programmer/EmiRecep.h"

#include <QByteArray>
#include <QString>

// The fixed texts that mark the kinds of key, compared byte for byte with the key's memory.
QByteArray Signature(int numero);

// Colour and kind of a key engraved with the maker's brand, from the top six bits of its number.
int EngravedColour(quint32 numeroGrave);
int EngravedKind(quint32 numeroGrave);

// Outcome of the colour step: the identification byte `n` accepted or not, and the type (a badge
// of another maker is recognised here) and colour it gives.
struct CouleurIdentifiee {
    bool acceptee = true;
    int type = 0;
    int couleur = 0;
};
CouleurIdentifiee CouleurDepuisOctet(int typeCle, int octetIdentification);

// Type bytes with which the programmer says that no usable key lies on it (0, 1, 3, 7).
bool SansCleUtilisable(int octetType);

// Identifies the key whose type byte and serial bytes the programmer reported, reading the memory
// it needs through `memoire`. Returns 0 identified, 1 failure (unreadable memory, a wrong
// signature, an identification byte out of range), 2 no usable key. `typeCle` and `couleur` hold
// what was found so far also on failure.
int DecodeIdentification(quint8 octetType, const QByteArray& serie, AccesMemoireCle& memoire,
                         int& typeCle, int& couleur);

// The SMUC code a key carries in block 50, as its parts.
struct CodeSmuc {
    QString code;   // up to 8 characters
    int numero = 0; // 0 to 254
    QString texte;  // up to 7 characters
};
// Whether a key of this type carries a SMUC code.
bool PorteCodeSmuc(int typeCle);
// The SMUC code held in block 50 as read; empty when the block is empty.
CodeSmuc DecodeCodeSmuc(const QByteArray& serie, const QByteArray& bloc50);

// Asks the programmer which key lies on it (five tries) and identifies it: 0 identified, 1 the
// programmer does not answer or the key failed a check, 2 no usable key. `serie` receives the
// key's serial text, eight upper-case hexadecimal digits.
int IdentifyKey(LiaisonSerie& liaison, QString& serie, int& typeCle, int& couleur);
// Reads the SMUC code of a key of type 2, 4, 14 or 15: 0 done, 1 refused or unreadable.
int ReadSmucCode(LiaisonSerie& liaison, const QString& serie, int typeCle, CodeSmuc& smuc);
