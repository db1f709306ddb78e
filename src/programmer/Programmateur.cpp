// Programmer presence and firmware update.
#include "programmer/Programmateur.h"

#include "programmer/Centrales.h"
#include "programmer/Cryptages.h"
#include "programmer/Resultats.h"
#include "programmer/Signalements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

// kEssaisVersion is the number of rounds firmwareDisponible makes while no version has come back.
// Each round itself tries up to TryLimit times.
constexpr int kEssaisVersion = 3;
// These are the codes sent with EraseRegion: the first for region 1, the second for region 2.
constexpr quint8 kCodeEffacementRegion1 = 0xFE;
constexpr quint8 kCodeEffacementRegion2 = 0xFF;
// Rest given to the programmer after a region, not scaled.
constexpr int kReposApresRegionMs = 200;
// MiseAJourDue never chooses an image whose version text sorts below this one.
const QString kVersionMinimale = QStringLiteral("V81.08");

// The user settings live under a fixed organisation and application name. The remembered port is
// stored under kCleProgPort.
QSettings reglagesUtilisateur() {
    return QSettings(QStringLiteral("ZezoVud"), QStringLiteral("ZezoVud"));
}

const QString kCleProgPort = QStringLiteral("Configuration/ProgPort");

// Pads to at least two decimal digits: 5 gives "05" and 81 gives "81". The width is a minimum, so
// 123 stays "123".
QString deuxChiffres(int valeur) {
    return QStringLiteral("%1").arg(valeur, 2, 10, QLatin1Char('0'));
}

// The answer fields a step of the load requires.
bool reponseAttendue(LiaisonSerie& liaison, quint8 adresse, Commande commande, int longueur) {
    // Only the address, the command byte and the data length of the last received frame are
    // checked, not the data itself.
    const TrameRecue& r = DerniereReponse(liaison);
    return r.adresse == adresse && r.commande == static_cast<quint8>(commande) &&
           r.longueur == longueur;
}

bool premierOctetVaut(const LiaisonSerie& liaison, quint8 valeur) {
    const QByteArray& donnees = LastAnswerData(liaison);
    // Empty data gives false rather than a read past the end.
    return !donnees.isEmpty() && static_cast<quint8>(donnees[0]) == valeur;
}

// The time limits of the load are the catalogue's scaled by the square of the factor.
double delaiChargement(const LiaisonSerie& liaison, double secondes) {
    // For example, with a factor of 1.5 a 10-second limit becomes 22.5 seconds.
    return secondes * TimingFactor(liaison) * TimingFactor(liaison);
}
double delaiChargement(const LiaisonSerie& liaison, Commande commande) {
    return delaiChargement(liaison, descriptionCommande(commande).delai);
}

// A Ping with `texte` answered whole and well-formed: the address, command and length, the
// challenge answer and check byte, and the identity the text gives back.
bool pingRepondu(LiaisonSerie& liaison, quint8 adresse, const QString& texte, double delai) {
    // Each step runs only if the one before it succeeded. The last step requires the identity
    // decoded from the answer to equal the text sent, so a device that answers with another
    // identity is not taken.
    return SendAndWaitPing(liaison, LinkKey(liaison), adresse, texte, delai) == 0 &&
           RecevoirReponse(liaison, LinkKey(liaison), longueurReponse(Commande::Ping)) == 0 &&
           reponseAttendue(liaison, adresse, Commande::Ping,
                           descriptionCommande(Commande::Ping).donneesReponse) &&
           DecodeDeviceIdentity(LastAnswerData(liaison)) == texte;
}

// Loads the image into the programmer after telling the person; false on failure.
bool mettreAJour(LiaisonSerie& liaison, const QByteArray& image) {
    // finMiseAJour is called whether or not the load succeeded. progressionMiseAJour receives the
    // chunks done so far and the total over both regions.
    signalements().annoncerMiseAJour();
    const int resultat = ChargerFirmware(liaison, image, [](int faits, int total) {
        signalements().progressionMiseAJour(faits, total);
    });
    signalements().finMiseAJour();
    return resultat == 0;
}

