// Schema creation and upgrade.
#include "store/Schema.h"

#include "store/Base.h"
#include "store/Dialecte.h"
#include "store/Journaux.h"
#include "store/Requete.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace store::schema {

namespace {

using dialecte::Genre;

// Identifiers are assigned by the database and keep increasing (never reused); numbers default to
// 0 and texts to empty text; texts compare without regard to letter case. Each store writes these
// in its own words (store/Dialecte).
struct Colonne {
    Genre genre;
    const char* nom;
};
Colonne entier(const char* nom) {
    return {Genre::Entier, nom};
}
Colonne texte(const char* nom) {
    return {Genre::Texte, nom};
}

struct Table {
    const char* nom;
    QList<Colonne> colonnes;
};

const Colonne id{Genre::Identifiant, "ID"};

QList<Table> tablesVersion1() {
    return {
        {"Gestionnaire",
         {id, texte("\"USER\""), texte("PWD"), texte("NOM"), texte("PRENOM"), texte("SOCIETE"),
          texte("SECTEUR"), texte("ADRESSE"), texte("ADRESSE2"), texte("CP"), texte("VILLE"),
          texte("PAYS"), texte("TEL"), texte("FAX"), texte("EMAIL"), texte("SIRET")}},
        {"Residence",
         {id, entier("IDGEST"), texte("NOM"), texte("ADR"), texte("ADR2"), texte("CP"),
          texte("VILLE"), texte("COMMENTS")}},
        {"Cage", {id, entier("IDRES"), texte("NOM")}},
        {"Appart", {id, entier("IDCAGE"), texte("NOM"), texte("COMMENTS")}},
        {"Cles",
         {id, entier("IDAPPART"), texte("SERIALGRAVE"), texte("SERIALFLASH"), texte("SERIALTAG"),
          entier("TYPE"), texte("COULEUR"), entier("HF"), entier("APB"), entier("IDAUTORIS"),
          entier("IDPLAGE")}},
        {"Acces",
         {id, entier("IDGEST"), entier("IDRES"), entier("IDBORN"), texte("NOM"), entier("LECT"),
          entier("HF"), entier("IDCAG")}},
        {"Bornier",
         {id, entier("IDCENTRALE"), entier("IDACCES"), entier("NUM"), entier("IDMATOS"),
          entier("LECT"), entier("HF")}},
        {"Centrale",
         {id, entier("IDGEST"), entier("IDCENTRALE"), texte("NOM"), texte("SERIE"), entier("TYPE"),
          texte("CONTRATGSM"), texte("TEL"), entier("MAJCLES"), entier("MAJFICHES"),
          entier("MAJVIGIK"), entier("CA"), entier("VIGIK"), texte("MDP"), entier("ETATEVTS"),
          texte("LASTEVTS")}},
        {"Autorisation", {id, entier("IDGEST"), texte("NOM")}},
        {"AutoAcces",
         {entier("IDAUTORIS"), entier("IDACCES"), entier("LECT"), entier("C1"), entier("C2")}},
        {"Pass",
         {id, entier("IDGEST"), texte("NOM"), texte("SERIALGRAVE"), texte("SERIALFLASH"),
          texte("SERIALTAG"), entier("TYPE"), texte("COULEUR"), entier("HF"), entier("IDPLAGE")}},
        {"PassPorte", {entier("IDPASS"), entier("IDACCES")}},
        {"fiches", {id, entier("IDAPPART")}},
        {"codeclavier", {id, entier("IDACCES")}},
        {"codeouv", {id, entier("IDACCES")}},
        {"passres", {id, entier("IDRES")}},
        {"passcage", {id, entier("IDCAGE")}},
        {"cagebornier", {id, entier("IDCAGE")}},
    };
}

// The reference columns that the screens search by, and the names they look up.
const char* const kIndexVersion1[][2] = {
    {"Gestionnaire", "\"USER\""}, {"Residence", "IDGEST"},
    {"Residence", "NOM"},         {"Cage", "IDRES"},
    {"Appart", "IDCAGE"},         {"Cles", "IDAPPART"},
    {"Cles", "IDAUTORIS"},        {"Cles", "SERIALGRAVE"},
    {"Acces", "IDRES"},           {"Acces", "IDGEST"},
    {"Acces", "IDBORN"},          {"Bornier", "IDCENTRALE"},
    {"Bornier", "IDACCES"},       {"Centrale", "IDCENTRALE"},
    {"Autorisation", "IDGEST"},   {"AutoAcces", "IDAUTORIS"},
    {"AutoAcces", "IDACCES"},     {"AutoAcces", "C2"},
    {"Pass", "IDGEST"},           {"PassPorte", "IDPASS"},
    {"PassPorte", "IDACCES"},     {"fiches", "IDAPPART"},
    {"codeclavier", "IDACCES"},   {"codeouv", "IDACCES"},
    {"passres", "IDRES"},         {"passcage", "IDCAGE"},
    {"cagebornier", "IDCAGE"},
};

// Version 2: the journal of key programming. One row per attempt that reached a key, written by
// the key screens and never changed afterwards; names are copied as they were, so that deleting a
// key, an apartment or a residence keeps its history readable. Dates are UTC ISO 8601 text.
Table tableJournalCles() {
    return {"JournalCles",
            {id,
             texte("DATEHEURE"),
             entier("IDGEST"),
             texte("GESTIONNAIRE"),
             texte("ECRAN"),
             texte("SERIAL"),
             entier("TYPE"),
             texte("COULEUR"),
             entier("IDCLE"),
             entier("IDPASS"),
             entier("IDAPPART"),
             entier("IDRES"),
             texte("RESIDENCE"),
             texte("CAGE"),
             texte("APPART"),
             texte("PASS"),
             entier("IDAUTORIS"),
             texte("AUTORISATION"),
             texte("CODESPROX"),
             texte("CODESHF"),
             texte("CODESAVANT"),
             texte("SERIALREMPLACE"),
             texte("RESULTAT")}};
}

const char* const kIndexVersion2[][2] = {
    {"JournalCles", "IDCLE"}, {"JournalCles", "IDPASS"}, {"JournalCles", "IDAPPART"},
    {"JournalCles", "IDRES"}, {"JournalCles", "SERIAL"},
};

// Version 3: the count of wrong passwords per login identifier, kept in the database so that a
// restart or another desk does not reset it. Identifiers are kept as typed, whether an account
// has them or not; dates are UTC ISO 8601 text.
Table tableEchecsConnexion() {
    return {"EchecsConnexion",
            {id, texte("IDENTIFIANT"), entier("ECHECS"), texte("PREMIER"), entier("NIVEAU"),
             texte("REFUSE"), texte("DERNIER")}};
}

// Version 3 as well: the journal of changes. One row per creation, change or deletion of the
// site's objects and accounts, per login, failed login, backup and restore, written in the
// transaction of what it records: when (UTC ISO 8601), which manager (identifier and login as they
// were), which desk (host name), what was done to which object (its kind, identifier, residence and
// name as they were), and the old and new values of the fields that changed (VALEURS, a JSON array
// of [field, old, new]).
Table tableJournalModifs() {
    return {"JournalModifs",
            {id, texte("DATEHEURE"), entier("IDGEST"), texte("GESTIONNAIRE"), texte("POSTE"),
             texte("ACTION"), texte("OBJET"), entier("IDOBJET"), entier("IDRES"), texte("NOM"),
             texte("VALEURS"), texte("HASH")}};
}

const char* const kIndexVersion3[][2] = {
    {"EchecsConnexion", "IDENTIFIANT"}, {"EchecsConnexion", "DERNIER"},
    {"JournalModifs", "DATEHEURE"},     {"JournalModifs", "IDRES"},
    {"JournalModifs", "OBJET"},         {"JournalModifs", "IDGEST"},
};

// Version 4: lost keys. One row per key declared lost, by whom and when, with the serial it had
// and the names of its place as they were (so that a loss stays readable once its key's row or
// apartment is gone); the replacement that cancels it at the doors fills the replacing key's
// serial and the date. A key found again before its replacement loses its row (the change journal
// keeps both). Each key and pass key also keeps the serial written in its entry 10, the key it
// replaces, which a later programming writes back.
Table tableClesPerdues() {
    return {"ClesPerdues",
            {id, entier("IDGEST"), entier("IDCLE"), entier("IDPASS"), texte("SERIAL"),
             entier("TYPE"), texte("COULEUR"), texte("DATEPERTE"), texte("DECLARANT"),
             texte("COMMENTAIRE"), texte("RESIDENCE"), texte("CAGE"), texte("APPART"),
             texte("PASS"), texte("SERIALREMPLACANT"), texte("DATEREMPLACEMENT")}};
}

const char* const kIndexVersion4[][2] = {
    {"ClesPerdues", "IDGEST"},
    {"ClesPerdues", "IDCLE"},
    {"ClesPerdues", "IDPASS"},
};

// Version 5: the indexes that find keys out of date without reading every key: the verified
// programmings of the key journal by authorisation and the codes written (only the rows that do not
// carry an authorisation's current codes are read), and the central units by door code.
const char* const kIndexMiseAJour =
    "CREATE INDEX idx_JournalCles_ajour ON JournalCles (IDAUTORIS, CODESPROX, CODESAVANT, "
    "CODESHF) WHERE RESULTAT IN ('PROGRAMMEE', 'MISE_A_JOUR')";

// Both journals only grow: each row carries the hash of its content and of the row before it
// (store/Journaux), and the store refuses any change or deletion of their rows.
const char* const kJournaux[] = {"JournalCles", "JournalModifs"};

bool creerTable(const QSqlDatabase& db, const Table& t) {
    QStringList colonnes;
    for (const Colonne& c : t.colonnes)
        colonnes << dialecte::colonne(db, c.genre, QLatin1String(c.nom));
    const QString sql = QStringLiteral("CREATE TABLE %1 (%2)")
                            .arg(QLatin1String(t.nom), colonnes.join(QStringLiteral(", ")));
    return executer(sql, {}, db);
}

bool creerIndex(const QSqlDatabase& db, const char* table, const char* colonne) {
    // A quoted column ("USER") names its index without the quotes.
    const QString nomColonne = QLatin1String(colonne);
    const QString sql =
        QStringLiteral("CREATE INDEX idx_%1_%2 ON %1 (%3)")
            .arg(QLatin1String(table), QString(nomColonne).remove(QLatin1Char('"')), nomColonne);
    return executer(sql, {}, db);
}

bool creerVersion1(const QSqlDatabase& db) {
    if (!dialecte::preparerCreation(db))
        return false;
    for (const Table& t : tablesVersion1()) {
        if (!creerTable(db, t))
            return false;
    }
    for (const auto& [table, colonne] : kIndexVersion1) {
        if (!creerIndex(db, table, colonne))
            return false;
    }
    return true;
}

bool creerVersion2(const QSqlDatabase& db) {
    if (!creerTable(db, tableJournalCles()))
        return false;
    for (const auto& [table, colonne] : kIndexVersion2) {
        if (!creerIndex(db, table, colonne))
            return false;
    }
    return true;
}

bool creerVersion3(const QSqlDatabase& db) {
    if (!creerTable(db, tableEchecsConnexion()) || !creerTable(db, tableJournalModifs()))
        return false;
    for (const auto& [table, colonne] : kIndexVersion3) {
        if (!creerIndex(db, table, colonne))
            return false;
    }
    // The key journal's rows so far are chained in their order, before the store fixes them.
    if (!executer(QStringLiteral("ALTER TABLE JournalCles ADD COLUMN %1")
                      .arg(dialecte::colonne(db, Genre::Texte, QStringLiteral("HASH"))),
                  {}, db) ||
        !journaux::chainerLignesExistantes(db, QStringLiteral("JournalCles")))
        return false;
    for (const char* journal : kJournaux) {
        if (!dialecte::figerTable(db, QLatin1String(journal)))
            return false;
    }
    return true;
}

// The serial a recorded key replaces, as its last programming wrote it: that programming's
// journal row names it (a programming of the same key that named none had emptied entry 10).
const char* const kRemplaceeSelonJournal =
    "UPDATE %1 SET SERIALREMPLACE = COALESCE((SELECT j.SERIALREMPLACE FROM JournalCles j "
    "WHERE j.%2 = %1.ID AND j.SERIAL = %1.SERIALGRAVE AND j.RESULTAT = 'PROGRAMMEE' "
    "ORDER BY j.ID DESC LIMIT 1), '')";

bool ajouterSerieRemplacee(const QSqlDatabase& db, const char* table, const char* colonneJournal) {
    return executer(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                        .arg(QLatin1String(table),
                             dialecte::colonne(db, Genre::Texte, QStringLiteral("SERIALREMPLACE"))),
                    {}, db) &&
           executer(QString::fromLatin1(kRemplaceeSelonJournal)
                        .arg(QLatin1String(table), QLatin1String(colonneJournal)),
                    {}, db);
}

bool creerVersion4(const QSqlDatabase& db) {
    if (!creerTable(db, tableClesPerdues()))
        return false;
    for (const auto& [table, colonne] : kIndexVersion4) {
        if (!creerIndex(db, table, colonne))
            return false;
    }
    return ajouterSerieRemplacee(db, "Cles", "IDCLE") &&
           ajouterSerieRemplacee(db, "Pass", "IDPASS");
}

bool creerIndexMiseAJour(const QSqlDatabase& db) {
    return executer(QLatin1String(kIndexMiseAJour), {}, db) && creerIndex(db, "Centrale", "SERIE");
}

// The database's application mark and schema version; -1 for both when they cannot be read.
struct Marque {
    int application = -1;
    int version = -1;
};
Marque marque(const QSqlDatabase& db) {
    Marque m;
    if (!dialecte::lireMarque(db, &m.application, &m.version))
        return {};
    return m;
}

bool baseVide(const QSqlDatabase& db) {
    bool vide = false;
    return dialecte::estVide(db, &vide) && vide;
}

// Each step brings the schema from version (index + 1) - 1 to (index + 1).
using Etape = bool (*)(const QSqlDatabase&);
const Etape kEtapes[] = {creerVersion1, creerVersion2, creerVersion3, creerVersion4,
                         creerIndexMiseAJour};
static_assert(std::size(kEtapes) == kVersion, "one upgrade step per schema version");

} // namespace

