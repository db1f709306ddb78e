// Requests to the programmer that return at once, answered by signal.
#include "keys/LienAsynchrone.h"

#include "programmer/Signalements.h"
#include "store/Base.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

LienAsynchrone::LienAsynchrone() {
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, [this] { reponse(m_attendu); });
    connect(this, &LienAsynchrone::repondu, this, &LienAsynchrone::reponse);
}

LienAsynchrone::~LienAsynchrone() = default;

void LienAsynchrone::demander(Travail travail, Suite suite) {
    if (m_abandonne)
        return;
    m_suite = std::move(suite);
    m_attendu = ++m_numero;
    envoyer(m_attendu, std::move(travail));
}

void LienAsynchrone::pause(double secondes, Suite suite) {
    if (m_abandonne)
        return;
    m_suite = std::move(suite);
    m_attendu = ++m_numero;
    m_pause.start(static_cast<int>(std::lround(std::max(0.0, secondes) * 1000)));
}

void LienAsynchrone::abandonner() {
    m_abandonne = true;
    m_pause.stop();
    m_suite = {};
}

void LienAsynchrone::reponse(quint64 numero) {
    // A late answer (after leaving, or of a request given up) finds no one waiting for it.
    if (m_abandonne || numero != m_attendu || !m_suite)
        return;
    // The suite may end the link's owner, and the link with it: nothing of the link is touched
    // once it has run.
    const Suite suite = std::move(m_suite);
    m_suite = {};
    suite();
}

// --- On a thread of its own ---

namespace {

// What the programmer library tells the person from the link's thread, shown by the interface's
// thread. The link's thread waits for what must be seen before it goes on (the port warning,
// the update notice), but never past the link's end: the interface may be waiting for it.
class SignalementsRelais : public Signalements {
public:
    explicit SignalementsRelais(std::shared_ptr<std::atomic<bool>> arret)
        : m_arret(std::move(arret)) {}

    void portIndisponible(const QString& texte) override {
        relayer([texte] { signalements().portIndisponible(texte); }, true);
    }
    void annoncerMiseAJour() override {
        relayer([] { signalements().annoncerMiseAJour(); }, true);
    }
    void progressionMiseAJour(int faits, int total) override {
        relayer([faits, total] { signalements().progressionMiseAJour(faits, total); }, false);
    }
    void imageRefusee(const QString& fichier, const QString& raison) override {
        relayer([fichier, raison] { signalements().imageRefusee(fichier, raison); }, true);
    }
    void finMiseAJour() override {
        relayer([] { signalements().finMiseAJour(); }, true);
    }
    void echecMiseAJour() override {
        relayer([] { signalements().echecMiseAJour(); }, true);
    }
    void supportNonTraite(const QString& texte) override {
        relayer([texte] { signalements().supportNonTraite(texte); }, true);
    }

private:
    void relayer(std::function<void()> action, bool attendre) {
        if (*m_arret || !QCoreApplication::instance())
            return;
        auto fait = std::make_shared<QSemaphore>(0);
        const std::shared_ptr<std::atomic<bool>> arret = m_arret;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [action = std::move(action), fait, arret] {
                if (!*arret)
                    action();
                fait->release();
            },
            Qt::QueuedConnection);
        if (!attendre)
            return;
        while (!fait->tryAcquire(1, 20)) {
            if (*m_arret)
                return;
        }
    }

    std::shared_ptr<std::atomic<bool>> m_arret;
};

} // namespace

struct LienFil::Fil : QThread {
    Fil(LienFil& proprietaire, std::unique_ptr<LienCles> lien)
        : m_proprietaire(proprietaire)
        , m_lien(std::move(lien)) {}

