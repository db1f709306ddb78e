// The serial port as the programmer link's line: 19200 baud, 8 data bits, no parity, 1 stop bit,
// no flow control, raw bytes. Waits wake on the port's arriving bytes; a port that reports a
// lost device (an adapter pulled out) is closed at once, so that no wait spins on it.
#pragma once

#include "programmer/Transport.h"

#include <QElapsedTimer>
#include <QSerialPort>

class TransportSerie : public Transport {
public:
    TransportSerie();

    qint16 ouvrir(int numero) override;
    void fermer() override;
    bool ouvert() const override { return m_serie.isOpen() && !m_perdu && !interrompue(); }
    void ecrire(const QByteArray& octets) override;
    qint64 octetsEnAttente() const override;
    bool attendreOctets(qint64 nombre, double secondes, bool evenements) override;
    QByteArray lire() override;
    void viderEntree() override;
    qint64 horlogeNs() const override { return m_horloge.nsecsElapsed(); }
    void patienter(double secondes, bool evenements) override;

    QSerialPort& serie() { return m_serie; }

private:
    bool attendre(qint64 nombre, double secondes, bool evenements);

    QSerialPort m_serie;
    QElapsedTimer m_horloge;
    bool m_perdu = false; // the device went away; the port is closed at the next fermer()
};
