// The key-stream cipher of frame data, key memory blocks and the programmer's identity text,
// with the fixed keys that the programmer and the program share.
#pragma once

#include <QByteArray>
#include <QString>

// Enciphers or deciphers (the same operation) `donnees` with a four-byte key and a seed byte.
QByteArray Crypt(const QByteArray& cle, quint8 graine, const QByteArray& donnees);

// Fixed key 1 to 6 (four bytes); four zero bytes for any other number.
QByteArray FixedKey(int numero);
// Key 1 enciphers the data of every frame; key 2 the identity text of a Ping answer.
inline constexpr int kNumeroLinkKey = 1;
inline constexpr int kNumeroCleIdentite = 2;

// Seed of a 16-byte unit `bloc` of key memory: XOR of the four serial bytes and the unit number.
quint8 BlockSeed(const QByteArray& serie, int bloc);

// Whether a block as read from a key is the empty marker: its deciphered bytes are all 0x00 or
// all 0xFF (their sum is 0 or 4080).
bool BlockIsEmpty(const QByteArray& serie, int bloc, const QByteArray& donnees);

// The decimal text carried by the 16 characters of a Ping answer (0 to 8 digits).
QString DecodeDeviceIdentity(const QByteArray& donnees);
// The 16 characters with which the programmer answers a Ping carrying `texte`, enciphered under
// `graine`. Digits beyond the eighth are not carried.
QByteArray EncodeDeviceIdentity(const QString& texte, quint8 graine);