// The whole file, or nothing when it is missing or cannot be read.
QByteArray lireImage(const QString& chemin) {
    QFile fichier(chemin);
    // An empty path gives an empty array. With no firmware file, FirmwareDisponible::image is
    // therefore empty and plusRecent is false.
    if (chemin.isEmpty() || !fichier.open(QIODevice::ReadOnly))
        return {};
    return fichier.readAll();
}

} // namespace

// Returns a reference into the link's state so that callers can set the flag through it.
bool& ProgrammerFound(LiaisonSerie& liaison) {
    return liaison.etat().programmateurTrouve;
}

qint16& OperationState(LiaisonSerie& liaison) {
    return liaison.etat().etatOperation;
}

int PortMemorise() {
    // A missing key reads as "0", and text that is not a number also gives 0.
    // ChercherProgrammateur treats 0 or less as no remembered port.
    bool nombre = false;
    const int port =
        reglagesUtilisateur().value(kCleProgPort, QStringLiteral("0")).toString().toInt(&nombre);
    return nombre ? port : 0;
}

void MemoriserPort(int numero) {
    QSettings reglages = reglagesUtilisateur();
    reglages.setValue(kCleProgPort, QString::number(numero));
    // sync writes the setting out now instead of at some later point.
    reglages.sync();
}

bool CheckProgrammer(LiaisonSerie& liaison, const QString& dossier,
                     const std::function<void(bool)>& afficherFeu) {
    // The state is kEtatVerification during the search and kEtatVerifie afterwards, whatever the
    // outcome. afficherFeu is optional and receives the result.
    OperationState(liaison) = kEtatVerification;
    const bool trouve = FindProgrammer(liaison, dossier);
    ProgrammerFound(liaison) = trouve;
    OperationState(liaison) = kEtatVerifie;
    if (afficherFeu)
        afficherFeu(trouve);
    return trouve;
}

int ProbePort(LiaisonSerie& liaison, int numero) {
    // A port that fails to open is closed before 1 is returned.
    if (OpenPort(liaison, numero) != 0) {
        ClosePort(liaison);
        return 1;
    }
    // Input is flushed before the ping so earlier bytes are not read as its answer, and again
    // afterwards so nothing from this exchange is left on the line.
    FlushInput(liaison);
    // The fixed link key is installed before the ping, since the ping is sent and checked with
    // LinkKey.
    LinkKey(liaison) = FixedKey(kNumeroLinkKey);
    // Any device may send 21 bytes: only a Ping answer counts.
    const bool repondu = pingRepondu(liaison, kAdresseProgrammateur, kTextePing,
                                     DelaiCommande(liaison, Commande::Ping));
    FlushInput(liaison);
    return repondu ? 0 : 1;
}

bool ScanForProgrammer(LiaisonSerie& liaison) {
    // Each port is closed after its probe, including the one that answered. Later calls such as
    // ReadProgrammerVersion reopen it through EnsurePortOpen.
    for (int numero : ListPorts(liaison)) {
        const int resultat = ProbePort(liaison, numero);
        ClosePort(liaison);
        if (resultat == 0)
            return true;
    }
    return false;
}

