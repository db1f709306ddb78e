// The journals only grow and show tampering: the store refuses an update or a delete of their rows
// (on both stores); each row is chained to the one before, so that a row edited or removed with
// the store's refusal taken off (as someone with the file would) is found by the check and by
// `portiva-base --verify`, and rows removed at the end are found against a backup; an older
// database's key journal is chained by the upgrade.
#include "EnvironnementTest.h"

#include "store/Base.h"
#include "store/CopieBase.h"
#include "store/Dialecte.h"
#include "store/JournalModifs.h"
#include "store/Journaux.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTest>

using namespace store;

namespace {

// The database as the command line names it: the file, or the server's URI.
QString argumentBase(const Emplacement& e) {
    if (!e.estServeur())
        return e.chemin;
    return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
        .arg(e.nomBase, e.serveur)
        .arg(e.port)
        .arg(e.utilisateur);
}

int lancer(const QStringList& args, QString* sortie) {
    QProcess outil;
    outil.setProcessChannelMode(QProcess::MergedChannels);
    outil.start(QStringLiteral(PORTIVA_APP_DIR "/portiva-base"), args);
    if (!outil.waitForFinished(60000))
        return -1;
    *sortie = QString::fromUtf8(outil.readAll());
    return outil.exitStatus() == QProcess::NormalExit ? outil.exitCode() : -1;
}

// Takes the store's refusal off `table`, as someone who opens the database with another tool can.
bool oterRefus(const QString& table) {
    if (!dialecte::estServeur(base()))
        return executer(QStringLiteral("DROP TRIGGER fige_%1_maj").arg(table)) &&
               executer(QStringLiteral("DROP TRIGGER fige_%1_sup").arg(table));
    return executer(QStringLiteral("DROP TRIGGER fige_%1 ON %1").arg(table));
}

// Adds `n` rows to `table` through the program's own writer.
bool remplir(const QString& table, int n) {
    for (int i = 1; i <= n; ++i) {
        Transaction t(Transaction::Verrou::Ecriture);
        const Colonnes colonnes =
            table == QLatin1String("JournalCles")
                ? Colonnes{{"DATEHEURE", "2026-01-0" + QString::number(i) + "T00:00:00.000Z"},
                           {"SERIAL", QString("0000000%1").arg(i)},
                           {"TYPE", i},
                           {"RESULTAT", "PROGRAMMEE"}}
                : Colonnes{{"DATEHEURE", "2026-01-0" + QString::number(i) + "T00:00:00.000Z"},
                           {"ACTION", "MODIFICATION"},
                           {"OBJET", "RESIDENCE"},
                           {"IDOBJET", i},
                           {"NOM", QString("Résidence %1").arg(i)}};
        if (!journaux::inserer(table, colonnes) || !t.valider())
            return false;
    }
    return true;
}

} // namespace

class TestJournaux : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_env = std::make_unique<EnvironnementTest>();
        m_env->demarrerAvecBase();
    }
    void cleanup() { m_env.reset(); }

    void lignesNiModifieesNiSupprimees_data();
    void lignesNiModifieesNiSupprimees();
    void alterationTrouvee_data();
    void alterationTrouvee();
    void dernieresLignesRetireesTrouveesContreLaSauvegarde();
    void miseAJourChaineLeJournalExistant();

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

void TestJournaux::lignesNiModifieesNiSupprimees_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sql");
    for (const QString table : {"JournalCles", "JournalModifs"}) {
        QTest::newRow(qPrintable(table + " update"))
            << table << QString("UPDATE %1 SET DATEHEURE = 'x' WHERE ID = 2").arg(table);
        QTest::newRow(qPrintable(table + " delete"))
            << table << QString("DELETE FROM %1 WHERE ID = 3").arg(table);
        QTest::newRow(qPrintable(table + " delete all")) << table << "DELETE FROM " + table;
        QTest::newRow(qPrintable(table + " truncate")) << table << "TRUNCATE " + table;
    }
}

void TestJournaux::lignesNiModifieesNiSupprimees() {
    QFETCH(QString, table);
    QFETCH(QString, sql);
    if (sql.startsWith("TRUNCATE") && !EnvironnementTest::surServeur())
        QSKIP("SQLite has no TRUNCATE");
    QVERIFY(remplir(table, 3));
    QVERIFY(!executer(sql));
    const auto v = journaux::verifier(table);
    QVERIFY(v);
    QCOMPARE(v->lignes, qint64(3));
    QVERIFY(*v);
    // New rows still go in after the refusal.
    QVERIFY(remplir(table, 1));
    QVERIFY(bool(journaux::verifier(table).valeur()));
}

