// The serial link to the key programmer: ports opened by number, raw bytes both ways, waits that
// keep the interface alive, and the framed, enciphered requests and answers carried on it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSerialPort>
#include <QString>

#include <functional>

// Port numbers run from 0 to 255; the programmer is searched on ports 1 to 16.
inline constexpr int kPortMax = 255;
inline constexpr int kPremierPortListe = 1;
inline constexpr int kDernierPortListe = 16;
// The collection limit of ReadBytes, in seconds; not scaled.
inline constexpr double kLimiteLecture = 5.0;

// Where port number n is on this machine: a device path, or empty text when there is none.
// The program resolves ports from its configuration file; tests put pseudo-terminals behind them.
using ResolveurPort = std::function<QString(int numero)>;
// Installs `resolveur`; an empty function restores the default.
void definirResolveurPort(ResolveurPort resolveur);
QString cheminPort(int numero);
// The host's own name for port n: /dev/ttyS<n-1> (COM1 is the first on-board serial port).
QString cheminPortParDefaut(int numero);

// Every time limit of the programmer link is a constant times this factor (1.0 in normal use).
double TimingFactor();
void definirTimingFactor(double facteur);

// One serial link: one per screen that talks to the programmer. Line: 19200 baud, 8 data bits,
// no parity, 1 stop bit, no flow control, raw bytes.
class LiaisonSerie {
public:
    LiaisonSerie();
    LiaisonSerie(const LiaisonSerie&) = delete;
    LiaisonSerie& operator=(const LiaisonSerie&) = delete;

    // The port number the link was last set to; kept after closing and after a failed open.
    qint16 port() const { return m_port; }
    bool ouvert() const { return m_serie.isOpen(); }
    // Bytes received and not yet taken, counting those still in the system's queue.
    qint64 octetsEnAttente() const;

    QSerialPort& serie() { return m_serie; }

private:
    friend qint16 OpenPort(LiaisonSerie& liaison, int numero);
    qint16 m_port = 0;
    QSerialPort m_serie;
};

// 0 when the link is open on port n, -1 for a number outside 0 to 255, otherwise the serial
// layer's error number. Opening while open on another port fails and leaves the link as it was.
qint16 OpenPort(LiaisonSerie& liaison, int numero);
void ClosePort(LiaisonSerie& liaison);
// The ports among 1 to 16 that open, in ascending order; each is closed again at once.
QList<int> ListPorts(LiaisonSerie& liaison);
// Discards the received bytes waiting.
void FlushInput(LiaisonSerie& liaison);
// When received bytes are waiting, discards them and the bytes not yet sent.
void FlushPort(LiaisonSerie& liaison);
// Hands the bytes to the port without waiting for them to leave.
void WriteBytes(LiaisonSerie& liaison, const QByteArray& octets);
// True as soon as `nombre` received bytes are waiting, false when `secondes` pass first. Runs the
// event loop meanwhile and wakes on arriving bytes. Takes nothing out of the queue.
bool WaitForBytes(LiaisonSerie& liaison, int nombre, double secondes);
// Collects exactly `nombre` bytes into `octets` (extra bytes of the same take are dropped):
// 0 done, 1 link not open, 5 when more than 5 seconds passed. Runs no interface events.
int ReadBytes(LiaisonSerie& liaison, int nombre, QByteArray& octets);
// Lets interface events run until `secondes` have passed.
void Pause(double secondes);
// Opens the link on its own port; on failure shows the port warning and returns false.
bool EnsurePortOpen(LiaisonSerie& liaison);
// The text of the port warning for port n.
QString TextePortIndisponible(int numero);

// --- Frames ---
// address, command, total length, challenge, N enciphered data bytes, CRC-8.
inline constexpr int kEnteteTrame = 4;
inline constexpr int kSurcoutTrame = 5;

// CRC-8, polynomial 0x65, initial value 0, most significant bit first, no final XOR.
quint8 Crc8(const QByteArray& octets);
// The challenge answer the programmer gives for challenge `defi`.
quint8 ReponseDefi(quint8 defi);
// A fresh challenge, 0 to 254.
quint8 TirerDefi();
// A whole frame: the data enciphered with `cle` under the challenge, then the check byte.
QByteArray ConstruireTrame(const QByteArray& cle, quint8 adresse, quint8 commande, quint8 defi,
                           const QByteArray& donnees);

// What a received frame held. `donnees` is only replaced when the frame carries data.
struct TrameRecue {
    quint8 adresse = 0;
    quint8 commande = 0;
    qint16 longueur = 0; // data length: the frame's length byte minus 5
    QByteArray donnees;  // deciphered data
};

// Sends one request frame: 0 sent, 1 link not open (nothing sent). Received bytes waiting are
// discarded first. `defiAttendu` receives the challenge answer the reply must carry.
int SendFrame(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, quint8 commande,
              const QByteArray& donnees, quint8& defiAttendu);
// Collects and checks an answer frame of `longueurTrame` bytes: 0 good, 1 link not open, 5 bytes
// missing after 5 seconds, 4 check byte wrong, 3 length byte not `longueurTrame`, 2 challenge
// answer not `defi`. On return `defi` holds the frame's own challenge byte.
int ReceiveFrame(LiaisonSerie& liaison, int longueurTrame, const QByteArray& cle, quint8& defi,
                 TrameRecue& recue);
