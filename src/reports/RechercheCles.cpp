// The key search's statements, and its filtering and ordering in memory.
#include "reports/RechercheCles.h"

#include "keys/CouleursCles.h"
#include "store/Base.h"
#include "store/Requete.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringMatcher>

#include <algorithm>
#include <numeric>

namespace recherche {

namespace {

// A forward-only query (the driver keeps no copy of the rows read) run with `idGest` bound.
bool lire(QSqlQuery& q, const QString& sql, qint32 idGest, QString& erreur) {
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        erreur = q.lastError().text();
        return false;
    }
    q.addBindValue(idGest);
    if (!q.exec()) {
        erreur = q.lastError().text();
        return false;
    }
    return true;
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

bool lireCages(ClesGestionnaire& cles, qint32 idGest, QString& erreur) {
    QSqlQuery q(store::base());
    if (!lire(q,
              QStringLiteral("SELECT c.ID, c.NOM, r.ID, r.NOM FROM Cage c "
                             "JOIN Residence r ON r.ID = c.IDRES WHERE r.IDGEST = ?"),
              idGest, erreur))
        return false;
    QHash<qint32, int> residences;
    while (q.next()) {
        const qint32 idRes = q.value(2).toInt();
        auto r = residences.find(idRes);
        if (r == residences.end()) {
            r = residences.insert(idRes, int(cles.residences.size()));
            cles.residences.push_back({idRes, q.value(3).toString()});
        }
        cles.cages.push_back({q.value(0).toInt(), *r, q.value(1).toString()});
    }
    return finDeLecture(q, erreur);
}

bool lireApparts(ClesGestionnaire& cles, qint32 idGest, QString& erreur) {
    QHash<qint32, int> cages;
    cages.reserve(qsizetype(cles.cages.size()));
    for (std::size_t i = 0; i < cles.cages.size(); ++i)
        cages.insert(cles.cages[i].id, int(i));
    QSqlQuery q(store::base());
    if (!lire(q,
              QStringLiteral("SELECT a.ID, a.IDCAGE, a.NOM FROM Appart a ") + kJointureGestionnaire,
              idGest, erreur))
        return false;
    while (q.next()) {
        const auto cage = cages.constFind(q.value(1).toInt());
        if (cage != cages.cend())
            cles.apparts.push_back({q.value(0).toInt(), *cage, q.value(2).toString()});
    }
    return finDeLecture(q, erreur);
}

bool lireCles(ClesGestionnaire& cles, qint32 idGest, QString& erreur) {
    QHash<qint32, int> apparts;
    apparts.reserve(qsizetype(cles.apparts.size()));
    for (std::size_t i = 0; i < cles.apparts.size(); ++i)
        apparts.insert(cles.apparts[i].id, int(i));
    QSqlQuery q(store::base());
    if (!lire(q,
              QStringLiteral("SELECT k.ID, k.IDAPPART, k.SERIALGRAVE, k.COULEUR FROM Cles k "
                             "JOIN Appart a ON a.ID = k.IDAPPART ") +
                  kJointureGestionnaire,
              idGest, erreur))
        return false;
    cles.cles.reserve(std::size_t(apparts.size()) * 3);
    while (q.next()) {
        const auto appart = apparts.constFind(q.value(1).toInt());
        if (appart == apparts.cend())
            continue;
        const std::optional<int> couleur = codeCouleur(q.value(3));
        const QString serie = q.value(2).toString();
        cles.cles.push_back(
            {q.value(0).toInt(), *appart, serie, serie.toUpper(), qint16(couleur.value_or(-1))});
    }
    return finDeLecture(q, erreur);
}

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

// A serial's first eight characters in upper case packed into two integers, so that most
// comparisons of the sort are two integer comparisons; longer serials compare in full when their
// first eight characters are equal.
struct CleSerie {
    quint64 debut = 0;
    quint64 suite = 0;
    bool longue = false;

    explicit CleSerie(const QString& serie)
        : longue(serie.size() > 8) {
        for (qsizetype i = 0; i < 8; ++i) {
            const quint64 c = i < serie.size() ? serie[i].toUpper().unicode() : 0;
            (i < 4 ? debut : suite) = ((i < 4 ? debut : suite) << 16) | c;
        }
    }
};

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
void ordonner(ClesGestionnaire& cles) {
    const std::vector<int> rangAppart = rangsApparts(cles);
    struct Tri {
        CleSerie serie;
        int rang;
        int index;
    };
    std::vector<Tri> tri;
    tri.reserve(cles.cles.size());
    for (std::size_t i = 0; i < cles.cles.size(); ++i) {
        const Cle& c = cles.cles[i];
        tri.push_back({CleSerie(c.serie), rangAppart[std::size_t(c.appart)], int(i)});
    }
    const auto& liste = cles.cles;
    std::sort(tri.begin(), tri.end(), [&liste](const Tri& a, const Tri& b) {
        const int s = comparerSeries(a.serie, liste[std::size_t(a.index)].serie, b.serie,
                                     liste[std::size_t(b.index)].serie);
        if (s != 0)
            return s > 0;
        return std::pair(a.rang, liste[std::size_t(a.index)].id) <
               std::pair(b.rang, liste[std::size_t(b.index)].id);
    });
    std::vector<Cle> ordonnees;
    ordonnees.reserve(tri.size());
    for (const Tri& t : tri)
        ordonnees.push_back(std::move(cles.cles[std::size_t(t.index)]));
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

Lecture<ClesGestionnaire> lireClesGestionnaire(qint32 idGest) {
    Lecture<ClesGestionnaire> lecture;
    // The three reads see one state of the database.
    store::Transaction transaction;
    QString erreur;
    if (!lireCages(lecture.valeur, idGest, erreur) ||
        !lireApparts(lecture.valeur, idGest, erreur) || !lireCles(lecture.valeur, idGest, erreur)) {
        lecture.erreur = messageOuDefaut(erreur);
        lecture.valeur = {};
        return lecture;
    }
    ordonner(lecture.valeur);
    return lecture;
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
