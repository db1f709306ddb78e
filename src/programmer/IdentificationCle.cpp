// What a key is: type byte, identification blocks, signatures, colour, SMUC code.
#include "programmer/IdentificationCle.h"

#include "programmer/Centrales.h"
#include "programmer/CodesCanons.h"
#include "programmer/Cryptages.h"
#include "programmer/MemoireCle.h"

#include <QMap>

#include <array>

namespace {

// Outcomes of identification.
constexpr int kIdentifiee = kCleIdentifiee;
constexpr int kEchec = kIdentificationEchouee;
constexpr int kSansCle = kIdentificationSansCle;

QByteArray Dechiffre(const QByteArray& serie, int bloc, const QByteArray& donnees) {
    return Crypt(serie, BlockSeed(serie, bloc), donnees);
}

// The 32-bit value of the four bytes from `debut`, the last one most significant.
quint32 ValeurPetitBoutiste(const QByteArray& octets, int debut) {
    quint32 valeur = 0;
    for (int i = 3; i >= 0; --i)
        valeur = (valeur << 8) | quint8(octets.at(debut + i));
    return valeur;
}

// Identification byte 33 to 53 as a colour; -1 when it names none.
int CouleurDeBase(int n) {
    static const QMap<int, int> kCouleurs{{46, 0}, {49, 1}, {50, 2}, {51, 3}, {52, 4}, {48, 5},
                                          {34, 6}, {35, 7}, {36, 8}, {37, 9}, {47, 10}};
    return kCouleurs.value(n, -1);
}

// Colour of a badge of another lock maker, from its rank 1 to 10 within its model; -1 for none.
int CouleurAutreFabricant(int m) {
    static constexpr std::array<int, 7> kCouleurs{-1, 1, 2, 3, 10, 11, 12};
    return m >= 1 && m <= 6 ? kCouleurs[m] : -1;
}

// What the reads of one step found: the outcome so far and, when the kind has one, the
// identification byte.
struct Etape {
    int resultat = kIdentifiee;
    int octet = -1; // -1: the kind carries no identification byte
};

// Block 62 read and deciphered; false when it cannot be read.
bool LireBloc62(const QByteArray& serie, AccesMemoireCle& memoire, QByteArray& dechiffre) {
    QByteArray bloc;
    if (memoire.lireBloc(62, bloc) != 0)
        return false;
    dechiffre = Dechiffre(serie, 62, bloc);
    return true;
}

// A Mifare export key says in block 60 which family it belongs to: its type becomes 16, 41 or
// 18, or stays 9 with the family mark kept in `marque`. Only a key that refuses the read is a
// competitor's badge; a link that gave no good answer leaves no usable key this time.
int FamilleExport(const QByteArray& serie, AccesMemoireCle& memoire, int& typeCle,
                  QByteArray& marque) {
    QByteArray bloc60;
    const int lecture = memoire.lireBloc(60, bloc60);
    if (lecture == kTransfertEchoue && memoire.derniereSansReponse())
        return kSansCle;
    if (lecture == kTransfertEchoue) {
        typeCle = 16;
        return kIdentifiee;
    }
    if (lecture != 0)
        return kEchec;
    marque = Dechiffre(serie, 60, bloc60).left(6);
    if (marque == Signature(1))
        typeCle = 41;
    else if (marque == Signature(2))
        typeCle = 18;
    return kIdentifiee;
}

// Keys engraved with the maker's brand carry their colour in their engraved number.
int IdentifieGravee(const QByteArray& serie, AccesMemoireCle& memoire, int& typeCle, int& couleur) {
    if (typeCle == 18) {
        QByteArray dechiffre;
        if (!LireBloc62(serie, memoire, dechiffre) || dechiffre.mid(4, 9) != Signature(6))
            return kEchec;
        const quint32 numero = ValeurPetitBoutiste(dechiffre, 0);
        typeCle = EngravedKind(numero);
        // A number outside both variants leaves a key of type 0, and type 0 has no colour.
        couleur = typeCle == 0 ? 0 : EngravedColour(numero);
        return kIdentifiee;
    }
    QByteArray unite3;
    if (memoire.lirePage(3, unite3) != 0)
        return kEchec;
    if (unite3.left(6) != Signature(2))
        return kSansCle;
    couleur = EngravedColour(ValeurPetitBoutiste(unite3, 12));
    return kIdentifiee;
}

// The identification byte of the other kinds; the type may change on the way.
Etape OctetIdentification(const QByteArray& serie, AccesMemoireCle& memoire, int& typeCle,
                          const QByteArray& marqueExport) {
    QByteArray dechiffre;
    switch (typeCle) {
    case 2:
    case 4:
    case 41:
        if (!LireBloc62(serie, memoire, dechiffre) || dechiffre.left(15) != Signature(5))
            return {kEchec};
        return {kIdentifiee, quint8(dechiffre.at(15))};
    case 5:
    case 16:
        return {kIdentifiee, 46};
    case 6: {
        QByteArray unite3;
        if (memoire.lirePage(3, unite3) != 0)
            return {kEchec};
        if (unite3.left(6) == Signature(3))
            typeCle = 61;
        return {kIdentifiee, quint8(unite3.at(7))};
    }
    case 9: {
        if (!LireBloc62(serie, memoire, dechiffre))
            return {kEchec};
        const int n = quint8(dechiffre.at(15));
        if (n >= 96 && n <= 116)
            typeCle = 17;
        if (marqueExport != Signature(4))
            return {kEchec};
        return {kIdentifiee, n};
    }
    default:
        return {kIdentifiee};
    }
}

// Memory reads of identification, through the programmer.
class MemoireParLiaison : public AccesMemoireCle {
public:
    MemoireParLiaison(LiaisonSerie& liaison, const QString& serie)
        : m_liaison(liaison)
        , m_serie(serie) {}
    int lireBloc(int bloc, QByteArray& donnees) override {
        return TransferBlock(QStringLiteral("Read"), m_serie, m_liaison, bloc, GuardWord, donnees,
                             &m_sansReponse);
    }
    bool derniereSansReponse() const override { return m_sansReponse; }
    int lirePage(int page, QByteArray& donnees) override {
        return TransferPage(QStringLiteral("Read"), m_serie, m_liaison, page, GuardWord, donnees);
    }

private:
    LiaisonSerie& m_liaison;
    QString m_serie;
    bool m_sansReponse = false;
};

// One try of asking the programmer which key lies on it: a Ping, then KeyIdentity. The Ping
// answer's tail, when more than its length came, is let pass before the question.
bool demanderIdentite(LiaisonSerie& liaison) {
    if (SendAndWaitPing(liaison, LinkKey(liaison), kAdresseProgrammateur, kTextePing,
                        DelaiCommande(liaison, Commande::Ping)) != 0)
        return false;
    AttendreLigneCalme(liaison);
    return EssaiEchange(liaison, Commande::KeyIdentity, QByteArray(1, '\x01'),
                        DelaiCommande(liaison, Commande::KeyIdentity))
        .reussi();
}

} // namespace

