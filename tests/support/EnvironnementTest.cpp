/*
 * Gives each test an isolated setup: a temporary folder serves as the application folder, user
 * settings are redirected into it, and the process-wide state, navigation and password hashing are
 * reset. The database is a SQLite file in that folder by default. When PORTIVA_TEST_PG names a
 * file, the database is instead one per process on a PostgreSQL server, which is emptied by
 * dropping its public schema. The helpers write CP1252 files, copy language files, create the
 * schema, corrupt a table's root page, and add or remove a refusing trigger in either SQL dialect.
 */
#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/Fichiers.h"
#include "shell/MotDePasse.h"
#include "shell/Navigation.h"
#include "store/Base.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// Connection name reserved for administration work, closed by name after each batch.
const QString kAdministration = QStringLiteral("portiva-test-administration");

// This process's database on the test server: made at its first use, dropped when the
// application ends.
QString baseDuProcessus() {
    // Tied to the process id so that parallel test processes never share a database; pid 4242
    // gives portiva_4242.
    return QStringLiteral("portiva_%1").arg(QCoreApplication::applicationPid());
}

bool executerAdministration(const QString& base, const QStringList& sql, QString* erreur) {
    // The inner block ends db and every query before fermerBase closes the connection by name.
    bool ok = true;
    {
        QSqlDatabase db = store::ouvrirConnexion(EnvironnementTest::serveurTest(base),
                                                 kAdministration, store::Acces::LectureEcriture);
        ok = db.isOpen();
        if (!ok)
            *erreur = db.lastError().text();
        // After the first failure the remaining statements are skipped, and erreur names the
        // statement that failed. If the connection did not open, no statement runs.
        for (const QString& s : sql) {
            QSqlQuery q(db);
            if (ok && !q.exec(s)) {
                *erreur = s + QStringLiteral(": ") + q.lastError().text();
                ok = false;
            }
        }
    }
    store::fermerBase(kAdministration);
    return ok;
}

void supprimerBaseDuProcessus() {
    QString erreur;
    // Runs from the postgres database, since a database cannot be dropped by a session connected
    // to it. WITH (FORCE) ends any sessions still open on it. Errors are ignored at exit.
    executerAdministration(
        QStringLiteral("postgres"),
        {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(baseDuProcessus())},
        &erreur);
}

// An empty schema in this process's database, made at the first call.
bool viderBaseDuProcessus(QString* erreur) {
    // The first call drops any leftover database from an earlier process with the same pid and
    // creates a new one, then registers the drop to run once at application exit. Later calls only
    // replace the public schema.
    static bool creee = false;
    if (!creee) {
        if (!executerAdministration(
                QStringLiteral("postgres"),
                {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(baseDuProcessus()),
                 QStringLiteral("CREATE DATABASE %1 STRATEGY FILE_COPY").arg(baseDuProcessus())},
                erreur))
            return false;
        creee = true;
        qAddPostRoutine(supprimerBaseDuProcessus);
        return true;
    }
    return executerAdministration(
        baseDuProcessus(),
        {QStringLiteral("DROP SCHEMA public CASCADE"), QStringLiteral("CREATE SCHEMA public")},
        erreur);
}

} // namespace

bool EnvironnementTest::surServeur() {
    return !qEnvironmentVariableIsEmpty("PORTIVA_TEST_PG");
}

store::Emplacement EnvironnementTest::serveurTest(const QString& nomBase) {
    // The variable holds the path of a file whose first three lines give server, port and user.
    // Missing lines become empty text and port 0. If the file cannot be opened, only the type and
    // nomBase are set.
    QFile adresse(qEnvironmentVariable("PORTIVA_TEST_PG"));
    store::Emplacement e;
    e.type = store::Emplacement::Type::PostgreSQL;
    if (adresse.open(QIODevice::ReadOnly)) {
        const QStringList lignes = QString::fromUtf8(adresse.readAll()).split(QLatin1Char('\n'));
        e.serveur = lignes.value(0);
        e.port = lignes.value(1).toInt();
        e.utilisateur = lignes.value(2);
    }
    e.nomBase = nomBase;
    return e;
}

