// The key search's statements, and its filtering and ordering in memory.
#include "reports/RechercheCles.h"

#include "keys/CouleursCles.h"
#include "store/Base.h"
#include "store/Requete.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QStringMatcher>
#include <QVariantList>

#include <algorithm>
#include <limits>
#include <numeric>

namespace recherche {

namespace {

// A forward-only query (the driver keeps no copy of the rows read) run with `valeurs` bound.
bool lire(QSqlQuery& q, const QString& sql, const QVariantList& valeurs, QString& erreur) {
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        erreur = q.lastError().text();
        return false;
    }
    for (const QVariant& valeur : valeurs)
        q.addBindValue(valeur);
    if (!q.exec()) {
        erreur = q.lastError().text();
        return false;
    }
    return true;
}

bool lire(QSqlQuery& q, const QString& sql, qint32 idGest, QString& erreur) {
    return lire(q, sql, QVariantList{idGest}, erreur);
}

// The key of a row whose first columns are the key's ID, IDAPPART, SERIALGRAVE and COULEUR.
Cle cleDeLaLigne(const QSqlQuery& q, int appart) {
    const QString serie = q.value(2).toString();
    return {q.value(0).toInt(), appart, serie, serie.toUpper(),
            qint16(codeCouleur(q.value(3)).value_or(-1))};
}

// The index in `cles.residences` of the residence of identifier `q.value(colonneId)`, added with
// the name in `q.value(colonneNom)` when new.
int indexResidence(ClesGestionnaire& cles, QHash<qint32, int>& index, const QSqlQuery& q,
                   int colonneId, int colonneNom) {
    const qint32 id = q.value(colonneId).toInt();
    auto r = index.find(id);
    if (r == index.end()) {
        r = index.insert(id, int(cles.residences.size()));
        cles.residences.push_back({id, q.value(colonneNom).toString()});
    }
    return *r;
}

// The message of a read that stopped part way (the database went away under it).
bool finDeLecture(const QSqlQuery& q, QString& erreur) {
    if (q.lastError().isValid()) {
        erreur = q.lastError().text();
        return false;
    }
    return true;
}

// A read that failed without a message of the database still says so.
QString messageOuDefaut(const QString& erreur) {
    return erreur.trimmed().isEmpty() ? QStringLiteral("Erreur de lecture de la base de données")
                                      : erreur;
}

const QString kJointureGestionnaire =
    QStringLiteral("JOIN Cage c ON c.ID = a.IDCAGE JOIN Residence r ON r.ID = c.IDRES "
                   "WHERE r.IDGEST = ?");

// Rank of each apartment in residence, stairwell and apartment name order (letter case ignored;
// equal names keep the order of their identifiers).
std::vector<int> rangsApparts(const ClesGestionnaire& cles) {
    // Each element's sort key is made once, not at every comparison.
    const auto rangs = [](const auto& elements, const auto& cle) {
        using Cle = decltype(cle(elements.front()));
        std::vector<std::pair<Cle, int>> tries;
        tries.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i)
            tries.emplace_back(cle(elements[i]), int(i));
        std::sort(tries.begin(), tries.end());
        std::vector<int> rang(elements.size());
        for (std::size_t i = 0; i < tries.size(); ++i)
            rang[std::size_t(tries[i].second)] = int(i);
        return rang;
    };
    const auto nom = [](const QString& t) { return t.toUpper(); };
    const std::vector<int> rangRes =
        rangs(cles.residences, [&](const Residence& r) { return std::pair(nom(r.nom), r.id); });
    const std::vector<int> rangCage = rangs(cles.cages, [&](const Cage& c) {
        return std::tuple(rangRes[std::size_t(c.residence)], nom(c.nom), c.id);
    });
    return rangs(cles.apparts, [&](const Appart& a) {
        return std::tuple(rangCage[std::size_t(a.cage)], nom(a.nom), a.id);
    });
}

// A serial's first eight characters, case folded as the comparison of longer serials and the
// database's case-blind order fold them, packed into two integers, so that most comparisons of the
// sort are two integer comparisons; longer serials compare in full when their first eight
// characters are equal.
struct CleSerie {
    quint64 debut = 0;
    quint64 suite = 0;
    bool longue = false;

