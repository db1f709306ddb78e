// The command catalogue and the send-and-wait family.
#include "programmer/Centrales.h"

#include "programmer/Cryptages.h"

#include <algorithm>

namespace {

// 10 bits a byte at the line's 19200 baud.
constexpr double kDureeOctet = 10.0 / 19200;
// Silence that ends a frame on the line.
constexpr int kOctetsDeSilence = 5;

// Qt replaces characters outside Latin-1 with '?'. The Ping text "0000" gives the 4 bytes that
// Ping's request length expects.
QByteArray texteAnsi(const QString& texte) {
    return texte.toLatin1();
}

} // namespace

const QList<DescriptionCommande>& catalogue() {
    // Each row holds the code, the name, the request and answer data lengths and the delay in
    // seconds. Ping and WriteBlock also carry delaiParticulier, and the other rows keep 0. The
    // list is built once, on the first call, and descriptionCommande hands out pointers into it
    // that stay valid.
    static const QList<DescriptionCommande> commandes = {
        {Commande::Ping, "Ping", 4, 16, 0.2, 2.0},
        {Commande::ReadVersion, "ReadVersion", 1, 3, 2.0},
        {Commande::EraseRegion, "EraseRegion", 4, 1, 15.0},
        {Commande::LoadChunk, "LoadChunk", 32, 0, 1.0},
        {Commande::FinishLoad, "FinishLoad", 0, 1, 15.0},
        {Commande::KeyIdentity, "KeyIdentity", 1, 5, 0.25},
        {Commande::ReadBlock, "ReadBlock", 5, 21, 0.25},
        {Commande::WriteBlock, "WriteBlock", 21, 5, 0.25, 0.2},
        {Commande::WriteHfRecord, "WriteHfRecord", 33, 5, 1.5},
    };
    return commandes;
}

// Linear search over the nine rows. Codes 5, 6, 10, 11 and those above 12 give nullptr.
const DescriptionCommande* descriptionCommande(quint8 code) {
    for (const DescriptionCommande& d : catalogue())
        if (static_cast<quint8>(d.code) == code)
            return &d;
    return nullptr;
}

const DescriptionCommande& descriptionCommande(Commande commande) {
    // Dereferenced without a check. This holds because each Commande enumerator has a catalogue
    // row, so a new enumerator needs its row added too.
    return *descriptionCommande(static_cast<quint8>(commande));
}

int longueurReponse(Commande commande) {
    // Example: ReadBlock answers with 21 data bytes, so its frame is 21 + kSurcoutTrame = 26
    // bytes.
    return descriptionCommande(commande).donneesReponse + kSurcoutTrame;
}

double DelaiCommande(const LiaisonSerie& liaison, Commande commande) {
    // Example: EraseRegion's 15 s with a TimingFactor of 2 gives 30 s.
    return descriptionCommande(commande).delai * TimingFactor(liaison);
}

int LongueurTrameMaximale() {
    // The largest length is WriteHfRecord's 33 request bytes, so the result is 33 + 5 = 38.
    int longueur = 0;
    for (const DescriptionCommande& d : catalogue())
        longueur = std::max({longueur, d.donneesRequete, d.donneesReponse});
    return longueur + kSurcoutTrame;
}

void AttendreLigneCalme(LiaisonSerie& liaison) {
    const double facteur = TimingFactor(liaison);
    // With a factor of 1, the silence is 5 × 10/19200 ≈ 2.6 ms and the ceiling is 38 × 10/19200 +
    // 2.6 ms ≈ 22.4 ms.
    const double silence = kOctetsDeSilence * kDureeOctet * facteur;
    const double plafond = LongueurTrameMaximale() * kDureeOctet * facteur + silence;
    Transport& ligne = liaison.transport();
    const qint64 debut = ligne.horlogeNs();
    // Each byte that arrives restarts the silence, until the longest frame's time has passed.
    while (liaison.ouvert() && static_cast<double>(ligne.horlogeNs() - debut) / 1e9 < plafond) {
        // This waits for one byte more than are already waiting. If none comes within one silence,
        // the line is quiet and the loop ends. A closed link also ends it.
        if (!ligne.attendreOctets(liaison.octetsEnAttente() + 1, silence, false))
            break;
    }
    // Whatever arrived during the wait is discarded, whether the loop ended on silence, on the
    // ceiling or on a closed link.
    FlushInput(liaison);
}

QByteArray& LinkKey(LiaisonSerie& liaison) {
    return liaison.etat().cle;
}

TrameRecue& DerniereReponse(LiaisonSerie& liaison) {
    return liaison.etat().derniereReponse;
}

qint16 LastAnswerLength(const LiaisonSerie& liaison) {
    return liaison.etat().derniereReponse.longueur;
}

const QByteArray& LastAnswerData(const LiaisonSerie& liaison) {
    return liaison.etat().derniereReponse.donnees;
}

