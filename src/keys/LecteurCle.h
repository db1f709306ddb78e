// Reads the key laid on the programmer for a screen that only needs to know which key it is (the
// key search finds a badge by it): the programmer check, with its port warning and firmware
// update, then one identification. Each read opens the link and closes it again, so that a key
// screen opened next finds the port free. The only use of the programmer link outside the key
// screens.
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
    };
    struct Resultat {
        Issue issue = Issue::SansProgrammateur;
        QString serie; // eight upper-case hexadecimal digits when read
        int type = 0;
        int couleur = 0;
    };

    // Firmware images are looked for in `dossier`. Waits with the user interface running: the
    // caller checks afterwards that it is still wanted.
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