    explicit CleSerie(const QString& serie)
        : longue(serie.size() > 8) {
        for (qsizetype i = 0; i < 8; ++i) {
            const quint64 c = i < serie.size() ? serie[i].toCaseFolded().unicode() : 0;
            (i < 4 ? debut : suite) = ((i < 4 ? debut : suite) << 16) | c;
        }
    }
};

} // namespace

// One key's place in the search order, made once per key rather than at each comparison.
struct RangCle {
    CleSerie serie;
    int appart; // the rank of the key's apartment
    qint32 id;
    int index; // of the key in the list read

    RangCle(const Cle& cle, const std::vector<int>& rangAppart, int indexCle)
        : serie(cle.serie)
        , appart(rangAppart[std::size_t(cle.appart)])
        , id(cle.id)
        , index(indexCle) {}
};

namespace {

int comparerSeries(const CleSerie& a, const QString& texteA, const CleSerie& b,
                   const QString& texteB) {
    if (a.debut != b.debut)
        return a.debut < b.debut ? -1 : 1;
    if (a.suite != b.suite)
        return a.suite < b.suite ? -1 : 1;
    if (!a.longue && !b.longue)
        return 0;
    return QStringView(texteA).compare(QStringView(texteB), Qt::CaseInsensitive);
}

// Serial descending, then residence, stairwell and apartment names ascending.
void trier(std::vector<RangCle>& rangs, const std::vector<Cle>& cles) {
    std::sort(rangs.begin(), rangs.end(), [&cles](const RangCle& a, const RangCle& b) {
        const int s = comparerSeries(a.serie, cles[std::size_t(a.index)].serie, b.serie,
                                     cles[std::size_t(b.index)].serie);
        if (s != 0)
            return s > 0;
        return std::pair(a.appart, a.id) < std::pair(b.appart, b.id);
    });
}

// Puts a few keys in search order at once.
void ordonner(ClesGestionnaire& cles) {
    const std::vector<int> rangAppart = rangsApparts(cles);
    std::vector<RangCle> rangs;
    rangs.reserve(cles.cles.size());
    for (std::size_t i = 0; i < cles.cles.size(); ++i)
        rangs.emplace_back(cles.cles[i], rangAppart, int(i));
    trier(rangs, cles.cles);
    std::vector<Cle> ordonnees;
    ordonnees.reserve(rangs.size());
    for (const RangCle& r : rangs)
        ordonnees.push_back(std::move(cles.cles[std::size_t(r.index)]));
    cles.cles = std::move(ordonnees);
}

} // namespace

Lecture<QList<ResidenceCage>> lireResidencesCages(qint32 idGest) {
    Lecture<QList<ResidenceCage>> lecture;
    QSqlQuery q(store::base());
    if (!lire(q,
              QStringLiteral("SELECT r.ID, r.NOM, c.ID, c.NOM FROM Residence r "
                             "LEFT JOIN Cage c ON c.IDRES = r.ID WHERE r.IDGEST = ? "
                             "ORDER BY r.NOM, r.ID, c.NOM, c.ID"),
              idGest, lecture.erreur)) {
        lecture.erreur = messageOuDefaut(lecture.erreur);
        return lecture;
    }
    while (q.next()) {
        lecture.valeur.append(
            {q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString()});
    }
    if (!finDeLecture(q, lecture.erreur)) {
        lecture.erreur = messageOuDefaut(lecture.erreur);
        lecture.valeur.clear();
    }
    return lecture;
}

