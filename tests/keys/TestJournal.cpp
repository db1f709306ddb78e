// The journal of key programming: a row commits or rolls back with the key's row of the caller's
// transaction, histories come newest first and keep the names after deletions.
#include "EnvironnementTest.h"
#include "SiteTest.h"

#include "keys/Journal.h"
#include "store/Base.h"
#include "store/Requete.h"

#include <QTest>

using journal::Aboutissement;

// Each private slot runs between init and cleanup, so every test starts on its own freshly built
// database; the identifier fields are filled by init and read by the tests and by programmer.
class TestJournal : public QObject {
    Q_OBJECT

private slots:
    // The residence call hands back its cage through the pointer, and the apartment needs that
    // cage, so the order of these steps matters; the names given here are the ones the history
    // tests later expect to read back.
    void init();
    // Dropping the environment after each test keeps rows written by one test out of the counts of
    // the next.
    void cleanup() { m_env.reset(); }

    void ligneEtCleValideesOuAnnuleesEnsemble_data();
    void ligneEtCleValideesOuAnnuleesEnsemble();
    void historiquesDuPlusRecentAuPlusAncien();
    void suppressionsGardentLHistoriqueEtLesNoms();
    void codesDAboutissement();
    void tentativesNonEnregistrees();

private:
    // A key row and its journal row in one transaction, committed or not.
    void programmer(bool valider);

    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0;
    qint32 m_res = 0;
    qint32 m_cage = 0;
    qint32 m_appart = 0;
    qint32 m_autoris = 0;
};

void TestJournal::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("gerant", "secret1");
    m_res = site::residence(m_gest, "Les Érables", &m_cage);
    m_appart = site::appartement(m_cage, "12 B");
    m_autoris = site::autorisation(m_gest, "Résidents");
}

// Counts every row of a table, or gives -1 when the query yields no row; the table name is pasted
// into the SQL text, so only literal names are passed here.
int compter(const char* table) {
    store::Requete q(QStringLiteral("SELECT count(*) AS N FROM %1").arg(QLatin1String(table)));
    return q.suivant() ? q.entier("N") : -1;
}

// When valider is false, t goes out of scope without valider(), and
// ligneEtCleValideesOuAnnuleesEnsemble then expects neither the key row nor the journal row to
// remain.
void TestJournal::programmer(bool valider) {
    store::Transaction t(store::Transaction::Verrou::Ecriture);
    // The key row is inserted inside the same transaction as the journal row, and its new
    // identifier becomes the entry's idCle.
    const auto cle = store::insererLigne(
        "Cles", {{"IDAPPART", m_appart}, {"SERIALGRAVE", "00A1B2C3"}, {"IDAUTORIS", m_autoris}});
    QVERIFY(cle);
    journal::Entree e = journal::nouvelleEntree(Aboutissement::Programmee);
    e.idGest = m_gest;
    e.ecran = "PTV0007";
    e.serie = "00A1B2C3";
    e.idCle = *cle;
    e.idAppart = m_appart;
    e.idAutoris = m_autoris;
    e.codesProx = "01 0A0B0C0D";
    QVERIFY(journal::ajouter(e));
    if (valider)
        QVERIFY(t.valider());
}

void TestJournal::ligneEtCleValideesOuAnnuleesEnsemble_data() {
    QTest::addColumn<bool>("valider");
    QTest::newRow("validée") << true;
    QTest::newRow("annulée") << false;
}

