// Ports by number, raw bytes and frames on a link's line.
#include "programmer/EmiRecep.h"

#include "programmer/Centrales.h"
#include "programmer/Cryptages.h"
#include "programmer/RaisonPort.h"
#include "programmer/Resultats.h"
#include "programmer/Signalements.h"
#include "programmer/TransportSerie.h"

#include <QRandomGenerator>

#include <cmath>

// The category defaults to warnings only, so trace lines appear only when its debug level is
// enabled.
Q_LOGGING_CATEGORY(lcLiaison, "portiva.liaison", QtWarningMsg)

namespace {

// An empty function, the initial state, means nothing is installed; callers test it before calling
// and fall back to the defaults.
ResolveurPort& resolveurInstalle() {
    static ResolveurPort resolveur;
    return resolveur;
}

FabriqueTransport& fabriqueInstallee() {
    static FabriqueTransport fabrique;
    return fabrique;
}

// A link built without a transport gets the installed factory's line, or a serial-port transport
// when no factory is installed.
std::unique_ptr<Transport> nouveauTransport() {
    if (fabriqueInstallee())
        return fabriqueInstallee()();
    return std::make_unique<TransportSerie>();
}

// The CRC-8 polynomial without its implicit top bit.
constexpr quint8 kPolynomeCrc = 0x65;

// One line of the link's trace: direction, command name, the bytes, and the time since opening.
void tracer(LiaisonSerie& liaison, const char* sens, const QByteArray& trame) {
    // Returns before any formatting, so tracing costs nothing when debug output is off.
    if (!lcLiaison().isDebugEnabled())
        return;
    // The command is frame byte 1; a command with no description is traced as "?".
    const DescriptionCommande* description =
        trame.size() > 1 ? descriptionCommande(static_cast<quint8>(trame[1])) : nullptr;
    const double ms =
        static_cast<double>(liaison.transport().horlogeNs() - liaison.etat().ouvertureNs) / 1e6;
    qCDebug(lcLiaison).noquote() << QStringLiteral("COM%1 %2 %3 %4 (%5 ms)")
                                        .arg(liaison.port())
                                        .arg(QString::fromUtf8(sens))
                                        .arg(QLatin1String(description ? description->nom : "?"),
                                             QString::fromLatin1(trame.toHex(' ').toUpper()))
                                        .arg(ms, 0, 'f', 1);
}

} // namespace

void definirResolveurPort(ResolveurPort resolveur) {
    resolveurInstalle() = std::move(resolveur);
}

void definirFabriqueTransport(FabriqueTransport fabrique) {
    fabriqueInstallee() = std::move(fabrique);
}

// COM numbering starts at 1, so port 1 is /dev/ttyS0 and port 3 is /dev/ttyS2; 0 or below gives
// empty text.
QString cheminPortParDefaut(int numero) {
    if (numero < 1)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(numero - 1);
}

QString cheminPort(int numero) {
    return resolveurInstalle() ? resolveurInstalle()(numero) : cheminPortParDefaut(numero);
}

LiaisonSerie::LiaisonSerie(double facteurTemps)
    : LiaisonSerie(nouveauTransport(), facteurTemps) {}

LiaisonSerie::LiaisonSerie(std::unique_ptr<Transport> transport, double facteurTemps)
    : m_transport(std::move(transport)) {
    // Every new link starts with fixed key 1 as its link key.
    m_etat.cle = FixedKey(kNumeroLinkKey);
    m_etat.facteurTemps = facteurTemps;
}

LiaisonSerie::~LiaisonSerie() = default;

double TimingFactor(const LiaisonSerie& liaison) {
    return liaison.etat().facteurTemps;
}

void definirTimingFactor(LiaisonSerie& liaison, double facteur) {
    liaison.etat().facteurTemps = facteur;
}

// The port number is stored before opening, so a failed open still changes port(). Asking again
// for the port already open returns 0 without touching the line or the opening time.
qint16 OpenPort(LiaisonSerie& liaison, int numero) {
    if (numero < 0 || numero > kPortMax)
        return -1;
    Transport& ligne = liaison.transport();
    if (ligne.ouvert()) {
        if (liaison.m_port == numero)
            return 0;
        return static_cast<qint16>(QSerialPort::OpenError);
    }
    liaison.m_port = static_cast<qint16>(numero);
    const qint16 erreur = ligne.ouvrir(numero);
    // The opening time is set only on success; trace times count from it.
    if (erreur == 0)
        liaison.etat().ouvertureNs = ligne.horlogeNs();
    return erreur;
}

