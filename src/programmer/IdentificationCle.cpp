// What a key is: type byte, identification blocks, signatures, colour, SMUC code.
#include "programmer/IdentificationCle.h"

#include "programmer/Centrales.h"
#include "programmer/CodesCanons.h"
#include "programmer/Cryptages.h"
#include "programmer/MemoireCle.h"

#include <array>

namespace {

// Byte i of the array, 0 past its end.
quint8 octetOuZero(const QByteArray& octets, qsizetype i) {
    return i >= 0 && i < octets.size() ? quint8(octets[i]) : 0;
}

QByteArray Dechiffre(const QByteArray& serie, int bloc, const QByteArray& donnees) {
    return Crypt(serie, BlockSeed(serie, bloc), donnees);
}

// The 32-bit value of four bytes, the last one most significant.
quint32 ValeurPetitBoutiste(const QByteArray& octets, int debut) {
    quint32 valeur = 0;
    for (int i = 3; i >= 0; --i)
        valeur = (valeur << 8) | quint8(octetOuZero(octets, debut + i));
    return valeur;
}

// Identification byte 33 to 53 as a colour; -1 when it names none.
int CouleurDeBase(int n) {
    switch (n) {
    case 46:
        return 0;
    case 49:
        return 1;
    case 50:
        return 2;
    case 51:
        return 3;
    case 52:
        return 4;
    case 48:
        return 5;
    case 34:
        return 6;
    case 35:
        return 7;
    case 36:
        return 8;
    case 37:
        return 9;
    case 47:
        return 10;
    default:
        return -1;
    }
}

// Colour of a badge of another lock maker, from its rank 1 to 10 within its model; -1 for none.
int CouleurAutreFabricant(int m) {
    static constexpr std::array<int, 7> kCouleurs{-1, 1, 2, 3, 10, 11, 12};
    return m >= 1 && m <= 6 ? kCouleurs[m] : -1;
}

// Where the identification byte of each kind of key sits, and what it says on the way.
struct LectureOctet {
    int resultat = 0;    // 0 found, 1 failure, 2 no usable key
    bool trouve = false; // false: the kind carries no identification byte
    int n = 0;
};

LectureOctet OctetDepuisBloc62(const QByteArray& serie, AccesMemoireCle& memoire,
                               QByteArray& dechiffre) {
    QByteArray bloc;
    if (memoire.lireBloc(62, bloc) != 0)
        return {1, false, 0};
    dechiffre = Dechiffre(serie, 62, bloc);
    return {0, true, quint8(dechiffre.at(15))};
}

// Memory reads of identification, through the programmer.
class MemoireParLiaison : public AccesMemoireCle {
public:
    MemoireParLiaison(LiaisonSerie& liaison, const QString& serie)
        : m_liaison(liaison)
        , m_serie(serie) {}
    int lireBloc(int bloc, QByteArray& donnees) override {
        return TransferBlock(QStringLiteral("Read"), m_serie, m_liaison, bloc, GuardWord, donnees);
    }
    int lirePage(int page, QByteArray& donnees) override {
        return TransferPage(QStringLiteral("Read"), m_serie, m_liaison, page, GuardWord, donnees);
    }

private:
    LiaisonSerie& m_liaison;
    QString m_serie;
};

// One try of asking the programmer which key lies on it: a Ping, then KeyIdentity.
bool demanderIdentite(LiaisonSerie& liaison) {
    if (SendAndWaitPing(liaison, LinkKey(), kAdresseProgrammateur, kTextePing,
                        DelaiCommande(Commande::Ping)) != 0)
        return false;
    FlushPort(liaison);
    return EssaiEchange(liaison, Commande::KeyIdentity, QByteArray(1, '\x01'),
                        DelaiCommande(Commande::KeyIdentity))
        .reussi();
}

} // namespace

bool SansCleUtilisable(int octetType) {
    return octetType == 0 || octetType == 1 || octetType == 3 || octetType == 7;
}