QString ReadProgrammerVersion(LiaisonSerie& liaison) {
    if (!EnsurePortOpen(liaison))
        return {};
    // A failed ping or a failed version request moves straight on to the next try.
    for (int essai = 1; essai <= TryLimit; ++essai) {
        if (essai > 1)
            AttendreLigneCalme(liaison);
        FlushPort(liaison);
        if (SendAndWaitPing(liaison, LinkKey(liaison), kAdresseProgrammateur, kTextePing,
                            DelaiCommande(liaison, Commande::Ping)) != 0)
            continue;
        AttendreLigneCalme(liaison);
        if (SendAndWaitVersion(liaison, LinkKey(liaison), kAdresseProgrammateur, kDonneeVersion,
                               DelaiCommande(liaison, Commande::ReadVersion)) != 0)
            continue;
        const int reception =
            RecevoirReponse(liaison, LinkKey(liaison), longueurReponse(Commande::ReadVersion));
        FlushInput(liaison);
        // A wrong challenge answer is let through; an answer that did not arrive whole or failed
        // its check byte is not, since the fields would still be those of an older answer.
        if (reception != kReceptionBonne && reception != kReceptionDefiFaux)
            continue;
        const QByteArray& donnees = LastAnswerData(liaison);
        // The version data must be 3 bytes long with a third byte of 3. For example, bytes 81 and
        // 8 give "81.08", with no 'V'; MiseAJourDue adds that prefix itself.
        if (reponseAttendue(liaison, kAdresseProgrammateur, Commande::ReadVersion, 3) &&
            static_cast<quint8>(donnees[2]) == 3)
            return deuxChiffres(static_cast<quint8>(donnees[0])) + QLatin1Char('.') +
                   deuxChiffres(static_cast<quint8>(donnees[1]));
    }
    return {};
}

bool ChercherProgrammateur(LiaisonSerie& liaison) {
    bool trouve = false;
    // The remembered port is probed first, and every port is scanned only if that probe fails.
    // processEvents lets pending interface events run between the slow steps.
    const int memorise = PortMemorise();
    if (memorise > 0) {
        QCoreApplication::processEvents();
        trouve = ProbePort(liaison, memorise) == 0;
    }
    if (!trouve) {
        QCoreApplication::processEvents();
        ClosePort(liaison);
        trouve = ScanForProgrammer(liaison);
    }
    // The port is remembered only when a programmer answered on it.
    if (trouve)
        MemoriserPort(liaison.port());
    return trouve;
}

namespace {

// The programmer's version and the firmware image the folder holds for it (empty when none).
struct FirmwareDisponible {
    QString version;
    QString fichier;
    QByteArray image;

    bool plusRecent() const {
        // Due only when an image was read and MiseAJourDue accepts its version against the
        // programmer's.
        return !image.isEmpty() && MiseAJourDue(FirmwareVersionText(image), version);
    }
};

FirmwareDisponible firmwareDisponible(LiaisonSerie& liaison, const QString& dossier) {
    FirmwareDisponible f;
    // FichierFirmware gives an empty name for an empty version. After three empty rounds, image is
    // therefore empty too.
    for (int essai = 0; essai < kEssaisVersion && f.version.isEmpty(); ++essai) {
        f.version = ReadProgrammerVersion(liaison);
        f.fichier = FichierFirmware(dossier, f.version);
    }
    f.image = lireImage(f.fichier);
    return f;
}

} // namespace

bool MiseAJourAttendue(LiaisonSerie& liaison, const QString& dossier) {
    const FirmwareDisponible f = firmwareDisponible(liaison, dossier);
    // A spoilt or foreign image is never loaded: the programmer keeps the firmware it runs.
    return f.plusRecent() && RefusImage(f.image, f.version).isEmpty();
}

bool FindProgrammer(LiaisonSerie& liaison, const QString& dossier) {
    if (!ChercherProgrammateur(liaison))
        return false;

    const FirmwareDisponible f = firmwareDisponible(liaison, dossier);
    // A programmer that was found but has no newer image gives true without any load.
    if (!f.plusRecent())
        return true;
    // A spoilt or foreign image is left alone: the programmer keeps the firmware it runs.
    if (const QString refus = RefusImage(f.image, f.version); !refus.isEmpty()) {
        signalements().imageRefusee(QDir::toNativeSeparators(f.fichier), refus);
        return true;
    }
    // A failed load reports echecMiseAJour and returns false even though the programmer was found.
    if (!mettreAJour(liaison, f.image)) {
        signalements().echecMiseAJour();
        return false;
    }
    return true;
}