void ClosePort(LiaisonSerie& liaison) {
    liaison.transport().fermer();
}

QList<int> ListPorts(LiaisonSerie& liaison) {
    QList<int> ports;
    // Each try goes through OpenPort and is closed at once, so the link must be closed beforehand
    // for every port to be tried.
    for (int numero = kPremierPortListe; numero <= kDernierPortListe; ++numero) {
        if (OpenPort(liaison, numero) == 0) {
            ports.append(numero);
            ClosePort(liaison);
        }
    }
    return ports;
}

void FlushInput(LiaisonSerie& liaison) {
    // With nothing waiting there is no trace and no flush.
    if (liaison.octetsEnAttente() == 0)
        return;
    // The trace shows what is thrown away too: a Ping answer that only had to arrive, a tail.
    if (lcLiaison().isDebugEnabled())
        tracer(liaison, "<- (jeté)", liaison.transport().lire());
    liaison.transport().viderEntree();
}

void FlushPort(LiaisonSerie& liaison) {
    // Bytes handed to the line leave at once: only received bytes can be waiting.
    FlushInput(liaison);
}

// Bytes written to a closed link are dropped without an error.
void WriteBytes(LiaisonSerie& liaison, const QByteArray& octets) {
    if (liaison.ouvert())
        liaison.transport().ecrire(octets);
}

bool WaitForBytes(LiaisonSerie& liaison, int nombre, double secondes) {
    return liaison.transport().attendreOctets(nombre, secondes, true);
}

int ReadBytes(LiaisonSerie& liaison, int nombre, QByteArray& octets) {
    octets.clear();
    Transport& ligne = liaison.transport();
    if (!ligne.ouvert())
        return 1;
    // Time is measured on the transport's clock, and the 5-second limit is not scaled by the
    // link's timing factor.
    const qint64 debut = ligne.horlogeNs();
    const auto ecoule = [&] { return static_cast<double>(ligne.horlogeNs() - debut) / 1e9; };
    QByteArray recus;
    for (;;) {
        // Take every byte waiting; those beyond the count are dropped with the take.
        recus += ligne.lire().left(nombre - recus.size());
        // Time is checked after each take, so a take that completes the count after the limit has
        // passed still returns 5.
        if (ecoule() > kLimiteLecture)
            return 5;
        if (recus.size() >= nombre)
            break;
        // Waits at most the remaining time plus 1 ms. A wait that ends without bytes aborts only
        // if the line has closed; otherwise the loop checks the time again and returns 5 once past
        // the limit.
        if (!ligne.attendreOctets(1, kLimiteLecture - ecoule() + 0.001, false) && !ligne.ouvert())
            return 1;
    }
    octets = recus;
    return 0;
}

void Pause(LiaisonSerie& liaison, double secondes) {
    liaison.transport().patienter(secondes, true);
}

QString TextePortIndisponible(int numero) {
    return QStringLiteral("Le programmateur (branché sur le port série COM%1) n'est pas (plus) "
                          "disponible ! \rVérifiez qu'aucun autre logiciel n'utilise ce port série "
                          "ou\rraccordez le programmateur sur un autre port série disponible")
        .arg(numero);
}

bool EnsurePortOpen(LiaisonSerie& liaison) {
    // The link reopens on its stored port; if it is already open there, this returns 0 at once.
    const qint16 erreur = OpenPort(liaison, liaison.port());
    if (erreur == 0)
        return true;
    QString texte = TextePortIndisponible(liaison.port());
    // The flag tells raisonPortFerme whether the open failed for lack of permission. An empty
    // reason adds nothing to the warning, whose line breaks are carriage returns.
    const QString raison =
        raisonPortFerme(cheminPort(liaison.port()), erreur == QSerialPort::PermissionError);
    if (!raison.isEmpty())
        texte += QStringLiteral("\r\r") + raison;
    signalements().portIndisponible(texte);
    return false;
}

quint8 Crc8(QByteArrayView octets) {
    // Over a whole frame including its own check byte the result is 0; ReceiveFrame and
    // ExaminerTrame accept a frame on that basis.
    quint8 crc = 0;
    for (char octet : octets) {
        crc ^= static_cast<quint8>(octet);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? static_cast<quint8>((crc << 1) ^ kPolynomeCrc)
                               : static_cast<quint8>(crc << 1);
    }
    return crc;
}