QStringList tables() {
    QStringList noms;
    for (const Table& t : tablesVersion1())
        noms << QLatin1String(t.nom);
    noms << QLatin1String(tableJournalCles().nom);
    noms << QLatin1String(tableEchecsConnexion().nom) << QLatin1String(tableJournalModifs().nom);
    noms << QLatin1String(tableClesPerdues().nom);
    return noms;
}

QList<ColonneChainee> colonnesChainees(const QString& table) {
    QList<Colonne> colonnes;
    if (table == QLatin1String("JournalCles"))
        colonnes = tableJournalCles().colonnes;
    else if (table == QLatin1String("JournalModifs"))
        colonnes = tableJournalModifs().colonnes;
    QList<ColonneChainee> chainees;
    for (const Colonne& c : colonnes) {
        if (c.genre != Genre::Identifiant && qstrcmp(c.nom, "HASH") != 0)
            chainees.append({QLatin1String(c.nom), c.genre == Genre::Entier});
    }
    return chainees;
}

QStringList journaux() {
    QStringList noms;
    for (const char* journal : kJournaux)
        noms << QLatin1String(journal);
    return noms;
}

bool estBasePortiva(const QSqlDatabase& db) {
    const Marque m = marque(db);
    return m.application == kApplicationId && m.version == kVersion;
}