QString RefusImage(const QByteArray& image, const QString& versionProgrammateur) {
    const QString versionImage = FirmwareVersionText(image);
    // An image must have exactly kTailleImage bytes and a version text starting with 'V'. Version
    // bytes of 255 give empty text, so an image holding 255 there is refused.
    if (image.size() != kTailleImage || !versionImage.startsWith(QLatin1Char('V')))
        return QStringLiteral("L'image n'est pas une image de firmware du programmateur (%1 "
                              "octets, version en 1BFFC).")
            .arg(kTailleImage);
    // An image for another model would leave the programmer unusable.
    if (!versionProgrammateur.isEmpty() && versionImage.mid(1, 2) != versionProgrammateur.left(2))
        return QStringLiteral("L'image %1 n'est pas pour ce programmateur (version %2).")
            .arg(versionImage, versionProgrammateur);
    return {};
}

QString FirmwareVersionText(const QByteArray& image) {
    // "(non disponible)" does not start with 'V', so RefusImage refuses such an image.
    if (image.size() <= kOctetVersionImage)
        return QStringLiteral("(non disponible)");
    const auto modele = static_cast<quint8>(image[kOctetModeleImage]);
    const auto version = static_cast<quint8>(image[kOctetVersionImage]);
    if (modele == 255 || version == 255)
        return {};
    // For example, model 81 and version 10 give "V81.10".
    return QLatin1Char('V') + deuxChiffres(modele) + QLatin1Char('.') + deuxChiffres(version);
}

QString FichierFirmware(const QString& dossier, const QString& versionProgrammateur) {
    // The model is the first two characters of the version. Only 81, 82 and 83 have a file; any
    // other model, including an empty version, gives an empty path.
    const QString modele = versionProgrammateur.left(2);
    QString nom;
    if (modele == QLatin1String("81"))
        nom = QStringLiteral("prog.prg");
    else if (modele == QLatin1String("82"))
        nom = QStringLiteral("progusb1.prg");
    else if (modele == QLatin1String("83"))
        nom = QStringLiteral("progusb2.prg");
    else
        return {};
    return QDir::toNativeSeparators(dossier + QLatin1Char('/') + nom);
}

bool MiseAJourDue(const QString& versionImage, const QString& versionProgrammateur) {
    // The comparison is plain text, character by character, which orders correctly because every
    // field has two digits. An image "V81.08" is due for a programmer at "81.07" but not for one
    // at "81.08".
    const QString actuelle = QLatin1Char('V') + versionProgrammateur;
    return QString::compare(versionImage, actuelle, Qt::CaseSensitive) > 0 &&
           QString::compare(versionImage, kVersionMinimale, Qt::CaseSensitive) >= 0;
}

// Region 1 is the first 0x10000 bytes. Region 2 runs from 0x10000 to kTailleImage for a full-size
// image, covers all of a 0xC000-byte image, and is one chunk from 0 otherwise. A range ending past
// the image returns {} instead.
PlageRegion plageRegion(int region, qsizetype tailleImage) {
    PlageRegion plage;
    if (region == 1) {
        plage = {0, 0x10000};
    } else if (tailleImage == kTailleImage) {
        plage = {0x10000, kTailleImage};
    } else if (tailleImage == 0xC000) {
        plage = {0, 0xC000};
    } else {
        plage = {0, kTailleMorceau};
    }
    if (plage.fin > tailleImage)
        return {};
    return plage;
}

int nombreMorceaux(int region, qsizetype tailleImage) {
    const PlageRegion plage = plageRegion(region, tailleImage);
    // This rounds up to whole chunks: a 100-byte range with 64-byte chunks gives (100 + 63) / 64 =
    // 2.
    return (plage.fin - plage.debut + kTailleMorceau - 1) / kTailleMorceau;
}

