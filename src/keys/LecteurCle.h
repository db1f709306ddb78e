// Reads the key laid on the programmer for a screen that only needs to know which key it is (the
// key search finds a badge by it): the programmer search and its version, then one
// identification. It never loads a firmware: a programmer that needs one is said, and the
// person goes to a key screen, where the update is done. Each read opens the link and closes it
// again, so that a key screen opened next finds the port free. The only use of the programmer link
// outside the key screens.
#pragma once

#include "programmer/EmiRecep.h"

#include <QString>

#include <memory>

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

    // Firmware images (only looked at, never loaded) are in `dossier`. Waits with the user
    // interface running: the caller checks afterwards that it is still wanted.
    Resultat lire(const QString& dossier);
    // Closes the link: a read under way ends at its next wait, as with a programmer unplugged.
    void abandonner();
    bool enCours() const { return m_enCours; }

private:
    std::unique_ptr<LiaisonSerie> m_liaison;
    bool m_enCours = false;
};

// What to tell the person about a read that found no usable key (empty text for Lue).
QString messageLecture(LecteurCle::Issue issue);
