// Verified backups kept in a folder, and their rotation.
#include "store/SauvegardesAuto.h"

#include "store/Base.h"
#include "store/Moteur.h"
#include "store/Sauvegarde.h"
#include "store/SauvegardeServeur.h"
#include "store/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <sqlite3.h>

namespace store::sauvegardes {

namespace {

// The kind of backup that goes into a manifest's "genre". verifierContenu compares a manifest's
// genre only with kGenreServeur, so any other value is read back as a database file.
constexpr const char* kGenreFichier = "SQLite";
constexpr const char* kGenreServeur = "PostgreSQL";
// Pages copied between two looks at the test hook: small enough for a fault in the middle.
constexpr int kPagesParTranche = 16;

// Matches the names that sauvegarder gives its backups: "portiva-", the local time as
// yyyyMMdd-HHmmss, then "mdb" or "dump". The manifests end in ".json" and so never match, which
// keeps them out of lister. The pattern is built once and shared by every call.
const QRegularExpression& nommage() {
    static const QRegularExpression re(QStringLiteral(R"(^portiva-(\d{8})-(\d{6})\.(mdb|dump)$)"));
    return re;
}

// Connections of this thread only: a backup may run beside another one on another thread.
QString nomConnexion(const char* role) {
    // The thread id keeps two threads apart, but two Connexion objects with the same role on one
    // thread would share a name, so each role is opened once per scope.
    return QStringLiteral("portiva-sauvegarde-%1-%2")
        .arg(QLatin1String(role))
        .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

// Closes the named connection when the scope ends, whatever path leaves it.
class Connexion {
public:
    // m_nom is declared before m_db, so it is initialised first and is already set when
    // ouvrirConnexion uses it. Reordering the two fields would pass an empty name.
    Connexion(const Emplacement& e, const char* role, Acces acces, const QString& motDePasse)
        : m_nom(nomConnexion(role))
        , m_db(ouvrirConnexion(e, m_nom, acces, motDePasse)) {}
    ~Connexion() {
        // This object's handle is dropped before fermerBase closes the connection by name, so it
        // no longer holds that connection open.
        m_db = QSqlDatabase();
        fermerBase(m_nom);
    }
    // A copy would close the same named connection a second time when it is destroyed.
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;
    QSqlDatabase& db() { return m_db; }

private:
    QString m_nom;
    QSqlDatabase m_db;
};

// A null `detail` means the caller does not want the text, so it is simply not written.
void dire(QString* detail, const QString& texte) {
    if (detail)
        *detail = texte;
}

// Returns false when the query gave no row, and leaves *valeur untouched in that case.
bool lireEntier(QSqlQuery& q, qint64* valeur) {
    if (!q.next())
        return false;
    *valeur = q.value(0).toLongLong();
    return true;
}

// The rows of each table of the program in `db`.
bool compterLignes(const QSqlDatabase& db, QMap<QString, qint64>* lignes, QString* detail) {
    // The map is emptied first. After a failure it holds only the tables counted before the one
    // that failed.
    lignes->clear();
    for (const QString& table : schema::tables()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        qint64 nombre = 0;
        // The table names are the program's own, never outside input.
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) ||
            !lireEntier(q, &nombre)) {
            // Stops at the first table that cannot be counted and names it in the detail.
            dire(detail, QStringLiteral("%1: %2").arg(table, q.lastError().text()));
            return false;
        }
        lignes->insert(table, nombre);
    }
    return true;
}

// The last row of each journal table, as "ID" and, when the row carries its chain's hash, that
// hash: what a later check of the journal compares with.
bool derniersJournaux(const QSqlDatabase& db, QMap<QString, QString>* journaux, QString* detail) {
    journaux->clear();
    for (const QString& table : schema::tables()) {
        // Only the tables whose name starts with "Journal" are read.
        if (!table.startsWith(QLatin1String("Journal")))
            continue;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // SELECT * is used so that the EMPREINTE and HASH columns can be looked up in the record
        // whenever a table has them. The row with the highest ID is taken as the last one.
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID DESC LIMIT 1").arg(table))) {
            dire(detail, QStringLiteral("%1: %2").arg(table, q.lastError().text()));
            return false;
        }
        // An empty journal still gets an entry, with an empty string, so the set of keys is the
        // same whatever the tables hold.
        QString dernier;
        if (q.next()) {
            // For example, a last row with ID 42 and an EMPREINTE of "ab" gives "ID=42
            // EMPREINTE=ab". When a table has both columns, both are appended in that order.
            dernier = QStringLiteral("ID=") + q.value(QStringLiteral("ID")).toString();
            for (const char* colonne : {"EMPREINTE", "HASH"}) {
                const int i = q.record().indexOf(QLatin1String(colonne));
                if (i >= 0)
                    dernier +=
                        QStringLiteral(" %1=%2").arg(QLatin1String(colonne), q.value(i).toString());
            }
        }
        journaux->insert(table, dernier);
    }
    return true;
}