void TestJournaux::alterationTrouvee_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("premiereFausse");
    for (const QString table : {"JournalCles", "JournalModifs"}) {
        const QString colonne = table == "JournalCles" ? "SERIAL" : "NOM";
        QTest::newRow(qPrintable(table + ": row edited"))
            << table << QString("UPDATE %1 SET %2 = 'autre' WHERE ID = 2").arg(table, colonne) << 2;
        QTest::newRow(qPrintable(table + ": date edited"))
            << table << QString("UPDATE %1 SET DATEHEURE = '2025-01-01' WHERE ID = 4").arg(table)
            << 4;
        QTest::newRow(qPrintable(table + ": row removed"))
            << table << QString("DELETE FROM %1 WHERE ID = 3").arg(table) << 4;
        QTest::newRow(qPrintable(table + ": hash recomputed without the one before"))
            << table << QString("UPDATE %1 SET HASH = 'x' WHERE ID = 5").arg(table) << 5;
    }
}

void TestJournaux::alterationTrouvee() {
    QFETCH(QString, table);
    QFETCH(QString, sql);
    QFETCH(int, premiereFausse);
    QVERIFY(remplir(table, 5));
    QVERIFY(oterRefus(table));
    QVERIFY(executer(sql));
    const auto v = journaux::verifier(table);
    QVERIFY(v);
    QCOMPARE(v->premiereFausse, premiereFausse);
    // The start's check of the last rows finds it too.
    QCOMPARE(journaux::verifier(table, 4)->premiereFausse, premiereFausse);
    const QString base = argumentBase(m_env->emplacement());
    fermerBase();
    QString sortie;
    QCOMPARE(lancer({"--verify", base}, &sortie), 1);
    QVERIFY2(sortie.contains(
                 QString("%1 : la ligne %2 ne correspond pas").arg(table).arg(premiereFausse)),
             qPrintable(sortie));
}

void TestJournaux::dernieresLignesRetireesTrouveesContreLaSauvegarde() {
    QVERIFY(remplir("JournalCles", 3));
    QVERIFY(remplir("JournalModifs", 4));
    const QString base = argumentBase(m_env->emplacement());
    const QString sauvegarde = m_env->chemin("sauvegarde.mdb");
    QString raison;
    QCOMPARE(copierBase(m_env->emplacement(), Emplacement::fichier(sauvegarde), &raison),
             IssueCopie::Reussie);
    QVERIFY(remplir("JournalModifs", 1));
    fermerBase();
    QString sortie;
    QCOMPARE(lancer({"--verify", base, "--backup", sauvegarde}, &sortie), 0);
    QVERIFY2(sortie.contains("JournalModifs : 5 lignes, chaîne intacte"), qPrintable(sortie));
    // The last two rows removed: the chain that is left is whole, the backup's last row is gone.
    QVERIFY(ouvrirBase(m_env->emplacement(), {}));
    QVERIFY(oterRefus("JournalModifs"));
    QVERIFY(executer("DELETE FROM JournalModifs WHERE ID >= 4"));
    fermerBase();
    QCOMPARE(lancer({"--verify", base}, &sortie), 0);
    QCOMPARE(lancer({"--verify", base, "--backup", sauvegarde}, &sortie), 1);
    QVERIFY2(sortie.contains("JournalModifs : la dernière ligne de la sauvegarde"),
             qPrintable(sortie));
    QVERIFY2(!sortie.contains("JournalCles : la dernière"), qPrintable(sortie));
    QCOMPARE(lancer({"--verify", base, "--backup"}, &sortie), 2);
}

void TestJournaux::miseAJourChaineLeJournalExistant() {
    // A version-2 database whose key journal has rows.
    const Emplacement e = m_env->emplacement();
    fermerBase();
    const QString connexion = "ancienne";
    {
        const Emplacement ancienne = e.estServeur()
                                         ? EnvironnementTest::baseServeurVide()
                                         : Emplacement::fichier(m_env->chemin("ancienne.mdb"));
        QSqlDatabase db = ouvrirConnexion(ancienne, connexion, Acces::Creation);
        QVERIFY(schema::mettreAJour(db, 2));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(executer("INSERT INTO JournalCles (DATEHEURE, SERIAL, RESULTAT) "
                             "VALUES (?, ?, 'PROGRAMMEE')",
                             {QString("2026-01-0%1").arg(i), QString::number(i)}, db));
        QVERIFY(schema::mettreAJour(db));
        const auto v = journaux::verifier("JournalCles", 0, db);
        QVERIFY(v);
        QCOMPARE(v->lignes, qint64(3));
        QVERIFY(*v);
        QVERIFY(!executer("DELETE FROM JournalCles", {}, db));
        // Rows written after the upgrade follow on.
        Transaction t(db, Transaction::Verrou::Ecriture);
        QVERIFY(journaux::inserer("JournalCles", {{"SERIAL", "4"}}, db));
        QVERIFY(t.valider());
        QCOMPARE(journaux::verifier("JournalCles", 0, db)->lignes, qint64(4));
        QVERIFY(bool(journaux::verifier("JournalCles", 0, db).valeur()));
    }
    fermerBase(connexion);
}

QTEST_MAIN(TestJournaux)
#include "TestJournaux.moc"
