// Key memory through the programmer: transfers, the radio record and the door-code list.
#include "programmer/MemoireCle.h"

#include "programmer/Centrales.h"
#include "programmer/Cryptages.h"
#include "programmer/Signalements.h"

namespace {

// Blocks 0 to 63 are accepted by TransferBlock and units 0 to 15 by TransferPage. A status byte of
// 1 at offset 4 of an answer means the key did the transfer.
constexpr int kDernierBloc = 63;
constexpr int kDerniereUnitePages = 15;
constexpr char kStatutFait = 1;

enum class Sens { Lecture, Ecriture, Aucun };

// Letter case is ignored, so "read", "Read" and "READ" all give Lecture. Any other text gives
// Aucun, which transfererUnite refuses before sending.
Sens sensDe(const QString& operation) {
    const QString texte = operation.toUpper();
    if (texte == QLatin1String("READ"))
        return Sens::Lecture;
    if (texte == QLatin1String("WRITE"))
        return Sens::Ecriture;
    return Sens::Aucun;
}

// What a memory answer says once its frame was accepted: the echoed serial, then the status.
int verdictReponse(const LiaisonSerie& liaison, const QString& serie) {
    // The first four answer bytes are compared as serial text with the requested serial, ignoring
    // case. An answer from a different key therefore gives kAutreCle before its status is looked
    // at.
    const QByteArray& donnees = LastAnswerData(liaison);
    if (TexteSerie(donnees.left(4)).compare(serie, Qt::CaseInsensitive) != 0)
        return kAutreCle;
    if (donnees.at(4) != kStatutFait)
        return kTransfertEchoue;
    return kTransfertFait;
}

// The request is the serial's bytes followed by one byte holding the unit number. A write also
// appends the 16 bytes of tampon.
QByteArray requete(const QString& serie, int unite, Sens sens, const QByteArray& tampon) {
    QByteArray donnees = OctetsSerie(serie) + char(unite);
    if (sens == Sens::Ecriture)
        donnees += tampon;
    return donnees;
}

// One transfer of a 16-byte unit, in `essais` tries; `echecLiaison` is the result when no try
// brings a good answer, and `sansReponse` then set.
int transfererUnite(const QString& operation, const QString& serie, LiaisonSerie& liaison,
                    int unite, int derniereUnite, const QString& motDeGarde, QByteArray& tampon,
                    int essais, int echecLiaison, double delaiEcriture, bool* sansReponse) {
    // The flag is cleared first, so a caller sees false after every refused or answered transfer.
    if (sansReponse)
        *sansReponse = false;
    const Sens sens = sensDe(operation);
    // All checks come before the link is touched. A unit out of range, a wrong guard word, an
    // unknown operation or a write buffer that is not exactly 16 bytes gives kTransfertRefuse with
    // nothing sent.
    if (unite < 0 || unite > derniereUnite || motDeGarde != GuardWord || sens == Sens::Aucun)
        return kTransfertRefuse;
    if (sens == Sens::Ecriture && tampon.size() != 16)
        return kTransfertRefuse;

    const Commande commande = sens == Sens::Lecture ? Commande::ReadBlock : Commande::WriteBlock;
    // A read uses the link's delay for ReadBlock. A write uses the delay the caller passes,
    // because TransferBlock and TransferPage time writes differently.
    const double delai = sens == Sens::Lecture ? DelaiCommande(liaison, commande) : delaiEcriture;
    const QByteArray donnees = requete(serie, unite, sens, tampon);
    bool accepte = false;
    // The loop stops at the first accepted frame. Before each retry, but not before the first try,
    // it waits for the line to go quiet.
    for (int essai = 0; essai < essais && !accepte; ++essai) {
        if (essai > 0)
            AttendreLigneCalme(liaison);
        accepte = EssaiEchange(liaison, commande, donnees, delai).reussi();
    }
    // The caller's echecLiaison is returned only when every try failed: kTransfertEchoue for
    // blocks, kTransfertRefuse for pages.
    if (!accepte) {
        if (sansReponse)
            *sansReponse = true;
        return echecLiaison;
    }

    const int verdict = verdictReponse(liaison, serie);
    // The 16 data bytes sit at offset 5, after the four echoed serial bytes and the status byte. A
    // write leaves tampon as it was given.
    if (verdict == kTransfertFait && sens == Sens::Lecture)
        tampon = LastAnswerData(liaison).mid(5, 16);
    return verdict;
}

// The message names the operation and the type, for example "GetCanons : Support '7' non encore
// traité".
void signalerSupportNonTraite(const char* operation, int typeCle) {
    signalements().supportNonTraite(QStringLiteral("%1 : Support '%2' non encore traité")
                                        .arg(QLatin1String(operation))
                                        .arg(typeCle));
}

// The pages that SetCanons writes for a type 5 key: where each write goes and its 16 bytes.
QList<QPair<int, QByteArray>> ecrituresType5(const QByteArray& zone) {
    // The zone goes out in three 16-byte writes: bytes 0–15 to page 6, bytes 16–31 to page 10,
    // then bytes 32–39, two zero bytes and bytes 26–31 again (8 + 2 + 6 = 16).
    return {{6, zone.mid(0, 16)},
            {10, zone.mid(16, 16)},
            // Pages 14 and 15; the last eight bytes would fall past the last page.
            {14, zone.mid(32, 8) + QByteArray(2, '\0') + zone.mid(26, 6)}};
}

} // namespace

