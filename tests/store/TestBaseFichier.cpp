// The database file as a careful and a hostile user meet it: what opening says of a missing,
// foreign, newer, damaged, locked or read-only file; a restore while another connection writes;
// owner-only files; and the temporary copies a stopped backup left behind.
#include "EnvironnementTest.h"

#include "store/Base.h"
#include "store/Requete.h"
#include "store/Sauvegarde.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace store;

// Registers EtatBase as a metatype so that the QTest data column declared with addColumn<EtatBase>
// and QFETCH can carry it between the data function and the test.
Q_DECLARE_METATYPE(store::EtatBase)

namespace {

// Returns the file's permission bits, including the setuid, setgid and sticky bits kept by the
// 07777 mask, or -1 when stat fails. A file made owner-only reads back as 0600, which is the octal
// literal the tests compare with.
int mode(const QString& chemin) {
    struct stat s {};
    return ::stat(QFile::encodeName(chemin).constData(), &s) == 0 ? int(s.st_mode & 07777) : -1;
}

// Names of all residences in name order, read through the given connection. Tests pass a second
// connection to see exactly what that connection sees.
QStringList residences(const QSqlDatabase& db = base()) {
    Requete q("SELECT NOM FROM Residence ORDER BY NOM", {}, db);
    QStringList noms;
    while (q.suivant())
        noms << q.texte("NOM");
    return noms;
}

// Runs SQLite's integrity_check on a separate read-only connection named "integrite". The result
// is "ok" for a sound file, otherwise the first report row or the query's error text.
QString integrite(const QString& chemin) {
    QString resultat;
    {
        const QSqlDatabase db = ouvrirConnexion(chemin, "integrite", Acces::LectureSeule);
        QSqlQuery q(db);
        resultat = q.exec("PRAGMA integrity_check") && q.next() ? q.value(0).toString()
                                                                : q.lastError().text();
    }
    fermerBase("integrite");
    return resultat;
}

// Makes the file unwritable for this process: its mode, or for root (whom modes do not stop)
// the file system's immutable flag. False when neither holds.
bool rendreLectureSeule(const QString& chemin) {
    // Root is not stopped by file modes, so for root the immutable flag is set instead. The result
    // then follows chattr's exit status: false when chattr fails or cannot be started.
    if (::geteuid() != 0)
        return QFile::setPermissions(chemin, QFileDevice::ReadOwner);
    return QProcess::execute("chattr", {"+i", chemin}) == 0;
}

// The immutable flag is cleared first, because an immutable file also refuses permission changes;
// owner read and write are then given back.
void rendreInscriptible(const QString& chemin) {
    if (::geteuid() == 0)
        QProcess::execute("chattr", {"-i", chemin});
    QFile::setPermissions(chemin, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

class TestBaseFichier : public QObject {
    Q_OBJECT

private slots:
    // Every test starts from a fresh environment whose database holds exactly one residence, "Les
    // Tilleuls", which later comparisons count on.
    void init() {
        m_env = std::make_unique<EnvironnementTest>();
        m_env->demarrerAvecBase();
        inserer("Residence", {{"NOM", "Les Tilleuls"}});
    }
    // Puts the lock wait back to 5000 ms, since verrouilleeParUnAutreProgramme lowers it to 100.
    // It also closes the "autre" connection that several tests leave registered.
    void cleanup() {
        definirAttenteVerrou(5000);
        fermerBase("autre");
        m_env.reset();
    }

    void ouvertureDitCeQuElleTrouve_data();
    void ouvertureDitCeQuElleTrouve();
    void verrouilleeParUnAutreProgramme();
    void lectureSeule();
    void restaurationRefuseePendantUneEcritureAilleurs();
    void restaurationAttendLaFinDUneEcritureAilleurs();
    void restaurationRefuseUneSourceEndommagee();
    void fichiersLisiblesParLeSeulProprietaire();
    void restesSupprimesSeulementSiPerimes();

private:
    QString sauvegardeAvec(const QString& residence);
    // 300 more residences, so that the file spans many pages.
    void remplir() {
        // The 300 inserts commit as one transaction. With 80-character addresses they push
        // base.mdb past the 40000 bytes that the random-bytes case checks for.
        Transaction t;
        for (int i = 0; i < 300; ++i)
            inserer("Residence",
                    {{"NOM", QString("Résidence %1").arg(i)}, {"ADR", QString(80, 'x')}});
        QVERIFY(t.valider());
    }

    std::unique_ptr<EnvironnementTest> m_env;
};

// Renames every residence to `residence`, backs base.mdb up to copie.mdb, then puts "Les Tilleuls"
// back. The backup then differs from the live file, e.g. "Sauvegardée" in the copy against "Les
// Tilleuls" live. A failed backup only warns; later comparisons catch it.
QString TestBaseFichier::sauvegardeAvec(const QString& residence) {
    executer("UPDATE Residence SET NOM = ?", {residence});
    const QString copie = m_env->chemin("copie.mdb");
    if (!sauvegarderBase(base(), m_env->chemin("base.mdb"), copie))
        qWarning() << "backup failed";
    executer("UPDATE Residence SET NOM = ?", {"Les Tilleuls"});
    return copie;
}

// Each row names a file that the test body prepares, and the state opening it must report.
void TestBaseFichier::ouvertureDitCeQuElleTrouve_data() {
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<EtatBase>("etat");
    QTest::newRow("absente") << "absente.mdb" << EtatBase::Absente;
    QTest::newRow("texte") << "texte.mdb" << EtatBase::Illisible;
    QTest::newRow("autre programme") << "etrangere.mdb" << EtatBase::Etrangere;
    QTest::newRow("version plus récente") << "future.mdb" << EtatBase::VersionPlusRecente;
    QTest::newRow("version plus ancienne") << "ancienne.mdb" << EtatBase::VersionAncienne;
    QTest::newRow("page de Residence abîmée") << "abimee.mdb" << EtatBase::Endommagee;
    QTest::newRow("octets au hasard au milieu") << "hasard.mdb" << EtatBase::Endommagee;
    QTest::newRow("saine") << "base.mdb" << EtatBase::Ouverte;
}

void TestBaseFichier::ouvertureDitCeQuElleTrouve() {
    QFETCH(QString, fichier);
    QFETCH(EtatBase, etat);
    // The main connection is closed first so that base.mdb, filled with 301 residences, is not
    // open while it is copied.
    remplir();
    fermerBase();
    m_env->ecrireFichier("texte.mdb", "ceci n'est pas une base");
    m_env->executerBrut("etrangere.mdb", {"CREATE TABLE t (x)"});
    QVERIFY(QFile::copy(m_env->chemin("base.mdb"), m_env->chemin("future.mdb")));
    // A copy whose user_version is one past the schema version this program knows.
    m_env->executerBrut("future.mdb",
                        {QString("PRAGMA user_version = %1").arg(schema::kVersion + 1)});
    {
        // Created fresh and brought only to schema version 1.
        const QSqlDatabase db =
            ouvrirConnexion(m_env->chemin("ancienne.mdb"), "ancienne", Acces::Creation);
        QVERIFY(schema::mettreAJour(db, 1));
    }
    fermerBase("ancienne");
    QVERIFY(QFile::copy(m_env->chemin("base.mdb"), m_env->chemin("abimee.mdb")));
    m_env->abimerTable("abimee.mdb", "Residence");
    QVERIFY(QFile::copy(m_env->chemin("base.mdb"), m_env->chemin("hasard.mdb")));
    {
        // Overwrites 8192 bytes at the middle of the file with a fixed pattern, identical on every
        // run. The size check keeps the middle past 20000 bytes, inside the data pages rather than
        // the header.
        QFile f(m_env->chemin("hasard.mdb"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 40000);
        f.seek(f.size() / 2);
        QByteArray bruit(8192, 0);
        for (int i = 0; i < bruit.size(); ++i)
            bruit[i] = char((i * 7919 + 13) % 251);
        f.write(bruit);
    }

    const QString chemin = m_env->chemin(fichier);
    // The file's bytes before opening; empty for the missing file. Afterwards the test can show
    // that opening wrote nothing.
    const QByteArray avant = QFile::exists(chemin) ? [&] {
        QFile f(chemin);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }()
                                                   : QByteArray();
    // Only a successful open may leave the "autre" connection registered.
    const Diagnostic d = ouvrirBase(chemin, {}, "autre", Verification::Rapide);
    QCOMPARE(d.etat, etat);
    QCOMPARE(QSqlDatabase::contains("autre"), etat == EtatBase::Ouverte);
    fermerBase("autre");
    // Nothing was created or written.
    QCOMPARE(QFile::exists(chemin), etat != EtatBase::Absente);
    if (!avant.isEmpty()) {
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), avant);
    }
    // The schema tool says the same and changes nothing either (it upgrades an older version).
    if (etat != EtatBase::Absente && etat != EtatBase::Ouverte && etat != EtatBase::VersionAncienne)
        QCOMPARE(schema::creerOuMettreAJourFichier(chemin).etat, etat);
}

void TestBaseFichier::verrouilleeParUnAutreProgramme() {
    // A 100 ms lock wait makes the refusal quick.
    definirAttenteVerrou(100);
    const QSqlDatabase autre =
        ouvrirConnexion(m_env->chemin("base.mdb"), "autre", Acces::LectureEcriture);
    // An exclusive transaction blocks both readers and writers. The program's open and the schema
    // tool therefore both report Verrouillee, and the same open succeeds once it commits.
    QVERIFY(QSqlQuery(autre).exec("BEGIN EXCLUSIVE"));
    QCOMPARE(ouvrirBase(m_env->chemin("base.mdb"), {}, "troisieme").etat, EtatBase::Verrouillee);
    QCOMPARE(schema::creerOuMettreAJourFichier(m_env->chemin("base.mdb")).etat,
             EtatBase::Verrouillee);
    QVERIFY(QSqlQuery(autre).exec("COMMIT"));
    QVERIFY(ouvrirBase(m_env->chemin("base.mdb"), {}, "troisieme"));
    fermerBase("troisieme");
}

void TestBaseFichier::lectureSeule() {
    fermerBase();
    const QString chemin = m_env->chemin("base.mdb");
    if (!rendreLectureSeule(chemin))
        QSKIP("this file system cannot make a file read-only for this user");
    // Both results are taken before rendreInscriptible. The file is writable again even if a
    // comparison below fails and ends the test.
    const Diagnostic d = ouvrirBase(chemin, {}, "autre");
    const Diagnostic outil = schema::creerOuMettreAJourFichier(chemin);
    rendreInscriptible(chemin);
    QCOMPARE(d.etat, EtatBase::LectureSeule);
    QCOMPARE(outil.etat, EtatBase::LectureSeule);
}

void TestBaseFichier::restaurationRefuseePendantUneEcritureAilleurs() {
    // The copy holds "Sauvegardée"; the live file keeps "Les Tilleuls".
    const QString copie = sauvegardeAvec("Sauvegardée");
    fermerBase();
    const QString chemin = m_env->chemin("base.mdb");
    // Another program, in the middle of a write transaction.
    const QSqlDatabase autre = ouvrirConnexion(chemin, "autre", Acces::LectureEcriture);
    // BEGIN IMMEDIATE holds the write lock. Given a wait of only 200, the restore gives up with
    // BaseOccupee instead of replacing the file under the other writer.
    QVERIFY(QSqlQuery(autre).exec("BEGIN IMMEDIATE"));
    QVERIFY(executer("INSERT INTO Residence (NOM) VALUES ('Pendant')", {}, autre));

    QCOMPARE(restaurerBase(copie, chemin, {}, 200), Restauration::BaseOccupee);
    // The other program finishes its work on the database as it was, which stays sound.
    QVERIFY(QSqlQuery(autre).exec("COMMIT"));
    // The other connection's commit lands on the original data: the first residence plus
    // 'Pendant', not the backup's name.
    QCOMPARE(residences(autre), (QStringList{"Les Tilleuls", "Pendant"}));
    QCOMPARE(integrite(chemin), QString("ok"));
    // A refused restore leaves no ".portiva-*" temporary copy in the folder.
    QCOMPARE(QDir(m_env->dossier()).entryList({".portiva-*"}, QDir::Files | QDir::Hidden),
             QStringList{});
}

void TestBaseFichier::restaurationAttendLaFinDUneEcritureAilleurs() {
    const QString copie = sauvegardeAvec("Sauvegardée");
    fermerBase();
    const QString chemin = m_env->chemin("base.mdb");
    // A reader that stays open across the restore, as another desk's program does.
    const QSqlDatabase lecteur = ouvrirConnexion(chemin, "autre", Acces::LectureEcriture);
    QCOMPARE(residences(lecteur), QStringList{"Les Tilleuls"});

    // A writer on another thread holds its transaction for a while, then commits.
    std::promise<void> pret;
    // The writer opens its own connection inside its thread, because a Qt SQL connection is used
    // by the thread that created it. The handle is destroyed before removeDatabase.
    std::thread ecrivain([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "ecrivain");
            db.setDatabaseName(chemin);
            db.open();
            QSqlQuery(db).exec("BEGIN IMMEDIATE");
            QSqlQuery(db).exec("INSERT INTO Residence (NOM) VALUES ('Pendant')");
            // Signals only once the write lock is held, so the restore below always meets the 300
            // ms transaction. The 10000 allowance lets it wait and then succeed, which overwrites
            // 'Pendant'.
            pret.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QSqlQuery(db).exec("COMMIT");
        }
        QSqlDatabase::removeDatabase("ecrivain");
    });
    pret.get_future().wait();
    const Restauration r = restaurerBase(copie, chemin, {}, 10000);
    ecrivain.join();
    QCOMPARE(r, Restauration::Reussie);
    QCOMPARE(integrite(chemin), QString("ok"));
    // The reader sees the restored data on its next read, in the same file.
    QCOMPARE(residences(lecteur), QStringList{"Sauvegardée"});
}