bool estVersionAncienne(const QSqlDatabase& db) {
    const Marque m = marque(db);
    return m.application == kApplicationId && m.version >= 1 && m.version < kVersion;
}

namespace {
// Whether the database marked `m` may be brought to `versionCible`: one of ours (or an empty
// file), neither newer than this program nor past the target.
bool admissible(const QSqlDatabase& db, const Marque& m, int versionCible) {
    if (m.version < 0 || m.application < 0)
        return false;
    if (m.application != kApplicationId && !(m.application == 0 && m.version == 0 && baseVide(db)))
        return false;
    return m.version <= kVersion && versionCible <= kVersion && versionCible >= m.version;
}

bool aJour(const Marque& m, int versionCible) {
    return m.application == kApplicationId && m.version == versionCible;
}

enum class MiseAJour { Faite, Refusee, Occupee };

// The upgrade, saying why it was not done: `Refusee` for another program's database, a newer
// version, or a step the engine refused; `Occupee` when another program kept the write lock (the
// site lock on a server) for the whole wait, the engine's words in `pourquoi`.
MiseAJour mettreAJourSous(const QSqlDatabase& db, int versionCible, QString* pourquoi) {
    // A database already at the target is only read: checking it writes nothing into it.
    const Marque avant = marque(db);
    if (aJour(avant, versionCible))
        return MiseAJour::Faite;
    if (!admissible(db, avant, versionCible))
        return MiseAJour::Refusee;
    // The write lock first, then the mark read again: another program that made or upgraded the
    // same database meanwhile has finished, and its work is found instead of being done twice.
    Transaction transaction(db, Transaction::Verrou::Ecriture);
    if (!transaction.active()) {
        *pourquoi = transaction.erreur();
        return MiseAJour::Occupee;
    }
    const Marque m = marque(db);
    if (aJour(m, versionCible))
        return MiseAJour::Faite;
    if (!admissible(db, m, versionCible))
        return MiseAJour::Refusee;
    for (int version = m.version; version < versionCible; ++version) {
        if (!kEtapes[version](db))
            return MiseAJour::Refusee;
    }
    return dialecte::ecrireMarque(db, kApplicationId, versionCible) && transaction.valider()
               ? MiseAJour::Faite
               : MiseAJour::Refusee;
}
} // namespace