quint8 ReponseDefi(quint8 defi) {
    // Rotates three bits left, then XORs with a fixed byte: challenge 0x01 rotates to 0x08, which
    // gives 0xBF.
    const auto tourne = static_cast<quint8>((defi << 3) | (defi >> 5));
    return tourne ^ 0xB7;
}

quint8 TirerDefi() {
    // The upper bound is exclusive, so 255 is never drawn.
    return static_cast<quint8>(QRandomGenerator::global()->bounded(255));
}

QByteArray ConstruireTrame(const QByteArray& cle, quint8 adresse, quint8 commande, quint8 defi,
                           const QByteArray& donnees) {
    QByteArray trame;
    trame.reserve(donnees.size() + kSurcoutTrame);
    trame += static_cast<char>(adresse);
    trame += static_cast<char>(commande);
    // The length byte counts the whole frame, data plus 5, so 3 data bytes give 8.
    trame += static_cast<char>(donnees.size() + kSurcoutTrame);
    trame += static_cast<char>(defi);
    // The challenge is also the cipher seed, so the same data enciphers differently in each frame.
    trame += Crypt(cle, defi, donnees);
    // The check byte covers the four header bytes and the enciphered data.
    trame += static_cast<char>(Crc8(trame));
    return trame;
}

int SendFrame(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, quint8 commande,
              const QByteArray& donnees, quint8& defiAttendu) {
    if (!liaison.ouvert())
        return 1;
    const quint8 defi = TirerDefi();
    const QByteArray trame = ConstruireTrame(cle, adresse, commande, defi, donnees);
    // Waiting bytes are discarded before writing, so bytes left from an earlier exchange are not
    // read as this request's answer.
    FlushInput(liaison);
    WriteBytes(liaison, trame);
    tracer(liaison, "->", trame);
    defiAttendu = ReponseDefi(defi);
    return 0;
}

int ReceiveFrame(LiaisonSerie& liaison, int longueurTrame, const QByteArray& cle, quint8& defi,
                 TrameRecue& recue) {
    if (!liaison.ouvert())
        return kReceptionLiaisonFermee;
    QByteArray trame;
    if (ReadBytes(liaison, longueurTrame, trame) != 0)
        return kReceptionIncomplete;
    tracer(liaison, "<-", trame);
    // The check byte is tested before the length, so a frame wrong in both returns 4.
    if (Crc8(trame) != 0)
        return kReceptionControleFaux;
    if (trame.size() < kSurcoutTrame)
        return kReceptionLongueurFausse;
    recue.adresse = static_cast<quint8>(trame[0]);
    recue.commande = static_cast<quint8>(trame[1]);
    // Address, command and length are filled before the length check, so on a return of 3 they
    // still describe the frame.
    recue.longueur = static_cast<qint16>(static_cast<quint8>(trame[2]) - kSurcoutTrame);
    if (static_cast<quint8>(trame[2]) != longueurTrame)
        return kReceptionLongueurFausse;
    const auto defiRecu = static_cast<quint8>(trame[3]);
    // Data is deciphered under the frame's own challenge byte; a frame without data leaves the
    // earlier data in place.
    if (recue.longueur > 0)
        recue.donnees = Crypt(cle, defiRecu, trame.mid(kEnteteTrame, recue.longueur));
    const bool defiBon = defiRecu == defi;
    defi = defiRecu;
    return defiBon ? kReceptionBonne : kReceptionDefiFaux;
}

ExamenTrame ExaminerTrame(QByteArrayView octets, quint8 adresse) {
    // Checks run from the first byte on, each needing only the bytes already present: with address
    // 1, the bytes 01 10 08 stay Incomplete until 8 bytes have arrived, then become Valide 8 or,
    // on a bad check byte, Invalide.
    if (octets.isEmpty())
        return {EtatTrame::Incomplete};
    if (static_cast<quint8>(octets[0]) != adresse)
        return {EtatTrame::Invalide};
    if (octets.size() < 3)
        return {EtatTrame::Incomplete};
    const int longueur = static_cast<quint8>(octets[2]);
    // A length below 5 cannot hold the four header bytes and the check byte.
    if (longueur < kSurcoutTrame)
        return {EtatTrame::Invalide};
    if (octets.size() < longueur)
        return {EtatTrame::Incomplete};
    // A bad check byte: the first byte only looked like a frame start.
    if (Crc8(octets.first(longueur)) != 0)
        return {EtatTrame::Invalide};
    return {EtatTrame::Valide, longueur};
}
