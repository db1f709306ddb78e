// Manager accounts.
#include "shell/Comptes.h"

#include "shell/MotDePasse.h"
#include "store/JournalModifs.h"
#include "store/Requete.h"

#include <algorithm>

namespace {

using std::chrono::seconds;
using store::modifs::Action;

// Table name used both to read the account fields for the journal and to write journal rows.
const QString kGestionnaire = QStringLiteral("Gestionnaire");
// Never in the change journal: the password's hash.
const QStringList kOmis = {QStringLiteral("PWD")};

// The account row as the journal reads it, without PWD; modifierCompte takes it before the UPDATE
// so the row written can hold the values before the change.
store::Resultat<store::modifs::Champs> lireChampsCompte(qint32 id) {
    return store::modifs::lireChamps(kGestionnaire, id, kOmis);
}

store::Issue consignerCompte(Action action, qint32 id, const store::modifs::Champs& avant) {
    return store::modifs::consignerLigne(action, store::modifs::objets::kCompte, kGestionnaire, id,
                                         0, avant, kOmis);
}

// A password change: a row that says so, without any value of it.
store::Issue consignerMotDePasse(qint32 id, const QString& identifiant, const QString& comment) {
    // An empty set of previous values and a single MOT DE PASSE field that holds only the comment
    // text.
    return store::modifs::consigner(Action::Modification,
                                    {store::modifs::objets::kCompte, id, 0, identifiant}, {},
                                    {{QStringLiteral("MOT DE PASSE"), comment}});
}

// Times are stored as UTC ISO 8601 text with milliseconds, which sorts as it reads.
QString horodatage(const QDateTime& t) {
    // Every time goes through this UTC form, so the text comparison in oublierVieuxEchecs (DERNIER
    // < ?) follows time order.
    return t.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime lireHorodatage(const QString& texte) {
    // Empty text gives an invalid QDateTime, which the callers read as "none": an empty REFUSE
    // means no refusal.
    return QDateTime::fromString(texte, Qt::ISODateWithMs);
}

// The count of wrong passwords of one identifier, as the table EchecsConnexion keeps it.
struct Echecs {
    int nombre = 0;    // wrong passwords since `premier`
    QDateTime premier; // the first of them, within the window
    int niveau = 0;    // refusals since the count was last cleared
    QDateTime refuse;  // the end of the last refusal
    QDateTime dernier; // the last wrong password
};

store::Resultat<Echecs> lireEchecs(const QString& identifiant) {
    // ORDER BY ID DESC puts the newest row first when an identifier has several.
    auto lus = store::lireLigne<Echecs>(
        QStringLiteral("SELECT ECHECS, PREMIER, NIVEAU, REFUSE, DERNIER FROM EchecsConnexion "
                       "WHERE IDENTIFIANT = ? ORDER BY ID DESC"),
        {identifiant}, [](const store::Requete& q) {
            return Echecs{q.entier(QStringLiteral("ECHECS")),
                          lireHorodatage(q.texte(QStringLiteral("PREMIER"))),
                          q.entier(QStringLiteral("NIVEAU")),
                          lireHorodatage(q.texte(QStringLiteral("REFUSE"))),
                          lireHorodatage(q.texte(QStringLiteral("DERNIER")))};
        });
    // An identifier without a row has never failed: it counts as zero failures and no refusal.
    if (!lus && lus.cause() == store::Cause::Absente)
        return Echecs{};
    return lus;
}

// The length of refusal number `niveau` (1 for the first).
seconds attente(int niveau) {
    // The wait doubles with each level. Level 1 gives kPremiereAttente and level 3 gives four
    // times it; the clamp keeps the shift at 20 at most, and min caps the result at
    // kAttenteMaximale.
    const int doublements = std::clamp(niveau - 1, 0, 20);
    return std::min<seconds>(kPremiereAttente * (1LL << doublements), kAttenteMaximale);
}

// The count after one more wrong password at `maintenant`.
Echecs compterEchec(Echecs e, const QDateTime& maintenant) {
    // A refusal long over (by one window) no longer makes the next one longer.
    if (e.niveau > 0 && maintenant >= e.refuse.addSecs(seconds(kFenetreEchecs).count()))
        e = {};
    // dernier is always the newest wrong password, and oublierVieuxEchecs ages rows by it.
    e.dernier = maintenant;
    // During a refusal each wrong password raises the level and restarts the refusal from now;
    // level 2 waits twice the first wait.
    if (e.niveau > 0) {
        ++e.niveau;
        e.refuse = maintenant.addSecs(attente(e.niveau).count());
        return e;
    }
    // The count restarts when none is under way or its first failure is a window old. Failures
    // spaced wider than kFenetreEchecs therefore never get past 1.
    if (!e.premier.isValid() || maintenant >= e.premier.addSecs(seconds(kFenetreEchecs).count())) {
        e.nombre = 0;
        e.premier = maintenant;
    }
    // Reaching kEchecsAvantAttente within one window switches to level 1 and clears the count and
    // its start.
    if (++e.nombre >= kEchecsAvantAttente) {
        e.niveau = 1;
        e.nombre = 0;
        e.premier = {};
        e.refuse = maintenant.addSecs(attente(e.niveau).count());
    }
    return e;
}

// Rows that can no longer lengthen a refusal: their last wrong password is older than the longest
// refusal and one window after it.
store::Issue oublierVieuxEchecs(const QDateTime& maintenant) {
    // Safe to forget because REFUSE is at most DERNIER plus kAttenteMaximale. A row older than
    // this limit has REFUSE plus one window already past, so compterEchec would reset it anyway.
    const QDateTime limite =
        maintenant.addSecs(-seconds(kAttenteMaximale + kFenetreEchecs).count());
    const store::Resultat<int> n = store::modifier(
        QStringLiteral("DELETE FROM EchecsConnexion WHERE DERNIER < ?"), {horodatage(limite)});
    if (!n)
        return n.refus();
    return store::Fait{};
}

// Removes every row of the identifier; enregistrerEchec calls it before inserting, which leaves at
// most one row for it.
store::Issue effacerEchecs(const QString& identifiant) {
    const store::Resultat<int> n = store::modifier(
        QStringLiteral("DELETE FROM EchecsConnexion WHERE IDENTIFIANT = ?"), {identifiant});
    if (!n)
        return n.refus();
    return store::Fait{};
}

// The change journal's row of a failed login, in the caller's transaction: the identifier as typed,
// and the refusal it now meets.
store::Issue journaliserEchec(const QString& identifiant, const Echecs& apres) {
    store::modifs::Champs details;
    // Details only when the refusal reaches past this failure; a failure below the threshold
    // journals no end time.
    if (apres.refuse.isValid() && apres.refuse > apres.dernier)
        details.append({QStringLiteral("REFUSE JUSQU'A"), horodatage(apres.refuse)});
    return store::modifs::consignerEcrit(Action::EchecConnexion,
                                         {store::modifs::objets::kCompte, 0, 0, identifiant},
                                         details, identifiant);
}

// Counts one wrong password of `identifiant`, under the write lock so that two desks count both;
// gives the count as written.
store::Resultat<Echecs> enregistrerEchec(const QString& identifiant, const QDateTime& maintenant) {
    // The write lock is taken before the count is read, so two desks failing at once read, compute
    // and write one after the other.
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const store::Resultat<Echecs> avant = lireEchecs(identifiant);
    if (!avant)
        return avant;
    const Echecs apres = compterEchec(*avant, maintenant);
    // Each failure also purges the old rows of every identifier.
    if (const store::Issue purge = oublierVieuxEchecs(maintenant); !purge)
        return purge.refus();
    if (const store::Issue efface = effacerEchecs(identifiant); !efface)
        return efface.refus();
    // PREMIER and REFUSE are written empty when invalid, which lireHorodatage reads back as
    // invalid.
    const store::Resultat<qint32> id = store::insererLigne(
        QStringLiteral("EchecsConnexion"),
        {{QStringLiteral("IDENTIFIANT"), identifiant},
         {QStringLiteral("ECHECS"), apres.nombre},
         {QStringLiteral("PREMIER"),
          apres.premier.isValid() ? horodatage(apres.premier) : QString()},
         {QStringLiteral("NIVEAU"), apres.niveau},
         {QStringLiteral("REFUSE"), apres.refuse.isValid() ? horodatage(apres.refuse) : QString()},
         {QStringLiteral("DERNIER"), horodatage(apres.dernier)}});
    if (!id)
        return id.refus();
    if (const store::Issue journal = journaliserEchec(identifiant, apres); !journal)
        return journal.refus();
    // Every earlier return leaves without calling terminer, so terminer is reached only when every
    // step succeeded.
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    return apres;
}

// A right password: the manager's changes are now journaled under the account, the login is
// journaled and the count of wrong passwords cleared, in one transaction.
store::Issue ouvrirSession(qint32 id, const QString& identifiant, bool effacer) {
    // Called before the transaction opens, so it takes effect even when the transaction below
    // fails.
    journaliserSous(id, identifiant);
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    // Only when a failure is on record (dernier valid), so a clean login deletes nothing.
    if (effacer) {
        if (const store::Issue efface = effacerEchecs(identifiant); !efface)
            return efface;
    }
    if (const store::Issue journal = store::modifs::consigner(
            Action::Connexion, {store::modifs::objets::kCompte, id, 0, identifiant}, {}, {});
        !journal)
        return journal;
    return transaction.terminer();
}

// Maps columns to fields; PWD is never read here.
Compte lireLigneCompte(const store::Requete& q) {
    Compte c;
    c.identifiant = q.texte(QStringLiteral("USER"));
    c.nom = q.texte(QStringLiteral("NOM"));
    c.prenom = q.texte(QStringLiteral("PRENOM"));
    c.societe = q.texte(QStringLiteral("SOCIETE"));
    c.secteur = q.texte(QStringLiteral("SECTEUR"));
    c.adresse = q.texte(QStringLiteral("ADRESSE"));
    c.adresse2 = q.texte(QStringLiteral("ADRESSE2"));
    c.codePostal = q.texte(QStringLiteral("CP"));
    c.ville = q.texte(QStringLiteral("VILLE"));
    c.pays = q.texte(QStringLiteral("PAYS"));
    c.telephone = q.texte(QStringLiteral("TEL"));
    c.fax = q.texte(QStringLiteral("FAX"));
    c.email = q.texte(QStringLiteral("EMAIL"));
    c.siret = q.texte(QStringLiteral("SIRET"));
    return c;
}

} // namespace

void journaliserSous(qint32 id, const QString& identifiant) {
    store::modifs::definirAuteur(id, identifiant);
}

// Order: read the count, refuse during a refusal, check the password, then open a session or count
// a failure. The returned Connexion holds the account id (0 when refused) and the end of any
// refusal under way.
store::Resultat<Connexion> connecterCompte(const QString& identifiant, const QString& motDePasse,
                                           const QDateTime& maintenant) {
    const store::Resultat<Echecs> echecs = lireEchecs(identifiant);
    if (!echecs)
        return echecs.refus();
    // Refused without looking at the password, right or wrong.
    if (echecs->refuse.isValid() && maintenant < echecs->refuse) {
        // The refusal is journaled alone and the count is not touched, so attempts during a
        // refusal do not lengthen it.
        const store::Issue journal = store::modifs::consignerSeul(
            Action::EchecConnexion, {store::modifs::objets::kCompte, 0, 0, identifiant},
            {{QStringLiteral("REFUSE JUSQU'A"), horodatage(echecs->refuse)}}, identifiant);
        if (!journal)
            return journal.refus();
        return Connexion{0, echecs->refuse};
    }
    const store::Resultat<qint32> id = chercherCompte(identifiant, motDePasse);
    if (!id)
        return id.refus();
    if (*id != 0) {
        // dernier is valid only when a failure row exists, so the count is cleared only then.
        if (const store::Issue ouverte = ouvrirSession(*id, identifiant, echecs->dernier.isValid());
            !ouverte)
            return ouverte.refus();
        return Connexion{*id, {}};
    }
    // A wrong password and an unknown identifier are counted alike, under the identifier as typed.
    const store::Resultat<Echecs> apres = enregistrerEchec(identifiant, maintenant);
    if (!apres)
        return apres.refus();
    // The end time is returned only when this failure started a refusal; a failure below the
    // threshold returns an invalid time.
    const bool refuse = apres->refuse.isValid() && maintenant < apres->refuse;
    return Connexion{0, refuse ? apres->refuse : QDateTime()};
}

// Several accounts may share an identifier; their hashes are tried in ID order, and the first
// match wins.
store::Resultat<qint32> chercherCompte(const QString& identifiant, const QString& motDePasse) {
    struct Stocke {
        qint32 id = 0;
        QString hache;
    };
    const auto comptes = store::lireLignes<Stocke>(
        QStringLiteral("SELECT ID, PWD FROM Gestionnaire WHERE \"USER\" = ? ORDER BY ID"),
        {identifiant}, [](const store::Requete& q) {
            return Stocke{q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("PWD"))};
        });
    if (!comptes)
        return comptes.refus();
    for (const Stocke& c : *comptes) {
        if (verifierMotDePasse(c.hache, motDePasse))
            return c.id;
    }
    // An unknown identifier costs the same time as a wrong password, so that the time taken does
    // not tell which identifiers exist.
    if (comptes->isEmpty())
        verifierSansCompte(motDePasse);
    // 0 means no account matched, whether or not the identifier exists.
    return 0;
}

