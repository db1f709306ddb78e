// Serial link on Qt Serial Port. Waits run the event loop and wake on the port's readyRead, so an
// answer is taken the moment its last byte arrives; there is no polling interval to wait out.
#include "programmer/EmiRecep.h"

#include "programmer/Cryptages.h"
#include "programmer/RaisonPort.h"
#include "programmer/Signalements.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <sys/ioctl.h>

#include <cmath>

namespace {

ResolveurPort& resolveurInstalle() {
    static ResolveurPort resolveur;
    return resolveur;
}

double& facteurTemps() {
    static double facteur = 1.0;
    return facteur;
}

constexpr quint8 kPolynomeCrc = 0x65;

qint64 nanosecondes(double secondes) {
    return static_cast<qint64>(std::llround(secondes * 1e9));
}

// Milliseconds still to wait before `limiteNs`, rounded up so that the wake-up is never early.
int millisecondesRestantes(const QElapsedTimer& horloge, qint64 limiteNs) {
    const qint64 reste = limiteNs - horloge.nsecsElapsed();
    if (reste <= 0)
        return 0;
    return static_cast<int>((reste + 999'999) / 1'000'000);
}

// Runs the event loop until `fini` holds or the limit passes; wakes on the port's arriving bytes.
void attendreEvenements(QSerialPort* serie, const QElapsedTimer& horloge, qint64 limiteNs,
                        const std::function<bool()>& fini) {
    QEventLoop boucle;
    QTimer minuterie;
    minuterie.setSingleShot(true);
    minuterie.setTimerType(Qt::PreciseTimer);
    QObject::connect(&minuterie, &QTimer::timeout, &boucle, &QEventLoop::quit);
    if (serie)
        QObject::connect(serie, &QIODevice::readyRead, &boucle, [&] {
            if (fini())
                boucle.quit();
        });
    while (!fini() && horloge.nsecsElapsed() <= limiteNs) {
        minuterie.start(millisecondesRestantes(horloge, limiteNs));
        boucle.exec();
    }
}

} // namespace

void definirResolveurPort(ResolveurPort resolveur) {
    resolveurInstalle() = std::move(resolveur);
}

QString cheminPortParDefaut(int numero) {
    if (numero < 1)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(numero - 1);
}

QString cheminPort(int numero) {
    return resolveurInstalle() ? resolveurInstalle()(numero) : cheminPortParDefaut(numero);
}

double TimingFactor() {
    return facteurTemps();
}

void definirTimingFactor(double facteur) {
    facteurTemps() = facteur;
}

LiaisonSerie::LiaisonSerie() {
    m_serie.setBaudRate(QSerialPort::Baud19200);
    m_serie.setDataBits(QSerialPort::Data8);
    m_serie.setParity(QSerialPort::NoParity);
    m_serie.setStopBits(QSerialPort::OneStop);
    m_serie.setFlowControl(QSerialPort::NoFlowControl);
}

qint64 LiaisonSerie::octetsEnAttente() const {
    if (!m_serie.isOpen())
        return 0;
    int dansLeSysteme = 0;
    if (::ioctl(m_serie.handle(), FIONREAD, &dansLeSysteme) != 0)
        dansLeSysteme = 0;
    return m_serie.bytesAvailable() + dansLeSysteme;
}

qint16 OpenPort(LiaisonSerie& liaison, int numero) {
    if (numero < 0 || numero > kPortMax)
        return -1;
    QSerialPort& serie = liaison.m_serie;
    if (serie.isOpen()) {
        if (liaison.m_port == numero)
            return 0;
        return static_cast<qint16>(QSerialPort::OpenError);
    }
    liaison.m_port = static_cast<qint16>(numero);
    const QString chemin = cheminPort(numero);
    if (chemin.isEmpty())
        return static_cast<qint16>(QSerialPort::DeviceNotFoundError);
    serie.setPortName(chemin);
    // The modem control lines are left as the system has them: a pseudo-terminal has none.
    if (serie.open(QIODevice::ReadWrite))
        return 0;
    const auto erreur = static_cast<qint16>(serie.error());
    serie.clearError();
    return erreur != 0 ? erreur : static_cast<qint16>(QSerialPort::UnknownError);
}

void ClosePort(LiaisonSerie& liaison) {
    if (liaison.serie().isOpen())
        liaison.serie().close();
}

QList<int> ListPorts(LiaisonSerie& liaison) {
    QList<int> ports;
    for (int numero = kPremierPortListe; numero <= kDernierPortListe; ++numero) {
        if (OpenPort(liaison, numero) == 0) {
            ports.append(numero);
            ClosePort(liaison);
        }
    }
    return ports;
}

void FlushInput(LiaisonSerie& liaison) {
    if (liaison.octetsEnAttente() > 0)
        liaison.serie().clear(QSerialPort::Input);
}

void FlushPort(LiaisonSerie& liaison) {
    if (liaison.octetsEnAttente() > 0)
        liaison.serie().clear(QSerialPort::AllDirections);
}

void WriteBytes(LiaisonSerie& liaison, const QByteArray& octets) {
    QSerialPort& serie = liaison.serie();
    if (!serie.isOpen())
        return;
    serie.write(octets);
    // Hand the bytes to the system now rather than at the next turn of the event loop.
    serie.flush();
}

bool WaitForBytes(LiaisonSerie& liaison, int nombre, double secondes) {
    QElapsedTimer horloge;
    horloge.start();
    const auto assez = [&] { return liaison.octetsEnAttente() >= nombre; };
    if (!liaison.ouvert())
        return false;
    attendreEvenements(&liaison.serie(), horloge, nanosecondes(secondes), assez);
    return assez();
}

int ReadBytes(LiaisonSerie& liaison, int nombre, QByteArray& octets) {
    octets.clear();
    QSerialPort& serie = liaison.serie();
    if (!serie.isOpen())
        return 1;
    QElapsedTimer horloge;
    horloge.start();
    const qint64 limiteNs = nanosecondes(kLimiteLecture);
    QByteArray recus;
    for (;;) {
        // Take every byte waiting; those beyond the count are dropped with the take.
        if (serie.bytesAvailable() == 0 && liaison.octetsEnAttente() > 0)
            serie.waitForReadyRead(0);
        const QByteArray prise = serie.readAll();
        recus += prise.left(nombre - recus.size());
        if (horloge.nsecsElapsed() > limiteNs)
            return 5;
        if (recus.size() >= nombre)
            break;
        // Block on the port itself (no interface events) until bytes come or the limit passes.
        const int reste = millisecondesRestantes(horloge, limiteNs) + 1;
        if (!serie.waitForReadyRead(reste))
            serie.clearError();
    }
    octets = recus;
    return 0;
}

void Pause(double secondes) {
    QElapsedTimer horloge;
    horloge.start();
    attendreEvenements(nullptr, horloge, nanosecondes(secondes), [] { return false; });
}

QString TextePortIndisponible(int numero) {
    return QStringLiteral("Le programmateur (branché sur le port série COM%1) n'est pas (plus) "
                          "disponible ! \rVérifiez qu'aucun autre logiciel n'utilise ce port série "
                          "ou\rraccordez le programmateur sur un autre port série disponible")
        .arg(numero);
}

bool EnsurePortOpen(LiaisonSerie& liaison) {
    const qint16 erreur = OpenPort(liaison, liaison.port());
    if (erreur == 0)
        return true;
    QString texte = TextePortIndisponible(liaison.port());
    const QString raison =
        raisonPortFerme(cheminPort(liaison.port()), erreur == QSerialPort::PermissionError);
    if (!raison.isEmpty())
        texte += QStringLiteral("\r\r") + raison;
    signalements().portIndisponible(texte);
    return false;
}

quint8 Crc8(const QByteArray& octets) {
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
    const auto tourne = static_cast<quint8>((defi << 3) | (defi >> 5));
    return tourne ^ 0xB7;
}

quint8 TirerDefi() {
    return static_cast<quint8>(QRandomGenerator::global()->bounded(255));
}

QByteArray ConstruireTrame(const QByteArray& cle, quint8 adresse, quint8 commande, quint8 defi,
                           const QByteArray& donnees) {
    QByteArray trame;
    trame.reserve(donnees.size() + kSurcoutTrame);
    trame += static_cast<char>(adresse);
    trame += static_cast<char>(commande);
    trame += static_cast<char>(donnees.size() + kSurcoutTrame);
    trame += static_cast<char>(defi);
    trame += Crypt(cle, defi, donnees);
    trame += static_cast<char>(Crc8(trame));
    return trame;
}

int SendFrame(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, quint8 commande,
              const QByteArray& donnees, quint8& defiAttendu) {
    if (!liaison.ouvert())
        return 1;
    const quint8 defi = TirerDefi();
    const QByteArray trame = ConstruireTrame(cle, adresse, commande, defi, donnees);
    FlushInput(liaison);
    WriteBytes(liaison, trame);
    defiAttendu = ReponseDefi(defi);
    return 0;
}

int ReceiveFrame(LiaisonSerie& liaison, int longueurTrame, const QByteArray& cle, quint8& defi,
                 TrameRecue& recue) {
    if (!liaison.ouvert())
        return 1;
    QByteArray trame;
    if (ReadBytes(liaison, longueurTrame, trame) != 0)
        return 5;
    if (Crc8(trame) != 0)
        return 4;
    if (trame.size() < kSurcoutTrame)
        return 3;
    recue.adresse = static_cast<quint8>(trame[0]);
    recue.commande = static_cast<quint8>(trame[1]);
    recue.longueur = static_cast<qint16>(static_cast<quint8>(trame[2]) - kSurcoutTrame);
    if (static_cast<quint8>(trame[2]) != longueurTrame)
        return 3;
    const auto defiRecu = static_cast<quint8>(trame[3]);
    if (recue.longueur > 0)
        recue.donnees = Crypt(cle, defiRecu, trame.mid(kEnteteTrame, recue.longueur));
    const bool defiBon = defiRecu == defi;
    defi = defiRecu;
    return defiBon ? 0 : 2;
}