store::Emplacement EnvironnementTest::baseServeurVide() {
    // The program's own connection is closed before the database under it is emptied. A failure
    // only warns.
    store::fermerBase();
    QString erreur;
    if (!viderBaseDuProcessus(&erreur))
        qWarning() << "test server database not emptied:" << erreur;
    return serveurTest(baseDuProcessus());
}

store::Emplacement EnvironnementTest::emplacement() const {
    if (surServeur())
        return serveurTest(baseDuProcessus());
    return store::Emplacement::fichier(chemin("base.mdb"));
}

EnvironnementTest::EnvironnementTest() {
    // A failing QVERIFY returns from the constructor early, so the steps below it are skipped.
    QVERIFY(m_dossier.isValid());
    definirDossierApplication(m_dossier.path());
    // Both the native and INI formats are redirected, so no real user settings are read or
    // written.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, chemin("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, chemin("settings"));
    // The state and Navigation are process-wide, so they are reset both here and in the destructor
    // to keep tests from leaking into each other.
    etat() = Declaration{};
    Navigation::instance().reinitialiser();
    utiliserHachageRapide();
}

EnvironnementTest::~EnvironnementTest() {
    Navigation::instance().reinitialiser();
    store::fermerBase();
    etat() = Declaration{};
    definirDossierApplication({});
}

QString EnvironnementTest::chemin(const QString& relatif) const {
    return QDir::toNativeSeparators(m_dossier.path() + QLatin1Char('/') + relatif);
}

void EnvironnementTest::ecrireFichier(const QString& relatif, const QString& contenu) {
    const QString complet = chemin(relatif);
    // Parent folders are created first, and the content is written as the bytes produced by
    // encoderCp1252.
    QDir().mkpath(QFileInfo(complet).path());
    QFile f(complet);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(encoderCp1252(contenu));
}

void EnvironnementTest::copierLangues() {
    QDir().mkpath(chemin("Lang"));
    for (const char* nom : {"French.lng", "English.lng"}) {
        const QString source = QStringLiteral(PORTIVA_APP_DIR "/Lang/") + QLatin1String(nom);
        // QFile::copy fails when the target exists, so the old copy is removed first and repeated
        // calls still succeed.
        QFile::remove(chemin(QStringLiteral("Lang/") + QLatin1String(nom)));
        QVERIFY2(QFile::copy(source, chemin(QStringLiteral("Lang/") + QLatin1String(nom))),
                 qPrintable(source));
    }
}

void EnvironnementTest::creerBase(const QString& relatif) {
    QString erreur;
    // Only the name base.mdb goes to the server. Any other name always becomes a local SQLite
    // file.
    if (surServeur() && relatif == QLatin1String("base.mdb")) {
        QVERIFY2(store::schema::creerOuMettreAJour(baseServeurVide(), &erreur), qPrintable(erreur));
        return;
    }
    QDir().mkpath(QFileInfo(chemin(relatif)).path());
    QVERIFY2(store::schema::creerOuMettreAJourFichier(chemin(relatif), &erreur),
             qPrintable(erreur));
}

void EnvironnementTest::demarrerAvecBase() {
    creerBase();
    Declaration& d = etat();
    d.CheminIni = chemin("Portiva.ini");
    d.CheminLangue = chemin("Lang/French.lng");
    d.CheminAide = chemin("Aide/AidePortiva.htm");
    d.CheminBase = chemin("base.mdb");
    d.EmplacementBase = emplacement();
    // The database is opened through the program's own store layer, at the location the state now
    // records.
    const store::Diagnostic ouverte = store::ouvrirBase(d.EmplacementBase, QString());
    QVERIFY2(ouverte, qPrintable(ouverte.detail));
}

