// The in-memory line: bytes dated on a virtual clock that waits advance.
#include "programmer/TransportMemoire.h"

#include <QSerialPort>

#include <algorithm>
#include <cmath>

namespace {

qint64 nanosecondes(double secondes) {
    return static_cast<qint64>(std::llround(secondes * 1e9));
}

} // namespace

TransportMemoire::TransportMemoire(Ouvreur ouvreur)
    : m_ouvreur(std::move(ouvreur)) {}

void TransportMemoire::livrer(char octet, qint64 instantNs) {
    const auto apres = std::upper_bound(
        m_arrivees.begin(), m_arrivees.end(), instantNs,
        [](qint64 instant, const Arrivee& arrivee) { return instant < arrivee.instant; });
    m_arrivees.insert(apres, {octet, instantNs});
}

qint16 TransportMemoire::ouvrir(int numero) {
    m_pair = m_ouvreur ? m_ouvreur(numero) : nullptr;
    return m_pair ? 0 : static_cast<qint16>(QSerialPort::DeviceNotFoundError);
}

void TransportMemoire::fermer() {
    // What the device sent and the program did not take is lost with the port, as on a line.
    m_pair.reset();
    m_arrivees.clear();
}

void TransportMemoire::ecrire(const QByteArray& octets) {
    // The device may answer at once and the answer may close nothing: keep it alive meanwhile.
    if (const std::shared_ptr<Pair> pair = m_pair)
        pair->recevoir(*this, octets, m_maintenant);
}

qint64 TransportMemoire::octetsEnAttente() const {
    return std::count_if(m_arrivees.begin(), m_arrivees.end(),
                         [this](const Arrivee& a) { return a.instant <= m_maintenant; });
}

bool TransportMemoire::attendreOctets(qint64 nombre, double secondes, bool) {
    if (!ouvert())
        return false;
    const qint64 limite = m_maintenant + nanosecondes(secondes);
    if (nombre <= 0)
        return true;
    if (static_cast<qint64>(m_arrivees.size()) >= nombre) {
        const qint64 instant = m_arrivees[static_cast<size_t>(nombre - 1)].instant;
        if (instant <= limite) {
            m_maintenant = std::max(m_maintenant, instant);
            return true;
        }
    }
    m_maintenant = std::max(m_maintenant, limite);
    return false;
}

QByteArray TransportMemoire::lire() {
    QByteArray octets;
    while (!m_arrivees.empty() && m_arrivees.front().instant <= m_maintenant) {
        octets += m_arrivees.front().octet;
        m_arrivees.pop_front();
    }
    return octets;
}

void TransportMemoire::viderEntree() {
    lire();
}

void TransportMemoire::patienter(double secondes, bool) {
    m_maintenant += nanosecondes(secondes);
}