store::Resultat<bool> identifiantPris(const QString& identifiant) {
    return store::existe(QStringLiteral("SELECT ID FROM Gestionnaire WHERE \"USER\" = ? LIMIT 1"),
                         {identifiant});
}

// The identifier is checked and the account inserted under one write lock, so two desks cannot
// both create it. c.hache is stored as given.
store::Resultat<qint32> creerCompte(const Compte& c) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const store::Resultat<bool> pris = identifiantPris(c.identifiant);
    if (!pris)
        return pris.refus();
    if (*pris)
        return store::Refus{store::Cause::Doublon, {}};
    const store::Resultat<qint32> id = store::insererLigne(
        QStringLiteral("Gestionnaire"), {{QStringLiteral("\"USER\""), c.identifiant},
                                         {QStringLiteral("PWD"), c.hache},
                                         {QStringLiteral("NOM"), c.nom},
                                         {QStringLiteral("PRENOM"), c.prenom},
                                         {QStringLiteral("SOCIETE"), c.societe},
                                         {QStringLiteral("SECTEUR"), c.secteur},
                                         {QStringLiteral("ADRESSE"), c.adresse},
                                         {QStringLiteral("ADRESSE2"), c.adresse2},
                                         {QStringLiteral("CP"), c.codePostal},
                                         {QStringLiteral("VILLE"), c.ville},
                                         {QStringLiteral("PAYS"), c.pays},
                                         {QStringLiteral("TEL"), c.telephone},
                                         {QStringLiteral("FAX"), c.fax},
                                         {QStringLiteral("EMAIL"), c.email},
                                         {QStringLiteral("SIRET"), c.siret}});
    if (!id)
        return id;
    // Journaled with no previous values, since the row is new.
    if (const store::Issue journal = consignerCompte(Action::Creation, *id, {}); !journal)
        return journal.refus();
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    return id;
}

