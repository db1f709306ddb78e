// The kinds of key of the emulated programmer and the memory each is made with.
#include "SortesCles.h"

#include "programmer/CodesCanons.h"
#include "programmer/Cryptages.h"
#include "programmer/IdentificationCle.h"

#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>

namespace progsim {

namespace {

// Mifare blocks numbered 0 to 63; the trailer loop in remplirMifare uses it to reach blocks 3, 7,
// ... 63.
constexpr int kBlocsMifare = 64;

// Identification byte of each colour for the keys that carry one.
const QMap<int, int>& octetsDesCouleurs() {
    // Keyed by colour number. A colour missing here makes octetPourCouleur return -1, so the
    // description is refused.
    static const QMap<int, int> table{{0, 46}, {1, 49}, {2, 50}, {3, 51}, {4, 52}, {5, 48},
                                      {6, 34}, {7, 35}, {8, 36}, {9, 37}, {10, 47}};
    return table;
}
// Rank within its model of each colour a badge of another lock maker can have.
const QMap<int, int>& rangsAutreFabricant() {
    // Only colours 1, 2, 3, 10, 11 and 12 have a rank, so a badge of another maker refuses colours
    // 0 and 4 to 9. The rank is added to a base that depends on the badge model.
    static const QMap<int, int> table{{1, 1}, {2, 2}, {3, 3}, {10, 4}, {11, 5}, {12, 6}};
    return table;
}
// Top six bits of the engraved number for each colour: first variant, then second variant.
const QMap<int, int>& hautsGravesPremiereVariante() {
    // Values fit in six bits (at most 63), because numeroGrave shifts them to bits 26 to 31.
    // Colour 11 has no entry, so engraved keys of this variant refuse it.
    static const QMap<int, int> table{{0, 0},  {1, 1},   {2, 2},   {3, 3},   {5, 5},
                                      {4, 6},  {6, 7},   {7, 8},   {8, 9},   {9, 11},
                                      {10, 4}, {12, 12}, {13, 13}, {14, 14}, {15, 15}};
    return table;
}
// Only keys with type 19 use this table, and only for colours 0 to 3 and 10. For example, colour
// 10 gives 20.
const QMap<int, int>& hautsGravesSecondeVariante() {
    static const QMap<int, int> table{{0, 16}, {1, 17}, {2, 18}, {3, 19}, {10, 20}};
    return table;
}

// How the memory of each kind is made.
enum class Modele {
    Mifare,           // type byte 2 or 4, block 62 with the residential signature
    AutreFabricant,   // a Mifare key whose identification byte names another maker's badge
    Export,           // type byte 9, block 60 names the family
    GraveMifare,      // type byte 9, engraved number in block 62
    Concurrente,      // type byte 9 whose block 60 cannot be read
    Ultralight,       // type 5, door codes in pages 6 to 15
    UltralightUnite3, // types 6 and 61, identification byte in unit 3
    GraveUltralight,  // types 11 and 12, engraved number in unit 3
    SansMemoire,      // type bytes that name no usable key, or an unknown kind
};

// octetType is the byte the key reports and typeCle the type it is identified as. They can differ:
// export-hf868 reports 9 but is identified as 17.
struct Fabrication {
    Modele modele;
    quint8 octetType;
    int typeCle;
};

// Must be keyed by the same names as sortesCles(), since fabriquerCle looks a kind up in both.
Fabrication fabricationDe(const QString& sorte) {
    static const QMap<QString, Fabrication> table{
        {QStringLiteral("mifare"), {Modele::Mifare, 2, 2}},
        {QStringLiteral("mifare-hf433"), {Modele::Mifare, 4, 4}},
        {QStringLiteral("ultralight"), {Modele::Ultralight, 5, 5}},
        {QStringLiteral("ultralight-simple"), {Modele::UltralightUnite3, 6, 6}},
        {QStringLiteral("ultralight-tiers"), {Modele::UltralightUnite3, 6, 61}},
        {QStringLiteral("export"), {Modele::Export, 9, 9}},
        {QStringLiteral("export-hf868"), {Modele::Export, 9, 17}},
        {QStringLiteral("hf868"), {Modele::Export, 9, 41}},
        {QStringLiteral("gravee-mifare"), {Modele::GraveMifare, 9, 18}},
        {QStringLiteral("gravee-mifare-b"), {Modele::GraveMifare, 9, 19}},
        {QStringLiteral("gravee-ultralight"), {Modele::GraveUltralight, 11, 11}},
        {QStringLiteral("gravee-ultralight-b"), {Modele::GraveUltralight, 12, 12}},
        {QStringLiteral("badge-tiers-a"), {Modele::AutreFabricant, 2, 13}},
        {QStringLiteral("badge-tiers-b"), {Modele::AutreFabricant, 2, 14}},
        {QStringLiteral("badge-tiers-c"), {Modele::AutreFabricant, 2, 15}},
        {QStringLiteral("concurrente"), {Modele::Concurrente, 9, 16}},
        {QStringLiteral("octet7"), {Modele::SansMemoire, 7, 0}},
        {QStringLiteral("inconnue"), {Modele::SansMemoire, 20, 20}},
    };
    // An unknown name gives a memoryless kind with type byte 0 and type -1. fabriquerCle checks
    // the name with trouverSorte first, so this default is never built from there.
    return table.value(sorte, {Modele::SansMemoire, 0, -1});
}

// A serial must be exactly eight hexadecimal characters, in either case; callers upper-case it
// themselves.
bool estSerieValide(const QString& serie) {
    if (serie.size() != 8)
        return false;
    for (const QChar c : serie) {
        if (!std::isxdigit(c.toLatin1()))
            return false;
    }
    return true;
}

// Up to eight decimal digits. The empty string passes, which lets an empty canon mark a free slot;
// radio codes reject empty separately.
bool estCanonValide(const QString& code) {
    if (code.size() > 8)
        return false;
    for (const QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A 16-byte block: the text at its start, zeros after it.
QByteArray blocAvec(const QByteArray& debut) {
    // Text longer than 16 bytes is cut, and shorter text is padded with zero bytes. The result is
    // always 16 bytes.
    QByteArray bloc = debut.left(16);
    bloc.append(QByteArray(16 - bloc.size(), '\0'));
    return bloc;
}

// The seed depends on both the serial and the block number. The same plain text therefore encrypts
// differently on each block and on each key.
QByteArray chiffreBloc(const QByteArray& serie, int bloc, const QByteArray& clair) {
    return Crypt(serie, BlockSeed(serie, bloc), clair);
}

// A signature spoilt in its last character, for the keys that must fail.
QByteArray signatureFaussee(QByteArray signature) {
    // Only the lowest bit of the last byte is flipped, so the length stays the same and a compare
    // of the whole signature fails.
    signature.back() = char(signature.back() ^ 0x01);
    return signature;
}

// The identification byte for a colour; -1 when the kind cannot have that colour.
int octetPourCouleur(const Fabrication& f, int couleur) {
    if (f.modele == Modele::AutreFabricant) {
        const int rang = rangsAutreFabricant().value(couleur, -1);
        // Example: badge-tiers-b (type 14) with colour 10 has rank 4, giving 116 + 10·1 + 4 = 130.
        // Each badge model thus has its own run of ten bytes.
        return rang < 0 ? -1 : 116 + 10 * (f.typeCle - 13) + rang;
    }
    const int n = octetsDesCouleurs().value(couleur, -1);
    if (n < 0)
        return -1;
    // An export key with an 868 MHz part carries its colour 63 higher.
    return f.typeCle == 17 ? n + 63 : n;
}

// An identification byte that names no colour for the kind.
int octetHorsPlage(const Fabrication& f) {
    // Used for the fault "octet". Each case picks a byte that the kind's colour table cannot
    // produce.
    switch (f.typeCle) {
    case 4:
        return 116; // 95 once its offset is taken off
    case 17:
        return 116; // 53 once its offset is taken off
    case 41:
        return 38;
    case 13:
    case 14:
    case 15:
        // The ranks in rangsAutreFabricant go up to 6, so rank 7 names no colour. For type 15 this
        // gives 143.
        return 116 + 10 * (f.typeCle - 13) + 7;
    default:
        return 60; // only the radio keys may use bytes from 54
    }
}

} // namespace

// Listed in this order by aideSortesCles. The typeCle here matches the one fabricationDe gives for
// the same name.
const QList<SorteCle>& sortesCles() {
    static const QList<SorteCle> sortes{
        {QStringLiteral("mifare"), 2, QStringLiteral("clé Mifare Standard")},
        {QStringLiteral("mifare-hf433"), 4,
         QStringLiteral("clé Mifare avec partie radio 433 MHz (refusée)")},
        {QStringLiteral("ultralight"), 5, QStringLiteral("clé Ultralight non gravée")},
        {QStringLiteral("ultralight-simple"), 6, QStringLiteral("clé Ultralight (refusée)")},
        {QStringLiteral("ultralight-tiers"), 61,
         QStringLiteral("clé Ultralight gravée pour une autre société (refusée)")},
        {QStringLiteral("export"), 9, QStringLiteral("clé Mifare export (refusée)")},
        {QStringLiteral("export-hf868"), 17,
         QStringLiteral("clé Mifare export avec partie radio 868 MHz")},
        {QStringLiteral("hf868"), 41, QStringLiteral("clé Mifare avec partie radio 868 MHz")},
        {QStringLiteral("gravee-mifare"), 18, QStringLiteral("clé Mifare gravée à la marque")},
        {QStringLiteral("gravee-mifare-b"), 19,
         QStringLiteral("clé Mifare gravée à la marque, seconde variante")},
        {QStringLiteral("gravee-ultralight"), 11,
         QStringLiteral("clé Ultralight gravée à la marque (refusée)")},
        {QStringLiteral("gravee-ultralight-b"), 12,
         QStringLiteral("clé Ultralight gravée, seconde variante (refusée)")},
        {QStringLiteral("badge-tiers-a"), 13,
         QStringLiteral("badge d'un autre fabricant, premier modèle")},
        {QStringLiteral("badge-tiers-b"), 14,
         QStringLiteral("badge d'un autre fabricant, deuxième modèle")},
        {QStringLiteral("badge-tiers-c"), 15,
         QStringLiteral("badge d'un autre fabricant, troisième modèle")},
        {QStringLiteral("concurrente"), 16, QStringLiteral("clé concurrente (refusée)")},
        {QStringLiteral("octet7"), 0,
         QStringLiteral("clé présente que le programmateur dit inutilisable")},
        {QStringLiteral("inconnue"), 20, QStringLiteral("clé d'une sorte inconnue")},
    };
    return sortes;
}

// Linear search by exact, case-sensitive name. The pointer refers into the static list and stays
// valid for the program's life.
const SorteCle* trouverSorte(const QString& nom) {
    for (const SorteCle& sorte : sortesCles()) {
        if (sorte.nom == nom)
            return &sorte;
    }
    return nullptr;
}

// Exact, case-sensitive names. Anything else gives nullopt, which lireDescription treats as a
// setting it does not understand.
std::optional<DefautCle> defautNomme(const QString& nom) {
    static const QMap<QString, DefautCle> noms{{QStringLiteral("aucun"), DefautCle::Aucun},
                                               {QStringLiteral("signature"), DefautCle::Signature},
                                               {QStringLiteral("illisible"), DefautCle::Illisible},
                                               {QStringLiteral("octet"), DefautCle::OctetHorsPlage},
                                               {QStringLiteral("autre-cle"), DefautCle::AutreCle}};
    // constFind avoids building a default value for a missing name, so "absent" stays distinct
    // from DefautCle::Aucun.
    const auto trouve = noms.constFind(nom);
    if (trouve == noms.constEnd())
        return std::nullopt;
    return *trouve;
}

namespace {

// A key made to a description: it says which kind it is, and with the fault "autre-cle" its
// memory answers come from another key lying beside it on the programmer.
class CleFabriquee : public CleMemoire {
public:
    // autreCle only changes the echoed serial and the description; the memory itself is filled by
    // fabriquerCle after construction.
    CleFabriquee(const QString& sorte, bool autreCle, quint8 octetType, const QByteArray& serie,
                 Adressage adressage, bool radio)
        : CleMemoire(octetType, serie, adressage, radio)
        , m_sorte(sorte)
        , m_autreCle(autreCle) {}

    // With the fault "autre-cle", every byte of the echoed serial is XORed with 0xA5, so it never
    // equals the key's own serial. For example, 7F becomes DA.
    QByteArray serieEchoee() const override {
        QByteArray echo = serie();
        if (m_autreCle) {
            for (char& octet : echo)
                octet = char(octet ^ 0xA5);
        }
        return echo;
    }
    // Example: "mifare 7F3A9C21 (octet de type 2)". The suffix is added only for the "autre-cle"
    // fault.
    QString description() const override {
        return QStringLiteral("%1 %2 (octet de type %3)%4")
            .arg(m_sorte, TexteSerie(serie()))
            .arg(octetType())
            .arg(m_autreCle ? QStringLiteral(", une autre clé répond") : QString());
    }

private:
    QString m_sorte;
    bool m_autreCle;
};

// What the description asks for, checked against the kind.
struct Contenu {
    // liste holds the canons plus the replaced-key entry, codesHf the radio codes zero-padded to
    // eight digits, and octet the identification byte (or six high bits) finally chosen.
    ListeCanons liste;
    QStringList codesHf;
    int octet = 0;
};

// The checks run in a fixed order and the first failure sets erreur and returns nullopt. erreur is
// always written on refusal and left alone on success.
std::optional<Contenu> contenuDemande(const DescriptionCle& d, const Fabrication& f,
                                      QString& erreur) {
    const bool grave = f.modele == Modele::GraveMifare || f.modele == Modele::GraveUltralight;
    const bool radio = f.typeCle == 4 || f.typeCle == 17 || f.typeCle == 41;
    const bool gardeCanons = EstGroupeMifare(f.typeCle) || f.modele == Modele::Ultralight;
    const bool memoireMifare = f.modele == Modele::Mifare || f.modele == Modele::AutreFabricant ||
                               f.modele == Modele::Export || f.modele == Modele::GraveMifare ||
                               f.modele == Modele::Concurrente;
    const auto refuser = [&erreur](const QString& texte) -> std::optional<Contenu> {
        erreur = texte;
        return std::nullopt;
    };

    Contenu contenu;
    // Checked before the loop so that contenu.liste[i] is never indexed past kNombreCanons.
    if (d.canons.size() > kNombreCanons)
        return refuser(QStringLiteral("Une clé garde au plus 10 canons."));
    for (int i = 0; i < d.canons.size(); ++i) {
        if (!estCanonValide(d.canons[i]))
            return refuser(
                QStringLiteral("Canon invalide : %1 (8 chiffres au plus).").arg(d.canons[i]));
        contenu.liste[i] = d.canons[i];
    }
    // Empty entries only reserve slots, so any kind may list them. Only a non-empty canon needs a
    // kind that keeps canons.
    const bool aDesCanons = std::any_of(d.canons.begin(), d.canons.end(),
                                        [](const QString& c) { return !c.isEmpty(); });
    if (aDesCanons && !gardeCanons)
        return refuser(QStringLiteral("Cette sorte de clé ne garde pas de canons."));
    if (!d.remplacee.isEmpty()) {
        if (!estSerieValide(d.remplacee))
            return refuser(
                QStringLiteral("La clé remplacée doit compter 8 chiffres hexadécimaux."));
        if (!EstGroupeMifare(f.typeCle))
            return refuser(QStringLiteral("Cette sorte de clé ne garde pas de clé remplacée."));
        // The replaced key shares the canon list, in the slot at kEntreeCleRemplacee.
        contenu.liste[kEntreeCleRemplacee] = d.remplacee.toUpper();
    }
    if (!d.codesHf.isEmpty() && !radio)
        return refuser(QStringLiteral("Cette sorte de clé n'a pas de partie radio."));
    if (d.codesHf.size() > kNombreCodesHf)
        return refuser(QStringLiteral("L'enregistrement radio garde au plus 5 codes."));
    for (const QString& code : d.codesHf) {
        if (code.isEmpty() || !estCanonValide(code))
            return refuser(
                QStringLiteral("Code radio invalide : %1 (8 chiffres au plus).").arg(code));
        // Example: "1234" is stored as "00001234".
        contenu.codesHf << code.rightJustified(8, QLatin1Char('0'));
    }
    // Eight or fewer printable ASCII characters (0x20 to 0x7E), so toLatin1 in remplirMifare keeps
    // them intact.
    const bool smucSimple =
        d.smuc.size() <= 8 && std::all_of(d.smuc.begin(), d.smuc.end(), [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x7F;
        });
    if (!d.smuc.isEmpty() && (!memoireMifare || !smucSimple))
        return refuser(QStringLiteral(
            "Le code SMUC (8 caractères simples au plus) ne va que sur une clé Mifare."));

    int octet = d.octetIdentification;
    // An engraved key takes only six high bits, hence 63; others take a whole byte. A negative
    // value means none was given and it is derived from the colour.
    if (octet > (grave ? 63 : 255))
        return refuser(QStringLiteral("Valeur d'identification hors limites : %1").arg(octet));
    if (octet < 0) {
        if (grave) {
            // Only type 19 uses the second table. Example: gravee-mifare with colour 9 gives 11;
            // gravee-mifare-b with colour 10 gives 20.
            octet = (f.typeCle == 19 ? hautsGravesSecondeVariante() : hautsGravesPremiereVariante())
                        .value(d.couleur, -1);
        } else if (f.modele == Modele::Ultralight || f.modele == Modele::Concurrente ||
                   f.modele == Modele::SansMemoire) {
            // These kinds carry no identification byte of their own, so only colour 0 is accepted.
            octet = d.couleur == 0 ? 0 : -1;
        } else {
            octet = octetPourCouleur(f, d.couleur);
        }
        // This colour check runs even when the fault "octet" will override the byte, so such a key
        // still needs a colour its kind accepts.
        if (octet < 0)
            return refuser(QStringLiteral("Cette sorte de clé ne peut pas avoir la couleur %1.")
                               .arg(d.couleur));
    }

    // Which faults each kind can show.
    bool defautPossible = true;
    switch (d.defaut) {
    case DefautCle::Aucun:
        break;
    case DefautCle::Signature:
        defautPossible = f.modele != Modele::Ultralight && f.modele != Modele::UltralightUnite3 &&
                         f.modele != Modele::Concurrente && f.modele != Modele::SansMemoire;
        break;
    case DefautCle::Illisible:
        defautPossible = f.modele != Modele::Ultralight && f.modele != Modele::Concurrente &&
                         f.modele != Modele::SansMemoire;
        break;
    // Engraved and Ultralight type 5 keys have no identification byte to push out of range.
    case DefautCle::OctetHorsPlage:
        defautPossible = !grave && f.modele != Modele::Ultralight &&
                         f.modele != Modele::Concurrente && f.modele != Modele::SansMemoire;
        // Replaces any byte given with octet= or derived from the colour.
        octet = octetHorsPlage(f);
        break;
    case DefautCle::AutreCle:
        defautPossible = f.modele != Modele::SansMemoire;
        break;
    }
    if (!defautPossible)
        return refuser(QStringLiteral("Ce défaut ne s'applique pas à cette sorte de clé."));
    contenu.octet = octet;
    return contenu;
}

// The engraved number: the top six bits chosen, the rest taken from the serial.
QByteArray numeroGrave(int hauts, const QByteArray& serie) {
    // Only serial bytes 0 and 1 reach the low 16 bits. Example: hauts 3 and serial 7F 3A … give
    // 0x0C003A7F.
    const quint32 numero =
        (quint32(hauts) << 26) | ((quint32(quint8(serie[1])) << 8 | quint8(serie[0])) & 0x03FFFFFF);
    // Stored least significant byte first, so 0x0C003A7F becomes 7F 3A 00 0C.
    QByteArray octets(4, '\0');
    for (int i = 0; i < 4; ++i)
        octets[i] = char(numero >> (8 * i));
    return octets;
}

// Writes every unit the kind needs; contenu must come from contenuDemande for the same description
// and kind.
void remplirMifare(CleMemoire& cle, const Fabrication& f, const Contenu& contenu,
                   const DescriptionCle& d) {
    const QByteArray s = cle.serie();
    const bool faussee = d.defaut == DefautCle::Signature;
    // Only the signatures passed through this lambda can be spoilt. Signatures 1 and 2 on block 60
    // are always written intact.
    const auto signature = [faussee](int numero) {
        return faussee ? signatureFaussee(Signature(numero)) : Signature(numero);
    };
    // Block 0 holds the serial, then the XOR of its four bytes, then three fixed bytes,
    // zero-padded to 16 by blocAvec.
    const quint8 bcc = quint8(s[0] ^ s[1] ^ s[2] ^ s[3]);
    cle.definirUnite(0, blocAvec(s + char(bcc) + QByteArray::fromHex("080400")));
    cle.definirLectureSeule(0);
    // Every fourth block (3, 7, … 63), 16 in all, gets the same 16 trailer bytes.
    for (int bloc = 3; bloc < kBlocsMifare; bloc += 4)
        cle.definirUnite(bloc, QByteArray::fromHex("FFFFFFFFFFFFFF078069FFFFFFFFFFFF"));

    QByteArray smuc = MarqueVide(s, 50);
    // A given code becomes eight space-padded characters, a zero byte and seven spaces, 16 bytes
    // in all. For example, "SM1234" becomes "SM1234␠␠", then 00, then seven spaces.
    if (!d.smuc.isEmpty())
        smuc = d.smuc.toLatin1().leftJustified(8, ' ') + char(0) + QByteArray(7, ' ');
    cle.definirUnite(50, smuc);
    for (int bloc = kPremierBlocCanons; bloc <= kDernierBlocCanons; ++bloc)
        cle.definirUnite(bloc, ContenuBlocCanons(s, bloc, contenu.liste));

    // Block 62 of Mifare kinds holds signature 5 followed by the identification byte, encrypted
    // with the block's seed.
    const char octet = char(contenu.octet);
    switch (f.modele) {
    case Modele::Mifare:
    case Modele::AutreFabricant:
        cle.definirUnite(62, chiffreBloc(s, 62, signature(5) + octet));
        break;
    case Modele::Export:
        // Type 41 carries the Mifare layout on block 62, but with block 60 naming its family.
        if (f.typeCle == 41) {
            cle.definirUnite(60, chiffreBloc(s, 60, blocAvec(Signature(1))));
            cle.definirUnite(62, chiffreBloc(s, 62, signature(5) + octet));
        } else {
            cle.definirUnite(60, chiffreBloc(s, 60, blocAvec(signature(4))));
            // Other export keys put their byte at the last of 16 positions after 15 zero bytes.
            cle.definirUnite(62, chiffreBloc(s, 62, QByteArray(15, '\0') + octet));
        }
        break;
    case Modele::GraveMifare:
        cle.definirUnite(60, chiffreBloc(s, 60, blocAvec(Signature(2))));
        // The engraved number comes first, then the signature, padded to 16 bytes before
        // encryption.
        cle.definirUnite(
            62, chiffreBloc(s, 62, blocAvec(numeroGrave(contenu.octet, s) + signature(6))));
        break;
    // Its block 62 is left unwritten; only block 60 is made unreadable.
    case Modele::Concurrente:
        cle.definirIllisible(60);
        break;
    default:
        break;
    }
    // This runs after the switch, so block 62 is unreadable whatever was written into it.
    if (d.defaut == DefautCle::Illisible)
        cle.definirIllisible(62);
}

// Works on the raw byte memory, four bytes per page, instead of by unit.
void remplirUltralight(CleMemoire& cle, const Fabrication& f, const Contenu& contenu,
                       const DescriptionCle& d) {
    const QByteArray s = cle.serie();
    // Replaces four bytes at offset numero·4, writing to memory directly rather than through
    // definirUnite.
    const auto page = [&cle](int numero, const QByteArray& quatre) {
        cle.memoire().replace(numero * 4, 4, quatre);
    };
    // Serial, check bytes and lock bytes, which cannot be written.
    page(0, s.left(3) + char(0x88 ^ s[0] ^ s[1] ^ s[2]));
    // Page 1 takes the serial from byte 3 onward, followed by three zero bytes.
    page(1, s.mid(3) + QByteArray(3, '\0'));
    // Page 2 starts with serial byte 3, then three fixed bytes.
    page(2, QByteArray(1, char(s[3])) + QByteArray::fromHex("480000"));
    // Pages 0 to 2 are marked read-only only after they are written.
    for (int numero = 0; numero < 3; ++numero)
        cle.definirLectureSeule(numero);

    // Type 5 keys keep their canons in a zone starting at kPremierePageCanons and have nothing in
    // page 3.
    if (f.modele == Modele::Ultralight) {
        cle.memoire().replace(kPremierePageCanons * 4, kTailleZoneType5,
                              ZoneCanonsType5(s, contenu.liste));
        return;
    }
    // Sixteen bytes starting at page 3 (byte offset 12), zero wherever nothing is written.
    QByteArray unite3(16, '\0');
    // Layout: six bytes of signature or text at the start, and the identification byte at offset
    // 7.
    if (f.modele == Modele::UltralightUnite3) {
        unite3.replace(0, 6, f.typeCle == 61 ? Signature(3) : QByteArrayLiteral("UL-STD"));
        unite3[7] = char(contenu.octet);
    } else {
        // Engraved keys: the signature at the start and the engraved number in the last four
        // bytes.
        const bool faussee = d.defaut == DefautCle::Signature;
        unite3.replace(0, 6, faussee ? signatureFaussee(Signature(2)) : Signature(2));
        unite3.replace(12, 4, numeroGrave(contenu.octet, s));
    }
    cle.memoire().replace(3 * 4, 16, unite3);
    // Only the unit at page 3 is made unreadable, after its bytes are set.
    if (d.defaut == DefautCle::Illisible)
        cle.definirIllisible(3);
}

} // namespace

// Returns nullptr and, when erreur is given, a reason. Any failure happens before the key is
// built, so nothing is half made.
std::shared_ptr<CleMemoire> fabriquerCle(const DescriptionCle& d, QString* erreur) {
    QString raison;
    const auto refuser = [&](const QString& texte) -> std::shared_ptr<CleMemoire> {
        if (erreur)
            *erreur = texte;
        return nullptr;
    };
    // Checked before fabricationDe, so its default for unknown names is never used here.
    if (!trouverSorte(d.sorte))
        return refuser(QStringLiteral("Sorte de clé inconnue : %1").arg(d.sorte));
    if (!estSerieValide(d.serie))
        return refuser(QStringLiteral("Le numéro de série doit compter 8 chiffres hexadécimaux."));
    // contenuDemande also validates the colour, byte, canons, radio codes, SMUC and fault against
    // this kind.
    const Fabrication f = fabricationDe(d.sorte);
    const std::optional<Contenu> contenu = contenuDemande(d, f, raison);
    if (!contenu)
        return refuser(raison);

    // Ultralight kinds are addressed by pages, and all others by blocks.
    const bool ultralight = f.modele == Modele::Ultralight ||
                            f.modele == Modele::UltralightUnite3 ||
                            f.modele == Modele::GraveUltralight;
    const bool radio = f.typeCle == 4 || f.typeCle == 17 || f.typeCle == 41;
    const auto adressage = ultralight ? CleMemoire::Adressage::Pages : CleMemoire::Adressage::Blocs;
    const QByteArray serie = OctetsSerie(d.serie);
    // Built as CleFabriquee so that the serial it echoes and its description follow the fault
    // "autre-cle".
    std::shared_ptr<CleMemoire> cle = std::make_shared<CleFabriquee>(
        d.sorte, d.defaut == DefautCle::AutreCle, f.octetType, serie, adressage, radio);

    // Memoryless kinds get no fill at all; every unit is made unreadable so that reads fail.
    if (f.modele == Modele::SansMemoire) {
        // Nothing of its memory can be reached.
        for (int unite = 0; unite < cle->nombreUnites(); ++unite)
            cle->definirIllisible(unite);
    } else if (ultralight) {
        remplirUltralight(*cle, f, *contenu, d);
    } else {
        remplirMifare(*cle, f, *contenu, d);
    }
    // Only types 4, 17 and 41 get a radio record; contenuDemande has already refused radio codes
    // on any other kind.
    if (radio)
        cle->ecrireEnregistrementHf(EnregistrementHf(contenu->codesHf, d.remplacee));
    return cle;
}

} // namespace progsim

namespace progsim {

// Words come from a command line such as "mifare 7F3A9C21 couleur=3". The result is not checked
// against the kind; fabriquerCle does that.
std::optional<DescriptionCle> lireDescription(const QStringList& mots, QString* erreur) {
    const auto refuser = [erreur](const QString& texte) -> std::optional<DescriptionCle> {
        if (erreur)
            *erreur = texte;
        return std::nullopt;
    };
    // The first word must name a kind known to sortesCles.
    if (mots.isEmpty())
        return refuser(QStringLiteral("Quelle sorte de clé ? (tapez « sortes »)"));
    DescriptionCle d;
    d.sorte = mots.first();
    if (!trouverSorte(d.sorte))
        return refuser(QStringLiteral("Sorte de clé inconnue : %1").arg(d.sorte));
    // Accepts only non-negative integers. On failure the setting falls through to the refusal
    // below.
    const auto entier = [](const QString& texte, int& valeur) {
        bool ok = false;
        valeur = texte.toInt(&ok);
        return ok && valeur >= 0;
    };
    // An empty value gives an empty list. "1,,2" gives three entries, the middle one empty, which
    // leaves a free slot.
    const auto liste = [](const QString& texte) {
        return texte.isEmpty() ? QStringList() : texte.split(QLatin1Char(','));
    };
    // A word without "=" is the serial. If several are given, the last one wins, and its form is
    // checked only by fabriquerCle.
    for (const QString& mot : mots.mid(1)) {
        const qsizetype egal = mot.indexOf(QLatin1Char('='));
        if (egal < 0) {
            d.serie = mot.toUpper();
            continue;
        }
        // Setting names are case-insensitive; values keep their case except for remplace.
        const QString nom = mot.left(egal).toLower();
        const QString valeur = mot.mid(egal + 1);
        // couleur= or octet= with a non-numeric or negative value matches no branch below and is
        // refused.
        if (nom == QLatin1String("couleur") && entier(valeur, d.couleur))
            continue;
        if (nom == QLatin1String("octet") && entier(valeur, d.octetIdentification))
            continue;
        if (nom == QLatin1String("canons")) {
            d.canons = liste(valeur);
        } else if (nom == QLatin1String("remplace")) {
            d.remplacee = valeur.toUpper();
        } else if (nom == QLatin1String("hf")) {
            d.codesHf = liste(valeur);
        } else if (nom == QLatin1String("smuc")) {
            d.smuc = valeur;
        } else if (nom == QLatin1String("defaut") && defautNomme(valeur)) {
            // defautNomme is called again because the condition above only tested that the name is
            // known.
            d.defaut = *defautNomme(valeur);
        } else {
            return refuser(QStringLiteral("Réglage incompris : %1").arg(mot));
        }
    }
    // With no serial given, a random 32-bit number is written as eight upper-case hex digits,
    // zero-padded. For example, 0x3A9C21 becomes "003A9C21".
    if (d.serie.isEmpty()) {
        d.serie = QStringLiteral("%1")
                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                      .toUpper();
    }
    return d;
}

// Text for the "sortes" command, one line per kind followed by the setting syntax.
QString aideSortesCles() {
    QString aide = QStringLiteral("Sortes de clés (type identifié entre parenthèses) :\n");
    // Each name is padded to 20 characters so the type numbers line up.
    for (const SorteCle& sorte : sortesCles()) {
        aide += QStringLiteral("  %1 (%2) : %3\n")
                    .arg(sorte.nom.leftJustified(20), QString::number(sorte.typeCle),
                         sorte.description);
    }
    // The example uses settings that contenuDemande accepts for the mifare kind.
    aide += QStringLiteral(
        "Réglages, après la sorte : SERIE (8 chiffres hexadécimaux), couleur=N, octet=N\n"
        "  (octet d'identification imposé ; pour une clé gravée, les 6 bits hauts du numéro),\n"
        "  canons=C1,C2,... (un vide laisse un emplacement libre), remplace=SERIE, hf=C1,...,\n"
        "  smuc=CODE, defaut=signature|illisible|octet|autre-cle\n"
        "Exemple : poser mifare 7F3A9C21 couleur=3 canons=12345678,00001234 smuc=SM1234");
    return aide;
}

// Decodes the canons, the replaced key, the SMUC code and the radio codes back from memory into
// one line of "; "-separated parts.
QString contenuCle(const CleMemoire& cle) {
    const QByteArray s = cle.serie();
    ListeCanons liste;
    QStringList lignes;
    // Among page-addressed keys, only type byte 5 keeps canons.
    if (cle.adressage() == CleMemoire::Adressage::Pages) {
        if (cle.octetType() != 5)
            return QStringLiteral("pas de canons");
        QByteArray zone;
        // Reads kNombreCanons pages starting at kPremierePageCanons, one unit per page.
        for (int page = kPremierePageCanons; page < kPremierePageCanons + kNombreCanons; ++page)
            zone += cle.unite(page);
        // The stripped zone is framed by four zero bytes at each end before the shared canon
        // decoder reads it.
        liste = DecodeEspaceCanons(QByteArray(4, '\0') + SansRemplissageType5(s, zone) +
                                   QByteArray(4, '\0'));
    } else {
        QByteArray espace;
        for (int bloc = kPremierBlocCanons; bloc <= kDernierBlocCanons; ++bloc) {
            const QByteArray contenu = cle.unite(bloc);
            // Blocks that BlockIsEmpty judges blank count as 16 zero bytes rather than their
            // encrypted contents.
            espace += BlockIsEmpty(s, bloc, contenu) ? QByteArray(16, '\0') : contenu;
        }
        liste = DecodeEspaceCanons(espace);
        // Only block-addressed keys have a SMUC block; a key with none shows no line for it.
        const CodeSmuc smuc = DecodeCodeSmuc(s, cle.unite(50));
        if (!smuc.code.isEmpty())
            lignes << QStringLiteral("code SMUC : %1").arg(smuc.code);
    }
    // Empty slots are skipped; each shown canon reads "index:code", for example "1:00001234".
    QStringList canons;
    for (int i = 0; i < kNombreCanons; ++i) {
        if (!liste[i].isEmpty())
            canons << QStringLiteral("%1:%2").arg(i).arg(liste[i]);
    }
    // Prepended so the canon line comes first, even though the SMUC line was added earlier.
    lignes.prepend(QStringLiteral("canons : %1")
                       .arg(canons.isEmpty() ? QStringLiteral("aucun") : canons.join(' ')));
    if (!liste[kEntreeCleRemplacee].isEmpty())
        lignes << QStringLiteral("remplace la clé %1").arg(liste[kEntreeCleRemplacee]);
    const QByteArray hf = cle.enregistrementHf();
    // A record that is all 0xFF means the key has no radio content, so no line is added.
    if (hf != QByteArray(kTailleEnregistrementHf, char(0xFF))) {
        QStringList codes;
        // Five four-byte code slots at offsets 4 to 23; a slot that is all 0xFF is empty.
        for (int position = 4; position < 24; position += 4) {
            if (hf.mid(position, 4) != QByteArray(4, char(0xFF)))
                codes << DecodeCanon(hf.mid(position, 4));
        }
        QString ligne = QStringLiteral("radio : %1").arg(codes.join(' '));
        // Bytes 24 to 27 hold the replaced key's serial, shown only when not all 0xFF.
        if (hf.mid(24, 4) != QByteArray(4, char(0xFF)))
            ligne += QStringLiteral(", remplace %1").arg(TexteSerie(hf.mid(24, 4)));
        lignes << ligne;
    }
    // Example: "canons : aucun; radio : …", with the parts in the order they were gathered.
    return lignes.join(QStringLiteral("; "));
}

} // namespace progsim
