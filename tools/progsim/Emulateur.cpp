// The emulated programmer. One thread waits on the pseudo-terminal with ppoll, so both the
// arrival of a request and the pacing of the line are timed to the microsecond, not to the
// millisecond of a toolkit timer.
#include "Emulateur.h"

#include "programmer/Centrales.h"
#include "programmer/Cryptages.h"
#include "programmer/EmiRecep.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>

namespace progsim {

namespace {

using Horloge = std::chrono::steady_clock;
using Instant = Horloge::time_point;

// 10 bits a byte at 19200 baud.
constexpr std::chrono::nanoseconds kDureeOctet{10'000'000'000LL / 19200};
// A request left incomplete this long is dropped: the device waits for a fresh frame.
constexpr std::chrono::milliseconds kAbandonTrameIncomplete{200};
constexpr quint8 kStatutBon = 1;
constexpr quint8 kStatutRefus = 0;

struct OctetDate {
    char octet;
    Instant date; // entree: when its last bit has crossed the line; sortie: when it may leave
};

QString hexa(const QByteArray& octets) {
    return QString::fromLatin1(octets.toHex(' ').toUpper());
}

} // namespace

struct Emulateur::Etat {
    bool cadence = false;
    QByteArray flash = QByteArray(kTailleFirmware, static_cast<char>(0xFF));
    int regionChargee = 0; // 1 or 2 after its erase, 0 when none is being loaded
    int pointeur = 0;
    int finRegion = 0;
    std::shared_ptr<CleEmulee> cle;
    struct Regle {
        ReglePanne regle;
        int vues = 0;
        int appliquees = 0;
    };
    QList<Regle> pannes;
    QList<int> journal;
    QByteArray derniereReponse;
    std::function<void(const QString&)> trace;
};

struct Emulateur::Fil {
    std::thread fil;
    bool arret = false; // guarded by m_verrou
    std::deque<OctetDate> entree;
    std::deque<OctetDate> sortie;
    Instant finLigneEntree{};
    Instant finLigneSortie{};
    Instant dernierOctetRecu{};
};

Emulateur::Emulateur(int modele, int version)
    : m_etat(std::make_unique<Etat>()) {
    definirVersion(modele, version);
}

Emulateur::~Emulateur() {
    arreter();
}

bool Emulateur::demarrer(QString* erreur) {
    if (m_fil)
        return true;
    char nom[256] = {};
    termios ligne{};
    cfmakeraw(&ligne);
    cfsetispeed(&ligne, B19200);
    cfsetospeed(&ligne, B19200);
    if (::openpty(&m_maitre, &m_esclave, nom, &ligne, nullptr) != 0) {
        if (erreur)
            *erreur = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The emulator keeps the terminal side open too, so that the device stays up between the
    // program's openings of the port (a pseudo-terminal hangs up when its last user leaves).
    ::fcntl(m_maitre, F_SETFL, ::fcntl(m_maitre, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_maitre, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_esclave, F_SETFD, FD_CLOEXEC);
    m_reveil = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_chemin = QString::fromLocal8Bit(nom);
    m_fil = std::make_unique<Fil>();
    m_fil->fil = std::thread([this] { boucle(); });
    return true;
}

void Emulateur::arreter() {
    if (!m_fil)
        return;
    {
        std::lock_guard garde(m_verrou);
        m_fil->arret = true;
    }
    reveiller();
    m_fil->fil.join();
    m_fil.reset();
    ::close(m_reveil);
    ::close(m_esclave);
    ::close(m_maitre);
    m_reveil = m_esclave = m_maitre = -1;
}

void Emulateur::reveiller() {
    const quint64 un = 1;
    if (m_reveil >= 0) [[maybe_unused]]
        auto ecrits = ::write(m_reveil, &un, sizeof un);
}

void Emulateur::definirCadence(bool cadence) {
    std::lock_guard garde(m_verrou);
    m_etat->cadence = cadence;
}

void Emulateur::definirVersion(int modele, int version) {
    std::lock_guard garde(m_verrou);
    m_etat->flash[kOctetModele] = static_cast<char>(modele);
    m_etat->flash[kOctetVersion] = static_cast<char>(version);
}

QString Emulateur::versionRapportee() const {
    std::lock_guard garde(m_verrou);
    return QStringLiteral("%1.%2")
        .arg(static_cast<quint8>(m_etat->flash[kOctetModele]), 2, 10, QLatin1Char('0'))
        .arg(static_cast<quint8>(m_etat->flash[kOctetVersion]), 2, 10, QLatin1Char('0'));
}

QByteArray Emulateur::memoireFirmware() const {
    std::lock_guard garde(m_verrou);
    return m_etat->flash;
}

void Emulateur::poserCle(std::shared_ptr<CleEmulee> cle) {
    std::lock_guard garde(m_verrou);
    m_etat->cle = std::move(cle);
}

std::shared_ptr<CleEmulee> Emulateur::cle() const {
    std::lock_guard garde(m_verrou);
    return m_etat->cle;
}

void Emulateur::ajouterPanne(const ReglePanne& regle) {
    {
        std::lock_guard garde(m_verrou);
        m_etat->pannes.append({regle, 0, 0});
    }
    reveiller();
}

void Emulateur::effacerPannes() {
    std::lock_guard garde(m_verrou);
    m_etat->pannes.clear();
}

int Emulateur::nombreRequetes(int commande) const {
    std::lock_guard garde(m_verrou);
    return static_cast<int>(m_etat->journal.count(commande));
}

QList<int> Emulateur::requetes() const {
    std::lock_guard garde(m_verrou);
    return m_etat->journal;
}

void Emulateur::effacerJournal() {
    std::lock_guard garde(m_verrou);
    m_etat->journal.clear();
}

void Emulateur::definirTrace(std::function<void(const QString&)> trace) {
    std::lock_guard garde(m_verrou);
    m_etat->trace = std::move(trace);
}

namespace {

// The device side of each command: the answer's data, or nothing when the device stays silent.
class Programmateur {
public:
    explicit Programmateur(Emulateur::Etat& etat)
        : m_etat(etat) {}

    std::optional<QByteArray> repondre(Commande commande, const QByteArray& donnees) {
        switch (commande) {
        case Commande::Ping:
            return EncodeDeviceIdentity(
                QString::fromLatin1(donnees),
                static_cast<quint8>(QRandomGenerator::global()->bounded(256)));
        case Commande::ReadVersion:
            return m_etat.flash.mid(kOctetModele, 2) + QByteArray(1, 3);
        case Commande::EraseRegion:
            return QByteArray(1, static_cast<char>(effacer(static_cast<quint8>(donnees[2]))));
        case Commande::LoadChunk:
            charger(donnees);
            return QByteArray();
        case Commande::FinishLoad:
            return QByteArray(1, static_cast<char>(terminer()));
        case Commande::KeyIdentity:
            return identite();
        case Commande::ReadBlock:
            return lireUnite(donnees);
        case Commande::WriteBlock:
            return ecrireUnite(donnees);
        case Commande::WriteHfRecord:
            return ecrireHf(donnees);
        }
        return std::nullopt;
    }

private:
    quint8 effacer(quint8 code) {
        if (code != 0xFE && code != 0xFF)
            return kStatutRefus;
        const bool premiere = code == 0xFE;
        m_etat.regionChargee = premiere ? 1 : 2;
        m_etat.pointeur = premiere ? 0 : kDebutRegion2;
        m_etat.finRegion = premiere ? kDebutRegion2 : kTailleFirmware;
        m_etat.flash.replace(
            m_etat.pointeur, m_etat.finRegion - m_etat.pointeur,
            QByteArray(m_etat.finRegion - m_etat.pointeur, static_cast<char>(0xFF)));
        return kStatutBon;
    }

    void charger(const QByteArray& morceau) {
        if (m_etat.regionChargee == 0 || m_etat.pointeur + morceau.size() > m_etat.finRegion)
            return;
        m_etat.flash.replace(m_etat.pointeur, morceau.size(), morceau);
        m_etat.pointeur += static_cast<int>(morceau.size());
    }

    // A region counts as loaded only when every byte of it came.
    quint8 terminer() {
        const bool complete = m_etat.regionChargee != 0 && m_etat.pointeur == m_etat.finRegion;
        m_etat.regionChargee = 0;
        return complete ? kStatutBon : kStatutRefus;
    }

    QByteArray serieCle() const {
        return m_etat.cle ? m_etat.cle->serie().left(4).leftJustified(4, '\0')
                          : QByteArray(4, '\0');
    }

    // The key answers only to its own serial; the answer always echoes the serial of the key
    // that lies on the programmer.
    // The serial that memory answers carry: another key's when another key answers for it.
    QByteArray serieEchoee() const {
        return m_etat.cle ? m_etat.cle->serieEchoee().left(4).leftJustified(4, '\0')
                          : QByteArray(4, '\0');
    }

    bool bonneCle(const QByteArray& donnees) const {
        return m_etat.cle && donnees.left(4) == serieCle();
    }

    QByteArray identite() const {
        if (!m_etat.cle)
            return QByteArray(5, '\0');
        return QByteArray(1, static_cast<char>(m_etat.cle->octetType())) + serieCle();
    }

    QByteArray lireUnite(const QByteArray& donnees) {
        QByteArray seize;
        const bool lu = bonneCle(donnees) &&
                        m_etat.cle->lireUnite(static_cast<quint8>(donnees[4]), seize) &&
                        seize.size() == 16;
        if (!lu)
            seize = QByteArray(16, '\0');
        return serieEchoee() + QByteArray(1, static_cast<char>(lu ? kStatutBon : kStatutRefus)) +
               seize;
    }

    QByteArray ecrireUnite(const QByteArray& donnees) {
        const bool ecrit =
            bonneCle(donnees) &&
            m_etat.cle->ecrireUnite(static_cast<quint8>(donnees[4]), donnees.mid(5, 16));
        return serieEchoee() + QByteArray(1, static_cast<char>(ecrit ? kStatutBon : kStatutRefus));
    }

    QByteArray ecrireHf(const QByteArray& donnees) {
        const bool ecrit =
            bonneCle(donnees) && m_etat.cle->ecrireEnregistrementHf(donnees.mid(4, 29));
        return serieEchoee() + QByteArray(1, static_cast<char>(ecrit ? kStatutBon : kStatutRefus));
    }

    Emulateur::Etat& m_etat;
};

// The first rule that applies to this answer, counted as seen and as applied.
std::optional<ReglePanne> pannePour(QList<Emulateur::Etat::Regle>& regles, int commande) {
    for (auto& r : regles) {
        if (r.regle.commande >= 0 && r.regle.commande != commande)
            continue;
        if (r.regle.fois != 0 && r.appliquees >= r.regle.fois)
            continue;
        if (r.vues++ < r.regle.ignorer)
            continue;
        ++r.appliquees;
        return r.regle;
    }
    return std::nullopt;
}

} // namespace

void Emulateur::boucle() {
    // Wake-ups of the paced line are due to the microsecond: no timer slack on this thread.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Fil& fil = *m_fil;
    const QByteArray cle = FixedKey(kNumeroLinkKey);

    // A complete request whose last byte has crossed the line, or nothing.
    auto extraireRequete = [&](Instant maintenant,
                               Instant& prochaine) -> std::optional<QByteArray> {
        auto& entree = fil.entree;
        while (!entree.empty()) {
            if (static_cast<quint8>(entree[0].octet) != kAdresseProgrammateur) {
                entree.pop_front();
                continue;
            }
            if (entree.size() < 3)
                return std::nullopt;
            const auto longueur = static_cast<size_t>(static_cast<quint8>(entree[2].octet));
            if (longueur < kSurcoutTrame) {
                entree.pop_front();
                continue;
            }
            if (entree.size() < longueur)
                return std::nullopt;
            if (entree[longueur - 1].date > maintenant) {
                prochaine = std::min(prochaine, entree[longueur - 1].date);
                return std::nullopt;
            }
            QByteArray trame;
            for (size_t i = 0; i < longueur; ++i)
                trame += entree[i].octet;
            if (Crc8(trame) != 0) {
                entree.pop_front(); // not a frame start after all: look further
                continue;
            }
            entree.erase(entree.begin(), entree.begin() + static_cast<long>(longueur));
            return trame;
        }
        return std::nullopt;
    };

    // The answer frame to a request (under the lock), queued on the outgoing line.
    auto traiter = [&](const QByteArray& requete, Instant maintenant) {
        Etat& etat = *m_etat;
        const auto code = static_cast<quint8>(requete[1]);
        const auto defi = static_cast<quint8>(requete[3]);
        const QByteArray donnees =
            Crypt(cle, defi, requete.mid(kEnteteTrame, requete.size() - kSurcoutTrame));
        etat.journal.append(code);
        const DescriptionCommande* description = descriptionCommande(code);
        if (etat.trace)
            etat.trace(QStringLiteral("<- %1 %2")
                           .arg(description ? description->nom : "?", hexa(requete)));
        if (!description || donnees.size() != description->donneesRequete)
            return;
        Programmateur programmateur(etat);
        const std::optional<QByteArray> reponse =
            programmateur.repondre(description->code, donnees);
        if (!reponse)
            return;
        quint8 defiReponse = ReponseDefi(defi);
        QByteArray trame;
        Instant depart = maintenant;
        const std::optional<ReglePanne> panne = pannePour(etat.pannes, code);
        if (panne && panne->panne == Panne::AutreDefi)
            defiReponse ^= 0x5A;
        trame = ConstruireTrame(cle, kAdresseProgrammateur, code, defiReponse, *reponse);
        if (panne) {
            switch (panne->panne) {
            case Panne::Perdre:
                trame.clear();
                break;
            case Panne::Corrompre:
                trame[trame.size() / 2] = static_cast<char>(trame[trame.size() / 2] ^ 0x10);
                break;
            case Panne::Retarder:
                depart += panne->retard;
                break;
            case Panne::Rejouer:
                trame = etat.derniereReponse;
                break;
            case Panne::AutreDefi:
                break;
            }
        }
        if (etat.trace)
            etat.trace(trame.isEmpty() ? QStringLiteral("-> (rien)")
                                       : QStringLiteral("-> %1").arg(hexa(trame)));
        if (trame.isEmpty())
            return;
        etat.derniereReponse = trame;
        const auto duree = etat.cadence ? kDureeOctet : std::chrono::nanoseconds{0};
        for (char octet : trame) {
            fil.finLigneSortie = std::max(fil.finLigneSortie, depart) + duree;
            fil.sortie.push_back({octet, fil.finLigneSortie});
        }
    };

    for (;;) {
        const Instant maintenant = Horloge::now();
        Instant prochaine = Instant::max();
        {
            std::lock_guard garde(m_verrou);
            if (fil.arret)
                return;
            while (auto requete = extraireRequete(maintenant, prochaine))
                traiter(*requete, maintenant);
        }
        if (!fil.entree.empty() && prochaine == Instant::max()) {
            if (maintenant - fil.dernierOctetRecu > kAbandonTrameIncomplete)
                fil.entree.clear();
            else
                prochaine = fil.dernierOctetRecu + kAbandonTrameIncomplete;
        }

        // Bytes whose time has come leave together.
        QByteArray partants;
        while (!fil.sortie.empty() && fil.sortie.front().date <= maintenant) {
            partants += fil.sortie.front().octet;
            fil.sortie.pop_front();
        }
        if (!partants.isEmpty()) {
            const ssize_t ecrits = ::write(m_maitre, partants.constData(), partants.size());
            // What the terminal cannot take now goes back to the front of the line.
            const qsizetype restants = partants.size() - std::max<ssize_t>(ecrits, 0);
            for (qsizetype i = partants.size() - 1; i >= partants.size() - restants; --i)
                fil.sortie.push_front({partants[i], maintenant});
        }
        bool sortieBloquee = false;
        if (!fil.sortie.empty()) {
            if (fil.sortie.front().date <= maintenant)
                sortieBloquee = true;
            else
                prochaine = std::min(prochaine, fil.sortie.front().date);
        }

        pollfd attente[2] = {
            {m_maitre, static_cast<short>(POLLIN | (sortieBloquee ? POLLOUT : 0)), 0},
            {m_reveil, POLLIN, 0}};
        timespec delai{};
        timespec* pDelai = nullptr;
        if (prochaine != Instant::max()) {
            const auto reste = std::max(
                std::chrono::nanoseconds{0},
                std::chrono::duration_cast<std::chrono::nanoseconds>(prochaine - Horloge::now()));
            delai.tv_sec = static_cast<time_t>(reste.count() / 1'000'000'000);
            delai.tv_nsec = static_cast<long>(reste.count() % 1'000'000'000);
            pDelai = &delai;
        }
        if (::ppoll(attente, 2, pDelai, nullptr) < 0 && errno != EINTR)
            return;
        if (attente[1].revents & POLLIN) {
            quint64 valeur = 0;
            [[maybe_unused]] auto lus = ::read(m_reveil, &valeur, sizeof valeur);
        }
        if (attente[0].revents & POLLIN) {
            char tampon[512];
            const ssize_t lus = ::read(m_maitre, tampon, sizeof tampon);
            const Instant arrivee = Horloge::now();
            bool cadence = false;
            {
                std::lock_guard garde(m_verrou);
                cadence = m_etat->cadence;
            }
            const auto duree = cadence ? kDureeOctet : std::chrono::nanoseconds{0};
            for (ssize_t i = 0; i < lus; ++i) {
                fil.finLigneEntree = std::max(fil.finLigneEntree, arrivee) + duree;
                fil.entree.push_back({tampon[i], fil.finLigneEntree});
            }
            if (lus > 0)
                fil.dernierOctetRecu = arrivee;
        }
    }
}

} // namespace progsim