quint8 DernierDefiRecu(const LiaisonSerie& liaison) {
    return liaison.etat().dernierDefiRecu;
}

int EnvoyerRequete(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, quint8 commande,
                   const QByteArray& donnees) {
    // The expected challenge is stored only when the send succeeds. After a failed send,
    // RecevoirReponse still checks against the previous request's challenge.
    quint8 attendu = 0;
    const int resultat = SendFrame(liaison, cle, adresse, commande, donnees, attendu);
    if (resultat == 0) {
        // Setting dernierDefiRecu too is what makes DernierDefiRecu give the expected byte before
        // any answer has come.
        liaison.etat().defiAttendu = attendu;
        liaison.etat().dernierDefiRecu = attendu;
    }
    return resultat;
}

int RecevoirReponse(LiaisonSerie& liaison, const QByteArray& cle, int longueurTrame) {
    // defiAttendu keeps the request's value. Whatever `defi` holds after ReceiveFrame is stored as
    // the last challenge received.
    quint8 defi = liaison.etat().defiAttendu;
    const int resultat =
        ReceiveFrame(liaison, longueurTrame, cle, defi, liaison.etat().derniereReponse);
    liaison.etat().dernierDefiRecu = defi;
    return resultat;
}

int SendAndWait(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, quint8 commande,
                const QByteArray& donnees, double delai, int longueurTrameReponse) {
    // Discarding first keeps stray bytes of an earlier exchange from counting towards this
    // answer's length.
    FlushInput(liaison);
    const int envoi = EnvoyerRequete(liaison, cle, adresse, commande, donnees);
    if (envoi != 0)
        return envoi;
    // This only counts waiting bytes and neither reads nor checks them, so 0 can still precede a
    // bad frame.
    return WaitForBytes(liaison, longueurTrameReponse, delai) ? 0 : kReponseAbsente;
}

int SendAndWaitPing(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse,
                    const QString& texte, double delai) {
    return SendAndWait(liaison, cle, adresse, static_cast<quint8>(Commande::Ping), texteAnsi(texte),
                       delai, longueurReponse(Commande::Ping));
}

int SendAndWaitVersion(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, quint8 octet,
                       double delai) {
    return SendAndWait(liaison, cle, adresse, static_cast<quint8>(Commande::ReadVersion),
                       QByteArray(1, static_cast<char>(octet)), delai,
                       longueurReponse(Commande::ReadVersion));
}

int SendAndWaitErase(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse,
                     quint8 codeRegion, double delai) {
    QByteArray donnees(4, '\0');
    // Only byte 2 carries the region. Bytes 0, 1 and 3 stay zero.
    donnees[2] = static_cast<char>(codeRegion);
    return SendAndWait(liaison, cle, adresse, static_cast<quint8>(Commande::EraseRegion), donnees,
                       delai, longueurReponse(Commande::EraseRegion));
}

int SendAndWaitChunk(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse,
                     const QByteArray& morceau, double delai) {
    return SendAndWait(liaison, cle, adresse, static_cast<quint8>(Commande::LoadChunk), morceau,
                       delai, longueurReponse(Commande::LoadChunk));
}

int SendAndWaitFinish(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, double delai) {
    return SendAndWait(liaison, cle, adresse, static_cast<quint8>(Commande::FinishLoad), {}, delai,
                       longueurReponse(Commande::FinishLoad));
}

ResultatEssai EssaiEchange(LiaisonSerie& liaison, Commande commande, const QByteArray& donnees,
                           double delai) {
    ResultatEssai resultat;
    const auto code = static_cast<quint8>(commande);
    // There is no FlushInput here, unlike SendAndWait; a retry starts with AttendreLigneCalme
    // instead. A failed send leaves the result at NonEnvoye.
    if (EnvoyerRequete(liaison, LinkKey(liaison), kAdresseProgrammateur, code, donnees) != 0)
        return resultat;
    const int longueur = longueurReponse(commande);
    if (!WaitForBytes(liaison, longueur, delai)) {
        resultat.essai = Essai::SansReponse;
        return resultat;
    }
    // The answer is decoded with the same LinkKey as the request.
    resultat.codeReception = RecevoirReponse(liaison, LinkKey(liaison), longueur);
    if (resultat.codeReception != 0) {
        resultat.essai = Essai::Endommagee;
        return resultat;
    }
    // Discarding after a good frame drops the tail of a doubled or lengthened answer before the
    // next try.
    FlushInput(liaison);
    const TrameRecue& reponse = DerniereReponse(liaison);
    // Example: a ReadBlock try passes only if the answer comes from address 255, with command 8
    // and 21 data bytes.
    const bool attendue = reponse.adresse == kAdresseProgrammateur && reponse.commande == code &&
                          reponse.longueur == descriptionCommande(commande).donneesReponse;
    resultat.essai = attendue ? Essai::Reussi : Essai::Inattendue;
    return resultat;
}
