// Programmer presence and firmware update.
#include "programmer/Programmateur.h"

#include "programmer/Centrales.h"
#include "programmer/Cryptages.h"
#include "programmer/Signalements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

namespace {

constexpr int kEssaisVersion = 3;
constexpr quint8 kCodeEffacementRegion1 = 0xFE;
constexpr quint8 kCodeEffacementRegion2 = 0xFF;
constexpr double kDelaiVersion = 2.0;
constexpr double kDelaiEffacement = 15.0;
constexpr double kDelaiMorceau = 1.0;
constexpr double kDelaiFin = 15.0;
// Rest given to the programmer after a region, not scaled.
constexpr unsigned long kReposApresRegionMs = 200;
const QString kVersionMinimale = QStringLiteral("V81.08");

QSettings reglagesUtilisateur() {
    return QSettings(QStringLiteral("ZezoVud"), QStringLiteral("ZezoVud"));
}

const QString kCleProgPort = QStringLiteral("Configuration/ProgPort");

QString deuxChiffres(int valeur) {
    return QStringLiteral("%1").arg(valeur, 2, 10, QLatin1Char('0'));
}

// The answer fields a step of the load requires.
bool reponseAttendue(quint8 adresse, Commande commande, int longueur) {
    const TrameRecue& r = DerniereReponse();
    return r.adresse == adresse && r.commande == static_cast<quint8>(commande) &&
           r.longueur == longueur;
}

bool premierOctetVaut(quint8 valeur) {
    return !LastAnswerData().isEmpty() && static_cast<quint8>(LastAnswerData()[0]) == valeur;
}

// The time limits of the load are scaled by the square of the factor.
double delaiChargement(double secondes) {
    return secondes * TimingFactor() * TimingFactor();
}

// Loads the image into the programmer after telling the person; false on failure.
bool mettreAJour(LiaisonSerie& liaison, const QByteArray& image) {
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
    if (chemin.isEmpty() || !fichier.open(QIODevice::ReadOnly))
        return {};
    return fichier.readAll();
}

} // namespace

bool& ProgrammerFound() {
    static bool trouve = false;
    return trouve;
}

qint16& OperationState() {
    static qint16 etat = 0;
    return etat;
}

int PortMemorise() {
    bool nombre = false;
    const int port =
        reglagesUtilisateur().value(kCleProgPort, QStringLiteral("0")).toString().toInt(&nombre);
    return nombre ? port : 0;
}

void MemoriserPort(int numero) {
    QSettings reglages = reglagesUtilisateur();
    reglages.setValue(kCleProgPort, QString::number(numero));
    reglages.sync();
}

bool CheckProgrammer(LiaisonSerie& liaison, const QString& dossier,
                     const std::function<void(bool)>& afficherFeu) {
    OperationState() = kEtatVerification;
    const bool trouve = FindProgrammer(liaison, dossier);
    ProgrammerFound() = trouve;
    OperationState() = kEtatVerifie;
    if (afficherFeu)
        afficherFeu(trouve);
    return trouve;
}

int ProbePort(LiaisonSerie& liaison, int numero) {
    if (OpenPort(liaison, numero) != 0) {
        ClosePort(liaison);
        return 1;
    }
    FlushInput(liaison);
    LinkKey() = FixedKey(kNumeroLinkKey);
    return SendAndWaitPing(liaison, LinkKey(), kAdresseProgrammateur, kTextePing,
                           DelaiCommande(Commande::Ping));
}

bool ScanForProgrammer(LiaisonSerie& liaison) {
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
    for (int essai = 1; essai <= TryLimit; ++essai) {
        FlushPort(liaison);
        if (SendAndWaitPing(liaison, LinkKey(), kAdresseProgrammateur, kTextePing,
                            DelaiCommande(Commande::Ping)) != 0)
            continue;
        FlushPort(liaison);
        if (SendAndWaitVersion(liaison, LinkKey(), kAdresseProgrammateur, kDonneeVersion,
                               kDelaiVersion * TimingFactor()) != 0)
            continue;
        const int reception =
            RecevoirReponse(liaison, LinkKey(), longueurReponse(Commande::ReadVersion));
        FlushInput(liaison);
        // A wrong challenge answer is let through; an answer that did not arrive whole or failed
        // its check byte is not, since the fields would still be those of an older answer.
        if (reception != 0 && reception != 2)
            continue;
        if (reponseAttendue(kAdresseProgrammateur, Commande::ReadVersion, 3) &&
            static_cast<quint8>(LastAnswerData()[2]) == 3)
            return deuxChiffres(static_cast<quint8>(LastAnswerData()[0])) + QLatin1Char('.') +
                   deuxChiffres(static_cast<quint8>(LastAnswerData()[1]));
    }
    return {};
}

bool ChercherProgrammateur(LiaisonSerie& liaison) {
    bool trouve = false;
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
    if (trouve)
        MemoriserPort(liaison.port());
    return trouve;
}

