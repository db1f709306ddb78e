// Door codes in key memory: packing, the code blocks and pages, and the radio record.
#include "programmer/CodesCanons.h"

#include "programmer/Cryptages.h"

namespace {

// Byte i of the array, 0 past its end.
quint8 octetOuZero(const QByteArray& octets, qsizetype i) {
    // This lets short arrays read as if padded with zeros.
    return i >= 0 && i < octets.size() ? quint8(octets[i]) : 0;
}

constexpr char kHex[] = "0123456789ABCDEF";

int valeurChiffre(QChar c) {
    // Any non-digit counts as 0, so "12A4" encodes as the digits 1, 2, 0, 4.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
}

// Entries held by code block 56, 57 or 58.
int premiereEntreeDuBloc(int bloc) {
    // Block 56 holds entries 0–2, block 57 holds 3–6 and block 58 holds 7–10. Any other block
    // number is treated as 58.
    return bloc == 56 ? 0 : (bloc == 57 ? 3 : 7);
}
int derniereEntreeDuBloc(int bloc) {
    return bloc == 56 ? 2 : (bloc == 57 ? 6 : 10);
}

} // namespace

bool EstGroupeMifare(int typeCle) {
    switch (typeCle) {
    case 2:
    case 4:
    case 9:
    case 13:
    case 14:
    case 15:
    case 17:
    case 41:
        return true;
    default:
        return false;
    }
}

QByteArray OctetsSerie(const QString& serie) {
    QByteArray octets(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // s0 is the last pair of digits, s3 the first.
        bool ok = false;
        // Example: for "12345678", i = 0 takes "78" as byte 0 = 0x78 and i = 3 takes "12". A pair
        // that is missing or not hex gives 0.
        const uint valeur = serie.mid(6 - 2 * i, 2).toUInt(&ok, 16);
        octets[i] = ok ? char(valeur) : '\0';
    }
    return octets;
}

QString TexteSerie(const QByteArray& octets) {
    QString texte;
    for (int i = 3; i >= 0; --i) {
        // This is the reverse of OctetsSerie: bytes 0x78, 0x56, 0x34, 0x12 give "12345678", and
        // missing bytes give "00".
        const auto octet = quint8(octetOuZero(octets, i));
        texte += QLatin1Char(kHex[octet >> 4]);
        texte += QLatin1Char(kHex[octet & 0x0F]);
    }
    return texte;
}

QByteArray EncodeCanon(const QString& code) {
    // The code is padded on the left to 8 characters and then cut to its first 8: "123" becomes
    // "00000123" and "123456789" becomes "12345678".
    const QString chiffres = code.rightJustified(8, QLatin1Char('0')).left(8);
    QByteArray slot(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // Byte 0 holds digits 7 and 8, byte 3 digits 1 and 2.
        const int haut = valeurChiffre(chiffres[6 - 2 * i]);
        const int bas = valeurChiffre(chiffres[7 - 2 * i]);
        // Example: "00000123" gives byte 0 = 0x23, byte 1 = 0x01 and bytes 2 and 3 = 0.
        slot[i] = char((haut << 4) | bas);
    }
    return slot;
}

QString DecodeCanon(const QByteArray& slot) {
    // An all-zero slot means no code, so an encoded "00000000" reads back as empty text.
    if (slot.count('\0') == 4)
        return {};
    QString code;
    for (int i = 3; i >= 0; --i) {
        const auto octet = quint8(octetOuZero(slot, i));
        // A byte of 0xF0 or more reads as "00", and a low nibble of F reads as '0'. For example,
        // 0x2F gives "20".
        if (octet >= 0xF0) {
            code += QStringLiteral("00");
            continue;
        }
        code += QLatin1Char(kHex[octet >> 4]);
        const int bas = octet & 0x0F;
        code += bas == 0x0F ? QLatin1Char('0') : QLatin1Char(kHex[bas]);
    }
    return code;
}

QByteArray MarqueVide(const QByteArray& serie, int bloc) {
    // An unused block holds the Crypt of 16 zero bytes with a seed built from the serial and the
    // block, not plain zeros.
    return Crypt(serie, BlockSeed(serie, bloc), QByteArray(16, '\0'));
}

