// Backup and restore of a database on a PostgreSQL server.
#include "store/SauvegardeServeur.h"

#include "store/Base.h"
#include "store/Dialecte.h"
#include "store/Sauvegarde.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace store {

namespace {

// The client tool `nom`: the one on the PATH, else the newest of Debian's versioned folders.
QString outil(const QString& nom) {
    if (const QString trouve = QStandardPaths::findExecutable(nom); !trouve.isEmpty())
        return trouve;
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                               .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto v = versions.crbegin(); v != versions.crend(); ++v) {
        const QString chemin = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(*v, nom);
        if (QFileInfo(chemin).isExecutable())
            return chemin;
    }
    return nom;
}

// Where the database is, as the client library reads it from its environment: values there are
// never read as a connection string, so a name cannot add a parameter of its own.
QProcessEnvironment environnement(const Emplacement& e) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto mettre = [&env](const char* nom, const QString& valeur) {
        if (!valeur.isEmpty())
            env.insert(QLatin1String(nom), valeur);
    };
    mettre("PGHOST", e.serveur);
    mettre("PGPORT", e.port > 0 ? QString::number(e.port) : QString());
    mettre("PGDATABASE", e.nomBase);
    mettre("PGUSER", e.utilisateur);
    mettre("PGSERVICE", e.service);
    mettre("PGSSLMODE", e.sslMode);
    return env;
}

struct Sortie {
    bool ok = false;
    QByteArray texte;
    QString erreurs;
};

// Runs the client tool `nom` with `arguments` and waits for its end, running `pendant` every
// tenth of a second meanwhile when given. `--no-password`: a tool with no password in the password
// file fails at once instead of waiting for one on a terminal.
Sortie lancer(const QString& nom, QStringList arguments, const QProcessEnvironment& env,
              const std::function<void()>& pendant = {}) {
    arguments.prepend(QStringLiteral("--no-password"));
    QProcess processus;
    processus.setProcessEnvironment(env);
    processus.setStandardInputFile(QProcess::nullDevice());
    processus.start(outil(nom), arguments);
    Sortie s;
    if (!processus.waitForStarted(-1)) {
        s.erreurs = QStringLiteral("%1: %2").arg(nom, processus.errorString());
        return s;
    }
    if (pendant) {
        while (!processus.waitForFinished(100) && processus.state() != QProcess::NotRunning)
            pendant();
    } else {
        processus.waitForFinished(-1);
    }
    s.texte = processus.readAllStandardOutput();
    s.erreurs = QString::fromLocal8Bit(processus.readAllStandardError()).trimmed();
    s.ok = processus.exitStatus() == QProcess::NormalExit && processus.exitCode() == 0;
    if (!s.ok && s.erreurs.isEmpty())
        s.erreurs = QStringLiteral("%1: exit status %2").arg(nom).arg(processus.exitCode());
    return s;
}

// A file as the tools' argument: its absolute path, which no tool reads as an option.
QString argumentFichier(const QString& fichier) {
    return QFileInfo(fichier).absoluteFilePath();
}

void dire(QString* detail, const QString& texte) {
    if (detail)
        *detail = texte;
}

// The kinds of entries a dump of this program's database holds: its tables, their identity
// sequences, keys and indexes, their rows, and the case-insensitive text type. Anything else
// (another function or trigger, a view, ...) is not this program's and would run on restore.
bool entreeAdmise(const QString& genre, const QString& nom, const QSet<QString>& tables) {
    static const QStringList kSurTable = {QStringLiteral("TABLE"), QStringLiteral("TABLE DATA")};
    static const QStringList kAutres = {
        QStringLiteral("SEQUENCE"), QStringLiteral("SEQUENCE SET"),
        QStringLiteral("SEQUENCE OWNED BY"), QStringLiteral("CONSTRAINT"), QStringLiteral("INDEX"),
        QStringLiteral("DEFAULT"),
        // Access rights, which a restore leaves out (--no-privileges).
        QStringLiteral("ACL")};
    if (kSurTable.contains(genre))
        return tables.contains(nom);
    // The journals' refusal of changes: their triggers and the one function they share.
    if (genre == QLatin1String("TRIGGER"))
        return schema::journaux().contains(nom, Qt::CaseInsensitive);
    if (genre == QLatin1String("FUNCTION"))
        return nom == QLatin1String("portiva_journal_fige()");
    // The schema itself appears once it is not the one the server made with the database.
    if (genre == QLatin1String("SCHEMA"))
        return nom == QLatin1String("public");
    if (genre == QLatin1String("EXTENSION") || genre == QLatin1String("COMMENT"))
        return nom == QLatin1String("citext") || nom == QLatin1String("public");
    return kAutres.contains(genre);
}