// After the rolled-back case both tables are empty, so there is no history left to check and the
// test stops there.
void TestJournal::ligneEtCleValideesOuAnnuleesEnsemble() {
    QFETCH(bool, valider);
    programmer(valider);
    QCOMPARE(compter("Cles"), valider ? 1 : 0);
    QCOMPARE(compter("JournalCles"), valider ? 1 : 0);
    if (!valider)
        return;
    const auto h = journal::historiqueAppartement(m_appart);
    QVERIFY(h);
    QCOMPARE(h->size(), 1);
    const journal::Entree& e = h->first();
    // The names were read from the identifiers at the time of writing.
    QCOMPARE(e.gestionnaire, QString("gerant"));
    QCOMPARE(e.residence, QString("Les Érables"));
    QCOMPARE(e.appart, QString("12 B"));
    QCOMPARE(e.autorisation, QString("Résidents"));
    QCOMPARE(e.idRes, m_res);
    QCOMPARE(e.resultat, QString("PROGRAMMEE"));
    QCOMPARE(e.codesProx, QString("01 0A0B0C0D"));
    // The date is never set in programmer, so it comes from creating or adding the entry; it must
    // be UTC and within a minute of now.
    QCOMPARE(e.dateHeure.timeSpec(), Qt::UTC);
    QVERIFY(qAbs(e.dateHeure.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    // Stored as UTC ISO 8601 text.
    store::Requete q("SELECT DATEHEURE FROM JournalCles");
    QVERIFY(q.suivant());
    QVERIFY2(q.texte("DATEHEURE").endsWith('Z'), qPrintable(q.texte("DATEHEURE")));
    QCOMPARE(QDateTime::fromString(q.texte("DATEHEURE"), Qt::ISODate).isValid(), true);
}

// Five entries are written: the key's history takes three of them, matched either by its
// identifier or by its serial with no identifier, while the other key's row and the pass row stay
// out.
void TestJournal::historiquesDuPlusRecentAuPlusAncien() {
    const qint32 cle = site::cle(m_appart, "00000777", m_autoris);
    const qint32 autre = site::cle(m_appart, "00000888", m_autoris);
    auto ecrire = [&](Aboutissement a, qint32 idCle, const QString& serie, qint32 idPass = 0) {
        journal::Entree e = journal::nouvelleEntree(a);
        e.serie = serie;
        e.idCle = idCle;
        e.idPass = idPass;
        // Pass entries carry no apartment, which is why the apartment history counts 4 of the 5
        // rows.
        e.idAppart = idPass ? 0 : m_appart;
        e.ecran = idPass ? "PTV0009" : "PTV0007";
        QVERIFY(journal::ajouter(e));
    };
    ecrire(Aboutissement::EchecEcriture, 0, "00000777"); // before the key was recorded
    ecrire(Aboutissement::Programmee, cle, "00000777");
    ecrire(Aboutissement::Programmee, autre, "00000888");
    ecrire(Aboutissement::LimiteDix, cle, "00000999");   // the row now holds a replacing key
    ecrire(Aboutissement::Programmee, 0, "00000777", 5); // the same badge made a pass key

    const auto h = journal::historiqueCle(cle, "00000777");
    QVERIFY(h);
    QStringList vus;
    for (const journal::Entree& e : *h)
        vus << e.resultat + ":" + e.serie;
    QCOMPARE(vus, QStringList(
                      {"LIMITE_DIX:00000999", "PROGRAMMEE:00000777", "ECHEC_ECRITURE:00000777"}));
    const auto appart = journal::historiqueAppartement(m_appart);
    QVERIFY(appart);
    QCOMPARE(appart->size(), 4);
    // Identifiers grow with each insertion, so a first id larger than the last shows newest first.
    QVERIFY(appart->first().id > appart->last().id);
    const auto pass = journal::historiquePass(5, "00000777");
    QVERIFY(pass);
    QCOMPARE(pass->size(), 1);
    QCOMPARE(journal::journalResidence(m_res)->size(), 4);
    // An identifier of 0 with an empty serial gives an empty list rather than a failure.
    QVERIFY(journal::historiqueCle(0, {})->isEmpty());
}

void TestJournal::suppressionsGardentLHistoriqueEtLesNoms() {
    programmer(true);
    QVERIFY(store::executer("DELETE FROM Cles"));
    QVERIFY(store::executer("DELETE FROM Appart"));
    QVERIFY(store::executer("DELETE FROM Residence"));
    // Renaming after the fact must not reach the history, which shows the names were copied into
    // the journal row when it was written.
    QVERIFY(store::executer("UPDATE Autorisation SET NOM = 'Renommée'"));
    const auto h = journal::historiqueAppartement(m_appart);
    QVERIFY(h);
    QCOMPARE(h->size(), 1);
    QCOMPARE(h->first().residence, QString("Les Érables"));
    QCOMPARE(h->first().appart, QString("12 B"));
    QCOMPARE(h->first().autorisation, QString("Résidents"));
    QCOMPARE(journal::journalResidence(m_res)->size(), 1);
}

void TestJournal::codesDAboutissement() {
    for (Aboutissement a :
         {Aboutissement::Programmee, Aboutissement::EchecEcriture, Aboutissement::EcartVerification,
          Aboutissement::LimiteDix, Aboutissement::RefusBase, Aboutissement::RemplacementRefuse}) {
        // Each of the six outcomes must survive a round trip through its code and have a label; an
        // unknown code gives no outcome, and its label falls back to the code itself.
        QCOMPARE(journal::aboutissementDuCode(journal::codeAboutissement(a)), a);
        QVERIFY(!journal::libelleAboutissement(a).isEmpty());
    }
    QVERIFY(!journal::aboutissementDuCode("INCONNU"));
    QCOMPARE(journal::libelleCode("INCONNU"), QString("INCONNU"));
}

// The serials a failed attempt may have written and that no key row holds, latest first; a
// serial counts by its last attempt in the apartment.
void TestJournal::tentativesNonEnregistrees() {
    const auto tentative = [this](const QString& serie, Aboutissement a, qint32 appart) {
        journal::Entree e = journal::nouvelleEntree(a);
        e.idGest = m_gest;
        e.ecran = "PTV0016";
        e.serie = serie;
        e.idAppart = appart;
        // These attempts go through consigner, not ajouter, and no key row is inserted with them.
        QVERIFY(journal::consigner(e));
    };
    const qint32 voisin = site::appartement(m_cage, "12 C");
    tentative("0000000A", Aboutissement::EchecEcriture, m_appart);
    tentative("0000000B", Aboutissement::Interrompue, m_appart);
    tentative("0000000C", Aboutissement::LimiteDix, m_appart);          // nothing written
    tentative("0000000D", Aboutissement::RemplacementRefuse, m_appart); // nothing written
    tentative("0000000E", Aboutissement::EcartVerification, m_appart);
    tentative("0000000E", Aboutissement::Programmee, m_appart); // programmed since
    tentative("0000000F", Aboutissement::RefusBase, m_appart);
    tentative("00000010", Aboutissement::EchecEcriture, voisin); // another apartment
    tentative("00000011", Aboutissement::EcartVerification, m_appart);
    // A key row for 00000011 in the neighbouring apartment removes it from this apartment's list,
    // so a key row in any apartment counts.
    site::cle(voisin, "00000011", m_autoris); // recorded elsewhere since
    const auto series = journal::tentativesNonEnregistrees(m_appart);
    QVERIFY(series);
    // Worked through: C and D wrote nothing, E ended programmed, 11 is now a key, and 10 belongs
    // to the neighbour, leaving F, B, A, latest first.
    QCOMPARE(*series, (QStringList{"0000000F", "0000000B", "0000000A"}));
    QCOMPARE(*journal::tentativesNonEnregistrees(voisin), QStringList{"00000010"});
}

// Builds the main function that runs every private slot of TestJournal.
QTEST_MAIN(TestJournal)
#include "TestJournal.moc"
