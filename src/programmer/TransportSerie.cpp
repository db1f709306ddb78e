// Serial line on Qt Serial Port. Waits with events run the event loop and wake on the port's
// readyRead, so an answer is taken the moment its last byte arrives; waits without events block
// on the port itself.
#include "programmer/TransportSerie.h"

#include "programmer/EmiRecep.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <sys/ioctl.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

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

// A wait is cut into slices of this length, so that a line interrupted from another thread ends
// it soon.
constexpr int kTrancheMs = 20;

// Runs the event loop until `fini` holds or the limit passes; wakes on the port's arriving bytes.
void attendreEvenements(QSerialPort* serie, const QElapsedTimer& horloge, qint64 limiteNs,
                        const std::function<bool()>& fini, const std::function<bool()>& perdu) {
    QEventLoop boucle;
    QTimer minuterie;
    minuterie.setSingleShot(true);
    minuterie.setTimerType(Qt::PreciseTimer);
    QObject::connect(&minuterie, &QTimer::timeout, &boucle, &QEventLoop::quit);
    if (serie) {
        QObject::connect(serie, &QIODevice::readyRead, &boucle, [&] {
            if (fini())
                boucle.quit();
        });
        QObject::connect(serie, &QSerialPort::errorOccurred, &boucle, [&] {
            if (perdu())
                boucle.quit();
        });
    }
    while (!fini() && !perdu() && horloge.nsecsElapsed() <= limiteNs) {
        minuterie.start(std::min(millisecondesRestantes(horloge, limiteNs), kTrancheMs));
        boucle.exec();
    }
}

} // namespace

TransportSerie::TransportSerie() {
    m_horloge.start();
    m_serie.setBaudRate(QSerialPort::Baud19200);
    m_serie.setDataBits(QSerialPort::Data8);
    m_serie.setParity(QSerialPort::NoParity);
    m_serie.setStopBits(QSerialPort::OneStop);
    m_serie.setFlowControl(QSerialPort::NoFlowControl);
    // A device that went away (an adapter pulled out) stays gone: the port counts as closed from
    // then on, so that every wait on it ends at once instead of spinning until its limit. It is
    // closed for good outside the serial layer's own signal.
    QObject::connect(&m_serie, &QSerialPort::errorOccurred, &m_serie,
                     [this](QSerialPort::SerialPortError erreur) {
                         // A pulled-out adapter reports a resource error; a pseudo-terminal whose
                         // far side closed, a read error at every turn of the event loop.
                         if (erreur == QSerialPort::ResourceError ||
                             erreur == QSerialPort::ReadError)
                             m_perdu = true;
                     });
}

qint16 TransportSerie::ouvrir(int numero) {
    fermer();
    if (interrompue())
        return static_cast<qint16>(QSerialPort::OpenError);
    const QString chemin = cheminPort(numero);
    if (chemin.isEmpty())
        return static_cast<qint16>(QSerialPort::DeviceNotFoundError);
    m_serie.setPortName(chemin);
    // The modem control lines are left as the system has them: a pseudo-terminal has none.
    if (m_serie.open(QIODevice::ReadWrite))
        return 0;
    const auto erreur = static_cast<qint16>(m_serie.error());
    m_serie.clearError();
    return erreur != 0 ? erreur : static_cast<qint16>(QSerialPort::UnknownError);
}

void TransportSerie::fermer() {
    if (m_serie.isOpen())
        m_serie.close();
    m_perdu = false;
}

void TransportSerie::ecrire(const QByteArray& octets) {
    if (!ouvert())
        return;
    m_serie.write(octets);
    // Hand the bytes to the system now rather than at the next turn of the event loop.
    m_serie.flush();
}

qint64 TransportSerie::octetsEnAttente() const {
    if (!ouvert())
        return 0;
    int dansLeSysteme = 0;
    if (::ioctl(m_serie.handle(), FIONREAD, &dansLeSysteme) != 0)
        dansLeSysteme = 0;
    return m_serie.bytesAvailable() + dansLeSysteme;
}

bool TransportSerie::attendreOctets(qint64 nombre, double secondes, bool evenements) {
    const bool arrives = attendre(nombre, secondes, evenements);
    // A lost device is closed here, outside the serial layer's signal that reported it.
    if (m_perdu)
        fermer();
    return arrives;
}

bool TransportSerie::attendre(qint64 nombre, double secondes, bool evenements) {
    QElapsedTimer horloge;
    horloge.start();
    const qint64 limiteNs = nanosecondes(secondes);
    const auto assez = [&] { return octetsEnAttente() >= nombre; };
    const auto perdu = [this] { return !ouvert(); };
    if (perdu())
        return false;
    if (evenements) {
        attendreEvenements(&m_serie, horloge, limiteNs, assez, perdu);
        return !perdu() && assez();
    }
    while (!assez()) {
        if (perdu() || horloge.nsecsElapsed() > limiteNs)
            return false;
        // Block on the port itself (no interface events) until bytes come or the limit passes.
        const int tranche = std::min(millisecondesRestantes(horloge, limiteNs) + 1, kTrancheMs);
        if (!m_serie.waitForReadyRead(tranche) && !perdu())
            m_serie.clearError();
    }
    return true;
}

QByteArray TransportSerie::lire() {
    if (!ouvert())
        return {};
    if (m_serie.bytesAvailable() == 0 && octetsEnAttente() > 0)
        m_serie.waitForReadyRead(0);
    return ouvert() ? m_serie.readAll() : QByteArray();
}

void TransportSerie::viderEntree() {
    if (ouvert())
        m_serie.clear(QSerialPort::Input);
}

void TransportSerie::patienter(double secondes, bool evenements) {
    QElapsedTimer horloge;
    horloge.start();
    const qint64 limiteNs = nanosecondes(secondes);
    const auto interrompu = [this] { return interrompue(); };
    if (!evenements) {
        while (!interrompu() && horloge.nsecsElapsed() < limiteNs) {
            const qint64 resteUs = (limiteNs - horloge.nsecsElapsed()) / 1000;
            QThread::usleep(
                static_cast<unsigned long>(std::min<qint64>(resteUs, kTrancheMs * 1000)));
        }
        return;
    }
    attendreEvenements(
        nullptr, horloge, limiteNs, [] { return false; }, interrompu);
}