// Checks the dump's table of contents ("ID; OID OID KIND SCHEMA NAME OWNER" lines).
bool contenuAdmis(const QByteArray& liste, QString* detail) {
    QSet<QString> tables{dialecte::tableMarque().toLower()};
    for (const QString& t : schema::tables())
        tables.insert(t.toLower());
    static const QRegularExpression kEntree(QStringLiteral(
        R"(^\d+; \d+ \d+ (TABLE DATA|TABLE|SEQUENCE OWNED BY|SEQUENCE SET|)"
        R"(SEQUENCE|FK CONSTRAINT|CONSTRAINT|INDEX|DEFAULT|EXTENSION|COMMENT|SCHEMA|ACL|)"
        R"([A-Z ]+?) (\S+) (?:EXTENSION |SCHEMA )?(\S+))"));
    bool marquee = false;
    for (const QString& ligne : QString::fromUtf8(liste).split(QLatin1Char('\n'))) {
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')))
            continue;
        const QRegularExpressionMatch m = kEntree.match(ligne);
        if (!m.hasMatch() || !entreeAdmise(m.captured(1), m.captured(3), tables)) {
            dire(detail, QStringLiteral("not a backup of this program: %1").arg(ligne));
            return false;
        }
        marquee |= m.captured(1) == QLatin1String("TABLE DATA") &&
                   m.captured(3) == dialecte::tableMarque().toLower();
    }
    if (!marquee)
        dire(detail, QStringLiteral("not a backup of this program"));
    return marquee;
}

// The application mark and schema version in the rows of the marks table, as pg_restore writes
// them out ("COPY public.portivabase (application, version) FROM stdin;" then one line).
bool marqueAdmise(const QByteArray& script, QString* detail) {
    const QStringList lignes = QString::fromUtf8(script).split(QLatin1Char('\n'));
    static const QRegularExpression kCopie(QStringLiteral(R"(^COPY \S+ \(([^)]*)\) FROM stdin;$)"));
    for (qsizetype i = 0; i + 1 < lignes.size(); ++i) {
        const QRegularExpressionMatch m = kCopie.match(lignes.at(i));
        if (!m.hasMatch())
            continue;
        const QStringList colonnes = m.captured(1).split(QStringLiteral(", "));
        const QStringList valeurs = lignes.at(i + 1).split(QLatin1Char('\t'));
        const int application =
            valeurs.value(colonnes.indexOf(QStringLiteral("application"))).toInt();
        const int version = valeurs.value(colonnes.indexOf(QStringLiteral("version"))).toInt();
        if (application == schema::kApplicationId && version == schema::kVersion)
            return true;
        dire(detail, application == schema::kApplicationId
                         ? QStringLiteral("a backup of schema version %1, not %2")
                               .arg(version)
                               .arg(schema::kVersion)
                         : QStringLiteral("not a backup of this program"));
        return false;
    }
    dire(detail, QStringLiteral("not a backup of this program"));
    return false;
}

// The rows of each COPY block of a script that pg_restore wrote out: one line per row (a line
// break inside a value is written as "\n"), up to the line "\.".
bool lignesDesCopies(const QByteArray& script, QMap<QString, qint64>* lignes, QString* detail) {
    static const QRegularExpression kCopie(
        QStringLiteral(R"re(^COPY (?:\w+\.)?"?(\w+)"? .* FROM stdin;$)re"));
    lignes->clear();
    QString table;
    qint64 nombre = 0;
    for (const QByteArray& brute : script.split('\n')) {
        if (table.isEmpty()) {
            const QRegularExpressionMatch m = kCopie.match(QString::fromUtf8(brute));
            if (m.hasMatch()) {
                table = m.captured(1).toLower();
                nombre = 0;
            }
        } else if (brute == "\\.") {
            lignes->insert(table, nombre);
            table.clear();
        } else {
            ++nombre;
        }
    }
    if (table.isEmpty())
        return true;
    dire(detail, QStringLiteral("the rows of %1 end before their last line").arg(table));
    return false;
}