int LoadFirmwareRegion(LiaisonSerie& liaison, quint8 adresse, const QString& textePing, qint16 etat,
                       int region, const QByteArray& image,
                       const std::function<void(int, int)>& progression) {
    const PlageRegion plage = plageRegion(region, image.size());
    // An image too short for the region is refused before anything is erased.
    if (plage.fin <= plage.debut)
        return 1;

    // The ping uses the catalogue's particular delay, scaled by the square of the timing factor.
    const double delaiPing =
        delaiChargement(liaison, descriptionCommande(Commande::Ping).delaiParticulier);
    if (!pingRepondu(liaison, adresse, textePing, delaiPing))
        return 1;

    const QByteArray& cle = LinkKey(liaison);
    // During the erase the state is kEtatEffacement. The erase must be answered with one data byte
    // equal to 1.
    OperationState(liaison) = kEtatEffacement;
    const quint8 code = region == 1 ? kCodeEffacementRegion1 : kCodeEffacementRegion2;
    if (SendAndWaitErase(liaison, cle, adresse, code,
                         delaiChargement(liaison, Commande::EraseRegion)) != 0 ||
        RecevoirReponse(liaison, cle, longueurReponse(Commande::EraseRegion)) != 0 ||
        !reponseAttendue(liaison, adresse, Commande::EraseRegion, 1) ||
        !premierOctetVaut(liaison, 1))
        return 1;
    // The loop checks this state before each chunk, so anything that changes OperationState during
    // the load stops it with -1 between chunks.
    OperationState(liaison) = etat;

    const int total = nombreMorceaux(region, image.size());
    for (int morceau = 0; morceau < total; ++morceau) {
        if (OperationState(liaison) != etat)
            return -1;
        // The last chunk may be shorter than kTailleMorceau, because mid returns only the bytes
        // that remain.
        const QByteArray octets = image.mid(plage.debut + morceau * kTailleMorceau, kTailleMorceau);
        if (SendAndWaitChunk(liaison, cle, adresse, octets,
                             delaiChargement(liaison, Commande::LoadChunk)) != 0 ||
            RecevoirReponse(liaison, cle, longueurReponse(Commande::LoadChunk)) != 0 ||
            !reponseAttendue(liaison, adresse, Commande::LoadChunk, 0))
            return 1;
        // progression is called after each accepted chunk, with the chunks done and this region's
        // total.
        if (progression)
            progression(morceau + 1, total);
    }

    OperationState(liaison) = kEtatFinChargement;
    if (SendAndWaitFinish(liaison, cle, adresse, delaiChargement(liaison, Commande::FinishLoad)) !=
        0)
        return 1;
    // The result of the collection is not looked at; the fields are.
    RecevoirReponse(liaison, cle, longueurReponse(Commande::FinishLoad));
    // The finish must be answered with one data byte equal to 1.
    if (!reponseAttendue(liaison, adresse, Commande::FinishLoad, 1) ||
        !premierOctetVaut(liaison, 1))
        return 1;

    // The 200 ms rest is passed to patienter as 0.2 seconds. The state is then set back to `etat`.
    liaison.transport().patienter(kReposApresRegionMs / 1000.0, false);
    OperationState(liaison) = etat;
    return 0;
}

int ChargerFirmware(LiaisonSerie& liaison, const QByteArray& image,
                    const std::function<void(int, int)>& progression) {
    // Progress counts chunks over both regions. For example, with 4 chunks in region 1 and 3 in
    // region 2, region 2's second chunk reports 6 of 7, because dejaFaits adds region 1's count.
    LinkKey(liaison) = FixedKey(kNumeroLinkKey);
    OperationState(liaison) = kEtatMiseAJour;
    const int total = nombreMorceaux(1, image.size()) + nombreMorceaux(2, image.size());
    int dejaFaits = 0;
    for (int region = 1; region <= 2; ++region) {
        const int resultat = LoadFirmwareRegion(liaison, kAdresseProgrammateur, kTextePing,
                                                kEtatMiseAJour, region, image, [&](int faits, int) {
                                                    if (progression)
                                                        progression(dejaFaits + faits, total);
                                                });
        // The first nonzero result, 1 or -1, is returned at once, so region 2 is never started
        // after region 1 fails.
        if (resultat != 0)
            return resultat;
        dejaFaits += nombreMorceaux(region, image.size());
    }
    return 0;
}
