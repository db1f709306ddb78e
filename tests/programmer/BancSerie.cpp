// Pseudo-terminals and the port map of the tests.
#include "BancSerie.h"

#include "programmer/EmiRecep.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// The terminal side is put in raw mode, so bytes pass through unchanged with no echo or line
// editing. The far side is made non-blocking, so `lireTout` stops when nothing is left instead of
// waiting.
PseudoTerminal::PseudoTerminal() {
    termios ligne{};
    cfmakeraw(&ligne);
    char nom[256] = {};
    if (::openpty(&m_maitre, &m_esclave, nom, &ligne, nullptr) != 0)
        qFatal("openpty failed");
    ::fcntl(m_maitre, F_SETFL, ::fcntl(m_maitre, F_GETFL) | O_NONBLOCK);
    // `openpty` writes the terminal side's device name into `nom`. That name is what `muet` puts
    // behind a port number.
    m_chemin = QString::fromLocal8Bit(nom);
}

PseudoTerminal::~PseudoTerminal() {
    debrancher();
}

// Both descriptors are reset to -1, so a later call, such as the destructor after a test has
// already unplugged the device, closes nothing a second time.
void PseudoTerminal::debrancher() {
    if (m_esclave >= 0)
        ::close(m_esclave);
    if (m_maitre >= 0)
        ::close(m_maitre);
    m_esclave = m_maitre = -1;
}

void PseudoTerminal::ecrire(const QByteArray& octets) {
    // A short write is recorded as a test failure through `QCOMPARE`, which returns from this
    // function only, not from the calling test.
    QCOMPARE(::write(m_maitre, octets.constData(), octets.size()), octets.size());
}

// Reads in 256-byte pieces until `read` returns 0 or -1. With the far side non-blocking, -1 comes
// as soon as the buffer is drained, so an empty result means no request is pending.
QByteArray PseudoTerminal::lireTout() {
    QByteArray tout;
    char tampon[256];
    ssize_t lus = 0;
    while ((lus = ::read(m_maitre, tampon, sizeof tampon)) > 0)
        tout.append(tampon, lus);
    return tout;
}

namespace {

class PairSilencieux : public TransportMemoire::Pair {
public:
    // Drops every request, so any wait on this port runs until its limit.
    void recevoir(TransportMemoire&, const QByteArray&, qint64) override {}
};

class PairBavard : public TransportMemoire::Pair {
public:
    explicit PairBavard(QByteArray reponse)
        : m_reponse(std::move(reponse)) {}
    // Ignores the request's content and hands back every byte of the fixed reply at the request's
    // own instant, so on the virtual clock it takes no time.
    void recevoir(TransportMemoire& ligne, const QByteArray&, qint64 instantNs) override {
        for (char octet : m_reponse)
            ligne.livrer(octet, instantNs);
    }

private:
    QByteArray m_reponse;
};

// A bare pseudo-terminal that answers each request with fixed bytes, on a thread of its own.
class TerminalBavard {
public:
    // `m_fil` is the last field declared, so the thread starts only after `m_pty`, `m_reponse` and
    // `m_arret` are set. Moving it up would let `boucle` read fields that are not yet built.
    TerminalBavard(PseudoTerminal& pty, QByteArray reponse)
        : m_pty(pty)
        , m_reponse(std::move(reponse))
        , m_fil([this] { boucle(); }) {}
    // The loop checks the flag between 2 ms sleeps, so `join` returns within about one poll.
    ~TerminalBavard() {
        m_arret = true;
        m_fil.join();
    }

private:
    // Any non-empty read counts as one request, so several requests that arrive within one poll
    // get a single reply.
    void boucle() {
        while (!m_arret) {
            if (!m_pty.lireTout().isEmpty())
                m_pty.ecrire(m_reponse);
            QThread::msleep(2);
        }
    }
    PseudoTerminal& m_pty;
    QByteArray m_reponse;
    std::atomic<bool> m_arret = false;
    std::thread m_fil;
};

} // namespace

// Wraps the thread objects so that the header needs no sight of `TerminalBavard`, which lives in
// the unnamed namespace here.
struct BancSerie::Bavards {
    QList<std::shared_ptr<TerminalBavard>> terminaux;
};

BancSerie::BancSerie(Ligne ligne)
    : m_ligne(ligne)
    , m_bavards(std::make_unique<Bavards>()) {
    // Notes every number it resolves. A number with no branched path maps to a path under
    // /nonexistent that cannot open; port 3, for example, gives "/nonexistent/COM3".
    definirResolveurPort([this](int numero) {
        portsEssayes.append(numero);
        return m_ports.value(numero, QStringLiteral("/nonexistent/COM%1").arg(numero));
    });
    if (m_ligne == Ligne::Memoire)
        definirFabriqueTransport([this] {
            // Every link made while the bench lives resolves through `m_pairs`. A number with no
            // pair yields an empty `shared_ptr`.
            return std::make_unique<TransportMemoire>([this](int numero) {
                portsEssayes.append(numero);
                return m_pairs.value(numero);
            });
        });
}

BancSerie::~BancSerie() {
    // The answering threads hold references to terminals in `m_muets`, so they are stopped first.
    // The hooks are then cleared so no later link calls lambdas that capture this dead object.
    m_bavards.reset();
    definirFabriqueTransport({});
    definirResolveurPort({});
}

void BancSerie::brancher(int numero, const QString& chemin) {
    m_ports[numero] = chemin;
}

// Each emulator is kept in `m_emulateurs`, so the returned reference stays valid for the bench's
// life. In memory it is not started and only its pair is registered.
progsim::Emulateur& BancSerie::emulateur(int numero, int modele, int version) {
    auto emulateur = std::make_shared<progsim::Emulateur>(modele, version);
    m_emulateurs.append(emulateur);
    if (m_ligne == Ligne::Memoire) {
        m_pairs[numero] = emulateur->pairMemoire();
        return *emulateur;
    }
    QString erreur;
    if (!emulateur->demarrer(&erreur))
        qFatal("emulator: %s", qPrintable(erreur));
    brancher(numero, emulateur->cheminPeripherique());
    return *emulateur;
}

PseudoTerminal& BancSerie::muet(int numero) {
    if (m_ligne != Ligne::PseudoTerminal)
        qFatal("muet: pseudo-terminals only");
    // Kept in `m_muets`, so the returned reference outlives the call.
    auto pty = std::make_shared<PseudoTerminal>();
    brancher(numero, pty->chemin());
    m_muets.append(pty);
    return *pty;
}

void BancSerie::silencieux(int numero) {
    if (m_ligne == Ligne::Memoire)
        m_pairs[numero] = std::make_shared<PairSilencieux>();
    else
        muet(numero);
}

void BancSerie::bavard(int numero, const QByteArray& reponse) {
    if (m_ligne == Ligne::Memoire) {
        m_pairs[numero] = std::make_shared<PairBavard>(reponse);
        return;
    }
    // The thread answers on the terminal that `muet` has just put behind the port.
    m_bavards->terminaux.append(std::make_shared<TerminalBavard>(muet(numero), reponse));
}
