// What the statement helpers give the data modules: the database's refusal instead of an empty
// result, a change that touched no row, identifiers from RETURNING, and a write transaction that
// holds the write lock from its start.
#include "EnvironnementTest.h"

#include "store/Base.h"
#include "store/Requete.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace store;

class TestResultats : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_env = std::make_unique<EnvironnementTest>();
        m_env->demarrerAvecBase();
    }
    void cleanup() {
        QSqlDatabase::removeDatabase(QStringLiteral("autre poste"));
        m_env.reset();
    }

    void lectureEchoueeEstUnRefusAvecLeMessage_data();
    void lectureEchoueeEstUnRefusAvecLeMessage();
    void lignesLuesEtLigneAbsente();
    void modificationSansLigneEstAbsente();
    void insertionDonneLIdentifiant();
    void transactionEcritureTientLeVerrouDesSonDebut();

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

void TestResultats::lectureEchoueeEstUnRefusAvecLeMessage_data() {
    QTest::addColumn<QString>("sabotage");
    QTest::addColumn<QString>("message");
    QTest::newRow("table renamed") << "ALTER TABLE Residence RENAME TO Ailleurs"
                                   << "Residence";
    QTest::newRow("database closed") << ""
                                     << "";
}

// A read that fails is never an empty list, nor "no such row".
void TestResultats::lectureEchoueeEstUnRefusAvecLeMessage() {
    QFETCH(QString, sabotage);
    QFETCH(QString, message);
    inserer("Residence", {{"NOM", "Le Parc"}});
    if (sabotage.isEmpty())
        base().close();
    else
        QVERIFY(executer(sabotage));
    const auto lire = [](const Requete& q) { return q.texte("NOM"); };
    const auto liste = lireLignes<QString>("SELECT NOM FROM Residence", {}, lire);
    QVERIFY(!liste.ok());
    QCOMPARE(liste.cause(), Cause::Base);
    QVERIFY(!liste.erreur().isEmpty());
    QVERIFY2(liste.erreur().contains(message), qPrintable(liste.erreur()));
    const auto une = lireLigne<QString>("SELECT NOM FROM Residence WHERE ID = ?", {1}, lire);
    QCOMPARE(une.cause(), Cause::Base);
    const auto pris = existe("SELECT ID FROM Residence WHERE NOM = ?", {"Le Parc"});
    QCOMPARE(pris.cause(), Cause::Base);
    QVERIFY(!modifier("UPDATE Residence SET NOM = 'x'").ok());
}

void TestResultats::lignesLuesEtLigneAbsente() {
    const qint32 a = inserer("Residence", {{"NOM", "A"}});
    inserer("Residence", {{"NOM", "B"}});
    const auto lire = [](const Requete& q) { return q.texte("NOM"); };
    const auto liste = lireLignes<QString>("SELECT NOM FROM Residence ORDER BY NOM", {}, lire);
    QVERIFY(liste.ok());
    QCOMPARE(*liste, (QList<QString>{"A", "B"}));
    QCOMPARE(lireLigne<QString>("SELECT NOM FROM Residence WHERE ID = ?", {a}, lire).valeur(),
             QString("A"));
    const auto absente =
        lireLigne<QString>("SELECT NOM FROM Residence WHERE ID = ?", {a + 9}, lire);
    QCOMPARE(absente.cause(), Cause::Absente);
    QVERIFY(absente.erreur().isEmpty());
}

// A change that touches no row is a failure: the row was deleted meanwhile.
void TestResultats::modificationSansLigneEstAbsente() {
    const qint32 id = inserer("Residence", {{"NOM", "A"}});
    QVERIFY(modifierLigne("UPDATE Residence SET NOM = ? WHERE ID = ?", {"A", id}).ok());
    QVERIFY(executer("DELETE FROM Residence WHERE ID = ?", {id}));
    const Issue perdue = modifierLigne("UPDATE Residence SET NOM = ? WHERE ID = ?", {"B", id});
    QCOMPARE(perdue.cause(), Cause::Absente);
    QCOMPARE(modifier("UPDATE Residence SET NOM = ? WHERE ID = ?", {"B", id}).valeur(), 0);
}

void TestResultats::insertionDonneLIdentifiant() {
    const Resultat<qint32> a = insererLigne("Residence", {{"NOM", "A"}});
    const Resultat<qint32> b = insererLigne("Residence", {{"NOM", "B"}});
    QVERIFY(a.ok() && b.ok());
    QVERIFY(*b > *a);
    Requete q("SELECT NOM FROM Residence WHERE ID = ?", {*b});
    QVERIFY(q.suivant());
    QCOMPARE(q.texte("NOM"), QString("B"));
    const Resultat<qint32> refusee = insererLigne("Residence", {{"PASDECOLONNE", 1}});
    QCOMPARE(refusee.cause(), Cause::Base);
    QVERIFY(refusee.erreur().contains("PASDECOLONNE"));
}

// A write transaction takes the lock when it begins: a second desk cannot slip a row in between a
// check and the write that relies on it.
void TestResultats::transactionEcritureTientLeVerrouDesSonDebut() {
    QSqlDatabase autre = QSqlDatabase::addDatabase("QSQLITE", "autre poste");
    autre.setDatabaseName(base().databaseName());
    autre.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
    QVERIFY(autre.open());
    {
        Transaction transaction(Transaction::Verrou::Ecriture);
        QVERIFY(transaction.active());
        QVERIFY(!existe("SELECT ID FROM Residence WHERE NOM = ?", {"Unique"}).valeur());
        QSqlQuery intrus(autre);
        QVERIFY(!intrus.exec("INSERT INTO Residence (NOM) VALUES ('Unique')"));
        QVERIFY(insererLigne("Residence", {{"NOM", "Unique"}}).ok());
        QVERIFY(transaction.terminer().ok());
    }
    // Held by the other desk, the lock refuses the write transaction with the database's message.
    QSqlQuery debut(autre);
    QVERIFY(debut.exec("BEGIN IMMEDIATE"));
    {
        QSqlDatabase ici = base();
        QSqlQuery attente(ici);
        QVERIFY(attente.exec("PRAGMA busy_timeout = 0"));
        Transaction bloquee(Transaction::Verrou::Ecriture);
        QVERIFY(!bloquee.active());
        QVERIFY(!bloquee.erreur().isEmpty());
        QCOMPARE(bloquee.terminer().cause(), Cause::Base);
    }
    QVERIFY(QSqlQuery(autre).exec("ROLLBACK"));
    autre.close();
}

QTEST_GUILESS_MAIN(TestResultats)
#include "TestResultats.moc"
