// What the key reading cycle asks of the programmer link, and the one adapter onto the programmer
// library. The cycle and the key screens know only this interface, so that a change of the link's
// own interface moves the adapter alone; tests give the cycle a link of their own.
#pragma once

#include "programmer/CodesCanons.h"
#include "programmer/EmiRecep.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

// What the programmer says of the key lying on it.
enum class Presence {
    Identifiee,        // a key, with its serial, type and colour
    SansProgrammateur, // the programmer does not answer
    SansCle,           // no key, or a key that cannot be used
};

struct CleLue {
    QString serie; // eight upper-case hexadecimal digits
    int type = 0;
    int couleur = 0;
};

class LienCles {
public:
    virtual ~LienCles() = default;

    // Finds the programmer (loading a newer firmware when there is one): true when found.
    virtual bool verifierProgrammateur() = 0;
    virtual Presence identifier(CleLue& cle) = 0;
    // Reads the memory that holds the key's door codes (up to 40 bytes into `zone`).
    virtual bool lireZoneCanons(const QString& serie, int type, QByteArray& zone) = 0;
    // The key's door-code list, entries 0 to 10.
    virtual bool lireCanons(const QString& serie, int type, const QByteArray& zone,
                            ListeCanons& liste) = 0;
    virtual bool lireCodeSmuc(const QString& serie, int type, QString& code) = 0;
    // Writes the key's radio record; true when written.
    virtual bool ecrireCodesHf(const QString& serie, int type, const QStringList& codesHf,
                               const QString& serieRemplacee) = 0;
    // Writes the door-code list; true when written.
    virtual bool ecrireCanons(const QString& serie, int type, const ListeCanons& liste) = 0;
    virtual void fermer() = 0;
    // Lets `secondes` pass on the link (a test's link runs what the person does meanwhile). The
    // key cycle's own pauses are timers of its asynchronous link (LienAsynchrone).
    virtual void pause(double secondes) = 0;

    // Whether the link blocks on a line: it then runs on a thread of its own (LienFil).
    virtual bool bloquant() const { return false; }
    // A link that does not block answers within the request, or at the next turn of events when
    // this holds (a test's link standing for the program's).
    virtual bool repondDiffere() const { return false; }
    // Called on the link's own thread before its first request.
    virtual void preparer() {}
    // From any thread: the request under way ends soon and no port opens any more.
    virtual void interrompre() {}
};

// The link of a key screen on the programmer library: its own serial link, firmware images
// looked for in `dossierFirmware`.
class LienProgrammateur : public LienCles {
public:
    explicit LienProgrammateur(QString dossierFirmware);

    bool verifierProgrammateur() override;
    Presence identifier(CleLue& cle) override;
    bool lireZoneCanons(const QString& serie, int type, QByteArray& zone) override;
    bool lireCanons(const QString& serie, int type, const QByteArray& zone,
                    ListeCanons& liste) override;
    bool lireCodeSmuc(const QString& serie, int type, QString& code) override;
    bool ecrireCodesHf(const QString& serie, int type, const QStringList& codesHf,
                       const QString& serieRemplacee) override;
    bool ecrireCanons(const QString& serie, int type, const ListeCanons& liste) override;
    void fermer() override;
    void pause(double secondes) override;
    bool bloquant() const override { return true; }
    // Makes the serial link: on the thread that will use it, which then owns the port.
    void preparer() override;
    void interrompre() override;

    LiaisonSerie& liaison();

private:
    QString m_dossier;
    std::mutex m_verrou; // guards the link's making against an interruption from elsewhere
    bool m_interrompu = false;
    std::unique_ptr<LiaisonSerie> m_liaison;
};

// The link a key screen opens: a LienProgrammateur on the application folder, unless a benchmark
// or a test installed its own maker (an empty function restores the default).
using FabriqueLienCles = std::function<std::unique_ptr<LienCles>()>;
void definirFabriqueLienCles(FabriqueLienCles fabrique);
std::unique_ptr<LienCles> nouveauLienCles();
