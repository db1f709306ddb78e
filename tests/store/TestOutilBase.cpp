// portiva-base: creates a database readable by its owner only, and on an existing file says what
// it found (damaged, another program's, a newer version's, locked) with a non-zero exit status,
// changing nothing.
#include "EnvironnementTest.h"

#include "store/Base.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <sys/stat.h>

class TestOutilBase : public QObject {
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    void baseCreeeLisibleParLeSeulProprietaire();
    void baseInutilisableDitPourquoi_data();
    void baseInutilisableDitPourquoi();
    void miseAJourGardeChaqueLigneEtAjouteLeJournal();
    void verifierUneBaseAJourNEcritRien();
    void optionInconnueRefusee_data();
    void optionInconnueRefusee();
    void sauvegardeEtVerificationEnLigneDeCommande();
    void deuxCreationsSimultaneesReussissent();

private:
    // Runs the tool on `relatif`; its exit status, and its standard output and error together.
    int lancer(const QString& relatif, QString* sortie);
    // Runs the tool with `arguments`, the same way.
    int lancerAvec(const QStringList& arguments, QString* sortie);
    QByteArray octets(const QString& relatif);

    std::unique_ptr<EnvironnementTest> m_env;
};

int TestOutilBase::lancer(const QString& relatif, QString* sortie) {
    return lancerAvec({m_env->chemin(relatif)}, sortie);
}

QByteArray TestOutilBase::octets(const QString& relatif) {
    QFile f(m_env->chemin(relatif));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int TestOutilBase::lancerAvec(const QStringList& arguments, QString* sortie) {
    QProcess outil;
    outil.setProcessChannelMode(QProcess::MergedChannels);
    outil.setWorkingDirectory(m_env->dossier());
    outil.start(QStringLiteral(PORTIVA_APP_DIR "/portiva-base"), arguments);
    if (!outil.waitForFinished(60000))
        return -1;
    *sortie = QString::fromUtf8(outil.readAll());
    return outil.exitStatus() == QProcess::NormalExit ? outil.exitCode() : -1;
}

void TestOutilBase::baseCreeeLisibleParLeSeulProprietaire() {
    QString sortie;
    QCOMPARE(lancer("neuve.mdb", &sortie), 0);
    QVERIFY2(sortie.startsWith("Base créée"), qPrintable(sortie));
    struct stat s {};
    QCOMPARE(::stat(QFile::encodeName(m_env->chemin("neuve.mdb")).constData(), &s), 0);
    QCOMPARE(int(s.st_mode & 0777), 0600);
    QCOMPARE(lancer("neuve.mdb", &sortie), 0);
    QVERIFY2(sortie.startsWith("Base à jour"), qPrintable(sortie));
}

void TestOutilBase::baseInutilisableDitPourquoi_data() {
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("raison");
    QTest::newRow("endommagée") << "abimee"
                                << "damaged, fails the integrity check";
    QTest::newRow("autre programme") << "etrangere"
                                     << "not a database of this program";
    QTest::newRow("version plus récente") << "future"
                                          << "made by a newer version";
    QTest::newRow("verrouillée") << "verrouillee"
                                 << "locked by another program";
}

void TestOutilBase::baseInutilisableDitPourquoi() {
    QFETCH(QString, cas);
    QFETCH(QString, raison);
    if (cas == "etrangere")
        m_env->executerBrut("base.mdb", {"CREATE TABLE t (x)"});
    else
        m_env->creerBase();
    if (cas == "abimee")
        m_env->abimerTable("base.mdb", "Residence");
    if (cas == "future")
        m_env->executerBrut("base.mdb", {"PRAGMA user_version = 99"});
    // Read before the lock is taken: closing any handle on the file would drop this process's
    // locks on it.
    QFile fichier(m_env->chemin("base.mdb"));
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    const QByteArray avant = fichier.readAll();
    fichier.close();
    QSqlDatabase autre;
    if (cas == "verrouillee") {
        autre = QSqlDatabase::addDatabase("QSQLITE", "autre");
        autre.setDatabaseName(m_env->chemin("base.mdb"));
        QVERIFY(autre.open());
        QVERIFY(QSqlQuery(autre).exec("BEGIN EXCLUSIVE"));
    }

    QString sortie;
    const int statut = lancer("base.mdb", &sortie);
    if (autre.isOpen())
        QSqlQuery(autre).exec("ROLLBACK");
    autre = QSqlDatabase();
    QSqlDatabase::removeDatabase("autre");

    QCOMPARE(statut, 1);
    QVERIFY2(sortie.contains(raison), qPrintable(sortie));
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QCOMPARE(fichier.readAll(), avant);
}

namespace {
// Every row of every table of the file, table by table, as text: what an upgrade must keep.
QStringList contenu(const QString& chemin, const QStringList& tables) {
    QStringList lignes;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lecture");
        db.setDatabaseName(chemin);
        db.open();
        for (const QString& table : tables) {
            QSqlQuery q(QString("SELECT * FROM %1 ORDER BY rowid").arg(table), db);
            while (q.next()) {
                QStringList valeurs{table};
                for (int i = 0; i < q.record().count(); ++i)
                    valeurs << q.record().fieldName(i).toUpper() + '=' + q.value(i).toString();
                lignes << valeurs.join('|');
            }
        }
    }
    QSqlDatabase::removeDatabase("lecture");
    return lignes;
}
// Whether every row of `avant` is in `apres`, in the same order, each with every column and value
// it had: a later version may add columns, never lose or change one.
bool gardeChaqueValeur(const QStringList& avant, const QStringList& apres) {
    if (avant.size() != apres.size())
        return false;
    for (qsizetype i = 0; i < avant.size(); ++i) {
        const QStringList champs = apres.at(i).split('|');
        for (const QString& champ : avant.at(i).split('|')) {
            if (!champs.contains(champ))
                return false;
        }
    }
    return true;
}
} // namespace

