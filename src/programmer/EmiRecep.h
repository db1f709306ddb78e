// The serial link to the key programmer: ports opened by number, raw bytes both ways, waits that
// keep the interface alive, and the framed, enciphered requests and answers carried on it.
#pragma once

#include "programmer/Transport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>

// Every frame sent and received on a link, with its command and the milliseconds since the port
// opened (portiva.liaison, debug level).
Q_DECLARE_LOGGING_CATEGORY(lcLiaison)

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

// The line a link gets when none is given: the serial port, unless a test installed another.
using FabriqueTransport = std::function<std::unique_ptr<Transport>()>;
// Installs `fabrique`; an empty function restores the serial port.
void definirFabriqueTransport(FabriqueTransport fabrique);

// What a received frame held. `donnees` is only replaced when the frame carries data.
struct TrameRecue {
    quint8 adresse = 0;
    quint8 commande = 0;
    qint16 longueur = 0; // data length: the frame's length byte minus 5
    QByteArray donnees;  // deciphered data
};

// One link to the programmer: one per screen or tool that talks to it. It owns its line (the
// serial port unless another transport is given) and every piece of the exchange's state, so two
// links in one process share nothing.
class LiaisonSerie {
public:
    // `facteurTemps` multiplies every time limit of the link (1.0 in normal use).
    explicit LiaisonSerie(double facteurTemps = 1.0);
    LiaisonSerie(std::unique_ptr<Transport> transport, double facteurTemps = 1.0);
    ~LiaisonSerie();
    LiaisonSerie(const LiaisonSerie&) = delete;
    LiaisonSerie& operator=(const LiaisonSerie&) = delete;

    // The port number the link was last set to; kept after closing and after a failed open.
    qint16 port() const { return m_port; }
    bool ouvert() const { return m_transport->ouvert(); }
    // Bytes received and not yet taken, counting those still in the system's queue.
    qint64 octetsEnAttente() const { return m_transport->octetsEnAttente(); }
    Transport& transport() { return *m_transport; }

    // The state of the exchanges on this link; screens reach it through the named routines
    // (LinkKey, LastAnswerData, ProgrammerFound, OperationState, TimingFactor).
    struct Etat {
        QByteArray cle;             // LinkKey: fixed key 1 once the probe ran
        TrameRecue derniereReponse; // the last answer received
        quint8 defiAttendu = 0;     // challenge answer the next answer must carry
        quint8 dernierDefiRecu = 0;
        bool programmateurTrouve = false; // ProgrammerFound
        qint16 etatOperation = 0;         // OperationState
        double facteurTemps = 1.0;        // TimingFactor
        qint64 ouvertureNs = 0;           // the line's clock when the port opened, for the trace
    };
    Etat& etat() { return m_etat; }
    const Etat& etat() const { return m_etat; }

private:
    friend qint16 OpenPort(LiaisonSerie& liaison, int numero);
    qint16 m_port = 0;
    std::unique_ptr<Transport> m_transport;
    Etat m_etat;
};

// Every time limit of a link is a constant times its factor.
double TimingFactor(const LiaisonSerie& liaison);
void definirTimingFactor(LiaisonSerie& liaison, double facteur);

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
// Lets `secondes` pass on the link's clock; interface events run meanwhile on the serial port.
void Pause(LiaisonSerie& liaison, double secondes);

// Opens the link on its own port; on failure shows the port warning and returns false.
bool EnsurePortOpen(LiaisonSerie& liaison);
// The text of the port warning for port n.
QString TextePortIndisponible(int numero);

// --- Frames ---
// address, command, total length, challenge, N enciphered data bytes, CRC-8.
inline constexpr int kEnteteTrame = 4;
inline constexpr int kSurcoutTrame = 5;

// CRC-8, polynomial 0x65, initial value 0, most significant bit first, no final XOR.
quint8 Crc8(QByteArrayView octets);
// The challenge answer the programmer gives for challenge `defi`.
quint8 ReponseDefi(quint8 defi);
// A fresh challenge, 0 to 254.
quint8 TirerDefi();
// A whole frame: the data enciphered with `cle` under the challenge, then the check byte.
QByteArray ConstruireTrame(const QByteArray& cle, quint8 adresse, quint8 commande, quint8 defi,
                           const QByteArray& donnees);

// What the bytes at the start of a buffer hold, for a reader that takes frames out of a stream:
// Invalide when the first byte cannot start a frame to `adresse` (drop it and look again), Valide
// with the frame's length, Incomplete when more bytes are needed to tell.
enum class EtatTrame { Invalide, Valide, Incomplete };
struct ExamenTrame {
    EtatTrame etat = EtatTrame::Incomplete;
    int longueur = 0;
};
ExamenTrame ExaminerTrame(QByteArrayView octets, quint8 adresse);

// Sends one request frame: 0 sent, 1 link not open (nothing sent). Received bytes waiting are
// discarded first. `defiAttendu` receives the challenge answer the reply must carry.
int SendFrame(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, quint8 commande,
              const QByteArray& donnees, quint8& defiAttendu);
// Collects and checks an answer frame of `longueurTrame` bytes: 0 good, 1 link not open, 5 bytes
// missing after 5 seconds, 4 check byte wrong, 3 length byte not `longueurTrame`, 2 challenge
// answer not `defi`. On return `defi` holds the frame's own challenge byte.
int ReceiveFrame(LiaisonSerie& liaison, int longueurTrame, const QByteArray& cle, quint8& defi,
                 TrameRecue& recue);
