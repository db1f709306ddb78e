// The start-up sequence: configuration, language file, help document, database.
#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/Demarrage.h"
#include "store/Base.h"

#include <QDir>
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
