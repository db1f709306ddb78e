// The journal of changes.
#include "store/JournalModifs.h"

#include "store/Journaux.h"
#include "store/Requete.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlRecord>
#include <QSysInfo>

namespace store::modifs {

namespace {

// One kind of action: its code stored in ACTION and the words the screen shows. codeAction and
// libelleAction both search kActions, so an Action without a row here gets empty text as its code.
struct Sorte {
    Action action;
    const char* code;
    const char* libelle;
};
const Sorte kActions[] = {
    {Action::Creation, "CREATION", "Création"},
    {Action::Modification, "MODIFICATION", "Modification"},
    {Action::Suppression, "SUPPRESSION", "Suppression"},
    {Action::Connexion, "CONNEXION", "Connexion"},
    {Action::EchecConnexion, "ECHEC_CONNEXION", "Échec de connexion"},
    {Action::Sauvegarde, "SAUVEGARDE", "Sauvegarde"},
    {Action::Restauration, "RESTAURATION", "Restauration"},
};

// The order of this table is the order genresObjets gives the screen's filter. A code missing from
// it is shown as it is by libelleObjet.
const std::pair<const QString*, const char*> kObjets[] = {
    {&objets::kResidence, "Résidence"},
    {&objets::kPorte, "Porte"},
    {&objets::kCentrale, "Centrale"},
    {&objets::kTerminal, "Terminal"},
    {&objets::kAutorisation, "Autorisation"},
    {&objets::kAppartement, "Appartement"},
    {&objets::kPortesPass, "Portes d'une clé pass"},
    {&objets::kClePerdue, "Clé perdue"},
    {&objets::kCompte, "Compte"},
    {&objets::kBase, "Base de données"},
};

struct Auteur {
    qint32 id = 0;
    QString identifiant;
};
// This is the manager that ecrire names when no identifier is passed. It is a function-local
// static: id 0 and empty text until definirAuteur runs, and it is shared by every row written
// afterwards.
Auteur& auteur() {
    static Auteur a;
    return a;
}

// The fields that differ: (field, old, new).
QJsonArray differences(const Champs& avant, const Champs& apres) {
    // Every field of `apres` is compared with the value of the same name in `avant`, a name
    // missing there counting as empty text; when `avant` holds a name twice, the last one wins.
    // For example, avant {NOM "A", TEL "1"} and apres {NOM "B"} give
    // [["NOM","A","B"],["TEL","1",""]]. For a creation (`avant` empty), each non-empty field
    // appears as [name, "", value], and empty fields are left out.
    QJsonArray liste;
    QStringList vus;
    for (const auto& [nom, valeur] : apres) {
        vus << nom;
        QString ancienne;
        for (const auto& [n, v] : avant) {
            if (n == nom)
                ancienne = v;
        }
        if (ancienne != valeur)
            liste.append(QJsonArray{nom, ancienne, valeur});
    }
    // These are fields present only before the change, as for a deletion, where `apres` is empty.
    // They are listed with an empty new value, and empty old values are skipped.
    for (const auto& [nom, valeur] : avant) {
        if (!vus.contains(nom) && !valeur.isEmpty())
            liste.append(QJsonArray{nom, valeur, QString()});
    }
    return liste;
}

// Builds one journal row and hands it to journaux::inserer, which chains it. When `gestionnaire`
// is given (the identifier typed at a failed login), IDGEST is 0 and that text is stored;
// otherwise the author set at login is used. DATEHEURE is UTC ISO text with milliseconds, the same
// form lire compares against. VALEURS is empty text when nothing changed, otherwise a compact JSON
// array of (field, old, new) triples.
Issue ecrire(Action action, const Objet& objet, const QJsonArray& changements,
             const QString& gestionnaire, const QSqlDatabase& db) {
    const Resultat<qint32> id = journaux::inserer(
        QStringLiteral("JournalModifs"),
        {{QStringLiteral("DATEHEURE"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
         {QStringLiteral("IDGEST"), gestionnaire.isEmpty() ? auteur().id : 0},
         {QStringLiteral("GESTIONNAIRE"),
          gestionnaire.isEmpty() ? auteur().identifiant : gestionnaire},
         {QStringLiteral("POSTE"), QSysInfo::machineHostName()},
         {QStringLiteral("ACTION"), codeAction(action)},
         {QStringLiteral("OBJET"), objet.genre},
         {QStringLiteral("IDOBJET"), objet.id},
         {QStringLiteral("IDRES"), objet.idRes},
         {QStringLiteral("NOM"), objet.nom},
         {QStringLiteral("VALEURS"),
          changements.isEmpty()
              ? QString()
              : QString::fromUtf8(QJsonDocument(changements).toJson(QJsonDocument::Compact))}},
        db);
    // Only the insertion's failure matters here; the new row's identifier is dropped.
    if (!id)
        return id.refus();
    return Fait{};
}

// The reverse of ecrire. When VALEURS is empty or is not a JSON array, the entry has no changes.
Entree lireEntree(const Requete& q) {
    Entree e;
    e.id = q.entier(QStringLiteral("ID"));
    e.dateHeure = QDateTime::fromString(q.texte(QStringLiteral("DATEHEURE")), Qt::ISODateWithMs);
    e.idGest = q.entier(QStringLiteral("IDGEST"));
    e.gestionnaire = q.texte(QStringLiteral("GESTIONNAIRE"));
    e.poste = q.texte(QStringLiteral("POSTE"));
    e.action = q.texte(QStringLiteral("ACTION"));
    e.objet = q.texte(QStringLiteral("OBJET"));
    e.idObjet = q.entier(QStringLiteral("IDOBJET"));
    e.idRes = q.entier(QStringLiteral("IDRES"));
    e.nom = q.texte(QStringLiteral("NOM"));
    e.empreinte = q.texte(QStringLiteral("HASH"));
    const QJsonArray liste =
        QJsonDocument::fromJson(q.texte(QStringLiteral("VALEURS")).toUtf8()).array();
    for (const QJsonValue& v : liste) {
        const QJsonArray c = v.toArray();
        e.changements.append({c.at(0).toString(), c.at(1).toString(), c.at(2).toString()});
    }
    return e;
}

} // namespace

// Gives empty text for an Action that has no row in kActions.
QString codeAction(Action a) {
    for (const Sorte& s : kActions) {
        if (s.action == a)
            return QLatin1String(s.code);
    }
    return {};
}

// A stored code unknown to kActions is shown as it is.
QString libelleAction(const QString& code) {
    for (const Sorte& s : kActions) {
        if (code == QLatin1String(s.code))
            return QString::fromUtf8(s.libelle);
    }
    return code;
}

QStringList genresObjets() {
    QStringList genres;
    for (const auto& [code, libelle] : kObjets)
        genres << *code;
    return genres;
}

QString libelleObjet(const QString& code) {
    for (const auto& [c, libelle] : kObjets) {
        if (code == *c)
            return QString::fromUtf8(libelle);
    }
    return code;
}

// Overwrites the author for the rest of the run. Rows written before this call name id 0 and empty
// text.
void definirAuteur(qint32 idGest, const QString& identifiant) {
    auteur() = {idGest, identifiant};
}

// The table name is put into the SQL text and only the identifier is bound. When no row matches,
// the result is an empty Champs, not a refusal.
Resultat<Champs> lireChamps(const QString& table, qint32 id, const QStringList& omis,
                            const QSqlDatabase& db) {
    Requete q(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(table), {id}, db);
    Champs champs;
    if (q.ok() && q.suivant()) {
        const QSqlRecord ligne = q.sql().record();
        for (int i = 0; i < ligne.count(); ++i) {
            // The server gives column names in lower case.
            const QString nom = ligne.fieldName(i).toUpper();
            if (nom != QLatin1String("ID") && !omis.contains(nom))
                champs.append({nom, ligne.value(i).toString()});
        }
    }
    // The error is read after stepping, so a failure while reading the row is reported as well.
    if (const QString e = q.erreur(); !e.isEmpty())
        return refusBase(e);
    return champs;
}

// The list is sorted so that the same set read in another row order gives equal text, and
// differences sees no change. For example, doors "P2","P1" become "P1, P2".
Issue ajouterListe(Champs* champs, const QString& nom, const QString& sql,
                   const QVariantList& valeurs, const QSqlDatabase& db) {
    const auto liste = lireLignes<QString>(
        sql, valeurs, [](Requete& q) { return q.sql().value(0).toString(); }, db);
    if (!liste)
        return liste.refus();
    QStringList tries = *liste;
    tries.sort();
    champs->append({nom, tries.join(QStringLiteral(", "))});
    return Fait{};
}

// A modification whose fields are all equal writes no row. A creation, deletion or other action is
// written even when there is no difference.
Issue consigner(Action action, const Objet& objet, const Champs& avant, const Champs& apres,
                const QSqlDatabase& db) {
    const QJsonArray changements = differences(avant, apres);
    if (action == Action::Modification && changements.isEmpty())
        return Fait{};
    return ecrire(action, objet, changements, {}, db);
}

// Scans `avant` first and then `apres`, so a NOM after the change wins. A deleted row, whose
// `apres` is empty, keeps its former name.
QString nomDe(const Champs& avant, const Champs& apres) {
    QString nom;
    for (const Champs* champs : {&avant, &apres}) {
        for (const auto& [n, v] : *champs) {
            if (n == QLatin1String("NOM"))
                nom = v;
        }
    }
    return nom;
}

Issue consignerLigne(Action action, const QString& genre, const QString& table, qint32 id,
                     qint32 idRes, const Champs& avant, const QStringList& omis,
                     const QSqlDatabase& db) {
    // This reads the row's present state after the change; a deleted row gives empty fields, so
    // every field of `avant` appears as removed. Columns left in `avant` but omitted here would
    // also appear as removed, so `avant` is expected to be read with the same `omis`.
    const Resultat<Champs> apres = lireChamps(table, id, omis, db);
    if (!apres)
        return apres.refus();
    return consigner(action, {genre, id, idRes, nomDe(avant, *apres)}, avant, *apres, db);
}

Issue consignerEcrit(Action action, const Objet& objet, const Champs& details,
                     const QString& gestionnaire, const QSqlDatabase& db) {
    // Comparing against no fields lists each non-empty detail as (field, "", value).
    return ecrire(action, objet, differences({}, details), gestionnaire, db);
}

Issue consignerSeul(Action action, const Objet& objet, const Champs& details,
                    const QString& gestionnaire, const QSqlDatabase& db) {
    // Opens a transaction holding the write lock, as journaux::inserer needs. On an early return,
    // the Transaction's destructor rolls it back, so a failed insertion leaves nothing behind.
    Transaction transaction(db, Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return refusBase(transaction.erreur());
    if (const Issue ecrit = consignerEcrit(action, objet, details, gestionnaire, db); !ecrit)
        return ecrit;
    return transaction.terminer();
}

// Only the bounds that are set become conditions. For example, `debut` and `idRes` 3 give "...
// WHERE DATEHEURE >= ? AND IDRES = ? ORDER BY ID DESC". Dates are turned into UTC text in the
// format ecrire stores, so the comparison is made between texts of the same form.
Resultat<QList<Entree>> lire(const Filtre& f, const QSqlDatabase& db) {
    QStringList conditions;
    QVariantList valeurs;
    if (f.debut.isValid()) {
        conditions << QStringLiteral("DATEHEURE >= ?");
        valeurs << f.debut.toUTC().toString(Qt::ISODateWithMs);
    }
    if (f.fin.isValid()) {
        conditions << QStringLiteral("DATEHEURE < ?");
        valeurs << f.fin.toUTC().toString(Qt::ISODateWithMs);
    }
    if (f.idRes != 0) {
        conditions << QStringLiteral("IDRES = ?");
        valeurs << f.idRes;
    }
    if (!f.objet.isEmpty()) {
        conditions << QStringLiteral("OBJET = ?");
        valeurs << f.objet;
    }
    if (f.idGest != 0) {
        conditions << QStringLiteral("IDGEST = ?");
        valeurs << f.idGest;
    }
    QString sql = QStringLiteral("SELECT * FROM JournalModifs");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // The identifier orders rows by insertion, so the LIMIT keeps the newest ones.
    sql += QStringLiteral(" ORDER BY ID DESC");
    if (f.limite > 0) {
        sql += QStringLiteral(" LIMIT ?");
        valeurs << f.limite;
    }
    return lireLignes<Entree>(sql, valeurs, lireEntree, db);
}

// A creation shows only new values, a deletion only old ones, and any other action shows both,
// with "(vide)" for empty text. For example, ["TEL","1",""] in a modification gives "TEL : 1 →
// (vide)".
QString resumeChangements(const Entree& e) {
    QStringList parties;
    for (const auto& [champ, avant, apres] : e.changements) {
        if (e.action == codeAction(Action::Creation))
            parties << QStringLiteral("%1 : %2").arg(champ, apres);
        else if (e.action == codeAction(Action::Suppression))
            parties << QStringLiteral("%1 : %2").arg(champ, avant);
        else
            parties << QStringLiteral("%1 : %2 → %3")
                           .arg(champ, avant.isEmpty() ? QStringLiteral("(vide)") : avant,
                                apres.isEmpty() ? QStringLiteral("(vide)") : apres);
    }
    return parties.join(QStringLiteral(" ; "));
}

// Residences are sorted by name; residences with the same name are ordered by identifier.
Resultat<QList<std::pair<qint32, QString>>> residences(const QSqlDatabase& db) {
    return lireLignes<std::pair<qint32, QString>>(
        QStringLiteral("SELECT ID, NOM FROM Residence ORDER BY NOM, ID"), {},
        [](const Requete& q) {
            return std::pair{q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("NOM"))};
        },
        db);
}

Resultat<QList<std::pair<qint32, QString>>> gestionnaires(const QSqlDatabase& db) {
    return lireLignes<std::pair<qint32, QString>>(
        QStringLiteral("SELECT ID, \"USER\" FROM Gestionnaire ORDER BY \"USER\""), {},
        [](const Requete& q) {
            return std::pair{q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("USER"))};
        },
        db);
}

} // namespace store::modifs