namespace {

// Whether the key `k` is one of manager `?`'s: a condition the database can test key by key while
// it walks its serial index, so that the first keys in serial order come without ordering them all.
const QString kCleDuGestionnaire =
    QStringLiteral("EXISTS (SELECT 1 FROM Appart a JOIN Cage c ON c.ID = a.IDCAGE "
                   "JOIN Residence r ON r.ID = c.IDRES WHERE a.ID = k.IDAPPART AND r.IDGEST = ?)");

// The first `lignes` keys of the manager in serial order, their `appart` holding the apartment's
// identifier.
bool lirePremieresSeries(std::vector<Cle>& cles, qint32 idGest, int lignes, QString& erreur) {
    QSqlQuery q(store::base());
    if (!lire(
            q,
            QStringLiteral("SELECT k.ID, k.IDAPPART, k.SERIALGRAVE, k.COULEUR FROM Cles k WHERE ") +
                kCleDuGestionnaire + QStringLiteral(" ORDER BY k.SERIALGRAVE DESC LIMIT ?"),
            {idGest, lignes}, erreur))
        return false;
    while (q.next())
        cles.push_back(cleDeLaLigne(q, q.value(1).toInt()));
    return finDeLecture(q, erreur);
}

// Drops the last keys that share their serial: keys of that serial may remain unread.
void retirerDerniereSerie(std::vector<Cle>& cles) {
    const CleSerie derniere(cles.back().serie);
    const QString texte = cles.back().serie;
    while (!cles.empty() &&
           comparerSeries(CleSerie(cles.back().serie), cles.back().serie, derniere, texte) == 0)
        cles.pop_back();
}

// The apartments, stairwells and residences of `cles` (whose `appart` holds the apartment's
// identifier on entry, its index in `resultat.apparts` on return).
bool lireLieux(ClesGestionnaire& resultat, std::vector<Cle> cles, QString& erreur) {
    QSet<qint32> vus;
    QStringList marques;
    QVariantList ids;
    for (const Cle& c : cles) {
        if (vus.contains(c.appart))
            continue;
        vus.insert(c.appart);
        ids.append(c.appart);
        marques.append(QStringLiteral("?"));
    }
    if (ids.isEmpty())
        return true;
    QSqlQuery q(store::base());
    if (!lire(q,
              QStringLiteral("SELECT a.ID, a.NOM, c.ID, c.NOM, r.ID, r.NOM FROM Appart a "
                             "JOIN Cage c ON c.ID = a.IDCAGE JOIN Residence r ON "
                             "r.ID = c.IDRES WHERE a.ID IN (%1)")
                  .arg(marques.join(QLatin1Char(','))),
              ids, erreur))
        return false;
    QHash<qint32, int> residences;
    QHash<qint32, int> cages;
    QHash<qint32, int> apparts;
    while (q.next()) {
        const int residence = indexResidence(resultat, residences, q, 4, 5);
        const qint32 idCage = q.value(2).toInt();
        auto c = cages.find(idCage);
        if (c == cages.end()) {
            c = cages.insert(idCage, int(resultat.cages.size()));
            resultat.cages.push_back({idCage, residence, q.value(3).toString()});
        }
        apparts.insert(q.value(0).toInt(), int(resultat.apparts.size()));
        resultat.apparts.push_back({q.value(0).toInt(), *c, q.value(1).toString()});
    }
    if (!finDeLecture(q, erreur))
        return false;
    for (Cle& c : cles) {
        const auto appart = apparts.constFind(c.appart);
        if (appart == apparts.cend())
            continue;
        c.appart = *appart;
        resultat.cles.push_back(std::move(c));
    }
    return true;
}

// Every key of the manager, read at once.
Lecture<ClesGestionnaire> lireToutes(qint32 idGest) {
    LectureCles lecture(idGest);
    while (!lecture.avancer(std::numeric_limits<qint64>::max())) {
    }
    return lecture.prendre();
}

// The manager's keys counted up to `plafond`: the count stops there instead of joining every key
// (on the server a join over every key costs far more than its first rows).
bool compterCles(qint32 idGest, int plafond, int& total, QString& erreur) {
    QSqlQuery q(store::base());
    if (!lire(q,
              QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM Cles k JOIN Appart a ON "
                             "a.ID = k.IDAPPART ") +
                  kJointureGestionnaire + QStringLiteral(" LIMIT ?) t"),
              {idGest, plafond}, erreur))
        return false;
    total = q.next() ? q.value(0).toInt() : 0;
    return finDeLecture(q, erreur);
}

} // namespace

