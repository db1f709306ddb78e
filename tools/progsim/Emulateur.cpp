// The emulated programmer. One thread waits on the pseudo-terminal with ppoll, so both the
// arrival of a request and the pacing of the line are timed to the microsecond, not to the
// millisecond of a toolkit timer.
#include "Emulateur.h"

#include "SortesCles.h"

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
    QByteArray versionCourante = QByteArray(2, '\0'); // model and version of what runs
    int regionChargee = 0; // 1 or 2 after its erase, 0 when none is being loaded
    int pointeur = 0;
    int finRegion = 0;
    bool region1Finie = false; // region 1 loaded whole since its last erase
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
    bool arret = false;           // guarded by m_verrou
    std::deque<OctetDate> entree; // bytes still crossing the line
    QByteArray arrives;           // bytes that crossed, not yet taken as a request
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
    // Raw bytes from the start, but the speed and framing are the program's to set, as on a
    // real line: the test of the program's settings reads them back (reglagesLigne).
    termios ligne{};
    cfmakeraw(&ligne);
    cfsetispeed(&ligne, B9600);
    cfsetospeed(&ligne, B9600);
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
    m_etat->versionCourante = m_etat->flash.mid(kOctetModele, 2);
}

QString Emulateur::versionRapportee() const {
    std::lock_guard garde(m_verrou);
    return QStringLiteral("%1.%2")
        .arg(static_cast<quint8>(m_etat->versionCourante[0]), 2, 10, QLatin1Char('0'))
        .arg(static_cast<quint8>(m_etat->versionCourante[1]), 2, 10, QLatin1Char('0'));
}

bool Emulateur::cadence() const {
    std::lock_guard garde(m_verrou);
    return m_etat->cadence;
}