bool mettreAJour(const QSqlDatabase& db, int versionCible) {
    QString pourquoi;
    return mettreAJourSous(db, versionCible, &pourquoi) == MiseAJour::Faite;
}

Diagnostic creerOuMettreAJour(const Emplacement& emplacement, QString* erreur) {
    const QString connexion = QStringLiteral("portiva-schema");
    Diagnostic d;
    {
        // A missing file is created readable by its owner only; an existing one must pass the
        // full integrity check before anything is written into it.
        const QSqlDatabase db = ouvrirConnexion(emplacement, connexion, Acces::Creation);
        d = diagnostiquer(db, Verification::Complete, false);
        QString pourquoi;
        const MiseAJour faite = d ? mettreAJourSous(db, kVersion, &pourquoi) : MiseAJour::Faite;
        if (faite == MiseAJour::Occupee) {
            // Another program creating or upgrading the same database, or a desk writing in it,
            // held the lock for the whole wait: nothing has been changed, and it may be tried
            // again.
            d = {EtatBase::Verrouillee, pourquoi};
        } else if (faite == MiseAJour::Refusee) {
            // Not one of ours, or a newer version: nothing has been changed.
            const Marque m = marque(db);
            const bool plusRecente = m.application == kApplicationId && m.version > kVersion;
            d = {plusRecente ? EtatBase::VersionPlusRecente : EtatBase::Etrangere,
                 db.lastError().text()};
        }
    }
    fermerBase(connexion);
    if (!d && erreur)
        *erreur = d.detail;
    return d;
}

Diagnostic creerOuMettreAJourFichier(const QString& chemin, QString* erreur) {
    return creerOuMettreAJour(Emplacement::fichier(chemin), erreur);
}

} // namespace store::schema