// The database a tool connects to, as a connection string: the program's bounds on a server that
// does not answer, and the name quoted (a bare argument holding "=" would be read as one); the
// rest comes from the environment.
QString baseCible(const Emplacement& e) {
    QStringList parametres = Emplacement::delaisConnexion();
    QString nom = e.nomBase;
    if (!nom.isEmpty()) {
        nom.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        nom.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        parametres << QStringLiteral("dbname='%1'").arg(nom);
    }
    return parametres.join(QLatin1Char(' '));
}

} // namespace

bool ecrireDump(const Emplacement& emplacement, const QString& fichier, QString* detail,
                const QString& instantane) {
    QStringList arguments = {QStringLiteral("--format=custom"), QStringLiteral("--file"),
                             argumentFichier(fichier), QStringLiteral("--dbname"),
                             baseCible(emplacement)};
    if (!instantane.isEmpty())
        arguments << QStringLiteral("--snapshot=") + instantane;
    const Sortie s = lancer(QStringLiteral("pg_dump"), arguments, environnement(emplacement));
    if (!s.ok)
        dire(detail, s.erreurs);
    return s.ok;
}

bool dumpRestaurable(const QString& fichier, QString* detail) {
    if (!QFileInfo(fichier).isFile()) {
        dire(detail, QStringLiteral("%1: no such file").arg(fichier));
        return false;
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const Sortie liste = lancer(QStringLiteral("pg_restore"),
                                {QStringLiteral("--list"), argumentFichier(fichier)}, env);
    if (!liste.ok) {
        dire(detail, liste.erreurs);
        return false;
    }
    if (!contenuAdmis(liste.texte, detail))
        return false;
    const Sortie marque = lancer(QStringLiteral("pg_restore"),
                                 {QStringLiteral("--data-only"), QStringLiteral("--table"),
                                  dialecte::tableMarque().toLower(), QStringLiteral("--file=-"),
                                  argumentFichier(fichier)},
                                 env);
    if (!marque.ok) {
        dire(detail, marque.erreurs);
        return false;
    }
    return marqueAdmise(marque.texte, detail);
}

bool compterLignesDump(const QString& fichier, QMap<QString, qint64>* lignes, QString* detail) {
    const Sortie s = lancer(
        QStringLiteral("pg_restore"),
        {QStringLiteral("--data-only"), QStringLiteral("--file=-"), argumentFichier(fichier)},
        QProcessEnvironment::systemEnvironment());
    if (!s.ok) {
        dire(detail, s.erreurs);
        return false;
    }
    return lignesDesCopies(s.texte, lignes, detail);
}

namespace {
// This program's site lock held by a connection of its own for as long as the object lives:
// every desk's writing transaction takes the same lock, so that they wait for the restore (up to
// their lock wait) instead of meeting its table locks half-way and deadlocking.
class VerrouSite {
public:
    VerrouSite(const Emplacement& e, SuiviRestauration* suivi)
        : m_db(ouvrirConnexion(e, QString::fromLatin1(kConnexionVerrou), Acces::LectureEcriture)) {
        QSqlQuery q(m_db);
        m_pris = m_db.isOpen() && prendreSansAttendre(q);
        if (!m_pris && m_db.isOpen()) {
            if (suivi)
                suivi->attend = true;
            m_pris =
                q.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(schema::kApplicationId));
            if (suivi)
                suivi->attend = false;
        }
        if (!m_pris) {
            const QSqlError erreur = m_db.isOpen() ? q.lastError() : m_db.lastError();
            m_erreur = erreur.text();
            // lock_not_available: the wait ran out while another desk held the lock.
            m_occupe = erreur.nativeErrorCode() == QLatin1String("55P03");
        }
    }
    ~VerrouSite() {
        if (m_pris)
            QSqlQuery(m_db).exec(
                QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(schema::kApplicationId));
        m_db = QSqlDatabase();
        fermerBase(QString::fromLatin1(kConnexionVerrou));
    }
    VerrouSite(const VerrouSite&) = delete;
    VerrouSite& operator=(const VerrouSite&) = delete;
    bool pris() const { return m_pris; }
    bool occupe() const { return m_occupe; }
    QSqlDatabase& db() { return m_db; }
    QString erreur() const { return m_erreur; }

private:
    static bool prendreSansAttendre(QSqlQuery& q) {
        return q.exec(
                   QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(schema::kApplicationId)) &&
               q.next() && q.value(0).toBool();
    }

    static constexpr const char* kConnexionVerrou = "portiva-restauration-verrou";
    QSqlDatabase m_db;
    bool m_pris = false;
    bool m_occupe = false;
    QString m_erreur;
};
// Watches the server session of the restoring tool, named `nomOutil`, from the connection `db`:
// once it has waited for another session's lock for `attenteMs`, its statement is cancelled.
class GardeAttente {
public:
    GardeAttente(QSqlDatabase& db, const QString& nomOutil, int attenteMs, SuiviRestauration* suivi)
        : m_db(db)
        , m_nomOutil(nomOutil)
        , m_attenteMs(attenteMs)
        , m_suivi(suivi) {}
    void surveiller() {
        if (m_annulee)
            return;
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = ? "
                                 "AND wait_event_type = 'Lock'"));
        q.addBindValue(m_nomOutil);
        const bool attend = q.exec() && q.next();
        if (m_suivi)
            m_suivi->attend = attend;
        if (!attend) {
            m_attente.invalidate();
            return;
        }
        if (!m_attente.isValid()) {
            m_attente.start();
            return;
        }
        if (m_attente.elapsed() < m_attenteMs)
            return;
        QSqlQuery annuler(m_db);
        annuler.prepare(QStringLiteral("SELECT pg_cancel_backend(?)"));
        annuler.addBindValue(q.value(0));
        m_annulee = annuler.exec();
    }
    bool annulee() const { return m_annulee; }

