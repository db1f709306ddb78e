// Opening, checking and closing database connections.
#include "store/Base.h"

#include "store/Dialecte.h"
#include "store/Moteur.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>

namespace store {

namespace {

int& attente() {
    static int ms = 5000;
    return ms;
}

// The first bytes of every SQLite file: a file that has them but cannot be read is damaged, one
// without them is not a database at all. Only asked once the opening has failed: closing this
// handle drops every lock the process holds on the file.
bool aEnteteSqlite(const QString& chemin) {
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) &&
           fichier.read(16) == QByteArray("SQLite format 3", 16);
}

// The state that a failed statement on `db` shows.
EtatBase etatSelonErreur(const QSqlDatabase& db, int code) {
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EtatBase::Verrouillee;
    case SQLITE_READONLY:
        return EtatBase::LectureSeule;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return aEnteteSqlite(db.databaseName()) ? EtatBase::Endommagee : EtatBase::Illisible;
    default:
        return EtatBase::Illisible;
    }
}

Diagnostic echec(const QSqlDatabase& db, const QSqlError& erreur) {
    // The server's errors carry no SQLite code: what it refused is in its words.
    if (dialecte::estServeur(db))
        return {EtatBase::Illisible, erreur.text()};
    return {etatSelonErreur(db, codeErreur(erreur)), erreur.text()};
}

Diagnostic echec(const QSqlDatabase& db, const QSqlQuery& q) {
    return echec(db, q.lastError());
}

Diagnostic verifierSchema(const QSqlDatabase& db, bool exigerSchema) {
    int application = 0;
    int version = 0;
    QSqlError erreur;
    if (!dialecte::lireMarque(db, &application, &version, &erreur))
        return echec(db, erreur);
    if (application == schema::kApplicationId && version > schema::kVersion)
        return {EtatBase::VersionPlusRecente, {}};
    if (exigerSchema && schema::estVersionAncienne(db))
        return {EtatBase::VersionAncienne, {}};
    if (!exigerSchema || schema::estBasePortiva(db))
        return {EtatBase::Ouverte, {}};
    return {EtatBase::Etrangere, {}};
}

// SQLite opens a file it may not write read-only without saying so; its journal also needs the
// folder to be writable. A server says whether its transactions may write (a standby may not).
bool inscriptible(const QSqlDatabase& db) {
    if (dialecte::estServeur(db)) {
        QSqlQuery q(db);
        return !q.exec(QStringLiteral("SELECT current_setting('transaction_read_only')")) ||
               !q.next() || q.value(0).toString() != QLatin1String("on");
    }
    sqlite3* poignee = poigneeSqlite(db);
    if (poignee && sqlite3_db_readonly(poignee, "main") == 1)
        return false;
    return QFileInfo(QFileInfo(db.databaseName()).absolutePath()).isWritable();
}

Diagnostic verifierIntegrite(const QSqlDatabase& db, Verification verification) {
    if (verification == Verification::Aucune || dialecte::estServeur(db))
        return {EtatBase::Ouverte, {}};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const char* pragma = verification == Verification::Rapide ? "quick_check" : "integrity_check";
    if (!q.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))) || !q.next())
        return echec(db, q);
    const QString premier = q.value(0).toString();
    if (premier == QLatin1String("ok"))
        return {EtatBase::Ouverte, {}};
    return {EtatBase::Endommagee, premier};
}

} // namespace

namespace {
// Set by a commit through another connection of the program; cleared when the main one opens.
std::atomic<bool> s_ecritureHorsPrincipale{false};
// The connection that base() gives on this thread instead of the main one.
thread_local const QString* t_connexionDuFil = nullptr;
} // namespace

bool modifieeDepuisOuverture(const QSqlDatabase& db) {
    if (dialecte::estServeur(db))
        return true;
    if (db.connectionName() == QLatin1String(kConnexionPrincipale) && s_ecritureHorsPrincipale)
        return true;
    sqlite3* poignee = poigneeSqlite(db);
    return poignee && sqlite3_total_changes(poignee) > 0;
}

void noterEcritureHorsPrincipale() {
    s_ecritureHorsPrincipale = true;
}

ConnexionDuFil::ConnexionDuFil() {
    static std::atomic<int> numero{0};
    m_nom = QStringLiteral("%1-fil-%2").arg(QLatin1String(kConnexionPrincipale)).arg(++numero);
    t_connexionDuFil = &m_nom;
    if (!QSqlDatabase::contains(QString::fromLatin1(kConnexionPrincipale)))
        return;
    // The main connection's driver, file or server, options and password, opened here.
    QSqlDatabase db = QSqlDatabase::cloneDatabase(QString::fromLatin1(kConnexionPrincipale), m_nom);
    if (db.open())
        dialecte::reglerSession(db, attente(), false);
}