// A database of the first schema, with data in it, is brought to the current version: every row
// stays as it was, the journal of key programming is there and empty, and the program opens it.
void TestOutilBase::miseAJourGardeChaqueLigneEtAjouteLeJournal() {
    const QString chemin = m_env->chemin("ancienne.mdb");
    {
        const QSqlDatabase db = store::ouvrirConnexion(chemin, "ancienne", store::Acces::Creation);
        QVERIFY(store::schema::mettreAJour(db, 1));
    }
    store::fermerBase("ancienne");
    m_env->executerBrut(
        "ancienne.mdb",
        {"INSERT INTO Gestionnaire (USER, NOM) VALUES ('gerant', 'Durand')",
         "INSERT INTO Residence (IDGEST, NOM, VILLE) VALUES (1, 'Les Érables; \"A\"', 'Nîmes')",
         "INSERT INTO Cage (IDRES, NOM) VALUES (1, 'Cage A')",
         "INSERT INTO Appart (IDCAGE, NOM) VALUES (1, '12')",
         "INSERT INTO Autorisation (IDGEST, NOM) VALUES (1, 'Résidents')",
         "INSERT INTO Cles (IDAPPART, SERIALGRAVE, TYPE, COULEUR, IDAUTORIS) "
         "VALUES (1, '00A1B2C3', 13, 'Bleu', 1)",
         "INSERT INTO Pass (IDGEST, NOM, SERIALGRAVE, TYPE) VALUES (1, 'Gardien', '00FFEE01', 41)",
         "INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (1, 3)"});
    const QStringList tables{"Gestionnaire", "Residence", "Cage", "Appart",
                             "Autorisation", "Cles",      "Pass", "PassPorte"};
    const QStringList avant = contenu(chemin, tables);
    QCOMPARE(avant.size(), 8);

    // The program refuses it as it is, and says which command upgrades it.
    QCOMPARE(store::ouvrirBase(chemin, {}, "essai").etat, store::EtatBase::VersionAncienne);

    QString sortie;
    QCOMPARE(lancer("ancienne.mdb", &sortie), 0);
    QVERIFY2(sortie.startsWith("Base à jour"), qPrintable(sortie));
    QVERIFY2(gardeChaqueValeur(avant, contenu(chemin, tables)),
             qPrintable(contenu(chemin, tables).join('\n')));
    QVERIFY(contenu(chemin, {"JournalCles"}).isEmpty());
    QVERIFY(store::ouvrirBase(chemin, {}, "essai"));
    QVERIFY(store::schema::estBasePortiva(QSqlDatabase::database("essai")));
    QVERIFY(QSqlQuery("SELECT DATEHEURE, RESULTAT, CODESAVANT FROM JournalCles",
                      QSqlDatabase::database("essai"))
                .exec());
    store::fermerBase("essai");
}