void TestBaseFichier::restaurationRefuseUneSourceEndommagee() {
    // With the table spread over many pages, damage to Residence in the backup must be caught. The
    // live file then still passes full verification with all 301 residences.
    remplir();
    const QString copie = sauvegardeAvec("Sauvegardée");
    m_env->abimerTable("copie.mdb", "Residence");
    fermerBase();
    QCOMPARE(restaurerBase(copie, m_env->chemin("base.mdb"), {}), Restauration::SourceRefusee);
    QVERIFY(
        ouvrirBase(m_env->chemin("base.mdb"), {}, kConnexionPrincipale, Verification::Complete));
    QCOMPARE(residences().size(), 301);
}

void TestBaseFichier::fichiersLisiblesParLeSeulProprietaire() {
    // A database made by the schema tool.
    QVERIFY(schema::creerOuMettreAJourFichier(m_env->chemin("neuve.mdb")));
    QCOMPARE(mode(m_env->chemin("neuve.mdb")), 0600);
    // A backup, also in place of an older one that everyone could read.
    m_env->ecrireFichier("copie.mdb", "ancienne");
    QVERIFY(QFile::setPermissions(m_env->chemin("copie.mdb"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(sauvegarderBase(base(), m_env->chemin("base.mdb"), m_env->chemin("copie.mdb")));
    QCOMPARE(mode(m_env->chemin("copie.mdb")), 0600);
    // A restore into a missing database file creates it owner-only; one into a file that a site
    // shares with a group keeps the group's access.
    fermerBase();
    QCOMPARE(restaurerBase(m_env->chemin("copie.mdb"), m_env->chemin("restauree.mdb"), {}),
             Restauration::Reussie);
    QCOMPARE(mode(m_env->chemin("restauree.mdb")), 0600);
    // A shared base.mdb at 0660 must keep 0660 after a restore, while the missing restauree.mdb
    // was created at 0600.
    QVERIFY(::chmod(QFile::encodeName(m_env->chemin("base.mdb")).constData(), 0660) == 0);
    QCOMPARE(restaurerBase(m_env->chemin("copie.mdb"), m_env->chemin("base.mdb"), {}),
             Restauration::Reussie);
    QCOMPARE(mode(m_env->chemin("base.mdb")), 0660);
}

void TestBaseFichier::restesSupprimesSeulementSiPerimes() {
    // This computer's name and this process's number, as the copies carry them.
    const QString modele = QFileInfo(modeleCopieTemporaire(m_env->chemin("x.mdb"))).fileName();
    const QString machine = modele.section('-', 1, 1);
    const QString moi = QString::number(QCoreApplication::applicationPid());
    // Beyond any process number this system gives.
    const QString mort = "4194399";
    // Two hours before now, the modification time given to the "vieux" cases.
    const QDateTime vieux = QDateTime::currentDateTime().addSecs(-2 * 3600);
    struct Cas {
        QString nom;
        bool vieux;
        bool supprime;
    };
    // Expected rules: this computer's copies are removed at any age when their process is gone or
    // is this one, and kept when it runs. Another computer's copies and old-style names are
    // removed only once old. Names not ending in .tmp or .tmp-journal, and the engine's journal,
    // always stay.
    const QList<Cas> cas = {
        {".portiva-" + machine + "-" + mort + "-a1B2c3.tmp", false, true},
        {".portiva-" + machine + "-" + mort + "-a1B2c3.tmp-journal", false, true},
        {".portiva-" + machine + "-" + moi + "-d4E5f6.tmp", false, true},
        {".portiva-" + machine + "-1-g7H8i9.tmp", false, false}, // a running process
        {".portiva-autreposte-" + mort + "-j1K2l3.tmp", false, false},
        {".portiva-autreposte-" + mort + "-m4N5o6.tmp", true, true},
        {".portiva-p7Q8r9.tmp", false, false}, // the naming of earlier versions
        {".portiva-s1T2u3.tmp-journal", true, true},
        {".portiva-notes.txt", true, false},
        {"base.mdb-journal", true, false}, // the engine's own: never ours to remove
    };
    for (const Cas& c : cas) {
        // Every case is written first, and the old ones are back-dated, so one pass of
        // supprimerRestes sees them all together.
        m_env->ecrireFichier(c.nom, "x");
        if (c.vieux) {
            QFile f(m_env->chemin(c.nom));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(vieux, QFileDevice::FileModificationTime));
        }
    }
    supprimerRestes(m_env->dossier());
    for (const Cas& c : cas)
        QVERIFY2(QFile::exists(m_env->chemin(c.nom)) != c.supprime, qPrintable(c.nom));
}

// A QCoreApplication without a GUI is enough here, and it supplies the applicationPid used above.
QTEST_GUILESS_MAIN(TestBaseFichier)
#include "TestBaseFichier.moc"