ConnexionDuFil::~ConnexionDuFil() {
    if (t_connexionDuFil == &m_nom)
        t_connexionDuFil = nullptr;
    fermerBase(m_nom);
}

int attenteVerrou() {
    return attente();
}

void definirAttenteVerrou(int millisecondes) {
    attente() = millisecondes;
}

void reglerAttenteVerrou(const QSqlDatabase& db, int millisecondes) {
    dialecte::reglerAttente(db, millisecondes);
}

bool creerFichierPrive(const QString& chemin) {
    QFile fichier(chemin);
    return fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

namespace {
QSqlDatabase ouvrirServeur(const Emplacement& e, const QString& nomConnexion, Acces acces) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nomConnexion);
    db.setHostName(e.serveur);
    if (e.port > 0)
        db.setPort(e.port);
    db.setDatabaseName(e.nomBase);
    db.setUserName(e.utilisateur);
    db.setConnectOptions(e.optionsConnexion());
    if (db.open())
        dialecte::reglerSession(db, attente(), acces == Acces::LectureSeule);
    return db;
}
} // namespace

QSqlDatabase ouvrirConnexion(const Emplacement& emplacement, const QString& nomConnexion,
                             Acces acces, const QString& motDePasse) {
    if (!emplacement.estServeur())
        return ouvrirConnexion(emplacement.chemin, nomConnexion, acces, motDePasse);
    fermerBase(nomConnexion);
    if (nomConnexion == QLatin1String(kConnexionPrincipale))
        s_ecritureHorsPrincipale = false;
    return ouvrirServeur(emplacement, nomConnexion, acces);
}

QSqlDatabase ouvrirConnexion(const QString& chemin, const QString& nomConnexion, Acces acces,
                             const QString& motDePasse) {
    fermerBase(nomConnexion);
    if (nomConnexion == QLatin1String(kConnexionPrincipale))
        s_ecritureHorsPrincipale = false;
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(attente());
    if (acces == Acces::LectureSeule)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    // SQLite would create a missing file readable by everyone; its journals take the file's mode.
    if (acces == Acces::Creation && !QFileInfo::exists(chemin))
        creerFichierPrive(chemin);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nomConnexion);
    db.setDatabaseName(chemin);
    db.setPassword(motDePasse);
    db.setConnectOptions(options);
    db.open();
    return db;
}

Diagnostic diagnostiquer(const QSqlDatabase& db, Verification verification, bool exigerSchema) {
    if (!db.isOpen())
        return {dialecte::estServeur(db) ? EtatBase::Injoignable : EtatBase::Illisible,
                db.lastError().text()};
    Diagnostic d = verifierSchema(db, exigerSchema);
    if (!d)
        return d;
    d = verifierIntegrite(db, verification);
    if (!d)
        return d;
    if (!db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY")) && !inscriptible(db))
        return {EtatBase::LectureSeule, {}};
    return d;
}

Diagnostic ouvrirBase(const QString& chemin, const QString& motDePasse, const QString& nomConnexion,
                      Verification verification) {
    return ouvrirBase(Emplacement::fichier(chemin), motDePasse, nomConnexion, verification);
}

Diagnostic ouvrirBase(const Emplacement& emplacement, const QString& motDePasse,
                      const QString& nomConnexion, Verification verification) {
    fermerBase(nomConnexion);
    if (!emplacement.estServeur() && !QFileInfo(emplacement.chemin).isFile())
        return {EtatBase::Absente, {}};
    Diagnostic d;
    {
        const QSqlDatabase db =
            ouvrirConnexion(emplacement, nomConnexion, Acces::LectureEcriture, motDePasse);
        d = diagnostiquer(db, verification);
    }
    if (!d)
        fermerBase(nomConnexion);
    return d;
}

void fermerBase(const QString& nomConnexion) {
    if (!QSqlDatabase::contains(nomConnexion))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(nomConnexion, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(nomConnexion);
}

QSqlDatabase base() {
    if (t_connexionDuFil)
        return QSqlDatabase::database(*t_connexionDuFil, false);
    return QSqlDatabase::database(QString::fromLatin1(kConnexionPrincipale), false);
}

bool baseOuverte() {
    return QSqlDatabase::contains(QString::fromLatin1(kConnexionPrincipale)) && base().isOpen();
}

} // namespace store