void EnvironnementTest::executerBrut(const QString& relatif, const QStringList& sql) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("brut"));
        db.setDatabaseName(chemin(relatif));
        QVERIFY(db.open());
        for (const QString& s : sql)
            QVERIFY2(QSqlQuery(db).exec(s), qPrintable(s));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("brut"));
}

void EnvironnementTest::abimerTable(const QString& relatif, const QString& table) {
    // Looks up the table's root page and the page size, then overwrites the first 16 bytes of that
    // page with 0x7f. Pages count from 1, so rootpage 3 with page_size 4096 gives offset 8192.
    qint64 page = 0;
    qint64 taille = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("page"));
        db.setDatabaseName(chemin(relatif));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?")));
        q.addBindValue(table);
        QVERIFY(q.exec() && q.next());
        page = q.value(0).toLongLong();
        QVERIFY(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
        taille = q.value(0).toLongLong();
    }
    // The SQLite connection is removed before the file is opened for writing.
    QSqlDatabase::removeDatabase(QStringLiteral("page"));
    QFile f(chemin(relatif));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((page - 1) * taille));
    QCOMPARE(f.write(QByteArray(16, '\x7f')), qint64(16));
}

bool EnvironnementTest::refuserDansLaBase(const QString& table, const QString& evenement,
                                          const QString& message, const QString& condition) {
    if (!surServeur()) {
        // For example, table Client, event DELETE, message non and no condition give: CREATE
        // TRIGGER refus BEFORE DELETE ON Client BEGIN SELECT RAISE(ABORT, 'non'); END.
        const QString quand = condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition;
        return store::executer(QStringLiteral("CREATE TRIGGER refus BEFORE %1 ON %2 %3 BEGIN "
                                              "SELECT RAISE(ABORT, '%4'); END")
                                   .arg(evenement, table, quand, message));
    }
    // PostgreSQL triggers call a function, so one named refus_<table> is created first. FOR EACH
    // ROW lets the condition use NEW or OLD. If the function cannot be created, the trigger
    // statement is skipped.
    const QString quand =
        condition.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(condition);
    return store::executer(QStringLiteral("CREATE FUNCTION refus_%1() RETURNS trigger LANGUAGE "
                                          "plpgsql AS $$BEGIN RAISE EXCEPTION '%2'; END$$")
                               .arg(table, message)) &&
           store::executer(QStringLiteral("CREATE TRIGGER refus BEFORE %1 ON %2 FOR EACH ROW %3 "
                                          "EXECUTE FUNCTION refus_%2()")
                               .arg(evenement, table, quand));
}

bool EnvironnementTest::accepterDansLaBase(const QString& table) {
    if (!surServeur())
        return store::executer(QStringLiteral("DROP TRIGGER refus"));
    return store::executer(QStringLiteral("DROP TRIGGER refus ON %1").arg(table)) &&
           store::executer(QStringLiteral("DROP FUNCTION refus_%1()").arg(table));
}

QString EnvironnementTest::messageTableAbsente(const QString& table) {
    // PostgreSQL folds unquoted names to lower case, so its message shows the table lower-cased.
    // SQLite keeps the name as written.
    if (surServeur())
        return QStringLiteral("relation \"%1\" does not exist").arg(table.toLower());
    return QStringLiteral("no such table: ") + table;
}

qint32 EnvironnementTest::creerGestionnaire(const QString& identifiant, const QString& motDePasse) {
    // USER is quoted because it is a reserved word in SQL. The password is stored as the output of
    // hacherMotDePasse.
    return store::inserer(QStringLiteral("Gestionnaire"),
                          {{QStringLiteral("\"USER\""), identifiant},
                           {QStringLiteral("PWD"), hacherMotDePasse(motDePasse)},
                           {QStringLiteral("NOM"), QStringLiteral("Martin")},
                           {QStringLiteral("PRENOM"), QStringLiteral("Claire")}});
}