QByteArray Signature(int numero) {
    switch (numero) {
    case 1:
        return QByteArrayLiteral("HF868A");
    case 2:
        return QByteArrayLiteral("GRAVEM");
    case 3:
        return QByteArrayLiteral("TIERS3");
    case 4:
        return QByteArrayLiteral("EXPORT");
    case 5:
        return QByteArrayLiteral("CLE-RESIDENTIEL");
    case 6:
        return QByteArrayLiteral("GRAVE-MIF");
    default:
        return {};
    }
}

int EngravedColour(quint32 numeroGrave) {
    const int v = int(numeroGrave >> 26);
    if (v <= 15) {
        switch (v) {
        case 4:
            return 10;
        case 6:
            return 4;
        case 7:
            return 6;
        case 8:
            return 7;
        case 9:
            return 8;
        case 10:
            return 13;
        case 11:
            return 9;
        default:
            return v;
        }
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
        return 2;

    // A Mifare export key says in block 60 which family it belongs to.
    QByteArray marqueExport;
    if (typeCle == 9) {
        QByteArray bloc60;
        const int lecture = memoire.lireBloc(60, bloc60);
        if (lecture == 2) {
            typeCle = 16;
        } else if (lecture != 0) {
            return 1;
        } else {
            const QByteArray marque = Dechiffre(serie, 60, bloc60).left(6);
            if (marque == Signature(1))
                typeCle = 41;
            else if (marque == Signature(2))
                typeCle = 18;
            else
                marqueExport = marque;
        }
    }

    int n = 0;
    QByteArray dechiffre;
    switch (typeCle) {
    case 2:
    case 4:
    case 41: {
        const LectureOctet octet = OctetDepuisBloc62(serie, memoire, dechiffre);
        if (octet.resultat != 0 || dechiffre.left(15) != Signature(5))
            return 1;
        n = octet.n;
        break;
    }
    case 5:
    case 16:
        n = 46;
        break;
    case 6: {
        QByteArray unite3;
        if (memoire.lirePage(3, unite3) != 0)
            return 1;
        if (unite3.left(6) == Signature(3))
            typeCle = 61;
        n = quint8(unite3.at(7));
        break;
    }
    case 9: {
        const LectureOctet octet = OctetDepuisBloc62(serie, memoire, dechiffre);
        if (octet.resultat != 0)
            return 1;
        n = octet.n;
        if (n >= 96 && n <= 116)
            typeCle = 17;
        if (marqueExport != Signature(4))
            return 1;
        break;
    }
    case 11:
    case 12: {
        QByteArray unite3;
        if (memoire.lirePage(3, unite3) != 0)
            return 1;
        if (unite3.left(6) != Signature(2))
            return 2;
        couleur = EngravedColour(ValeurPetitBoutiste(unite3, 12));
        return 0;
    }
    case 18: {
        const LectureOctet octet = OctetDepuisBloc62(serie, memoire, dechiffre);
        if (octet.resultat != 0 || dechiffre.mid(4, 9) != Signature(6))
            return 1;
        const quint32 numeroGrave = ValeurPetitBoutiste(dechiffre, 0);
        typeCle = EngravedKind(numeroGrave);
        // An engraved number outside both kinds leaves a key of type 0 and colour 0.
        couleur = typeCle == 0 ? 0 : EngravedColour(numeroGrave);
        return 0;
    }
    default:
        return 0;
    }

    const CouleurIdentifiee lue = CouleurDepuisOctet(typeCle, n);
    typeCle = lue.type;
    if (!lue.acceptee)
        return 1;
    couleur = lue.couleur;
    return 0;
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
    for (int essai = 0; essai < TryLimit && !repondu; ++essai)
        repondu = demanderIdentite(liaison);
    if (!repondu)
        return 1;

    const QByteArray identite = LastAnswerData();
    const auto octetType = quint8(identite.at(0));
    const QByteArray octetsSerie = identite.mid(1, 4);
    typeCle = octetType;
    if (SansCleUtilisable(octetType))
        return 2;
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