bool FindProgrammer(LiaisonSerie& liaison, const QString& dossier) {
    if (!ChercherProgrammateur(liaison))
        return false;

    QString version;
    QString fichier;
    for (int essai = 0; essai < kEssaisVersion && version.isEmpty(); ++essai) {
        version = ReadProgrammerVersion(liaison);
        fichier = FichierFirmware(dossier, version);
    }
    const QByteArray image = lireImage(fichier);
    if (!image.isEmpty() && MiseAJourDue(FirmwareVersionText(image), version) &&
        !mettreAJour(liaison, image)) {
        signalements().echecMiseAJour();
        return false;
    }
    return true;
}

QString FirmwareVersionText(const QByteArray& image) {
    if (image.size() <= kOctetVersionImage)
        return QStringLiteral("(non disponible)");
    const auto modele = static_cast<quint8>(image[kOctetModeleImage]);
    const auto version = static_cast<quint8>(image[kOctetVersionImage]);
    if (modele == 255 || version == 255)
        return {};
    return QLatin1Char('V') + deuxChiffres(modele) + QLatin1Char('.') + deuxChiffres(version);
}

QString FichierFirmware(const QString& dossier, const QString& versionProgrammateur) {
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
    const QString actuelle = QLatin1Char('V') + versionProgrammateur;
    return QString::compare(versionImage, actuelle, Qt::CaseSensitive) > 0 &&
           QString::compare(versionImage, kVersionMinimale, Qt::CaseSensitive) >= 0;
}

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
    return (plage.fin - plage.debut + kTailleMorceau - 1) / kTailleMorceau;
}

int LoadFirmwareRegion(LiaisonSerie& liaison, quint8 adresse, const QString& textePing, qint16 etat,
                       int region, const QByteArray& image,
                       const std::function<void(int, int)>& progression) {
    const PlageRegion plage = plageRegion(region, image.size());
    // An image too short for the region is refused before anything is erased.
    if (plage.fin <= plage.debut)
        return 1;

    if (SendAndWaitPing(liaison, LinkKey(), adresse, textePing,
                        delaiChargement(kDelaiPingAvantChargement)) != 0 ||
        RecevoirReponse(liaison, LinkKey(), longueurReponse(Commande::Ping)) != 0 ||
        !reponseAttendue(adresse, Commande::Ping, 16) ||
        DecodeDeviceIdentity(LastAnswerData()) != textePing)
        return 1;

    OperationState() = kEtatEffacement;
    const quint8 code = region == 1 ? kCodeEffacementRegion1 : kCodeEffacementRegion2;
    if (SendAndWaitErase(liaison, LinkKey(), adresse, code, delaiChargement(kDelaiEffacement)) !=
            0 ||
        RecevoirReponse(liaison, LinkKey(), longueurReponse(Commande::EraseRegion)) != 0 ||
        !reponseAttendue(adresse, Commande::EraseRegion, 1) || !premierOctetVaut(1))
        return 1;
    OperationState() = etat;

    const int total = nombreMorceaux(region, image.size());
    for (int morceau = 0; morceau < total; ++morceau) {
        if (OperationState() != etat)
            return -1;
        const QByteArray octets = image.mid(plage.debut + morceau * kTailleMorceau, kTailleMorceau);
        if (SendAndWaitChunk(liaison, LinkKey(), adresse, octets, delaiChargement(kDelaiMorceau)) !=
                0 ||
            RecevoirReponse(liaison, LinkKey(), longueurReponse(Commande::LoadChunk)) != 0 ||
            !reponseAttendue(adresse, Commande::LoadChunk, 0))
            return 1;
        if (progression)
            progression(morceau + 1, total);
    }

    OperationState() = kEtatFinChargement;
    if (SendAndWaitFinish(liaison, LinkKey(), adresse, delaiChargement(kDelaiFin)) != 0)
        return 1;
    // The result of the collection is not looked at; the fields are.
    RecevoirReponse(liaison, LinkKey(), longueurReponse(Commande::FinishLoad));
    if (!reponseAttendue(adresse, Commande::FinishLoad, 1) || !premierOctetVaut(1))
        return 1;

    QThread::msleep(kReposApresRegionMs);
    OperationState() = etat;
    return 0;
}

int ChargerFirmware(LiaisonSerie& liaison, const QByteArray& image,
                    const std::function<void(int, int)>& progression) {
    LinkKey() = FixedKey(kNumeroLinkKey);
    OperationState() = kEtatMiseAJour;
    const int total = nombreMorceaux(1, image.size()) + nombreMorceaux(2, image.size());
    int dejaFaits = 0;
    for (int region = 1; region <= 2; ++region) {
        const int resultat = LoadFirmwareRegion(liaison, kAdresseProgrammateur, kTextePing,
                                                kEtatMiseAJour, region, image, [&](int faits, int) {
                                                    if (progression)
                                                        progression(dejaFaits + faits, total);
                                                });
        if (resultat != 0)
            return resultat;
        dejaFaits += nombreMorceaux(region, image.size());
    }
    return 0;
}
