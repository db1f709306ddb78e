// The start-up sequence: configuration, language file, help document, database.
#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/Demarrage.h"
#include "store/Base.h"
#include "store/Sauvegarde.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

class TestDemarrage : public QObject {
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() {
        definirNomBaseExecutable({});
        m_env.reset();
    }

    void sansConfigurationOuvreBaseMdbEnFrancais();
    void langue_data();
    void langue();
    void modeDebug_data();
    void modeDebug();
    void baseDansUnSousDossier();
    void baseAbsenteOuIllisibleUnSeulAvertissement_data();
    void baseAbsenteOuIllisibleUnSeulAvertissement();
    void baseInutilisableDitPourquoiSansRienEcrire_data();
    void baseInutilisableDitPourquoiSansRienEcrire();
    void restesDUneSauvegardeInterrompueSupprimes();
    void avertissementDuFichierDeLangue();
    void aspectSelonNomExecutable_data();
    void aspectSelonNomExecutable();

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

void TestDemarrage::sansConfigurationOuvreBaseMdbEnFrancais() {
    m_env->creerBase();
    QVERIFY(demarrer());
    QCOMPARE(etat().CheminIni, m_env->chemin("Portiva.ini"));
    QCOMPARE(etat().CheminLangue, m_env->chemin("Lang/French.lng"));
    QCOMPARE(etat().CheminBase, m_env->chemin("base.mdb"));
    QCOMPARE(etat().CheminAide, m_env->chemin("Aide/AidePortiva.htm"));
    QCOMPARE(etat().TimingFactor, 1.0f);
    QVERIFY(!etat().ModeDebug);
    QVERIFY(store::baseOuverte());
    QVERIFY(m_env->dialogues.messages.isEmpty());
}

void TestDemarrage::langue_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QString>("fichier");
    QTest::newRow("Fr") << "Fr"
                        << "French.lng";
    QTest::newRow("ENG") << "ENG"
                         << "English.lng";
    QTest::newRow("eng") << "eng"
                         << "English.lng";
    QTest::newRow("EN") << "EN"
                        << "French.lng";
    QTest::newRow("dk") << "dk"
                        << "Danemark.lng";
    QTest::newRow("No") << "No"
                        << "Norwegian.lng";
    QTest::newRow("DE") << "DE"
                        << "French.lng";
    QTest::newRow("quoted") << "\"Eng\""
                            << "English.lng";
}

void TestDemarrage::langue() {
    QFETCH(QString, valeur);
    QFETCH(QString, fichier);
    m_env->creerBase();
    m_env->ecrireFichier("Portiva.ini", "[system]\nlangue=" + valeur + "\n");
    QVERIFY(demarrer());
    QCOMPARE(etat().CheminLangue, m_env->chemin("Lang/" + fichier));
}

void TestDemarrage::modeDebug_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<bool>("attendu");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("YES") << "YES" << true;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("1") << "1" << false;
}

void TestDemarrage::modeDebug() {
    QFETCH(QString, valeur);
    QFETCH(bool, attendu);
    m_env->creerBase();
    m_env->ecrireFichier("Portiva.ini", "[System]\nModeDebug=" + valeur + "\n");
    QVERIFY(demarrer());
    QCOMPARE(etat().ModeDebug, attendu);
}

void TestDemarrage::baseDansUnSousDossier() {
    m_env->creerBase("Donnees/parc.mdb");
    m_env->ecrireFichier("Portiva.ini", "[System]\nBase=Donnees\\parc.mdb\n");
    QVERIFY(demarrer());
    QCOMPARE(QDir::cleanPath(etat().CheminBase),
             QDir::cleanPath(m_env->chemin("Donnees/parc.mdb")));
    QVERIFY(store::baseOuverte());
}

void TestDemarrage::baseAbsenteOuIllisibleUnSeulAvertissement_data() {
    QTest::addColumn<QString>("contenu"); // empty: no file at all
    QTest::newRow("missing") << "";
    QTest::newRow("not a database") << "ceci n'est pas une base de données";
}

void TestDemarrage::baseAbsenteOuIllisibleUnSeulAvertissement() {
    QFETCH(QString, contenu);
    if (!contenu.isEmpty())
        m_env->ecrireFichier("base.mdb", contenu);
    QVERIFY(!demarrer());
    QVERIFY(!store::baseOuverte());
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    const MessageAffiche& m = m_env->dialogues.messages.first();
    QCOMPARE(m.texte, QString("Aucune base de donnée détectée !"));
    QCOMPARE(m.icone, Icone::Avertissement);
    QCOMPARE(m.boutons, Boutons::Ok);
}

