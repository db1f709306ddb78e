// What the programmer link needs of a line: open a port by number, write, count and wait for
// received bytes, take them, drop them, and a clock. The serial port is the line of the program;
// an in-memory line with a virtual clock carries the protocol tests.
#pragma once

#include <QByteArray>

#include <atomic>

class Transport {
public:
    virtual ~Transport() = default;

    // Ends the line's use from another thread: from then on it counts as closed, no port opens
    // and every wait ends within a few milliseconds. For a link whose thread is being let go.
    void interrompre() { m_interrompue.store(true); }
    bool interrompue() const { return m_interrompue.load(); }

    // Opens port `numero`: 0, or the serial layer's error number (QSerialPort::SerialPortError).
    virtual qint16 ouvrir(int numero) = 0;
    virtual void fermer() = 0;
    virtual bool ouvert() const = 0;
    // Hands the bytes to the line without waiting for them to leave.
    virtual void ecrire(const QByteArray& octets) = 0;
    // Received bytes not yet taken.
    virtual qint64 octetsEnAttente() const = 0;
    // True as soon as `nombre` received bytes wait; false when `secondes` pass first or the port
    // is lost. With `evenements` the interface's events run meanwhile.
    virtual bool attendreOctets(qint64 nombre, double secondes, bool evenements) = 0;
    // Takes every received byte waiting.
    virtual QByteArray lire() = 0;
    // Drops the received bytes waiting.
    virtual void viderEntree() = 0;
    // Nanoseconds on the line's clock, from an arbitrary origin.
    virtual qint64 horlogeNs() const = 0;
    // Lets `secondes` pass on the line's clock, with or without the interface's events.
    virtual void patienter(double secondes, bool evenements) = 0;

private:
    std::atomic<bool> m_interrompue = false;
};
