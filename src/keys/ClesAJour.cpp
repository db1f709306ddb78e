// Keys out of date.
//
// The keys of an authorisation are found fast by their journal: the program writes into a row the
// authorisation's codes exactly as it reads them (ordered by central unit), so a key whose
// verified rows all carry the current codes, over a blank key or the same codes, is up to date.
// Only the keys that have some other verified row are read and compared one by one; after a door
// change these are the keys programmed before it.
#include "keys/ClesAJour.h"

#include "keys/RegistreCles.h"
#include "store/Dialecte.h"
#include "store/Requete.h"

#include <QHash>

#include <algorithm>

namespace clesAJour {

namespace {

using journal::Aboutissement;

const QString kVerifiees = QStringLiteral("('PROGRAMMEE', 'MISE_A_JOUR')");
constexpr int kTranche = 400; // identifiers bound in one statement
// Authorisations compared in one statement: the driver looks each bound value's name up among all
// of the statement's, so a statement with many values costs more than several with fewer.
constexpr int kTrancheAutorisations = 40;

QStringList decouper(const QString& codes) {
    return codes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void ajouterSansDoublon(QStringList& liste, const QString& code) {
    if (!liste.contains(code))
        liste.append(code);
}

QStringList sansDoublons(const QStringList& codes) {
    QStringList liste;
    for (const QString& c : codes)
        ajouterSansDoublon(liste, c);
    return liste;
}

QString marques(qsizetype n) {
    QStringList m;
    m.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// `liste` cut in slices that one statement binds.
template <typename T> QList<QList<T>> tranches(const QList<T>& liste, int taille = kTranche) {
    QList<QList<T>> t;
    for (qsizetype i = 0; i < liste.size(); i += taille)
        t.append(liste.mid(i, taille));
    return t;
}

QVariantList variantes(const QList<qint32>& ids) {
    QVariantList v;
    for (const qint32 id : ids)
        v << id;
    return v;
}

QVariantList variantes(const QStringList& textes) {
    QVariantList v;
    for (const QString& t : textes)
        v << t;
    return v;
}

} // namespace

bool estVerifiee(const QString& code) {
    return code == journal::codeAboutissement(Aboutissement::Programmee) ||
           code == journal::codeAboutissement(Aboutissement::MiseAJour);
}

Contenu contenuApres(const journal::Entree& ligne, const QSet<QString>& codesBase) {
    Contenu c;
    const QStringList ecrits = decouper(ligne.codesProx);
    const QStringList avant = decouper(ligne.codesAvant);
    c.ecrits = {sansDoublons(ecrits), sansDoublons(decouper(ligne.codesHf))};
    c.detenus.hf = c.ecrits.hf;
    if (ligne.resultat == journal::codeAboutissement(Aboutissement::MiseAJour)) {
        // An update replaced the memory: its codes, and the foreign codes it kept.
        c.detenus.prox = c.ecrits.prox;
        for (const QString& code : avant) {
            if (!codesBase.contains(code))
                ajouterSansDoublon(c.detenus.prox, code);
        }
        return c;
    }
    // A programming adds its codes to those the key held.
    c.detenus.prox = sansDoublons(avant);
    for (const QString& code : ecrits)
        ajouterSansDoublon(c.detenus.prox, code);
    return c;
}

namespace {

void comparer(const QStringList& attendus, const QStringList& detenus, const QStringList& ecrits,
              const QSet<QString>& codesBase, QStringList& aAjouter, QStringList& aRetirer) {
    for (const QString& code : attendus) {
        if (!detenus.contains(code))
            ajouterSansDoublon(aAjouter, code);
    }
    for (const QString& code : detenus) {
        const bool duSysteme = codesBase.contains(code) || ecrits.contains(code);
        if (duSysteme && !attendus.contains(code))
            ajouterSansDoublon(aRetirer, code);
    }
}

} // namespace

Ecart ecart(const Codes& attendus, const Contenu& contenu, const QSet<QString>& codesBase,
            bool radio) {
    Ecart e;
    comparer(attendus.prox, contenu.detenus.prox, contenu.ecrits.prox, codesBase, e.aAjouter.prox,
             e.aRetirer.prox);
    if (radio)
        comparer(attendus.hf, contenu.detenus.hf, contenu.ecrits.hf, codesBase, e.aAjouter.hf,
                 e.aRetirer.hf);
    return e;
}

Fusion listeMiseAJour(const QStringList& attendus, const QStringList& etrangersGardes) {
    // The foreign codes stand for what the key keeps; the limit's message counts them so.
    CanonsLus gardes;
    int n = 0;
    for (const QString& code : etrangersGardes) {
        if (n < kNombreCanons && !code.isEmpty())
            gardes[n++] = code;
    }
    return FusionCanons(gardes, attendus);
}

QStringList etrangers(const CanonsLus& lus, const QSet<QString>& codesBase,
                      const QStringList& ecrits) {
    QStringList liste;
    for (const QString& code : lus) {
        if (!code.isEmpty() && !codesBase.contains(code) && !ecrits.contains(code))
            ajouterSansDoublon(liste, code);
    }
    return liste;
}

store::Resultat<QSet<QString>> codesDeLaBase(const QStringList& codes) {
    QSet<QString> trouves;
    const QStringList uniques = sansDoublons(codes);
    for (const QStringList& tranche : tranches(uniques)) {
        store::Requete q(QStringLiteral("SELECT DISTINCT SERIE FROM Centrale WHERE SERIE IN (%1)")
                             .arg(marques(tranche.size())),
                         variantes(tranche));
        while (q.ok() && q.suivant())
            trouves.insert(q.texte(QStringLiteral("SERIE")));
        if (const QString e = q.erreur(); !e.isEmpty())
            return store::refusBase(e);
    }
    return trouves;
}

QString resumeEcart(const CleAMettreAJour& cle) {
    QStringList parties;
    for (const QString& porte : cle.portesAAjouter)
        parties << QStringLiteral("+") + porte;
    for (const QString& porte : cle.portesARetirer)
        parties << QStringLiteral("−") + porte;
    return parties.join(QLatin1Char(' '));
}

namespace {

// Which keys a computation looks at.
struct Portee {
    qint32 idGest = 0; // the manager's keys
    qint32 idRes = 0;  // or a residence's
    qint32 idCle = 0;  // or one key
};

// The statement's condition on an authorisation identifier `colonne` for the scope, and its
// values.
std::pair<QString, QVariantList> autorisationsDe(const Portee& p, const QString& colonne) {
    if (p.idCle != 0)
        return {colonne + QStringLiteral(" IN (SELECT IDAUTORIS FROM Cles WHERE ID = ?)"),
                {p.idCle}};
    if (p.idRes != 0)
        return {colonne + QStringLiteral(" IN (SELECT k.IDAUTORIS FROM Cles k JOIN Appart ap ON "
                                         "ap.ID = k.IDAPPART JOIN Cage cg ON cg.ID = ap.IDCAGE "
                                         "WHERE cg.IDRES = ?)"),
                {p.idRes}};
    return {colonne + QStringLiteral(" IN (SELECT ID FROM Autorisation WHERE IDGEST = ?)"),
            {p.idGest}};
}

// The codes each authorisation of the scope gives, as the key screens read them: the codes of the
// distinct central units of its doors with the right, ordered by central unit.
store::Resultat<QHash<qint32, Codes>> codesAutorisations(const Portee& p) {
    QHash<qint32, Codes> codes;
    {
        const auto [condition, valeurs] = autorisationsDe(p, QStringLiteral("ID"));
        store::Requete q(QStringLiteral("SELECT ID FROM Autorisation WHERE ") + condition, valeurs);
        while (q.ok() && q.suivant())
            codes.insert(q.entier(QStringLiteral("ID")), {});
        if (const QString e = q.erreur(); !e.isEmpty())
            return store::refusBase(e);
    }
    const bool serveur = store::dialecte::estServeur(store::base());
    // SQLite joins in the order of the sorted subquery; the server is told the order.
    const QString agregat = serveur ? QStringLiteral("string_agg(CAST(t.SERIE AS TEXT), ' ' "
                                                     "ORDER BY t.ID)")
                                    : QStringLiteral("group_concat(t.SERIE, ' ')");
    for (const bool radio : {false, true}) {
        const auto [condition, valeurs] = autorisationsDe(p, QStringLiteral("a.IDAUTORIS"));
        store::Requete q(
            QStringLiteral("SELECT t.IDAUTORIS, %1 AS CODES FROM (SELECT DISTINCT a.IDAUTORIS, "
                           "c.ID, c.SERIE FROM AutoAcces a JOIN Bornier b ON a.IDACCES = "
                           "b.IDACCES JOIN Centrale c ON b.IDCENTRALE = c.ID WHERE a.%2 = 1 AND "
                           "%3 ORDER BY a.IDAUTORIS, c.ID) t GROUP BY t.IDAUTORIS")
                .arg(agregat, radio ? QStringLiteral("C1") : QStringLiteral("LECT"), condition),
            valeurs);
        while (q.ok() && q.suivant()) {
            Codes& c = codes[q.entier(QStringLiteral("IDAUTORIS"))];
            (radio ? c.hf : c.prox) = decouper(q.texte(QStringLiteral("CODES")));
        }
        if (const QString e = q.erreur(); !e.isEmpty())
            return store::refusBase(e);
    }
    return codes;
}

// The journal rows that keep a key of the scope from being up to date by its row alone: verified
// rows of its authorisation that do not carry the authorisation's codes written over a blank key
// or over the same codes. Each range skips the up-to-date rows through the index.
const char* const kEcarts[] = {
    "j.CODESPROX < p.P",
    "j.CODESPROX > p.P",
    "j.CODESPROX = p.P AND j.CODESAVANT > '' AND j.CODESAVANT < p.P",
    "j.CODESPROX = p.P AND j.CODESAVANT > p.P",
    "j.CODESPROX = p.P AND j.CODESAVANT = '' AND j.CODESHF < p.H",
    "j.CODESPROX = p.P AND j.CODESAVANT = '' AND j.CODESHF > p.H",
    "j.CODESPROX = p.P AND j.CODESAVANT = p.P AND j.CODESHF < p.H",
    "j.CODESPROX = p.P AND j.CODESAVANT = p.P AND j.CODESHF > p.H",
};

store::Resultat<QList<qint32>> candidats(const QHash<qint32, Codes>& autorisations) {
    QSet<qint32> cles;
    const QList<qint32> ids = autorisations.keys();
    for (const QList<qint32>& tranche : tranches(ids, kTrancheAutorisations)) {
        QStringList lignes;
        QVariantList valeurs;
        for (const qint32 id : tranche) {
            lignes << QStringLiteral("(CAST(? AS INTEGER), ?, ?)");
            const Codes& c = autorisations[id];
            valeurs << id << c.prox.join(QLatin1Char(' ')) << c.hf.join(QLatin1Char(' '));
        }
        QStringList branches;
        for (const char* e : kEcarts) {
            branches << QStringLiteral("SELECT j.IDCLE FROM p CROSS JOIN JournalCles j "
                                       "WHERE j.IDAUTORIS = p.A AND j.RESULTAT IN %1 AND "
                                       "j.IDCLE <> 0 AND %2")
                            .arg(kVerifiees, QLatin1String(e));
        }
        store::Requete q(QStringLiteral("WITH p (A, P, H) AS (VALUES %1) %2")
                             .arg(lignes.join(QStringLiteral(", ")),
                                  branches.join(QStringLiteral(" UNION ALL "))),
                         valeurs);
        while (q.ok() && q.suivant())
            cles.insert(q.entier(QStringLiteral("IDCLE")));
        if (const QString e = q.erreur(); !e.isEmpty())
            return store::refusBase(e);
    }
    QList<qint32> liste(cles.begin(), cles.end());
    std::sort(liste.begin(), liste.end());
    return liste;
}

journal::Entree lireProgrammation(store::Requete& q) {
    journal::Entree e;
    e.id = q.entier(QStringLiteral("ID"));
    e.dateHeure = QDateTime::fromString(q.texte(QStringLiteral("DATEHEURE")), Qt::ISODateWithMs);
    e.codesProx = q.texte(QStringLiteral("CODESPROX"));
    e.codesHf = q.texte(QStringLiteral("CODESHF"));
    e.codesAvant = q.texte(QStringLiteral("CODESAVANT"));
    e.resultat = q.texte(QStringLiteral("RESULTAT"));
    return e;
}

// The last verified row of each key of `cles` (column `colonne`: IDCLE or IDPASS).
store::Resultat<QHash<qint32, journal::Entree>> dernieresProgrammations(const QList<qint32>& cles,
                                                                        const QString& colonne) {
    QHash<qint32, journal::Entree> lignes;
    for (const QList<qint32>& tranche : tranches(cles)) {
        store::Requete q(
            QStringLiteral("SELECT ID, %1 AS CLE, DATEHEURE, CODESPROX, CODESHF, CODESAVANT, "
                           "RESULTAT FROM JournalCles WHERE ID IN (SELECT MAX(ID) FROM "
                           "JournalCles WHERE %1 IN (%2) AND RESULTAT IN %3 GROUP BY %1)")
                .arg(colonne, marques(tranche.size()), kVerifiees),
            variantes(tranche));
        while (q.ok() && q.suivant())
            lignes.insert(q.entier(QStringLiteral("CLE")), lireProgrammation(q));
        if (const QString e = q.erreur(); !e.isEmpty())
            return store::refusBase(e);
    }
    return lignes;
}

// The doors whose central unit has each code, with their residence.
struct PorteNommee {
    qint32 idRes = 0;
    QString nom;
};
using NomsPortes = QHash<QString, QList<PorteNommee>>;

store::Resultat<NomsPortes> nomsPortes(const QStringList& codes) {
    NomsPortes noms;
    for (const QStringList& tranche : tranches(sansDoublons(codes))) {
        store::Requete q(QStringLiteral("SELECT c.SERIE, ac.NOM, ac.IDRES FROM Centrale c JOIN "
                                        "Bornier b ON b.IDCENTRALE = c.ID JOIN Acces ac ON "
                                        "ac.ID = b.IDACCES WHERE c.SERIE IN (%1) ORDER BY ac.NOM")
                             .arg(marques(tranche.size())),
                         variantes(tranche));
        while (q.ok() && q.suivant())
            noms[q.texte(QStringLiteral("SERIE"))].append(
                {q.entier(QStringLiteral("IDRES")), q.texte(QStringLiteral("NOM"))});
        if (const QString e = q.erreur(); !e.isEmpty())
            return store::refusBase(e);
    }
    return noms;
}

// The door names of each code, those of residence `idRes` when it has some; the code itself when
// no door has it any more.
QStringList nommer(const QStringList& codes, const NomsPortes& noms, qint32 idRes) {
    QStringList portes;
    for (const QString& code : codes) {
        QStringList ici;
        QStringList ailleurs;
        for (const PorteNommee& p : noms.value(code))
            ajouterSansDoublon(p.idRes == idRes ? ici : ailleurs, p.nom);
        const QStringList& n = ici.isEmpty() ? ailleurs : ici;
        ajouterSansDoublon(portes, n.isEmpty() ? QStringLiteral("canon %1").arg(code)
                                               : n.join(QLatin1Char('/')));
    }
    return portes;
}

constexpr int kTypeRadio = 41;

// A key found out of date, with the codes of its difference until its doors are named.
struct Trouvee {
    CleAMettreAJour cle;
    Ecart ecart;
};

// Adds `cle` to `trouvees` when what its last verified programming `derniere` left in it differs
// from what it should hold (`cle.attendus`).
void ajouterSiEcart(CleAMettreAJour cle, const journal::Entree& derniere,
                    const QSet<QString>& codesBase, QList<Trouvee>& trouvees) {
    const Contenu contenu = contenuApres(derniere, codesBase);
    const Ecart e = ecart(cle.attendus, contenu, codesBase, cle.type == kTypeRadio);
    if (e.vide())
        return;
    cle.derniereProgrammation = derniere.dateHeure;
    cle.ecrits = contenu.ecrits.prox;
    trouvees.append({cle, e});
}

// Names the doors to add and to remove of every key found, with one read of the doors.
store::Resultat<QList<CleAMettreAJour>> nommerEcarts(const QList<Trouvee>& trouvees) {
    QStringList codes;
    for (const Trouvee& t : trouvees)
        codes += t.ecart.aAjouter.prox + t.ecart.aAjouter.hf + t.ecart.aRetirer.prox +
                 t.ecart.aRetirer.hf;
    const auto noms = nomsPortes(codes);
    if (!noms)
        return noms.refus();
    QList<CleAMettreAJour> cles;
    for (const Trouvee& t : trouvees) {
        CleAMettreAJour cle = t.cle;
        cle.portesAAjouter = nommer(t.ecart.aAjouter.prox + t.ecart.aAjouter.hf, *noms, cle.idRes);
        cle.portesARetirer = nommer(t.ecart.aRetirer.prox + t.ecart.aRetirer.hf, *noms, cle.idRes);
        cles.append(cle);
    }
    return cles;
}

QStringList tousLesCodes(const journal::Entree& e) {
    return decouper(e.codesProx) + decouper(e.codesHf) + decouper(e.codesAvant);
}

// Adds the codes of the authorisations of `ids` that `autorisations` lacks (a key moved to
// another residence's authorisation).
store::Issue completerAutorisations(QHash<qint32, Codes>& autorisations, const QList<qint32>& ids) {
    for (const qint32 id : ids) {
        if (autorisations.contains(id))
            continue;
        const auto r = store::lireLignes<std::pair<int, QString>>(
            QStringLiteral("SELECT a.LECT, a.C1, c.SERIE FROM AutoAcces a JOIN Bornier b ON "
                           "a.IDACCES = b.IDACCES JOIN Centrale c ON b.IDCENTRALE = c.ID "
                           "WHERE a.IDAUTORIS = ? ORDER BY c.ID"),
            {id}, [](store::Requete& l) {
                const int droits = (l.entier(QStringLiteral("LECT")) == 1 ? 1 : 0) |
                                   (l.entier(QStringLiteral("C1")) == 1 ? 2 : 0);
                return std::pair<int, QString>(droits, l.texte(QStringLiteral("SERIE")));
            });
        if (!r)
            return r.refus();
        Codes c;
        for (const auto& [droits, code] : *r) {
            if (droits & 1)
                ajouterSansDoublon(c.prox, code);
            if (droits & 2)
                ajouterSansDoublon(c.hf, code);
        }
        autorisations.insert(id, c);
    }
    return store::Fait{};
}

// The apartment keys among `cles` that are out of date, within the scope.
store::Resultat<QList<CleAMettreAJour>>
comparerCles(const QList<qint32>& cles, QHash<qint32, Codes>& autorisations, const Portee& p) {
    QList<Trouvee> resultat;
    for (const QList<qint32>& tranche : tranches(cles)) {
        // The scope is checked on the rows read: a condition on the residence would lead the
        // database through every key of the residence for each key asked.
        const auto trouvees = store::lireLignes<std::pair<qint32, CleAMettreAJour>>(
            QStringLiteral("SELECT k.ID, k.SERIALGRAVE, k.TYPE, k.IDAUTORIS, k.IDAPPART, a.NOM AS "
                           "APPART, c.ID AS IDCAGE, c.NOM AS CAGE, r.ID AS IDRES, r.NOM AS "
                           "RESIDENCE, r.IDGEST FROM Cles k JOIN Appart a ON a.ID = k.IDAPPART "
                           "JOIN Cage c ON c.ID = a.IDCAGE JOIN Residence r ON r.ID = c.IDRES "
                           "WHERE k.ID IN (%1)")
                .arg(marques(tranche.size())),
            variantes(tranche), [](store::Requete& q) {
                CleAMettreAJour c;
                c.idCle = q.entier(QStringLiteral("ID"));
                c.serie = q.texte(QStringLiteral("SERIALGRAVE"));
                c.type = q.entier(QStringLiteral("TYPE"));
                c.idAutoris = q.entier(QStringLiteral("IDAUTORIS"));
                c.idAppart = q.entier(QStringLiteral("IDAPPART"));
                c.appart = q.texte(QStringLiteral("APPART"));
                c.idCage = q.entier(QStringLiteral("IDCAGE"));
                c.cage = q.texte(QStringLiteral("CAGE"));
                c.idRes = q.entier(QStringLiteral("IDRES"));
                c.residence = q.texte(QStringLiteral("RESIDENCE"));
                return std::pair<qint32, CleAMettreAJour>(q.entier(QStringLiteral("IDGEST")), c);
            });
        if (!trouvees)
            return trouvees.refus();
        QList<qint32> idsAutorisations;
        for (const auto& [idGest, cle] : *trouvees)
            idsAutorisations << cle.idAutoris;
        if (const store::Issue c = completerAutorisations(autorisations, idsAutorisations); !c)
            return c.refus();
        const auto programmations = dernieresProgrammations(tranche, QStringLiteral("IDCLE"));
        if (!programmations)
            return programmations.refus();
        QStringList codes;
        for (const journal::Entree& e : *programmations)
            codes += tousLesCodes(e);
        const auto codesBase = codesDeLaBase(codes);
        if (!codesBase)
            return codesBase.refus();
        for (auto [idGest, cle] : *trouvees) {
            const bool horsPortee = (p.idCle == 0 && p.idRes != 0 && cle.idRes != p.idRes) ||
                                    (p.idCle == 0 && p.idRes == 0 && idGest != p.idGest);
            if (horsPortee)
                continue;
            const auto derniere = programmations->constFind(cle.idCle);
            if (derniere == programmations->cend())
                continue;
            cle.attendus = autorisations.value(cle.idAutoris);
            ajouterSiEcart(cle, *derniere, *codesBase, resultat);
        }
    }
    return nommerEcarts(resultat);
}

store::Resultat<QList<CleAMettreAJour>> clesAppartement(const Portee& p) {
    auto autorisations = codesAutorisations(p);
    if (!autorisations)
        return autorisations.refus();
    const auto cles = candidats(*autorisations);
    if (!cles)
        return cles.refus();
    QHash<qint32, Codes> codes = *autorisations;
    return comparerCles(*cles, codes, p);
}

// The manager's pass keys (or pass key `idPass`) that are out of date.
store::Resultat<QList<CleAMettreAJour>> clesPasse(qint32 idGest, qint32 idPass) {
    const auto passes = store::lireLignes<CleAMettreAJour>(
        idPass != 0 ? QStringLiteral("SELECT ID, NOM, SERIALGRAVE, TYPE FROM Pass WHERE ID = ?")
                    : QStringLiteral("SELECT ID, NOM, SERIALGRAVE, TYPE FROM Pass WHERE "
                                     "IDGEST = ? ORDER BY NOM"),
        {idPass != 0 ? idPass : idGest}, [](store::Requete& q) {
            CleAMettreAJour c;
            c.idPass = q.entier(QStringLiteral("ID"));
            c.pass = q.texte(QStringLiteral("NOM"));
            c.serie = q.texte(QStringLiteral("SERIALGRAVE"));
            c.type = q.entier(QStringLiteral("TYPE"));
            return c;
        });
    if (!passes)
        return passes.refus();
    QList<qint32> ids;
    for (const CleAMettreAJour& c : *passes)
        ids << c.idPass;
    const auto programmations = dernieresProgrammations(ids, QStringLiteral("IDPASS"));
    if (!programmations)
        return programmations.refus();
    QList<Trouvee> resultat;
    for (CleAMettreAJour cle : *passes) {
        const auto derniere = programmations->constFind(cle.idPass);
        if (derniere == programmations->cend())
            continue;
        const auto portes = store::lireLignes<qint32>(
            QStringLiteral("SELECT IDACCES FROM PassPorte WHERE IDPASS = ? ORDER BY IDACCES"),
            {cle.idPass}, [](store::Requete& q) { return q.entier(QStringLiteral("IDACCES")); });
        if (!portes)
            return portes.refus();
        const auto attendus = registreCles::codesPortesPasse(*portes);
        if (!attendus.ok())
            return store::refusBase(attendus.erreur);
        cle.attendus = {sansDoublons(attendus.valeur.prox), sansDoublons(attendus.valeur.hf)};
        const auto codesBase = codesDeLaBase(tousLesCodes(*derniere));
        if (!codesBase)
            return codesBase.refus();
        ajouterSiEcart(cle, *derniere, *codesBase, resultat);
    }
    return nommerEcarts(resultat);
}

bool avant(const CleAMettreAJour& a, const CleAMettreAJour& b) {
    const auto cle = [](const CleAMettreAJour& c) {
        return std::make_tuple(c.residence.toLower(), c.idRes, c.cage.toLower(), c.idCage,
                               c.appart.toLower(), c.idAppart, c.serie);
    };
    return cle(a) < cle(b);
}

} // namespace

store::Resultat<QList<CleAMettreAJour>> clesAMettreAJour(qint32 idGest) {
    Portee p;
    p.idGest = idGest;
    auto cles = clesAppartement(p);
    if (!cles)
        return cles;
    QList<CleAMettreAJour> liste = *cles;
    std::sort(liste.begin(), liste.end(), avant);
    const auto passes = clesPasse(idGest, 0);
    if (!passes)
        return passes;
    liste += *passes;
    return liste;
}

store::Resultat<int> nombreDansResidence(qint32 idRes) {
    Portee p;
    p.idRes = idRes;
    const auto cles = clesAppartement(p);
    if (!cles)
        return cles.refus();
    return int(cles->size());
}

store::Resultat<int> nombreTouchesParResidence(qint32 idGest, qint32 idRes) {
    const auto residence = nombreDansResidence(idRes);
    if (!residence)
        return residence;
    const auto passes = clesPasse(idGest, 0);
    if (!passes)
        return passes.refus();
    return *residence + int(passes->size());
}

store::Resultat<std::optional<CleAMettreAJour>> etatCle(qint32 idCle) {
    Portee p;
    p.idCle = idCle;
    auto autorisations = codesAutorisations(p);
    if (!autorisations)
        return autorisations.refus();
    // One key: compared whatever its rows, so that a key moved between authorisations is seen.
    QHash<qint32, Codes> codes = *autorisations;
    const auto cles = comparerCles({idCle}, codes, p);
    if (!cles)
        return cles.refus();
    if (cles->isEmpty())
        return std::optional<CleAMettreAJour>();
    return std::optional<CleAMettreAJour>(cles->constFirst());
}

store::Resultat<std::optional<CleAMettreAJour>> etatPasse(qint32 idPass) {
    const auto cles = clesPasse(0, idPass);
    if (!cles)
        return cles.refus();
    if (cles->isEmpty())
        return std::optional<CleAMettreAJour>();
    return std::optional<CleAMettreAJour>(cles->constFirst());
}

} // namespace clesAJour