// The same counts keyed as the server's dump names its tables.
QMap<QString, qint64> enMinuscules(const QMap<QString, qint64>& lignes) {
    // Keys that differ only in case end up as one key, and the later key in map order overwrites
    // the earlier one.
    QMap<QString, qint64> r;
    for (auto it = lignes.cbegin(); it != lignes.cend(); ++it)
        r.insert(it.key().toLower(), it.value());
    return r;
}

// Names the first table whose count differs.
bool memesLignes(const QMap<QString, qint64>& attendues, const QMap<QString, qint64>& trouvees,
                 QString* detail) {
    // Only the expected tables are checked, so extra tables found in the copy are ignored. A table
    // missing from the copy reads as -1, which never equals a count, so it is reported as "-1 rows
    // in the backup".
    for (auto it = attendues.cbegin(); it != attendues.cend(); ++it) {
        const qint64 trouve = trouvees.value(it.key(), -1);
        if (trouve != it.value()) {
            dire(detail, QStringLiteral("table %1: %2 rows in the backup, %3 in the database")
                             .arg(it.key())
                             .arg(trouve)
                             .arg(it.value()));
            return false;
        }
    }
    return true;
}

// Returns an empty string when the file cannot be opened or read. Otherwise it returns 64
// lowercase hex digits. Callers treat an empty result as a failure.
QString sha256(const QString& chemin) {
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hachage(QCryptographicHash::Sha256);
    if (!hachage.addData(&fichier))
        return {};
    return QString::fromLatin1(hachage.result().toHex());
}

