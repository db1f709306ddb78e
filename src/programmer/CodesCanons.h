// Door codes in key memory: the four-byte packed form, the door-code list of a key and the memory
// contents that hold it (Mifare code blocks, Ultralight code pages, the radio record).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

// Entries 0 to 9 are door codes (eight decimal digits), entry 10 the serial text of the key that
// this key replaces. An empty text means no entry.
using ListeCanons = std::array<QString, 11>;
inline constexpr int kNombreCanons = 10;
inline constexpr int kEntreeCleRemplacee = 10;

// Mifare code blocks and the Ultralight code pages.
inline constexpr int kPremierBlocCanons = 56;
inline constexpr int kDernierBlocCanons = 58;
inline constexpr int kPremierePageCanons = 6;
inline constexpr int kTailleZoneType5 = 40;
inline constexpr int kTailleEnregistrementHf = 29;
inline constexpr int kNombreCodesHf = 5;

// Kinds of key whose door codes live in blocks 56 to 58.
bool EstGroupeMifare(int typeCle);

// The four serial bytes s0 to s3 named by a serial text (eight hexadecimal digits, s3 first);
// a pair that is not hexadecimal counts as 0.
QByteArray OctetsSerie(const QString& serie);
// The serial text of serial bytes s0 to s3: eight upper-case hexadecimal digits, s3 first.
QString TexteSerie(const QByteArray& octets);

// A door code packed into four bytes, least significant digit pair in byte 0. The code is padded
// with zeros on the left to eight characters and its first eight are used; a character that is not
// a decimal digit counts as 0.
QByteArray EncodeCanon(const QString& code);
// The door code held in a four-byte slot, empty when all four bytes are zero.
QString DecodeCanon(const QByteArray& slot);

// The sixteen bytes to write into code block 56, 57 or 58 for a list: the given entries of the
// block packed from its first slot, entry 10 in the last four bytes of block 58, and the empty
// marker when the block has no entry at all.
QByteArray ContenuBlocCanons(const QByteArray& serie, int bloc, const ListeCanons& liste);
// The empty marker of a block: the key stream of the block, which the emptiness test recognises.
QByteArray MarqueVide(const QByteArray& serie, int bloc);

// What an Ultralight code slot holds when it has no code: the key stream of its page.
QByteArray RemplissageType5(const QByteArray& serie, int emplacement);
// The 40 bytes of the ten Ultralight code slots for entries 0 to 9 of a list.
QByteArray ZoneCanonsType5(const QByteArray& serie, const ListeCanons& liste);

// Reads the list out of the 48-byte workspace in which slot i sits at bytes 4i + 4 to 4i + 7.
ListeCanons DecodeEspaceCanons(const QByteArray& espace);
// Empties every Ultralight slot of a 40-byte code area that holds its page's filler, so that
// absent codes are not taken for codes.
QByteArray SansRemplissageType5(const QByteArray& serie, const QByteArray& zone);

// The 29-byte radio record: up to five codes of exactly eight characters, the replaced key's
// serial when it has eight characters, 0xFF everywhere else.
QByteArray EnregistrementHf(const QStringList& codesHf, const QString& serieRemplacee);