store::Resultat<Compte> lireCompte(qint32 id) {
    return store::lireLigne<Compte>(
        QStringLiteral("SELECT \"USER\", NOM, PRENOM, SOCIETE, SECTEUR, ADRESSE, ADRESSE2, CP, "
                       "VILLE, PAYS, TEL, FAX, EMAIL, SIRET FROM Gestionnaire WHERE ID = ?"),
        {id}, lireLigneCompte);
}

// The identifier (USER) and the password are not part of this UPDATE; the previous values are read
// in the same transaction.
store::Issue modifierCompte(qint32 id, const Compte& c) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const auto avant = lireChampsCompte(id);
    if (!avant)
        return avant.refus();
    const store::Issue modifie = store::modifierLigne(
        QStringLiteral("UPDATE Gestionnaire SET NOM = ?, PRENOM = ?, SOCIETE = ?, SECTEUR = ?, "
                       "ADRESSE = ?, ADRESSE2 = ?, CP = ?, VILLE = ?, PAYS = ?, TEL = ?, FAX = ?, "
                       "EMAIL = ?, SIRET = ? WHERE ID = ?"),
        {c.nom, c.prenom, c.societe, c.secteur, c.adresse, c.adresse2, c.codePostal, c.ville,
         c.pays, c.telephone, c.fax, c.email, c.siret, id});
    if (!modifie)
        return modifie;
    if (const store::Issue journal = consignerCompte(Action::Modification, id, *avant); !journal)
        return journal;
    return transaction.terminer();
}