Lecture<PremieresCles> lirePremieresCles(qint32 idGest, const Decoupage& decoupage) {
    Lecture<PremieresCles> lecture;
    PremieresCles& premieres = lecture.valeur;
    // The count and the rows see one state of the database.
    store::Transaction transaction;
    QString erreur;
    bool ok = compterCles(idGest, decoupage.luesDUnCoup + 1, premieres.total, erreur);
    // The walk of the serial index passes over the other managers' keys: a manager with few keys
    // among many has them read at once instead.
    if (ok && premieres.total <= decoupage.luesDUnCoup) {
        auto lues = lireToutes(idGest);
        ok = lues.ok();
        erreur = lues.erreur;
        premieres.cles = std::move(lues.valeur);
        premieres.complete = true;
    } else if (ok) {
        std::vector<Cle> cles;
        ok = lirePremieresSeries(cles, idGest, decoupage.lignes, erreur);
        premieres.complete = int(cles.size()) < decoupage.lignes;
        if (ok && !premieres.complete)
            retirerDerniereSerie(cles);
        ok = ok && lireLieux(premieres.cles, std::move(cles), erreur);
        if (ok)
            ordonner(premieres.cles);
    }
    if (!ok) {
        lecture.erreur = messageOuDefaut(erreur);
        lecture.valeur = {};
        return lecture;
    }
    premieres.total = premieres.complete
                          ? int(premieres.cles.cles.size())
                          : std::max(premieres.total, int(premieres.cles.cles.size()));
    return lecture;
}

LectureCles::LectureCles(qint32 idGest)
    : m_idGest(idGest) {}

LectureCles::~LectureCles() = default;

bool LectureCles::avancer(qint64 budgetMs) {
    QElapsedTimer chrono;
    chrono.start();
    while (m_etape != Etape::Finie) {
        switch (m_etape) {
        case Etape::Cages:
        case Etape::Apparts:
        case Etape::Cles:
            if (!lireRequete(chrono, budgetMs))
                return false;
            break;
        case Etape::Tri:
            trier(m_rangs, m_cles.cles);
            m_ordonnees.reserve(m_rangs.size());
            m_etape = Etape::Rangement;
            break;
        case Etape::Rangement:
            if (!ranger(chrono, budgetMs))
                return false;
            break;
        case Etape::Finie:
            break;
        }
        // Each step that ends gives the interface its turn once the slice is spent.
        if (m_etape != Etape::Finie && chrono.elapsed() >= budgetMs)
            return false;
    }
    return true;
}

// Reads the rows of the step's statement until they end (true) or the slice is spent (false).
bool LectureCles::lireRequete(const QElapsedTimer& chrono, qint64 budgetMs) {
    if (!m_requete && !ouvrirEtape())
        return true;
    int lues = 0;
    while (m_requete->next()) {
        lireLigne();
        // The clock is read every few hundred rows only: it costs as much as a row.
        if (++lues % 256 == 0 && chrono.elapsed() >= budgetMs)
            return false;
    }
    terminerEtape();
    return true;
}

// Moves the keys into search order until all are (true) or the slice is spent (false).
bool LectureCles::ranger(const QElapsedTimer& chrono, qint64 budgetMs) {
    while (m_ordonnees.size() < m_rangs.size()) {
        const RangCle& rang = m_rangs[m_ordonnees.size()];
        m_ordonnees.push_back(std::move(m_cles.cles[std::size_t(rang.index)]));
        if (m_ordonnees.size() % 4096 == 0 && chrono.elapsed() >= budgetMs)
            return false;
    }
    m_cles.cles = std::move(m_ordonnees);
    m_ordonnees = {};
    m_rangs = {};
    m_etape = Etape::Finie;
    return true;
}

bool LectureCles::ouvrirEtape() {
    static const QString sql[] = {
        QStringLiteral("SELECT c.ID, c.NOM, r.ID, r.NOM FROM Cage c "
                       "JOIN Residence r ON r.ID = c.IDRES WHERE r.IDGEST = ?"),
        QStringLiteral("SELECT a.ID, a.IDCAGE, a.NOM FROM Appart a ") + kJointureGestionnaire,
        QStringLiteral("SELECT k.ID, k.IDAPPART, k.SERIALGRAVE, k.COULEUR FROM Cles k "
                       "JOIN Appart a ON a.ID = k.IDAPPART ") +
            kJointureGestionnaire,
    };
    m_requete = std::make_unique<QSqlQuery>(store::base());
    QString erreur;
    if (!lire(*m_requete, sql[int(m_etape)], m_idGest, erreur)) {
        echouer(erreur);
        return false;
    }
    return true;
}

