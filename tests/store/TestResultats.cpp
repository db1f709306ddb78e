// What the statement helpers give the data modules: the database's refusal instead of an empty
// result, a change that touched no row, identifiers from RETURNING, and a write transaction that
// holds the write lock from its start.
#include "EnvironnementTest.h"

#include "store/Base.h"
#include "store/Requete.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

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
    void colonneReserveeEtTexteIntact();
    void transactionEcritureTientLeVerrouDesSonDebut();
    void deuxPostesEnregistrentLeMemeNomUneSeuleLigne();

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
    QVERIFY2(liste.erreur().contains(message, Qt::CaseInsensitive), qPrintable(liste.erreur()));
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
    QVERIFY(refusee.erreur().contains("PASDECOLONNE", Qt::CaseInsensitive));
}

// The column USER, a reserved word on the server, is written quoted in the statements; the same
// word inside a text is data and reaches the database as typed.
void TestResultats::colonneReserveeEtTexteIntact() {
    const Resultat<qint32> id =
        insererLigne("Gestionnaire", {{"\"USER\"", "USER"}, {"NOM", "user, USER \"USER\""}});
    QVERIFY(id.ok());
    const auto lire = [](const Requete& q) { return q.texte("USER") + '|' + q.texte("NOM"); };
    QCOMPARE(lireLigne<QString>("SELECT \"USER\", NOM FROM Gestionnaire WHERE \"USER\" = 'USER'",
                                {}, lire)
                 .valeur(),
             QString("USER|user, USER \"USER\""));
    QCOMPARE(lireLigne<QString>("SELECT 'USER' AS \"USER\", 'a USER' AS NOM", {}, lire).valeur(),
             QString("USER|a USER"));
}

// A write transaction takes the lock when it begins: a second desk cannot slip a row in between a
// check and the write that relies on it.
void TestResultats::transactionEcritureTientLeVerrouDesSonDebut() {
    {
        QSqlDatabase autre =
            ouvrirConnexion(m_env->emplacement(), "autre poste", Acces::LectureEcriture);
        QVERIFY(autre.isOpen());
        reglerAttenteVerrou(autre, 0);
        {
            Transaction transaction(Transaction::Verrou::Ecriture);
            QVERIFY(transaction.active());
            QVERIFY(!existe("SELECT ID FROM Residence WHERE NOM = ?", {"Unique"}).valeur());
            Transaction intrus(autre, Transaction::Verrou::Ecriture);
            QVERIFY(!intrus.active());
            if (!EnvironnementTest::surServeur()) {
                // On the file, any write of the other desk waits as well.
                QSqlQuery intrusBrut(autre);
                QVERIFY(!intrusBrut.exec("INSERT INTO Residence (NOM) VALUES ('Unique')"));
            }
            QVERIFY(insererLigne("Residence", {{"NOM", "Unique"}}).ok());
            QVERIFY(transaction.terminer().ok());
        }
        // Held by the other desk, the lock refuses the write transaction with the database's
        // message.
        Transaction tenue(autre, Transaction::Verrou::Ecriture);
        QVERIFY(tenue.active());
        reglerAttenteVerrou(base(), 0);
        Transaction bloquee(Transaction::Verrou::Ecriture);
        QVERIFY(!bloquee.active());
        QVERIFY(!bloquee.erreur().isEmpty());
        QCOMPARE(bloquee.terminer().cause(), Cause::Base);
    }
    fermerBase(QStringLiteral("autre poste"));
}

// Two desks save the same new name at the same moment, each checking first that it is free, as
// the data modules do: one row results, and the other desk is told it is taken.
void TestResultats::deuxPostesEnregistrentLeMemeNomUneSeuleLigne() {
    const Emplacement emplacement = m_env->emplacement();
    std::atomic<int> prets{0};
    std::atomic<int> inseres{0};
    std::atomic<int> doublons{0};
    QStringList erreurs;
    std::mutex garde;
    const auto poste = [&](const QString& nom) {
        {
            QSqlDatabase db = ouvrirConnexion(emplacement, nom, Acces::LectureEcriture);
            ++prets;
            while (prets < 2)
                std::this_thread::yield();
            Transaction transaction(db, Transaction::Verrou::Ecriture);
            const Resultat<bool> pris =
                existe("SELECT ID FROM Residence WHERE NOM = ?", {"Les Tilleuls"}, db);
            // Long enough for the other desk to reach its own check meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (!transaction.active() || !pris) {
                const std::lock_guard<std::mutex> verrou(garde);
                erreurs << transaction.erreur() + pris.erreur();
            } else if (*pris) {
                ++doublons;
            } else if (insererLigne("Residence", {{"NOM", "LES TILLEULS"}}, db) &&
                       transaction.valider()) {
                ++inseres;
            }
        }
        fermerBase(nom);
    };
    std::thread premier(poste, QStringLiteral("premier poste"));
    std::thread second(poste, QStringLiteral("second poste"));
    premier.join();
    second.join();
    QVERIFY2(erreurs.isEmpty(), qPrintable(erreurs.join('\n')));
    QCOMPARE(inseres.load(), 1);
    QCOMPARE(doublons.load(), 1);
    QCOMPARE(Requete("SELECT ID FROM Residence").nombre(), 1);
}

QTEST_GUILESS_MAIN(TestResultats)
#include "TestResultats.moc"