private:
    QSqlDatabase& m_db;
    QString m_nomOutil;
    int m_attenteMs;
    SuiviRestauration* m_suivi;
    QElapsedTimer m_attente;
    bool m_annulee = false;
};
} // namespace

Restauration restaurerDump(const QString& fichier, const Emplacement& emplacement, QString* detail,
                           SuiviRestauration* suivi) {
    if (!dumpRestaurable(fichier, detail))
        return Restauration::SourceRefusee;
    // The site lock first, waited for as long as any statement waits for a lock.
    VerrouSite verrou(emplacement, suivi);
    if (!verrou.pris()) {
        dire(detail, verrou.erreur());
        return verrou.occupe() ? Restauration::BaseOccupee : Restauration::Echec;
    }
    // One transaction: the tables are dropped and made again from the dump, and any failure
    // (a damaged dump, a full disk, a refused statement) rolls all of it back. The objects are
    // made by the restoring user, whoever owned them where the dump was written. The tool lifts
    // every lock wait limit itself: a desk that keeps a transaction open on the tables would make
    // it wait for ever, so the restore is cancelled once it has waited for a lock as long as any
    // statement waits.
    const QString nomOutil =
        QStringLiteral("portiva-restauration-%1").arg(QCoreApplication::applicationPid());
    QProcessEnvironment env = environnement(emplacement);
    env.insert(QStringLiteral("PGAPPNAME"), nomOutil);
    GardeAttente garde(verrou.db(), nomOutil, attenteVerrou(), suivi);
    const Sortie s =
        lancer(QStringLiteral("pg_restore"),
               {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                QStringLiteral("--dbname"), baseCible(emplacement), argumentFichier(fichier)},
               env, [&garde] { garde.surveiller(); });
    if (suivi)
        suivi->attend = false;
    if (s.ok) {
        dialecte::rafraichirStatistiques(verrou.db());
        return Restauration::Reussie;
    }
    dire(detail, s.erreurs);
    return garde.annulee() ? Restauration::BaseOccupee : Restauration::Echec;
}

} // namespace store