store::Resultat<ChangementMotDePasse> changerMotDePasse(qint32 id, const QString& actuel,
                                                        const QString& nouveau) {
    const store::Resultat<QString> hache = store::lireLigne<QString>(
        QStringLiteral("SELECT PWD FROM Gestionnaire WHERE ID = ?"), {id},
        [](const store::Requete& q) { return q.texte(QStringLiteral("PWD")); });
    if (!hache)
        return hache.refus();
    // A wrong current password writes nothing and is not counted as a failed login.
    if (!verifierMotDePasse(*hache, actuel))
        return ChangementMotDePasse::ActuelFaux;
    const QString nouveauHache = hacherMotDePasse(nouveau);
    // An empty hash means hashing failed, so nothing is written.
    if (nouveauHache.isEmpty())
        return ChangementMotDePasse::Echec;
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    // Only over the hash that was checked: a change from another desk meanwhile is not undone.
    const store::Issue modifie = store::modifierLigne(
        QStringLiteral("UPDATE Gestionnaire SET PWD = ? WHERE ID = ? AND PWD = ?"),
        {nouveauHache, id, *hache});
    if (!modifie)
        return modifie.refus();
    // Reads the identifier only to name it in the journal row.
    const auto compte = lireCompte(id);
    if (!compte)
        return compte.refus();
    if (const store::Issue journal =
            consignerMotDePasse(id, compte->identifiant, QStringLiteral("changé"));
        !journal)
        return journal.refus();
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    return ChangementMotDePasse::Fait;
}

