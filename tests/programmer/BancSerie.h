// Serial ports for tests: bare pseudo-terminals whose far side the test drives by hand, emulated
// programmers, and a port map that puts either behind any port number and notes every port
// the program tries to open.
#pragma once

#include "Emulateur.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

// Limits for answers the emulator does give. An answer that comes ends its wait at once, so a
// wide limit costs nothing; it only has to outlast the stalls of a loaded machine. A test pays
// for a limit only where an answer never comes, and chooses a shorter one there.
inline constexpr double kDelaiLarge = 10.0; // seconds
// The time factor of tests in which every answer comes: a Ping gets 1 second.
inline constexpr double kFacteurLarge = 5.0;

// A pseudo-terminal in raw mode; the test reads and writes its far side.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    QString chemin() const { return m_chemin; }
    void ecrire(const QByteArray& octets);
    // Everything the program sent so far.
    QByteArray lireTout();
    // The device goes away, as a USB adapter pulled out: the far side closes and the terminal
    // side hangs up.
    void debrancher();

private:
    int m_maitre = -1;
    int m_esclave = -1;
    QString m_chemin;
};

// Installs a port map for the lifetime of the object. On pseudo-terminals (real time, the
// emulators on threads of their own) or in memory: every link made meanwhile gets an in-memory
// line whose virtual clock only moves when the link waits, with the emulators answering in the
// test's thread.
class BancSerie {
public:
    enum class Ligne { PseudoTerminal, Memoire };
    explicit BancSerie(Ligne ligne = Ligne::PseudoTerminal);
    ~BancSerie();
    BancSerie(const BancSerie&) = delete;
    BancSerie& operator=(const BancSerie&) = delete;

    // Puts `chemin` behind port `numero`.
    void brancher(int numero, const QString& chemin);
    // An emulator behind port `numero` (pacing off: full speed), started on its pseudo-terminal.
    progsim::Emulateur& emulateur(int numero, int modele = 81, int version = 7);
    // A pseudo-terminal that never answers behind port `numero` (pseudo-terminals only).
    PseudoTerminal& muet(int numero);
    // A device that never answers behind port `numero`, on either kind of line.
    void silencieux(int numero);
    // A device that answers every write with `reponse` (a chatty modem, another instrument).
    void bavard(int numero, const QByteArray& reponse);

    // Port numbers the program resolved (every OpenPort that got past the number check).
    QList<int> portsEssayes;

private:
    Ligne m_ligne;
    QMap<int, QString> m_ports;
    QMap<int, std::shared_ptr<TransportMemoire::Pair>> m_pairs;
    QList<std::shared_ptr<progsim::Emulateur>> m_emulateurs;
    QList<std::shared_ptr<PseudoTerminal>> m_muets;
    struct Bavards;
    std::unique_ptr<Bavards> m_bavards;
};