QJsonObject versJson(const QMap<QString, qint64>& valeurs) {
    QJsonObject o;
    for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QJsonObject versJson(const QMap<QString, QString>& valeurs) {
    QJsonObject o;
    for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// These key names and formats must match what lireManifeste reads back. The moment is written in
// UTC as ISO text, and the counts and journal tails are written as nested objects.
QByteArray manifesteJson(const Manifeste& m) {
    QJsonObject o;
    o.insert(QStringLiteral("fichier"), m.fichier);
    o.insert(QStringLiteral("moment"), m.moment.toUTC().toString(Qt::ISODate));
    o.insert(QStringLiteral("version_programme"), m.versionProgramme);
    o.insert(QStringLiteral("version_schema"), m.versionSchema);
    o.insert(QStringLiteral("genre"), m.genre);
    o.insert(QStringLiteral("lignes"), versJson(m.lignes));
    o.insert(QStringLiteral("journaux"), versJson(m.journaux));
    o.insert(QStringLiteral("sha256"), m.sha256);
    o.insert(QStringLiteral("taille"), m.taille);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Copies every page of `source` into `destination` by slices, asking `sondes` between them.
bool copierPages(const QSqlDatabase& source, const QSqlDatabase& destination, const Sondes& sondes,
                 QString* detail) {
    sqlite3* depart = poigneeSqlite(source);
    sqlite3* arrivee = poigneeSqlite(destination);
    // A missing handle on either side fails the copy, and the detail is taken from the
    // destination's last error.
    if (!depart || !arrivee) {
        dire(detail, destination.lastError().text());
        return false;
    }
    // Copies the "main" database of the source into the "main" database of the destination.
    sqlite3_backup* copie = sqlite3_backup_init(arrivee, "main", depart, "main");
    if (!copie) {
        dire(detail, QString::fromUtf8(sqlite3_errmsg(arrivee)));
        return false;
    }
    int resultat = SQLITE_OK;
    int pages = 0;
    // sqlite3_backup_step returns SQLITE_OK while pages remain and SQLITE_DONE once all are
    // copied. Any other code, busy or locked included, ends the loop with no retry and counts as a
    // failure.
    while (resultat == SQLITE_OK) {
        resultat = sqlite3_backup_step(copie, kPagesParTranche);
        // This counts slices, not real pages. After three steps it says 48 even when the database
        // has fewer pages.
        pages += kPagesParTranche;
        // When the hook answers false, the copy stops and SQLITE_FULL stands as the result, so the
        // detail carries that code's text.
        if (resultat == SQLITE_OK && sondes.pendantCopie && !sondes.pendantCopie(pages)) {
            resultat = SQLITE_FULL;
            break;
        }
    }
    // The copy object is released on every path. Its own return code is ignored, and the last
    // step's code decides the outcome.
    sqlite3_backup_finish(copie);
    if (resultat == SQLITE_DONE)
        return true;
    dire(detail, QString::fromUtf8(sqlite3_errstr(resultat)));
    return false;
}

// Counts and journal tails taken in the same read as the copy; sauvegarder puts them into the
// manifest.
struct Instantane {
    QMap<QString, qint64> lignes;
    QMap<QString, QString> journaux;
};

// Copies the database file into `copie`, counting its rows in the read transaction that the
// copy reads: the counts and the pages are the same moment of the database.
Compte copierFichier(const Emplacement& e, const QString& motDePasse, const QString& copie,
                     const Sondes& sondes, Instantane* instantane) {
    Connexion source(e, "source", Acces::LectureEcriture, motDePasse);
    if (const Diagnostic d = diagnostiquer(source.db(), Verification::Aucune); !d)
        return {Issue::SourceIllisible, {}, d.detail};
    QString detail;
    // The counts and the page copy both run through this one connection while the transaction is
    // open.
    if (!source.db().transaction())
        return {Issue::SourceIllisible, {}, source.db().lastError().text()};
    const bool lue = compterLignes(source.db(), &instantane->lignes, &detail) &&
                     derniersJournaux(source.db(), &instantane->journaux, &detail);
    bool copiee = false;
    if (lue) {
        // The destination goes out of scope at the end of this block, so it is closed before the
        // source transaction ends.
        Connexion destination(Emplacement::fichier(copie), "copie", Acces::Creation, motDePasse);
        copiee = copierPages(source.db(), destination.db(), sondes, &detail);
    }
    // Nothing was written, so rolling back only ends the read, on success and on failure alike.
    source.db().rollback();
    if (!lue)
        return {Issue::SourceIllisible, {}, detail};
    if (!copiee)
        return {Issue::CopieEchouee, {}, detail};
    return {Issue::Reussie, {}, {}};
}

// Dumps the server's database into `copie` from a snapshot that the counts were read in.
Compte copierServeur(const Emplacement& e, const QString& copie, Instantane* instantane) {
    // Read-write for the check that the database is usable; the transaction below only reads.
    Connexion source(e, "source", Acces::LectureEcriture, {});
    if (const Diagnostic d = diagnostiquer(source.db(), Verification::Aucune); !d)
        return {Issue::SourceIllisible, {}, d.detail};
    QSqlDatabase& db = source.db();
    QString detail;
    QSqlQuery q(db);
    QString snapshot;
    // SET TRANSACTION has to come before any query in the transaction. REPEATABLE READ makes every
    // count see one snapshot. pg_export_snapshot names that snapshot so that pg_dump, running in
    // its own session, can read the same one.
    const bool lue =
        db.transaction() &&
        q.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")) &&
        q.exec(QStringLiteral("SELECT pg_export_snapshot()")) && q.next();
    if (lue)
        snapshot = q.value(0).toString();
    // The error comes from the query when it has one. Otherwise it comes from the connection,
    // which is where a failed transaction() reports.
    const QString erreurLecture =
        q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
    const bool comptee = lue && compterLignes(db, &instantane->lignes, &detail) &&
                         derniersJournaux(db, &instantane->journaux, &detail);
    const bool copiee = comptee && ecrireDump(e, copie, &detail, snapshot);
    // The exported snapshot can only be used while this transaction is open, so the rollback must
    // come after the dump, not before it.
    db.rollback();
    if (!lue)
        return {Issue::SourceIllisible, {}, erreurLecture};
    if (!comptee)
        return {Issue::SourceIllisible, {}, detail};
    if (!copiee)
        return {Issue::CopieEchouee, {}, detail};
    return {Issue::Reussie, {}, {}};
}

// Reopens the written copy and counts its rows against `attendues`.
bool verifierContenu(const QString& copie, const QString& genre,
                     const QMap<QString, qint64>& attendues, QString* detail) {
    QMap<QString, qint64> trouvees;
    // A dump is checked in three steps: first that it can be restored, then its per-table counts
    // as read by pg_restore, then a comparison with the expected counts in lowercase.
    if (genre == QLatin1String(kGenreServeur)) {
        return dumpRestaurable(copie, detail) && compterLignesDump(copie, &trouvees, detail) &&
               memesLignes(enMinuscules(attendues), trouvees, detail);
    }
    Connexion lecture(Emplacement::fichier(copie), "verification", Acces::LectureSeule, {});
    const Diagnostic d = diagnostiquer(lecture.db(), Verification::Complete);
    // A copy at an older schema version still passes and is counted as it stands. Any other failed
    // diagnosis rejects it.
    if (!d && d.etat != EtatBase::VersionAncienne) {
        dire(detail, d.detail.isEmpty() ? QStringLiteral("not a sound database of this program")
                                        : d.detail);
        return false;
    }
    return compterLignes(lecture.db(), &trouvees, detail) &&
           memesLignes(attendues, trouvees, detail);
}

QMap<QString, qint64> lignesJson(const QJsonObject& o) {
    QMap<QString, qint64> r;
    // A value that is not a number reads as 0.
    for (auto it = o.begin(); it != o.end(); ++it)
        r.insert(it.key(), it.value().toInteger());
    return r;
}

QMap<QString, QString> textesJson(const QJsonObject& o) {
    QMap<QString, QString> r;
    for (auto it = o.begin(); it != o.end(); ++it)
        r.insert(it.key(), it.value().toString());
    return r;
}

// Buckets of the rotation: the local day, the ISO week and the month of a backup.
qint64 cleJour(const QDate& d) {
    return d.toJulianDay();
}
// weekNumber gives the ISO week-year, which can differ from the calendar year around the new year.
// Week W of year Y becomes Y*100+W, and since W is at most 53 no two weeks share a key.
qint64 cleSemaine(const QDate& d) {
    int annee = 0;
    const int semaine = d.weekNumber(&annee);
    return annee * 100LL + semaine;
}
qint64 cleMois(const QDate& d) {
    // Month M of year Y becomes Y*100+M.
    return d.year() * 100LL + d.month();
}

} // namespace

qint64 Manifeste::totalLignes() const {
    qint64 total = 0;
    for (const qint64 n : lignes)
        total += n;
    return total;
}

std::optional<Conservation> lireConservation(const QString& texte) {
    // Blank text gives a default-constructed Conservation.
    const QString nettoye = texte.trimmed();
    if (nettoye.isEmpty())
        return Conservation{};
    // Exactly three integers from 0 to 1000 are expected, in the order of Conservation's fields,
    // separated by commas, semicolons, slashes or spaces. For example "7, 4 / 12" gives 7, 4 and
    // 12. A leading separator produces an empty fourth part, so that text is rejected.
    static const QRegularExpression separateurs(QStringLiteral(R"([,;/\s]+)"));
    const QStringList parties = nettoye.split(separateurs);
    if (parties.size() != 3)
        return std::nullopt;
    int valeurs[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool nombre = false;
        valeurs[i] = parties.at(i).toInt(&nombre);
        if (!nombre || valeurs[i] < 0 || valeurs[i] > 1000)
            return std::nullopt;
    }
    // Keeping nothing at all would remove every backup as soon as it is made.
    if (valeurs[0] + valeurs[1] + valeurs[2] == 0)
        return std::nullopt;
    return Conservation{valeurs[0], valeurs[1], valeurs[2]};
}

QString extension(const Emplacement& emplacement) {
    return emplacement.estServeur() ? QStringLiteral("dump") : QStringLiteral("mdb");
}

QString cheminManifeste(const QString& fichier) {
    return fichier + QStringLiteral(".json");
}

Compte sauvegarder(const Emplacement& emplacement, const QString& motDePasse,
                   const QString& dossier, const QDateTime& moment, const Sondes& sondes) {
    // Any failure before the copy exists is reported as CopieEchouee, with the folder named in the
    // detail.
    if (!QDir().mkpath(dossier))
        return {Issue::CopieEchouee, {}, QStringLiteral("%1: cannot be created").arg(dossier)};
    supprimerRestes(dossier);
    // The name uses local time to the second, while the manifest stores the same moment in UTC.
    const QString nom = QStringLiteral("portiva-%1.%2")
                            .arg(moment.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                 extension(emplacement));
    const QString cible = QDir(dossier).absoluteFilePath(nom);
    // The backup is written at copie.chemin(). Only remplacerCible puts it at `cible`, after it
    // has been verified and hashed.
    CopieAPart copie(cible);
    if (!copie.pret())
        return {Issue::CopieEchouee,
                {},
                QStringLiteral("%1: a file cannot be written there").arg(dossier)};

    Instantane instantane;
    Compte compte =
        emplacement.estServeur()
            ? copierServeur(emplacement, copie.chemin(), &instantane)
            : copierFichier(emplacement, motDePasse, copie.chemin(), sondes, &instantane);
    if (!compte)
        return compte;
    // The hook runs between the copy and its verification, and receives the path of the copy.
    if (sondes.apresCopie)
        sondes.apresCopie(copie.chemin());

    Manifeste m;
    m.fichier = nom;
    m.moment = moment.toUTC();
    m.versionProgramme = QStringLiteral(PORTIVA_VERSION);
    m.versionSchema = schema::kVersion;
    m.genre = QLatin1String(emplacement.estServeur() ? kGenreServeur : kGenreFichier);
    m.lignes = instantane.lignes;
    m.journaux = instantane.journaux;
    QString detail;
    // The copy is checked against the counts taken at the moment of the copy. It is hashed only
    // after it passes.
    if (!verifierContenu(copie.chemin(), m.genre, m.lignes, &detail))
        return {Issue::VerificationEchouee, {}, detail};
    m.sha256 = sha256(copie.chemin());
    m.taille = QFileInfo(copie.chemin()).size();
    if (m.sha256.isEmpty())
        return {Issue::VerificationEchouee, {}, QStringLiteral("the copy cannot be read back")};

    // The backup first, then its manifest: a backup without one is never listed, so never
    // offered nor removed.
    if (!copie.remplacerCible())
        return {Issue::CopieEchouee, {}, QStringLiteral("%1: cannot be renamed").arg(cible)};
    // QSaveFile writes to a temporary file and replaces the manifest only on commit, so a failed
    // write leaves no partial manifest behind.
    QSaveFile manifeste(cheminManifeste(cible));
    if (!manifeste.open(QIODevice::WriteOnly) || manifeste.write(manifesteJson(m)) < 0 ||
        !manifeste.commit()) {
        const QString raison = manifeste.errorString();
        // The backup just put in place is removed, since without a manifest it could not be
        // listed.
        QFile::remove(cible);
        return {Issue::CopieEchouee, {}, QStringLiteral("%1: %2").arg(nom, raison)};
    }
    return {Issue::Reussie, cible, {}};
}

std::optional<Manifeste> lireManifeste(const QString& fichier) {
    QFile f(cheminManifeste(fichier));
    // Manifests larger than 1 << 20 bytes (1,048,576) are refused before they are parsed.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1 << 20)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Manifeste m;
    m.fichier = o.value(QStringLiteral("fichier")).toString();
    m.moment = QDateTime::fromString(o.value(QStringLiteral("moment")).toString(), Qt::ISODate);
    m.versionProgramme = o.value(QStringLiteral("version_programme")).toString();
    m.versionSchema = o.value(QStringLiteral("version_schema")).toInt();
    m.genre = o.value(QStringLiteral("genre")).toString();
    m.lignes = lignesJson(o.value(QStringLiteral("lignes")).toObject());
    m.journaux = textesJson(o.value(QStringLiteral("journaux")).toObject());
    m.sha256 = o.value(QStringLiteral("sha256")).toString();
    // A missing size reads as -1, which no file size equals, so lister and verifier both reject
    // that manifest.
    m.taille = o.value(QStringLiteral("taille")).toInteger(-1);
    // A manifest moved beside another file does not describe it.
    if (m.fichier != QFileInfo(fichier).fileName() || !m.moment.isValid() || m.sha256.isEmpty())
        return std::nullopt;
    return m;
}

bool verifier(const QString& fichier, QString* detail, Manifeste* manifeste) {
    const std::optional<Manifeste> m = lireManifeste(fichier);
    if (!m) {
        dire(detail, QStringLiteral("%1: no manifest beside it").arg(fichier));
        return false;
    }
    // The manifest goes back to the caller even when the checks below fail.
    if (manifeste)
        *manifeste = *m;
    // Because of the short-circuit, a size mismatch is caught without hashing the file.
    if (QFileInfo(fichier).size() != m->taille || sha256(fichier) != m->sha256) {
        dire(detail, QStringLiteral("%1: its content changed since it was written").arg(fichier));
        return false;
    }
    return verifierContenu(fichier, m->genre, m->lignes, detail);
}

QList<Sauvegarde> lister(const QString& dossier) {
    QList<Sauvegarde> liste;
    const QFileInfoList fichiers = QDir(dossier).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : fichiers) {
        // Symbolic links and files not named as backups are skipped.
        if (!nommage().match(f.fileName()).hasMatch() || f.isSymLink())
            continue;
        const std::optional<Manifeste> m = lireManifeste(f.absoluteFilePath());
        // Only the size is checked here. Hashing and re-reading are left to verifier.
        if (m && m->taille == f.size())
            liste.append({f.absoluteFilePath(), *m});
    }
    // The list is ordered newest first, which is what aSupprimer expects. std::sort is not stable,
    // so backups with the same moment come out in no fixed order.
    std::sort(liste.begin(), liste.end(), [](const Sauvegarde& a, const Sauvegarde& b) {
        return a.manifeste.moment > b.manifeste.moment;
    });
    return liste;
}

bool sauvegardeDuJour(const QString& dossier, const QDate& jour) {
    const QList<Sauvegarde> liste = lister(dossier);
    return std::any_of(liste.cbegin(), liste.cend(), [&jour](const Sauvegarde& s) {
        // The stored UTC moment is compared in local time, as the file name is written.
        return s.manifeste.moment.toLocalTime().date() == jour;
    });
}

// Precondition: the backups come newest first. Each rule keeps the newest backup of each of its
// first `nombre` periods, counting only periods that hold a backup, so a gap of several weeks uses
// none of them up. A backup stays if any rule claims it. Example: jours 2, semaines 1, mois 0,
// with A and B on one day and C on the day before, in the same week. A claims that day and the
// week. B finds its day already seen and the week rule full, so it is removed. C claims the second
// day.
QList<Sauvegarde> aSupprimer(const QList<Sauvegarde>& sauvegardes, const Conservation& garder) {
    struct Regle {
        int nombre;
        qint64 (*cle)(const QDate&);
        QSet<qint64> vues;
    };
    Regle regles[] = {
        {garder.jours, cleJour, {}}, {garder.semaines, cleSemaine, {}}, {garder.mois, cleMois, {}}};
    QList<Sauvegarde> retirees;
    // Newest first: the first backup met in a day, week or month is that period's newest.
    for (const Sauvegarde& s : sauvegardes) {
        const QDate jour = s.manifeste.moment.toLocalTime().date();
        bool gardee = false;
        for (Regle& r : regles) {
            const qint64 cle = r.cle(jour);
            // A rule with nombre 0 never keeps anything, because the size of the set is never
            // below 0.
            if (r.vues.size() < r.nombre && !r.vues.contains(cle)) {
                r.vues.insert(cle);
                gardee = true;
            }
        }
        if (!gardee)
            retirees.append(s);
    }
    return retirees;
}

int tourner(const QString& dossier, const Conservation& garder) {
    int retirees = 0;
    for (const Sauvegarde& s : aSupprimer(lister(dossier), garder)) {
        // The manifest is removed only once its backup is gone. The backup is counted even if
        // removing the manifest fails.
        if (QFile::remove(s.chemin)) {
            QFile::remove(cheminManifeste(s.chemin));
            ++retirees;
        }
    }
    return retirees;
}

} // namespace store::sauvegardes
