// The key programmer's side of the serial protocol, on a pseudo-terminal, on a thread of its own:
// it answers every command of the catalogue, holds firmware and one key at a time, paces its line
// at 19200 baud or answers at full speed, and misbehaves on demand.
#pragma once

#include "CleEmulee.h"

#include "programmer/TransportMemoire.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace progsim {

// Misbehaviours of an answer.
enum class Panne {
    Perdre,    // no answer at all
    Corrompre, // one bit of the answer flipped after its check byte was computed
    Retarder,  // the answer leaves `retard` later
    Rejouer,   // the previous answer is sent again in place of this one
    AutreDefi, // the answer carries a challenge answer other than the one expected
    Doubler,   // the answer is sent twice
    Allonger,  // one byte more follows the answer
    Parasite,  // one stray byte goes before the answer
};

struct ReglePanne {
    Panne panne = Panne::Perdre;
    int commande = -1;                   // only answers to this command code; -1 any
    int ignorer = 0;                     // matching answers that pass unharmed first
    int fois = 1;                        // answers harmed; 0 for every one from then on
    std::chrono::milliseconds retard{0}; // for Retarder
};

// Size of the programmer's firmware memory and where the image keeps its model and version.
inline constexpr int kTailleFirmware = 0x1C000;
inline constexpr int kDebutRegion2 = 0x10000;
inline constexpr int kOctetModele = 0x1BFFC;
inline constexpr int kOctetVersion = 0x1BFFD;

class Emulateur {
public:
    explicit Emulateur(int modele = 81, int version = 7);
    ~Emulateur();
    Emulateur(const Emulateur&) = delete;
    Emulateur& operator=(const Emulateur&) = delete;

    // Opens the pseudo-terminal and starts answering; false with a reason on failure.
    bool demarrer(QString* erreur = nullptr);
    void arreter();
    // The device the program opens (the terminal side of the pseudo-terminal).
    QString cheminPeripherique() const { return m_chemin; }
    // The line settings the program set on the device, as "19200 8N1"; empty before start.
    QString reglagesLigne() const;

    // The emulator behind a port of an in-memory line, instead of a pseudo-terminal: it answers
    // in the caller's thread, its bytes dated on the line's virtual clock (paced or not).
    std::shared_ptr<TransportMemoire::Pair> pairMemoire();

    // The answer to one whole request frame, misbehaviours applied: its bytes (empty for none)
    // and how much later than at once they start to leave.
    struct Reponse {
        QByteArray octets;
        std::chrono::nanoseconds retard{0};
    };
    Reponse repondre(const QByteArray& requete);
    bool cadence() const;

    // Pace both directions at 19200 baud (10 bits a byte) or answer at full speed.
    void definirCadence(bool cadence);
    // Model and version of the firmware the programmer runs (also bytes 1BFFC and 1BFFD of its
    // memory). A load changes what it runs only once both regions loaded and finished.
    void definirVersion(int modele, int version);
    QString versionRapportee() const;
    QByteArray memoireFirmware() const;

    // The key lying on the programmer; none answers as an empty programmer does.
    void poserCle(std::shared_ptr<CleEmulee> cle);
    void retirerCle() { poserCle(nullptr); }
    std::shared_ptr<CleEmulee> cle() const;

    void ajouterPanne(const ReglePanne& regle);
    void effacerPannes();

    // Requests answered or refused so far, by command code, and all of them in order.
    int nombreRequetes(int commande) const;
    QList<int> requetes() const;
    void effacerJournal();

    // Called on the emulator's thread with a line for each request and answer.
    void definirTrace(std::function<void(const QString&)> trace);

    // Holds the emulator still (no request is answered meanwhile), to look at the key safely.
    std::unique_lock<std::mutex> verrouiller() const { return std::unique_lock(m_verrou); }
    // What `cle` holds (`contenuCle`), read while the emulator is held still.
    QString contenuCle(const CleMemoire& cle) const;

    // The device's state, shared by the answering thread and the calls above.
    struct Etat;

private:
    void boucle();
    void reveiller();

    QString m_chemin;
    int m_maitre = -1;
    int m_esclave = -1;
    int m_reveil = -1;
    mutable std::mutex m_verrou;
    std::unique_ptr<Etat> m_etat;
    struct Fil;
    std::unique_ptr<Fil> m_fil;
};

} // namespace progsim
