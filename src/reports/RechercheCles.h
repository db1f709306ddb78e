// The key search's data: the manager's residences and stairwells for the filters, and every key of
// the manager read once per opening of the search screen, which then filters and orders in memory
// at each change of a filter (a few milliseconds even on sites of hundreds of thousands of keys).
// The screen shows the first rows and the number of keys at once, then reads the whole list a
// slice at a time.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QElapsedTimer;
class QSqlQuery;

namespace recherche {

// One row of the manager's residences left-joined to their stairwells, in residence then stairwell
// name order; `idCage` is 0 (and `nomCage` empty) for a residence without stairwell.
struct ResidenceCage {
    qint32 idRes = 0;
    QString nomRes;
    qint32 idCage = 0;
    QString nomCage;
};

// A read of the database: what it gave, or the database's message when it failed.
template <typename T> struct Lecture {
    T valeur{};
    QString erreur; // empty when the read succeeded
    bool ok() const { return erreur.isEmpty(); }
};

Lecture<QList<ResidenceCage>> lireResidencesCages(qint32 idGest);

// The manager's keys: each key points at its apartment, each apartment at its stairwell, each
// stairwell at its residence (indexes into the vectors, not identifiers), so that a name is held
// once however many keys share it.
struct Residence {
    qint32 id = 0;
    QString nom;
};
struct Cage {
    qint32 id = 0;
    int residence = 0;
    QString nom;
};
struct Appart {
    qint32 id = 0;
    int cage = 0;
    QString nom;
};
struct Cle {
    qint32 id = 0;
    int appart = 0;
    QString serie; // SERIALGRAVE; null when the column is NULL
    // The serial in upper case, as the serial filter looks into it: the same text as `serie`
    // (nothing copied) for the usual upper-case serials.
    QString serieMajuscules;
    qint16 couleur = -1; // colour code; -1 for none (NULL, empty or unreadable)
};

struct ClesGestionnaire {
    std::vector<Residence> residences;
    std::vector<Cage> cages;
    std::vector<Appart> apparts;
    // In search order: serial descending, then residence, stairwell and apartment names, each
    // ascending, letter case ignored.
    std::vector<Cle> cles;

    const Appart& appart(const Cle& c) const { return apparts[std::size_t(c.appart)]; }
    const Cage& cage(const Cle& c) const { return cages[std::size_t(appart(c).cage)]; }
    const Residence& residence(const Cle& c) const {
        return residences[std::size_t(cage(c).residence)];
    }
};

// Every key of an apartment of a stairwell of a residence of manager `idGest`, read at once.
Lecture<ClesGestionnaire> lireClesGestionnaire(qint32 idGest);

// How the search screen reads the manager's keys: at once when there are few; else the first rows
// and the number of keys first, the rest after.
struct Decoupage {
    int lignes = 100; // rows shown first: a screenful and more
    // Up to this many keys are read at once: about as fast as the first rows of a larger list, and
    // the first rows would be found among every manager's keys.
    int luesDUnCoup = 5000;
    qint64 trancheMs = 12; // each slice of the rest, short enough for keys typed to be answered
};

// The first rows of the list of every key of the manager, in search order, and the number of keys.
struct PremieresCles {
    // The keys whose serial comes before every key not read; at most `Decoupage::lignes` keys.
    // Fewer when keys of equal serials straddle the limit: none of them is then taken, since the
    // order among them is known only with all of them.
    ClesGestionnaire cles;
    // The number of keys of the manager when `complete`; else how many there are at least: the
    // count stops past `Decoupage::luesDUnCoup`, so that opening does not join every key (the
    // exact number comes with the rest of the list).
    int total = 0;
    bool complete = false; // `cles` holds every key of the manager
};
Lecture<PremieresCles> lirePremieresCles(qint32 idGest, const Decoupage& decoupage = {});

struct RangCle;

// Reads every key of manager `idGest` a slice at a time, so that the interface keeps answering on
// large sites. The three reads do not see one state of the database: a key whose apartment (or an
// apartment whose stairwell) was not read is left out, never listed half.
class LectureCles {
public:
    explicit LectureCles(qint32 idGest);
    ~LectureCles();
    LectureCles(const LectureCles&) = delete;
    LectureCles& operator=(const LectureCles&) = delete;

    // Reads for about `budgetMs` milliseconds; true once the read is over (read or failed).
    bool avancer(qint64 budgetMs);
    // The manager's keys read so far: as many keys as that at least.
    int clesLues() const { return int(m_cles.cles.size()); }
    bool finie() const { return m_etape == Etape::Finie; }
    // The keys in search order, or the database's message; once the read is over.
    Lecture<ClesGestionnaire> prendre();

private:
    // The three reads, then the ordering of the keys and their moving into that order.
    enum class Etape { Cages, Apparts, Cles, Tri, Rangement, Finie };
    bool lireRequete(const QElapsedTimer& chrono, qint64 budgetMs);
    bool ouvrirEtape();
    void lireLigne();
    void terminerEtape();
    bool ranger(const QElapsedTimer& chrono, qint64 budgetMs);
    void echouer(const QString& erreur);

    qint32 m_idGest;
    Etape m_etape = Etape::Cages;
    std::unique_ptr<QSqlQuery> m_requete;
    QHash<qint32, int> m_index; // the rows of the step before, by identifier
    QHash<qint32, int> m_residences;
    ClesGestionnaire m_cles;
    std::vector<int> m_rangAppart; // while the keys are read
    std::vector<RangCle> m_rangs;  // of the keys read, then in search order
    std::vector<Cle> m_ordonnees;  // the keys moved so far into search order
    QString m_erreur;
};

// The filters of one search; empty text is no filter.
struct Filtres {
    std::optional<qint32> idRes;
    std::optional<qint32> idCage;
    QString appart;
    QString serie;
    std::optional<int> couleur;
};

// The keys (indexes into `cles`, in its order) that pass every filter that is set. A text is
// looked for as plain text anywhere in the apartment name or the serial, letter case ignored:
// quotes, %, _, * and \ are characters like any other.
std::vector<int> filtrer(const ClesGestionnaire& cles, const Filtres& filtres);

} // namespace recherche