QByteArray ContenuBlocCanons(const QByteArray& serie, int bloc, const ListeCanons& liste) {
    const int premiere = premiereEntreeDuBloc(bloc);
    const int derniere = derniereEntreeDuBloc(bloc);
    bool aucune = true;
    for (int i = premiere; i <= derniere; ++i)
        aucune = aucune && liste[i].isEmpty();
    if (aucune)
        return MarqueVide(serie, bloc);

    QByteArray contenu(16, '\0');
    int position = 0;
    // The first code block starts with the 4 serial bytes, which leaves three 4-byte slots.
    if (bloc == kPremierBlocCanons) {
        contenu.replace(0, 4, serie);
        position = 4;
    }
    // Codes are packed without gaps, so a code's slot does not give its entry number. The min
    // keeps entries from kNombreCanons on out of the code slots.
    for (int i = premiere; i <= std::min(derniere, kNombreCanons - 1); ++i) {
        if (liste[i].isEmpty())
            continue;
        contenu.replace(position, 4, EncodeCanon(liste[i]));
        position += 4;
    }
    if (bloc == kDernierBlocCanons && !liste[kEntreeCleRemplacee].isEmpty())
        contenu.replace(12, 4, OctetsSerie(liste[kEntreeCleRemplacee]));
    return contenu;
}

QByteArray RemplissageType5(const QByteArray& serie, int emplacement) {
    // The filler depends on the serial and the page, so two empty slots hold different bytes.
    const int page = kPremierePageCanons + emplacement;
    return Crypt(serie, BlockSeed(serie, page), QByteArray(4, '\0'));
}

QByteArray ZoneCanonsType5(const QByteArray& serie, const ListeCanons& liste) {
    QByteArray zone;
    for (int j = 0; j < kNombreCanons; ++j)
        zone += liste[j].isEmpty() ? RemplissageType5(serie, j) : EncodeCanon(liste[j]);
    return zone;
}

QByteArray SansRemplissageType5(const QByteArray& serie, const QByteArray& zone) {
    QByteArray nette = zone;
    for (int j = 0; j < kNombreCanons; ++j) {
        // A slot equal to its own filler is zeroed, so DecodeEspaceCanons skips it. A code that
        // matches the filler is zeroed as well.
        if (zone.mid(4 * j, 4) == RemplissageType5(serie, j))
            nette.replace(4 * j, 4, QByteArray(4, '\0'));
    }
    return nette;
}

ListeCanons DecodeEspaceCanons(const QByteArray& espace) {
    ListeCanons liste;
    for (int i = 0; i <= kEntreeCleRemplacee; ++i) {
        // Slots are read by position from offset 4: entry i is at 4i + 4. A missing, short or
        // all-zero slot leaves the entry empty.
        const QByteArray slot = espace.mid(4 * i + 4, 4);
        if (slot.size() < 4 || slot.count('\0') == 4)
            continue;
        // The kEntreeCleRemplacee slot is read as a serial, not as a code.
        liste[i] = i == kEntreeCleRemplacee ? TexteSerie(slot) : DecodeCanon(slot);
    }
    return liste;
}

QByteArray EnregistrementHf(const QStringList& codesHf, const QString& serieRemplacee) {
    // The record starts as all 0xFF and its first 4 bytes stay so. At most kNombreCodesHf codes
    // are written from byte 4. A code that is not exactly 8 characters is skipped, and the next
    // one takes its place.
    QByteArray enregistrement(kTailleEnregistrementHf, char(0xFF));
    int position = 4;
    for (const QString& code : codesHf.mid(0, kNombreCodesHf)) {
        if (code.size() != 8)
            continue;
        enregistrement.replace(position, 4, EncodeCanon(code));
        position += 4;
    }
    // The replaced key's serial goes to bytes 24–27, and only when it is exactly 8 characters;
    // otherwise those bytes stay 0xFF.
    if (serieRemplacee.size() == 8)
        enregistrement.replace(24, 4, OctetsSerie(serieRemplacee));
    return enregistrement;
}