bool SansCleUtilisable(int octetType) {
    return octetType == 0 || octetType == 1 || octetType == 3 || octetType == 7;
}

QByteArray Signature(int numero) {
    static const std::array<QByteArray, 6> kSignatures{
        QByteArrayLiteral("HF868A"),          QByteArrayLiteral("GRAVEM"),
        QByteArrayLiteral("TIERS3"),          QByteArrayLiteral("EXPORT"),
        QByteArrayLiteral("CLE-RESIDENTIEL"), QByteArrayLiteral("GRAVE-MIF")};
    return numero >= 1 && numero <= 6 ? kSignatures[numero - 1] : QByteArray();
}

int EngravedColour(quint32 numeroGrave) {
    const int v = int(numeroGrave >> 26);
    if (v <= 15) {
        static const QMap<int, int> kExceptions{{4, 10}, {6, 4},   {7, 6}, {8, 7},
                                                {9, 8},  {10, 13}, {11, 9}};
        return kExceptions.value(v, v);
    }
    if (v <= 19)
        return v - 16;
    if (v == 20)
        return 10;
    if (v >= 31)
        return 0;
    // 21 to 30 come in pairs: black, then colours 1, 2, 3 and 10.
    static constexpr std::array<int, 5> kParPaire{0, 1, 2, 3, 10};
    return kParPaire[(v - 21) / 2];
}

int EngravedKind(quint32 numeroGrave) {
    const int v = int(numeroGrave >> 26);
    if (v <= 15)
        return 18;
    return v <= 20 ? 19 : 0;
}