    void run() override {
        // The statements of requests that record a key run on this thread's own connection.
        const store::ConnexionDuFil connexion;
        SignalementsRelais relais(m_arret);
        installerSignalementsDuFil(&relais);
        m_lien->preparer();
        for (;;) {
            std::pair<quint64, Travail> demande;
            {
                std::unique_lock verrou(m_verrou);
                m_condition.wait(verrou, [this] { return m_fin || !m_file.empty(); });
                if (m_fin)
                    break;
                demande = std::move(m_file.front());
                m_file.pop_front();
            }
            demande.second(*m_lien);
            // Queued to the interface's thread, where the link lives.
            emit m_proprietaire.repondu(demande.first);
        }
        m_lien->fermer();
        // The port is the thread's: it goes with it. Taken under the lock, so that terminer()
        // never interrupts a link being deleted.
        std::unique_ptr<LienCles> lien;
        {
            const std::lock_guard verrou(m_verrou);
            lien = std::move(m_lien);
        }
        lien.reset();
        installerSignalementsDuFil(nullptr);
    }

    void ajouter(quint64 numero, Travail travail) {
        {
            const std::lock_guard verrou(m_verrou);
            m_file.emplace_back(numero, std::move(travail));
        }
        m_condition.notify_one();
    }

    void terminer() {
        *m_arret = true;
        {
            const std::lock_guard verrou(m_verrou);
            m_fin = true;
            m_file.clear();
            // Cuts the request under way short; the link's thread may be ending meanwhile.
            if (m_lien)
                m_lien->interrompre();
        }
        m_condition.notify_one();
    }

    LienFil& m_proprietaire;
    std::unique_ptr<LienCles> m_lien;
    std::shared_ptr<std::atomic<bool>> m_arret = std::make_shared<std::atomic<bool>>(false);
    std::mutex m_verrou;
    std::condition_variable m_condition;
    std::deque<std::pair<quint64, Travail>> m_file;
    bool m_fin = false;
};

LienFil::LienFil(std::unique_ptr<LienCles> lien)
    : m_fil(std::make_unique<Fil>(*this, std::move(lien))) {
    m_fil->setObjectName(QStringLiteral("LienProgrammateur"));
    m_fil->start();
}

LienFil::~LienFil() {
    LienFil::abandonner();
    // The request under way ends within a few milliseconds of the interruption.
    m_fil->wait();
}

void LienFil::abandonner() {
    LienAsynchrone::abandonner();
    m_fil->terminer();
}

void LienFil::envoyer(quint64 numero, Travail travail) {
    m_fil->ajouter(numero, std::move(travail));
}

// --- In the interface's thread ---

LienImmediat::LienImmediat(std::unique_ptr<LienCles> lien, bool differe)
    : m_lien(std::move(lien))
    , m_differe(differe) {}

LienImmediat::~LienImmediat() {
    m_lien->fermer();
}

void LienImmediat::envoyer(quint64 numero, Travail travail) {
    if (!m_differe) {
        executer(numero, travail);
        return;
    }
    QTimer::singleShot(0, this, [this, numero, travail = std::move(travail)] {
        if (!abandonne())
            executer(numero, travail);
    });
}

void LienImmediat::executer(quint64 numero, const Travail& travail) {
    ++m_enCours;
    travail(*m_lien);
    --m_enCours;
    fermerSiLibre();
    emit repondu(numero);
}

void LienImmediat::pause(double secondes, Suite suite) {
    // The link's own pause stands for the time passing: it may run what the person does
    // meanwhile (a test's link) and lets no time pass itself.
    demander([secondes](LienCles& lien) { lien.pause(secondes); }, std::move(suite));
}

void LienImmediat::abandonner() {
    LienAsynchrone::abandonner();
    m_fermetureDue = true;
    fermerSiLibre();
}

void LienImmediat::fermerSiLibre() {
    // A request under way still uses the port: it is closed when that request ends.
    if (m_fermetureDue && m_enCours == 0) {
        m_fermetureDue = false;
        m_lien->fermer();
    }
}

std::unique_ptr<LienAsynchrone> lienAsynchrone(std::unique_ptr<LienCles> lien) {
    if (lien->bloquant())
        return std::make_unique<LienFil>(std::move(lien));
    const bool differe = lien->repondDiffere();
    return std::make_unique<LienImmediat>(std::move(lien), differe);
}

std::unique_ptr<LienAsynchrone> nouveauLienAsynchrone() {
    return lienAsynchrone(nouveauLienCles());
}