void TestOutilBase::verifierUneBaseAJourNEcritRien() {
    m_env->creerBase();
    const QByteArray avant = octets("base.mdb");
    const QDateTime modifie = QFileInfo(m_env->chemin("base.mdb")).lastModified();
    QString sortie;
    QCOMPARE(lancer("base.mdb", &sortie), 0);
    QVERIFY2(sortie.startsWith("Base à jour"), qPrintable(sortie));
    QCOMPARE(octets("base.mdb"), avant);
    QCOMPARE(QFileInfo(m_env->chemin("base.mdb")).lastModified(), modifie);
}

void TestOutilBase::optionInconnueRefusee_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--backup de trop") << QStringList{"--backup", "a", "b", "c"};
    QTest::newRow("option inconnue") << QStringList{"--sauver"};
    QTest::newRow("option courte inconnue") << QStringList{"-x"};
    QTest::newRow("--verify-backup sans fichier") << QStringList{"--verify-backup"};
}

void TestOutilBase::optionInconnueRefusee() {
    QFETCH(QStringList, arguments);
    QString sortie;
    QCOMPARE(lancerAvec(arguments, &sortie), 2);
    QVERIFY2(sortie.startsWith("usage: portiva-base"), qPrintable(sortie));
    // Nothing made in the working folder under the option's name.
    for (const QString& a : arguments)
        QVERIFY2(!QFileInfo::exists(m_env->chemin(a)), qPrintable(a));
}

void TestOutilBase::sauvegardeEtVerificationEnLigneDeCommande() {
    m_env->creerBase();
    QString sortie;
    const QString dossier = m_env->chemin("Nuit");
    QCOMPARE(lancerAvec({"--backup", dossier, m_env->chemin("base.mdb")}, &sortie), 0);
    QVERIFY2(sortie.startsWith("Sauvegarde vérifiée : "), qPrintable(sortie));
    const QStringList sauvegardes = QDir(dossier).entryList({"portiva-*.mdb"}, QDir::Files);
    QCOMPARE(sauvegardes.size(), 1);
    const QString fichier = QDir(dossier).filePath(sauvegardes.first());
    QCOMPARE(lancerAvec({"--verify-backup", fichier}, &sortie), 0);
    QVERIFY2(sortie.contains("lignes"), qPrintable(sortie));
    // A backup changed since it was written fails, with the reason.
    {
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(f.size() / 2));
        f.write("abime");
    }
    QCOMPARE(lancerAvec({"--verify-backup", fichier}, &sortie), 1);
    QVERIFY2(sortie.contains("changed since it was written"), qPrintable(sortie));
}

void TestOutilBase::deuxCreationsSimultaneesReussissent() {
    // Several rounds, each on a new file: the two tools meet at a different moment each time.
    for (int tour = 0; tour < 4; ++tour) {
        const QString base = m_env->chemin(QStringLiteral("neuve-%1.mdb").arg(tour));
        QProcess premier;
        QProcess second;
        for (QProcess* outil : {&premier, &second}) {
            outil->setProcessChannelMode(QProcess::MergedChannels);
            outil->start(QStringLiteral(PORTIVA_APP_DIR "/portiva-base"), {base});
        }
        for (QProcess* outil : {&premier, &second}) {
            QVERIFY(outil->waitForFinished(60000));
            const QString sortie = QString::fromUtf8(outil->readAll());
            QVERIFY2(outil->exitCode() == 0, qPrintable(sortie));
        }
    }
}

QTEST_GUILESS_MAIN(TestOutilBase)
#include "TestOutilBase.moc"
