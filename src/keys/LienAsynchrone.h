// The key screens' link to the programmer as requests that return at once: a request runs on
// the blocking link (LienCles) away from the interface's turn of events, and its answer comes
// back as a signal that resumes whoever asked. Nothing here ever waits inside the interface's
// thread. The program's link owns its serial port on a thread of its own; a link that answers at
// once (tests) runs each request in the interface's thread, there and then or at the next turn.
#pragma once

#include "keys/LienCles.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class LienAsynchrone : public QObject {
    Q_OBJECT
public:
    using Travail = std::function<void(LienCles&)>;
    using Suite = std::function<void()>;

    ~LienAsynchrone() override;

    // Hands `travail` to the link and returns at once; `suite` runs in the interface's thread once
    // the link has done it, unless the link was abandoned meanwhile. One request at a time.
    void demander(Travail travail, Suite suite);
    // `suite` runs `secondes` later (0: at the next turn of events), unless abandoned meanwhile.
    virtual void pause(double secondes, Suite suite);
    // Ends the link: no `suite` runs any more, the request under way is cut short and the port
    // closes as soon as it has ended (at once when none is under way).
    virtual void abandonner();
    bool abandonne() const { return m_abandonne; }
    // A request or a pause is under way.
    bool occupe() const { return static_cast<bool>(m_suite); }

signals:
    // Request `numero` was done.
    void repondu(quint64 numero);

protected:
    LienAsynchrone();
    virtual void envoyer(quint64 numero, Travail travail) = 0;

private:
    void reponse(quint64 numero);

    quint64 m_numero = 0;
    quint64 m_attendu = 0;
    Suite m_suite;
    QTimer m_pause;
    bool m_abandonne = false;
};

// A blocking link run on a thread of its own that owns its port, and its own connection to the
// database (store::ConnexionDuFil) for the requests that record. What the programmer library has
// to tell the person on that thread (the port warning, the firmware update and its progress) is
// shown by the interface's thread, the link waiting for it.
class LienFil : public LienAsynchrone {
    Q_OBJECT
public:
    explicit LienFil(std::unique_ptr<LienCles> lien);
    ~LienFil() override;
    void abandonner() override;

protected:
    void envoyer(quint64 numero, Travail travail) override;

private:
    struct Fil;
    std::unique_ptr<Fil> m_fil;
};

// A link that answers in the interface's thread: within the request itself (`differe` false) or
// at the next turn of events. Its pauses are the link's own (a test's link lets no time pass).
class LienImmediat : public LienAsynchrone {
    Q_OBJECT
public:
    explicit LienImmediat(std::unique_ptr<LienCles> lien, bool differe = false);
    ~LienImmediat() override;
    void pause(double secondes, Suite suite) override;
    void abandonner() override;
    LienCles& lien() { return *m_lien; }

protected:
    void envoyer(quint64 numero, Travail travail) override;

private:
    void executer(quint64 numero, const Travail& travail);
    void fermerSiLibre();

    std::unique_ptr<LienCles> m_lien;
    bool m_differe;
    int m_enCours = 0;
    bool m_fermetureDue = false;
};

// The link a key screen's cycle talks through: the screen's blocking link (nouveauLienCles) on a
// thread of its own when it blocks on a line, answering at once otherwise.
std::unique_ptr<LienAsynchrone> nouveauLienAsynchrone();
// The same for a given blocking link.
std::unique_ptr<LienAsynchrone> lienAsynchrone(std::unique_ptr<LienCles> lien);