CouleurIdentifiee CouleurDepuisOctet(int typeCle, int n) {
    CouleurIdentifiee resultat{true, typeCle, 0};
    if (n >= 33 && n <= 116) {
        // Only the radio keys may carry their colour higher up.
        if (n >= 54) {
            if (typeCle == 4)
                n -= 21;
            else if (typeCle == 17 || typeCle == 41)
                n -= 63;
            else
                return {false, typeCle, 0};
        }
        resultat.couleur = CouleurDeBase(n);
    } else if (n >= 117 && n <= 146) {
        const int modele = (n - 117) / 10; // 0, 1, 2 for types 13, 14, 15
        resultat.type = 13 + modele;
        resultat.couleur = CouleurAutreFabricant(n - 116 - 10 * modele);
    }
    if (resultat.couleur < 0)
        return {false, resultat.type, 0};
    return resultat;
}

int DecodeIdentification(quint8 octetType, const QByteArray& serie, AccesMemoireCle& memoire,
                         int& typeCle, int& couleur) {
    typeCle = octetType;
    couleur = 0;
    if (SansCleUtilisable(octetType))
        return kSansCle;

    QByteArray marqueExport;
    if (typeCle == 9) {
        const int famille = FamilleExport(serie, memoire, typeCle, marqueExport);
        if (famille != kIdentifiee)
            return famille;
    }
    if (typeCle == 11 || typeCle == 12 || typeCle == 18)
        return IdentifieGravee(serie, memoire, typeCle, couleur);

    const Etape etape = OctetIdentification(serie, memoire, typeCle, marqueExport);
    if (etape.resultat != kIdentifiee || etape.octet < 0)
        return etape.resultat;
    const CouleurIdentifiee lue = CouleurDepuisOctet(typeCle, etape.octet);
    typeCle = lue.type;
    if (!lue.acceptee)
        return kEchec;
    couleur = lue.couleur;
    return kIdentifiee;
}

bool PorteCodeSmuc(int typeCle) {
    return typeCle == 2 || typeCle == 4 || typeCle == 14 || typeCle == 15;
}

CodeSmuc DecodeCodeSmuc(const QByteArray& serie, const QByteArray& bloc50) {
    if (BlockIsEmpty(serie, 50, bloc50))
        return {};
    const auto texteDe = [](const QByteArray& octets) {
        QString texte = QString::fromLatin1(octets);
        while (!texte.isEmpty() && (texte.back() == QLatin1Char(' ') || texte.back().isNull()))
            texte.chop(1);
        return texte;
    };
    CodeSmuc smuc;
    smuc.code = texteDe(bloc50.left(8));
    const int numero = quint8(bloc50.at(8));
    smuc.numero = numero == 255 ? 0 : numero;
    smuc.texte = texteDe(bloc50.mid(9, 7));
    return smuc;
}

int IdentifyKey(LiaisonSerie& liaison, QString& serie, int& typeCle, int& couleur) {
    serie.clear();
    typeCle = 0;
    couleur = 0;
    bool repondu = false;
    for (int essai = 0; essai < TryLimit && !repondu; ++essai) {
        if (essai > 0)
            AttendreLigneCalme(liaison);
        repondu = demanderIdentite(liaison);
    }
    if (!repondu)
        return kEchec;

    const QByteArray identite = LastAnswerData(liaison);
    const auto octetType = quint8(identite.at(0));
    const QByteArray octetsSerie = identite.mid(1, 4);
    typeCle = octetType;
    if (SansCleUtilisable(octetType))
        return kSansCle;
    serie = TexteSerie(octetsSerie);
    MemoireParLiaison memoire(liaison, serie);
    return DecodeIdentification(octetType, octetsSerie, memoire, typeCle, couleur);
}

int ReadSmucCode(LiaisonSerie& liaison, const QString& serie, int typeCle, CodeSmuc& smuc) {
    smuc = {};
    if (!PorteCodeSmuc(typeCle))
        return 1;
    QByteArray bloc50;
    if (TransferBlock(QStringLiteral("Read"), serie, liaison, 50, GuardWord, bloc50) != 0)
        return 1;
    smuc = DecodeCodeSmuc(OctetsSerie(serie), bloc50);
    return 0;
}