int TransferBlock(const QString& operation, const QString& serie, LiaisonSerie& liaison, int bloc,
                  const QString& motDeGarde, QByteArray& tampon, bool* sansReponse) {
    // Blocks get TryLimit tries and are written with the link's WriteBlock delay.
    return transfererUnite(operation, serie, liaison, bloc, kDernierBloc, motDeGarde, tampon,
                           TryLimit, kTransfertEchoue, DelaiCommande(liaison, Commande::WriteBlock),
                           sansReponse);
}

int TransferPage(const QString& operation, const QString& serie, LiaisonSerie& liaison, int unite,
                 const QString& motDeGarde, QByteArray& tampon) {
    // A page write waits the catalogue's particular WriteBlock delay times the link's timing
    // factor, instead of the usual command delay.
    const double delaiEcriture =
        descriptionCommande(Commande::WriteBlock).delaiParticulier * TimingFactor(liaison);
    return transfererUnite(operation, serie, liaison, unite, kDerniereUnitePages, motDeGarde,
                           tampon, 1, kTransfertRefuse, delaiEcriture, nullptr);
}

int TransferHfRecord(const QString& operation, const QString& serie, LiaisonSerie& liaison,
                     const QByteArray& enregistrement) {
    // Only a write of exactly kTailleEnregistrementHf bytes is sent, in one try. A failed exchange
    // gives kTransfertRefuse; otherwise the echoed serial and the status decide.
    if (sensDe(operation) != Sens::Ecriture || enregistrement.size() != kTailleEnregistrementHf)
        return kTransfertRefuse;
    const ResultatEssai essai =
        EssaiEchange(liaison, Commande::WriteHfRecord, OctetsSerie(serie) + enregistrement,
                     DelaiCommande(liaison, Commande::WriteHfRecord));
    if (!essai.reussi())
        return kTransfertRefuse;
    return verdictReponse(liaison, serie);
}

