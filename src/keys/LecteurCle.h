// Reads the key laid on the programmer for a screen that only needs to know which key it is (the
// key search finds a badge by it): the programmer search and its version, then one
// identification. It never loads a firmware: a programmer that needs one is said, and the
// person goes to a key screen, where the update is done. The read runs on the link's own thread;
// the outcome comes back to the interface's thread. Each read opens the link and closes it
// again, so that a key screen opened next finds the port free. The only use of the programmer link
// outside the key screens.
#pragma once

#include "programmer/EmiRecep.h"

#include <QString>

#include <functional>
#include <memory>

class LienAsynchrone;

class LecteurCle {
public:
    enum class Issue {
        Lue,               // a key of a type the program records
        SansProgrammateur, // the programmer was not found, or stopped answering
        SansCle,           // no key, or none the programmer can use
        CleIllisible,      // a key that failed identification
        CleRefusee,        // a key of a type the program never programs
        MiseAJourRequise,  // the programmer is to be loaded with a newer firmware first
    };
    struct Resultat {
        Issue issue = Issue::SansProgrammateur;
        QString serie; // eight upper-case hexadecimal digits when read
        int type = 0;
        int couleur = 0;
    };

    // Firmware images (only looked at, never loaded) are in `dossier`. Returns at once; `suite`
    // gets the outcome unless the read was abandoned first. A read under way ignores another.
    void lire(const QString& dossier, std::function<void(const Resultat&)> suite);
    // Ends a read under way: the port closes, the outcome is never handed over.
    void abandonner();
    bool enCours() const { return m_enCours; }

    LecteurCle();
    ~LecteurCle();
    LecteurCle(const LecteurCle&) = delete;
    LecteurCle& operator=(const LecteurCle&) = delete;

private:
    std::unique_ptr<LienAsynchrone> m_lien;
    bool m_enCours = false;
};

// One read on `liaison`, in the calling thread: the search, the version, the identification.
LecteurCle::Resultat LireCleSurLiaison(LiaisonSerie& liaison, const QString& dossier);

// What to tell the person about a read that found no usable key (empty text for Lue).
QString messageLecture(LecteurCle::Issue issue);