void TestDemarrage::baseInutilisableDitPourquoiSansRienEcrire_data() {
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("langue");
    QTest::addColumn<QString>("message");
    QTest::newRow("page de Residence abîmée")
        << "abimee"
        << "FR"
        << "La base de données est endommagée !\r\nRemplacez-la par votre dernière sauvegarde, "
           "puis relancez Portiva.";
    QTest::newRow("damaged, in English")
        << "abimee"
        << "ENG"
        << "The database is damaged!\r\nReplace it with your latest backup, then start Portiva "
           "again.";
    QTest::newRow("version plus récente")
        << "future"
        << "FR"
        << "Cette base de données vient d'une version plus récente de Portiva.\r\nInstallez "
           "cette version pour l'ouvrir.";
    QTest::newRow("verrouillée")
        << "verrouillee"
        << "FR"
        << "La base de données est verrouillée par un autre programme.\r\nFermez-le, puis "
           "relancez Portiva.";
}

void TestDemarrage::baseInutilisableDitPourquoiSansRienEcrire() {
    QFETCH(QString, cas);
    QFETCH(QString, langue);
    QFETCH(QString, message);
    m_env->copierLangues();
    m_env->ecrireFichier("Portiva.ini", "[System]\nLangue=" + langue + "\n");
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
        store::definirAttenteVerrou(100);
        autre = QSqlDatabase::addDatabase("QSQLITE", "autre");
        autre.setDatabaseName(m_env->chemin("base.mdb"));
        QVERIFY(autre.open());
        QVERIFY(QSqlQuery(autre).exec("BEGIN EXCLUSIVE"));
    }
    QVERIFY(!demarrer());
    store::definirAttenteVerrou(5000);
    if (autre.isOpen())
        QSqlQuery(autre).exec("ROLLBACK");
    autre = QSqlDatabase();
    QSqlDatabase::removeDatabase("autre");

    QVERIFY(!store::baseOuverte());
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{message + "\r\n" + QDir::toNativeSeparators(m_env->chemin("base.mdb"))});
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Avertissement);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QCOMPARE(fichier.readAll(), avant);
    QCOMPARE(QDir(m_env->dossier()).entryList({"base.mdb*"}), QStringList{"base.mdb"});
}

void TestDemarrage::restesDUneSauvegardeInterrompueSupprimes() {
    m_env->creerBase();
    // Left by a copy of this computer whose process has ended (its number is beyond any
    // process number the system gives).
    const QString nom =
        QFileInfo(store::modeleCopieTemporaire(m_env->chemin("base.mdb"))).fileName();
    const QString reste = nom.section('-', 0, 1) + "-4194399-a1B2c3.tmp";
    m_env->ecrireFichier(reste, "copie interrompue");
    m_env->ecrireFichier(reste + "-journal", "journal");
    QVERIFY(demarrer());
    QCOMPARE(QDir(m_env->dossier()).entryList({".portiva-*"}, QDir::Files | QDir::Hidden),
             QStringList{});
}

void TestDemarrage::avertissementDuFichierDeLangue() {
    m_env->copierLangues();
    m_env->ecrireFichier("Portiva.ini", "[System]\nLangue=ENG\n");
    QVERIFY(!demarrer());
    QCOMPARE(m_env->dialogues.textes(), QStringList{"No database found!"});
}

void TestDemarrage::aspectSelonNomExecutable_data() {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("alternatif");
    QTest::newRow("BravenaSoft") << "BravenaSoft" << true;
    QTest::newRow("bravenasoft") << "bravenasoft" << false;
    QTest::newRow("BRAVENASOFT") << "BRAVENASOFT" << false;
    QTest::newRow("portiva") << "portiva" << false;
}

void TestDemarrage::aspectSelonNomExecutable() {
    QFETCH(QString, nom);
    QFETCH(bool, alternatif);
    QCOMPARE(estAspectBravena(nom), alternatif);
    definirNomBaseExecutable(nom);
    m_env->creerBase();
    QVERIFY(demarrer());
    QCOMPARE(etat().CheminAide,
             m_env->chemin(alternatif ? "Aide BravenaSoft.hlp" : "Aide/AidePortiva.htm"));
}

QTEST_MAIN(TestDemarrage)
#include "TestDemarrage.moc"