void LectureCles::lireLigne() {
    const QSqlQuery& q = *m_requete;
    switch (m_etape) {
    case Etape::Cages:
        m_cles.cages.push_back({q.value(0).toInt(), indexResidence(m_cles, m_residences, q, 2, 3),
                                q.value(1).toString()});
        break;
    case Etape::Apparts: {
        const auto cage = m_index.constFind(q.value(1).toInt());
        if (cage != m_index.cend())
            m_cles.apparts.push_back({q.value(0).toInt(), *cage, q.value(2).toString()});
        break;
    }
    case Etape::Cles: {
        const auto appart = m_index.constFind(q.value(1).toInt());
        if (appart == m_index.cend())
            break;
        m_cles.cles.push_back(cleDeLaLigne(q, *appart));
        m_rangs.emplace_back(m_cles.cles.back(), m_rangAppart, int(m_cles.cles.size() - 1));
        break;
    }
    case Etape::Tri:
    case Etape::Rangement:
    case Etape::Finie:
        break;
    }
}

void LectureCles::terminerEtape() {
    QString erreur;
    if (!finDeLecture(*m_requete, erreur)) {
        echouer(erreur);
        return;
    }
    m_requete.reset();
    // The next step finds the rows of this one by identifier.
    const auto indexer = [this](const auto& elements) {
        m_index.clear();
        m_index.reserve(qsizetype(elements.size()));
        for (std::size_t i = 0; i < elements.size(); ++i)
            m_index.insert(elements[i].id, int(i));
    };
    switch (m_etape) {
    case Etape::Cages:
        m_residences.clear();
        indexer(m_cles.cages);
        m_etape = Etape::Apparts;
        break;
    case Etape::Apparts:
        indexer(m_cles.apparts);
        // Every apartment is known: each key's place in the order is made as it is read.
        m_rangAppart = rangsApparts(m_cles);
        m_cles.cles.reserve(m_cles.apparts.size() * 3);
        m_rangs.reserve(m_cles.apparts.size() * 3);
        m_etape = Etape::Cles;
        break;
    case Etape::Cles:
        m_index.clear();
        m_rangAppart = {};
        m_etape = Etape::Tri;
        break;
    case Etape::Tri:
    case Etape::Rangement:
    case Etape::Finie:
        break;
    }
}

void LectureCles::echouer(const QString& erreur) {
    m_requete.reset();
    m_erreur = messageOuDefaut(erreur);
    m_cles = {};
    m_rangs = {};
    m_etape = Etape::Finie;
}

Lecture<ClesGestionnaire> LectureCles::prendre() {
    Lecture<ClesGestionnaire> lecture;
    lecture.erreur = m_erreur;
    lecture.valeur = std::move(m_cles);
    m_cles = {};
    return lecture;
}

Lecture<ClesGestionnaire> lireClesGestionnaire(qint32 idGest) {
    // Read at once, the three reads see one state of the database.
    store::Transaction transaction;
    return lireToutes(idGest);
}

std::vector<int> filtrer(const ClesGestionnaire& cles, const Filtres& filtres) {
    // The apartment text is tried once per apartment rather than once per key.
    std::vector<char> appartRetenu(cles.apparts.size(), 1);
    const QStringMatcher texteAppart(filtres.appart, Qt::CaseInsensitive);
    for (std::size_t i = 0; i < cles.apparts.size(); ++i) {
        const Appart& a = cles.apparts[i];
        const Cage& c = cles.cages[std::size_t(a.cage)];
        bool retenu = !filtres.idCage || c.id == *filtres.idCage;
        retenu = retenu &&
                 (!filtres.idRes || cles.residences[std::size_t(c.residence)].id == *filtres.idRes);
        retenu = retenu && (filtres.appart.isEmpty() || texteAppart.indexIn(a.nom) >= 0);
        appartRetenu[i] = retenu;
    }
    // Serials are compared in upper case, without the cost of folding each one at each search.
    const QStringMatcher texteSerie(filtres.serie.toUpper(), Qt::CaseSensitive);
    std::vector<int> retenues;
    retenues.reserve(cles.cles.size());
    for (std::size_t i = 0; i < cles.cles.size(); ++i) {
        const Cle& c = cles.cles[i];
        if (appartRetenu[std::size_t(c.appart)] &&
            (!filtres.couleur || c.couleur == *filtres.couleur) &&
            (filtres.serie.isEmpty() || texteSerie.indexIn(c.serieMajuscules) >= 0))
            retenues.push_back(int(i));
    }
    return retenues;
}

} // namespace recherche