QString Emulateur::reglagesLigne() const {
    termios ligne{};
    if (m_esclave < 0 || ::tcgetattr(m_esclave, &ligne) != 0)
        return {};
    const speed_t vitesse = cfgetospeed(&ligne);
    const int bauds = vitesse == B19200   ? 19200
                      : vitesse == B9600  ? 9600
                      : vitesse == B38400 ? 38400
                                          : int(vitesse);
    const int bits = (ligne.c_cflag & CSIZE) == CS8 ? 8 : (ligne.c_cflag & CSIZE) == CS7 ? 7 : 6;
    const char parite = (ligne.c_cflag & PARENB) ? ((ligne.c_cflag & PARODD) ? 'O' : 'E') : 'N';
    const int arrets = (ligne.c_cflag & CSTOPB) ? 2 : 1;
    return QStringLiteral("%1 %2%3%4").arg(bauds).arg(bits).arg(QLatin1Char(parite)).arg(arrets);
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
            return m_etat.versionCourante + QByteArray(1, 3);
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
        if (premiere)
            m_etat.region1Finie = false;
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

    // A region counts as loaded only when every byte of it came. The new firmware runs once
    // both regions are loaded: until then the programmer reports the version it runs.
    quint8 terminer() {
        const bool complete = m_etat.regionChargee != 0 && m_etat.pointeur == m_etat.finRegion;
        if (complete && m_etat.regionChargee == 1)
            m_etat.region1Finie = true;
        if (complete && m_etat.regionChargee == 2 && m_etat.region1Finie)
            m_etat.versionCourante = m_etat.flash.mid(kOctetModele, 2);
        m_etat.regionChargee = 0;
        return complete ? kStatutBon : kStatutRefus;
    }

    QByteArray serieCle() const {
        return m_etat.cle ? m_etat.cle->serie().left(4).leftJustified(4, '\0')
                          : QByteArray(4, '\0');
    }

    // The serial that memory answers carry: the key's own, another key's when another key
    // answers for it, and the requested one (with a refusal) when no key lies on the programmer.
    QByteArray serieEchoee(const QByteArray& donnees) const {
        return m_etat.cle ? m_etat.cle->serieEchoee().left(4).leftJustified(4, '\0')
                          : donnees.left(4);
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
        return serieEchoee(donnees) +
               QByteArray(1, static_cast<char>(lu ? kStatutBon : kStatutRefus)) + seize;
    }

    QByteArray ecrireUnite(const QByteArray& donnees) {
        const bool ecrit =
            bonneCle(donnees) &&
            m_etat.cle->ecrireUnite(static_cast<quint8>(donnees[4]), donnees.mid(5, 16));
        return serieEchoee(donnees) +
               QByteArray(1, static_cast<char>(ecrit ? kStatutBon : kStatutRefus));
    }

    QByteArray ecrireHf(const QByteArray& donnees) {
        const bool ecrit =
            bonneCle(donnees) && m_etat.cle->ecrireEnregistrementHf(donnees.mid(4, 29));
        return serieEchoee(donnees) +
               QByteArray(1, static_cast<char>(ecrit ? kStatutBon : kStatutRefus));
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

Emulateur::Reponse Emulateur::repondre(const QByteArray& requete) {
    std::lock_guard garde(m_verrou);
    Etat& etat = *m_etat;
    const QByteArray cle = FixedKey(kNumeroLinkKey);
    const auto code = static_cast<quint8>(requete[1]);
    const auto defi = static_cast<quint8>(requete[3]);
    const QByteArray donnees =
        Crypt(cle, defi, requete.mid(kEnteteTrame, requete.size() - kSurcoutTrame));
    etat.journal.append(code);
    const DescriptionCommande* description = descriptionCommande(code);
    if (etat.trace)
        etat.trace(
            QStringLiteral("<- %1 %2").arg(description ? description->nom : "?", hexa(requete)));
    if (!description || donnees.size() != description->donneesRequete)
        return {};
    Programmateur programmateur(etat);
    const std::optional<QByteArray> reponse = programmateur.repondre(description->code, donnees);
    if (!reponse)
        return {};
    quint8 defiReponse = ReponseDefi(defi);
    const std::optional<ReglePanne> panne = pannePour(etat.pannes, code);
    if (panne && panne->panne == Panne::AutreDefi)
        defiReponse ^= 0x5A;
    Reponse sortie;
    QByteArray trame = ConstruireTrame(cle, kAdresseProgrammateur, code, defiReponse, *reponse);
    sortie.octets = trame;
    if (panne) {
        switch (panne->panne) {
        case Panne::Perdre:
            sortie.octets.clear();
            break;
        case Panne::Corrompre:
            sortie.octets[trame.size() / 2] = static_cast<char>(trame[trame.size() / 2] ^ 0x10);
            break;
        case Panne::Retarder:
            sortie.retard = panne->retard;
            break;
        case Panne::Rejouer:
            sortie.octets = etat.derniereReponse;
            break;
        case Panne::Doubler:
            sortie.octets = trame + trame;
            break;
        case Panne::Allonger:
            sortie.octets = trame + QByteArray(1, static_cast<char>(0x5A));
            break;
        case Panne::Parasite:
            sortie.octets = QByteArray(1, static_cast<char>(0xA5)) + trame;
            break;
        case Panne::AutreDefi:
            break;
        }
    }
    if (etat.trace)
        etat.trace(sortie.octets.isEmpty() ? QStringLiteral("-> (rien)")
                                           : QStringLiteral("-> %1").arg(hexa(sortie.octets)));
    if (!sortie.octets.isEmpty())
        etat.derniereReponse = trame;
    return sortie;
}

namespace {

// Requests are taken out of the incoming bytes with the link's own frame reader; bytes that
// cannot start a frame are dropped one at a time.
std::optional<QByteArray> prochaineRequete(QByteArray& tampon) {
    while (!tampon.isEmpty()) {
        const ExamenTrame examen = ExaminerTrame(tampon, kAdresseProgrammateur);
        if (examen.etat == EtatTrame::Incomplete)
            return std::nullopt;
        if (examen.etat == EtatTrame::Invalide) {
            tampon.remove(0, 1);
            continue;
        }
        const QByteArray trame = tampon.left(examen.longueur);
        tampon.remove(0, examen.longueur);
        return trame;
    }
    return std::nullopt;
}

// The emulator on an in-memory line: requests arrive and answers leave at the line's pace on
// its virtual clock.
class LigneMemoire : public TransportMemoire::Pair {
public:
    explicit LigneMemoire(Emulateur& emulateur)
        : m_emulateur(emulateur) {}

    void recevoir(TransportMemoire& ligne, const QByteArray& octets, qint64 instantNs) override {
        const qint64 duree = m_emulateur.cadence() ? kDureeOctet.count() : 0;
        // A request left incomplete too long is dropped: the device waits for a fresh frame.
        if (!m_entree.isEmpty() && instantNs - m_dernierOctet > kAbandonNs)
            m_entree.clear();
        for (char octet : octets) {
            m_finEntree = std::max(m_finEntree, instantNs) + duree;
            m_entree += octet;
        }
        m_dernierOctet = instantNs;
        while (const std::optional<QByteArray> requete = prochaineRequete(m_entree)) {
            const Emulateur::Reponse reponse = m_emulateur.repondre(*requete);
            const qint64 depart = m_finEntree + reponse.retard.count();
            for (char octet : reponse.octets) {
                m_finSortie = std::max(m_finSortie, depart) + duree;
                ligne.livrer(octet, m_finSortie);
            }
        }
    }

private:
    static constexpr qint64 kAbandonNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(kAbandonTrameIncomplete).count();
    Emulateur& m_emulateur;
    QByteArray m_entree;
    qint64 m_finEntree = 0;
    qint64 m_finSortie = 0;
    qint64 m_dernierOctet = 0;
};

} // namespace

std::shared_ptr<TransportMemoire::Pair> Emulateur::pairMemoire() {
    return std::make_shared<LigneMemoire>(*this);
}

void Emulateur::boucle() {
    // Wake-ups of the paced line are due to the microsecond: no timer slack on this thread.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Fil& fil = *m_fil;

    // A complete request whose last byte has crossed the line, or nothing; `prochaine` is told
    // when the next byte crosses.
    auto extraireRequete = [&](Instant maintenant,
                               Instant& prochaine) -> std::optional<QByteArray> {
        while (!fil.entree.empty() && fil.entree.front().date <= maintenant) {
            fil.arrives += fil.entree.front().octet;
            fil.entree.pop_front();
        }
        if (!fil.entree.empty())
            prochaine = std::min(prochaine, fil.entree.front().date);
        return prochaineRequete(fil.arrives);
    };

    // The answer to a request, queued on the outgoing line.
    auto traiter = [&](const QByteArray& requete, Instant maintenant) {
        const Reponse reponse = repondre(requete);
        const auto duree = cadence() ? kDureeOctet : std::chrono::nanoseconds{0};
        const Instant depart = maintenant + reponse.retard;
        for (char octet : reponse.octets) {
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
        }
        while (auto requete = extraireRequete(maintenant, prochaine))
            traiter(*requete, maintenant);
        if (!fil.arrives.isEmpty() && fil.entree.empty()) {
            if (maintenant - fil.dernierOctetRecu > kAbandonTrameIncomplete)
                fil.arrives.clear();
            else
                prochaine = std::min(prochaine, fil.dernierOctetRecu + kAbandonTrameIncomplete);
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
            const auto duree = cadence() ? kDureeOctet : std::chrono::nanoseconds{0};
            for (ssize_t i = 0; i < lus; ++i) {
                fil.finLigneEntree = std::max(fil.finLigneEntree, arrivee) + duree;
                fil.entree.push_back({tampon[i], fil.finLigneEntree});
            }
            if (lus > 0)
                fil.dernierOctetRecu = arrivee;
        }
    }
}

QString Emulateur::contenuCle(const CleMemoire& cle) const {
    const auto verrou = verrouiller();
    return progsim::contenuCle(cle);
}

} // namespace progsim