// Hashing happens before the transaction opens. The reset applies only to an identifier held by
// exactly one account: none gives Absente, several give Doublon.
store::Issue reinitialiserMotDePasse(const QString& identifiant, const QString& nouveau) {
    const QString hache = hacherMotDePasse(nouveau);
    if (hache.isEmpty())
        return store::refusBase(QStringLiteral("the password could not be hashed"));
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const auto ids = store::lireLignes<qint32>(
        QStringLiteral("SELECT ID FROM Gestionnaire WHERE \"USER\" = ?"), {identifiant},
        [](const store::Requete& q) { return q.entier(QStringLiteral("ID")); });
    if (!ids)
        return ids.refus();
    if (ids->isEmpty())
        return store::Refus{store::Cause::Absente, {}};
    if (ids->size() > 1)
        return store::Refus{store::Cause::Doublon, {}};
    const store::Issue modifie = store::modifierLigne(
        QStringLiteral("UPDATE Gestionnaire SET PWD = ? WHERE ID = ?"), {hache, ids->first()});
    if (!modifie)
        return modifie;
    // Clearing the failure count also ends any refusal under way, so the new password works at
    // once.
    if (const store::Issue efface = effacerEchecs(identifiant); !efface)
        return efface;
    if (const store::Issue journal = consignerMotDePasse(
            ids->first(), identifiant, QStringLiteral("réinitialisé en ligne de commande"));
        !journal)
        return journal;
    return transaction.terminer();
}