int ReadCodeArea(LiaisonSerie& liaison, const QString& serie, int typeCle, QByteArray& zone) {
    // Reads append to zone, so a failure returns 1 with the bytes gathered before it still in
    // zone.
    zone.clear();
    const bool pages = typeCle == 5;
    // lire reads one unit and keeps `longueur` bytes from offset `debut`. The && chains below stop
    // at the first nonzero transfer result.
    const auto lire = [&](int unite, int debut, int longueur) {
        QByteArray lu;
        const int resultat =
            pages ? TransferPage(QStringLiteral("Read"), serie, liaison, unite, GuardWord, lu)
                  : TransferBlock(QStringLiteral("Read"), serie, liaison, unite, GuardWord, lu);
        if (resultat != 0)
            return false;
        zone += lu.mid(debut, longueur);
        return true;
    };
    if (EstGroupeMifare(typeCle))
        return lire(1, 0, 16) && lire(2, 0, 16) ? 0 : 1;
    if (pages) {
        // Pages 6 and 7 from the read at page 4, then pages 8 to 15.
        return lire(4, 8, 8) && lire(8, 0, 16) && lire(12, 0, 16) ? 0 : 1;
    }
    // Any other type returns 1 with zone empty and nothing sent.
    return 1;
}

int GetCanons(LiaisonSerie& liaison, const QString& serie, int typeCle, const QByteArray& zone,
              ListeCanons& liste) {
    // liste is reset first, so every failure leaves it empty.
    liste = {};
    // The code blocks fill a zeroed buffer in 16-byte slots at 16 × (bloc − kPremierBlocCanons);
    // for example kPremierBlocCanons + 2 lands at offset 32. Empty blocks stay zero.
    QByteArray espace(48, '\0');
    const QByteArray octetsSerie = OctetsSerie(serie);
    if (EstGroupeMifare(typeCle)) {
        for (int bloc = kPremierBlocCanons; bloc <= kDernierBlocCanons; ++bloc) {
            QByteArray lu;
            if (TransferBlock(QStringLiteral("Read"), serie, liaison, bloc, GuardWord, lu) != 0)
                return 1;
            if (!BlockIsEmpty(octetsSerie, bloc, lu))
                espace.replace(16 * (bloc - kPremierBlocCanons), 16, lu);
        }
    } else if (typeCle == 5) {
        // Slots that still hold their page's filler carry no code.
        const QByteArray codes = SansRemplissageType5(octetsSerie, zone.left(kTailleZoneType5));
        // The Ultralight codes start at offset 4; the bytes before them stay zero.
        espace.replace(4, codes.size(), codes);
    } else {
        signalerSupportNonTraite("GetCanons", typeCle);
        return 1;
    }
    liste = DecodeEspaceCanons(espace);
    return 0;
}

int SetCanons(LiaisonSerie& liaison, const QString& serie, int typeCle, const ListeCanons& liste) {
    const QByteArray octetsSerie = OctetsSerie(serie);
    if (EstGroupeMifare(typeCle)) {
        for (int bloc = kPremierBlocCanons; bloc <= kDernierBlocCanons; ++bloc) {
            // Each block's content comes from the serial, the block number and the list. Blocks
            // are written in order, and the first failing write stops the loop.
            QByteArray contenu = ContenuBlocCanons(octetsSerie, bloc, liste);
            if (TransferBlock(QStringLiteral("Write"), serie, liaison, bloc, GuardWord, contenu) !=
                0)
                return 1;
        }
        return 0;
    }
    if (typeCle == 5) {
        const QByteArray zone = ZoneCanonsType5(octetsSerie, liste);
        // The three page writes go in order. If one fails, the pages written before it keep their
        // new content.
        for (auto [page, octets] : ecrituresType5(zone)) {
            if (TransferPage(QStringLiteral("Write"), serie, liaison, page, GuardWord, octets) != 0)
                return 1;
        }
        return 0;
    }
    signalerSupportNonTraite("SetCanons", typeCle);
    return 1;
}

bool WriteHfCodes(LiaisonSerie& liaison, const QString& serie, int typeCle,
                  const QStringList& codesHf, const QString& serieRemplacee) {
    // A type other than 4 or 41 returns true with nothing sent.
    if (typeCle != 4 && typeCle != 41)
        return true;
    const QByteArray enregistrement = EnregistrementHf(codesHf, serieRemplacee);
    // Any nonzero transfer result becomes true.
    return TransferHfRecord(QStringLiteral("Write"), serie, liaison, enregistrement) != 0;
}
