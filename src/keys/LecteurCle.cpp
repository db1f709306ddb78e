// Reading the key laid on the programmer.
#include "keys/LecteurCle.h"

#include "keys/CycleLecture.h"
#include "keys/LiaisonProgrammateur.h"
#include "keys/LienAsynchrone.h"
#include "keys/LienCles.h"
#include "programmer/IdentificationCle.h"
#include "programmer/Programmateur.h"
#include "shell/Fichiers.h"

// Every path closes the port before it returns, so the port is free once the read is over. If the
// programmer is not found, `r` keeps its defaults: issue SansProgrammateur and an empty serial.
LecteurCle::Resultat LireCleSurLiaison(LiaisonSerie& liaison, const QString& dossier) {
    LecteurCle::Resultat r;
    using Issue = LecteurCle::Issue;
    if (!ChercherProgrammateur(liaison)) {
        ClosePort(liaison);
        return r;
    }
    // The firmware check comes before identification, so a programmer that is due for an update is
    // never asked to identify a key. Nothing is loaded here.
    if (MiseAJourAttendue(liaison, dossier)) {
        ClosePort(liaison);
        r.issue = Issue::MiseAJourRequise;
        return r;
    }
    // IdentifyKey fills the serial, type and colour through the references. A return of 0 is a
    // read and 2 is no key; any other code is split by whether a serial came back.
    const int identification = IdentifyKey(liaison, r.serie, r.type, r.couleur);
    ClosePort(liaison);
    if (identification == 2) {
        r.issue = Issue::SansCle;
    } else if (identification != 0) {
        // Without a serial the programmer did not answer; with one, the key failed a check.
        r.issue = r.serie.isEmpty() ? Issue::SansProgrammateur : Issue::CleIllisible;
    } else {
        // A key that identified correctly still becomes CleRefusee when TypeRefuse rejects its
        // type.
        r.issue = TypeRefuse(r.type) ? Issue::CleRefusee : Issue::Lue;
    }
    // Only a Lue result carries a serial, so a caller cannot take a refused or unreadable key for
    // a found one. The type and colour are left as they were read.
    if (r.issue != Issue::Lue)
        r.serie.clear();
    return r;
}

LecteurCle::LecteurCle() = default;
LecteurCle::~LecteurCle() = default;

// A call made while a read is under way is dropped, and its `suite` never runs.
void LecteurCle::lire(const QString& dossier, std::function<void(const Resultat&)> suite) {
    if (m_enCours)
        return;
    m_enCours = true;
    // A fresh link for each read: nothing of an earlier read (key, programmer found) carries
    // over, and the port is free again for a key screen opened next.
    m_lien = lienAsynchrone(std::make_unique<LienProgrammateur>(dossier));
    // Both callbacks share the result: the link's thread writes it, then the interface's thread
    // reads it once the answer signal arrives.
    auto resultat = std::make_shared<Resultat>();
    m_lien->demander(
        [resultat, dossier](LienCles& lien) {
            // This cast is valid because the link was built from a LienProgrammateur just above.
            auto& programmateur = static_cast<LienProgrammateur&>(lien);
            *resultat = LireCleSurLiaison(programmateur.liaison(), dossier);
        },
        [this, resultat, suite = std::move(suite)] {
            // The flag is cleared before `suite` runs, so `suite` may start another read itself.
            m_enCours = false;
            suite(*resultat);
        });
}

// The flag is cleared so the next lire goes ahead. The abandoned link is kept until that next read
// replaces it or this object is destroyed.
void LecteurCle::abandonner() {
    m_enCours = false;
    if (m_lien)
        m_lien->abandonner();
}

// Each text is looked up by section and key, and the French text is passed as the fallback.
QString messageLecture(LecteurCle::Issue issue) {
    switch (issue) {
    case LecteurCle::Issue::Lue:
        return {};
    case LecteurCle::Issue::SansProgrammateur:
        return LireTexte("MsgBox", "LireCleSansProg", "Le programmateur n'a pas été trouvé !");
    case LecteurCle::Issue::SansCle:
        return LireTexte("MsgBox", "LireCleAucune",
                         "Aucune clé n'est posée sur le programmateur !*/*"
                         "Posez la clé à rechercher sur le programmateur, puis recommencez.");
    case LecteurCle::Issue::CleIllisible:
        return LireTexte("MsgBox", "LireCleIllisible",
                         "La clé posée sur le programmateur n'a pas pu être identifiée !");
    case LecteurCle::Issue::CleRefusee:
        return LireTexte("MsgBox", "LireCleRefusee",
                         "Cette clé ne peut pas être programmée par Portiva :*/*"
                         "elle ne peut donc pas être enregistrée dans la base.");
    case LecteurCle::Issue::MiseAJourRequise:
        return LireTexte("MsgBox", "LireCleMiseAJour",
                         "Le programmateur doit être mis à jour avant de lire une clé.*/*"
                         "Ouvrez l'écran d'une clé, de programmation par lot ou d'une clé Pass : "
                         "la mise à jour s'y fait. Puis recommencez.");
    }
    // This is reached only for an Issue value outside the listed enumerators.
    return {};
}
