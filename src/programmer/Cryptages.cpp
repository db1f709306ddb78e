// The key-stream cipher: a 32-bit state rotated one bit per byte, one of its bytes picked by a
// rotating selector. Enciphering and deciphering are the same XOR.
#include "programmer/Cryptages.h"

#include <array>

namespace {

using Cle4 = std::array<quint8, 4>;

// The six fixed keys in the order FixedKey numbers them from 1; each row is handed out as its four
// bytes in order.
constexpr std::array<Cle4, 6> kClesFixes = {{
    {0xA7, 0x3E, 0x51, 0xC4},
    {0x2B, 0x9D, 0x64, 0xF0},
    {0x13, 0x57, 0x9B, 0xDF},
    {0xE2, 0x48, 0x0A, 0x7C},
    {0x6F, 0xB1, 0x35, 0x89},
    {0xC8, 0x02, 0xDA, 0x46},
}};

// An identity text travels as eight two-character groups: the seed, then seven enciphered bytes.
// Only the first four bytes carry digits.
constexpr int kGroupesIdentite = 8;
constexpr int kOctetsIdentite = 7;

// One-bit left rotation that wraps the top bit into bit 0, so 0x81 becomes 0x03.
quint8 rotationGauche(quint8 octet) {
    return static_cast<quint8>((octet << 1) | (octet >> 7));
}

// Value 0 to 15 of a hexadecimal character in either case, or -1 for any other character.
int chiffreHexa(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Value of a two-character hexadecimal group, read as far as its leading digit goes.
int valeurGroupe(char premier, char second) {
    const int haut = chiffreHexa(premier);
    if (haut < 0)
        return 0;
    const int bas = chiffreHexa(second);
    // A group whose second character is not hexadecimal keeps only its leading digit, so "A?"
    // gives 10 while "?5" gives 0.
    return bas < 0 ? haut : haut * 16 + bas;
}

} // namespace

// The state starts as the four key bytes, each XORed with the seed, with key byte 0 most
// significant; missing key bytes count as zero. Each data byte rotates state and selector before
// taking its stream byte. So output byte i depends only on key, seed and i, and a second pass
// restores the data.
QByteArray Crypt(const QByteArray& cle, quint8 graine, const QByteArray& donnees) {
    quint32 etat = 0;
    for (int i = 0; i < 4; ++i) {
        const quint8 octet = i < cle.size() ? static_cast<quint8>(cle[i]) : 0;
        etat = (etat << 8) | static_cast<quint8>(octet ^ graine);
    }
    quint8 selecteur = graine;
    QByteArray sortie(donnees.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < donnees.size(); ++i) {
        etat = (etat << 1) | (etat >> 31);
        selecteur = rotationGauche(selecteur);
        // Selector 0 picks s0, the most significant byte of the state.
        const int decalage = 8 * (3 - (selecteur & 3));
        const auto octetFlux = static_cast<quint8>(etat >> decalage);
        sortie[i] = static_cast<char>(static_cast<quint8>(donnees[i]) ^ octetFlux);
    }
    return sortie;
}

QByteArray FixedKey(int numero) {
    if (numero < 1 || numero > static_cast<int>(kClesFixes.size()))
        return QByteArray(4, '\0');
    const Cle4& cle = kClesFixes[static_cast<size_t>(numero - 1)];
    return QByteArray(reinterpret_cast<const char*>(cle.data()), 4);
}

// Serial bytes 01 02 04 08 with block 56 (0x38) give 0x38 ^ 0x0F = 0x37; a shorter serial
// contributes only the bytes it has.
quint8 BlockSeed(const QByteArray& serie, int bloc) {
    auto graine = static_cast<quint8>(bloc);
    for (int i = 0; i < 4 && i < serie.size(); ++i)
        graine ^= static_cast<quint8>(serie[i]);
    return graine;
}

bool BlockIsEmpty(const QByteArray& serie, int bloc, const QByteArray& donnees) {
    const QByteArray clair = Crypt(serie, BlockSeed(serie, bloc), donnees);
    // For a 16-byte block the sum is 0 only when every byte is 0x00, and 4080 only when every byte
    // is 0xFF.
    int somme = 0;
    for (char octet : clair)
        somme += static_cast<quint8>(octet);
    return somme == 0 || somme == 16 * 255;
}

QString DecodeDeviceIdentity(const QByteArray& donnees) {
    // Groups as received: the seed, then b6 down to b0.
    std::array<quint8, kGroupesIdentite> groupes{};
    // Characters past the end of the answer read as spaces, which makes their groups 0.
    for (int g = 0; g < kGroupesIdentite; ++g) {
        const char premier = 2 * g < donnees.size() ? donnees[2 * g] : ' ';
        const char second = 2 * g + 1 < donnees.size() ? donnees[2 * g + 1] : ' ';
        groupes[static_cast<size_t>(g)] = static_cast<quint8>(valeurGroupe(premier, second));
    }
    const quint8 graine = groupes[0];
    QByteArray chiffre(kOctetsIdentite, '\0');
    for (int i = 0; i < kOctetsIdentite; ++i)
        chiffre[i] = static_cast<char>(groupes[static_cast<size_t>(kGroupesIdentite - 1 - i)]);
    const QByteArray clair = Crypt(FixedKey(kNumeroCleIdentite), graine, chiffre);

    QString texte;
    // Half-bytes are read from the high half of byte 3 down to the low half of byte 0. The first
    // one above 9 ends the text, so the F padding from EncodeDeviceIdentity shortens it: 0x12 then
    // 0x3F gives "123".
    for (int i = 3; i >= 0; --i) {
        const auto octet = static_cast<quint8>(clair[i]);
        for (const int demi : {octet >> 4, octet & 0x0F}) {
            if (demi > 9)
                return texte;
            texte += QLatin1Char(static_cast<char>('0' + demi));
        }
    }
    return texte;
}

QByteArray EncodeDeviceIdentity(const QString& texte, quint8 graine) {
    // Digits packed two per byte into d3, d2, d1, d0; a missing half-byte is F.
    std::array<quint8, 8> demis;
    demis.fill(0x0F);
    for (int i = 0; i < 8 && i < texte.size(); ++i) {
        const int chiffre = texte[i].digitValue();
        demis[static_cast<size_t>(i)] =
            chiffre >= 0 && chiffre <= 9 ? static_cast<quint8>(chiffre) : 0x0F;
    }
    QByteArray clair(kOctetsIdentite, '\0');
    // "12345678" gives byte 3 = 0x12 and byte 0 = 0x78; bytes 4 to 6 stay zero before enciphering.
    for (int octet = 0; octet < 4; ++octet) {
        const size_t premier = static_cast<size_t>(2 * (3 - octet));
        clair[octet] = static_cast<char>((demis[premier] << 4) | demis[premier + 1]);
    }
    const QByteArray chiffre = Crypt(FixedKey(kNumeroCleIdentite), graine, clair);
    // This mirrors DecodeDeviceIdentity: the seed group first, then enciphered bytes 6 down to 0,
    // as 16 upper-case hexadecimal characters.
    QByteArray groupes = QByteArray(1, static_cast<char>(graine));
    for (int i = kOctetsIdentite - 1; i >= 0; --i)
        groupes += chiffre[i];
    return groupes.toHex().toUpper();
}
