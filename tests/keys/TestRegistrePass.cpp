// The pass key statements: the list and the door list in their order, a pass key saved with its
// doors (and saved again with fewer), the duplicate tests inside the save, and a refused statement
// leaving Pass and PassPorte as they were.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "keys/RegistrePass.h"
#include "shell/Declaration.h"
#include "store/Base.h"
#include "store/Requete.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace registrePass;

namespace {

// Builds a pass to save from a name and a serial; the other four fields are an empty flash serial,
// type 2, colour 3 and HF 0. The field order matches the row checks in
// enregistrePuisMoinsDePortes, where "SM01", 41, 15 and 1 come back as SERIALFLASH, TYPE, COULEUR
// and HF.
PasseAEnregistrer passe(const QString& nom, const QString& serie) {
    return {nom, serie, QString(), 2, 3, 0};
}

// Reads back the door ids linked to a pass. The tests compare the result with the doors in the
// order they were given, for example {m_hall, m_cave, m_portail}, so they depend on the rows
// coming back in that order.
QVariantList portesDe(qint32 idPass) {
    return colonne("PassPorte", "IDACCES", "IDPASS = ?", {idPass});
}

// A trigger that refuses the statements of `evenement` on `table` ("INSERT", "DELETE").
void refuser(const QString& table, const QString& evenement) {
    // The trigger's message "refus du test" is the text that refusLaisseLesLignes looks for in the
    // error the save or delete returns.
    QVERIFY(EnvironnementTest::refuserDansLaBase(table, evenement, "refus du test"));
}

} // namespace

// init gives each slot a fresh base. The first manager has three doors across two residences. A
// second manager owns a door of the same name, so any list or duplicate check that crossed
// managers would show it.
class TestRegistrePass : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listeParNom();
    void portesDuPasseDAbord();
    void enregistrePuisMoinsDePortes();
    void doublons_data();
    void doublons();
    void refusLaisseLesLignes_data();
    void refusLaisseLesLignes();
    void transactionRefuseeAuDepart();

private:
    // Owns the database for one slot. cleanup resets it, so the ids and rows from one slot never
    // reach the next.
    std::unique_ptr<EnvironnementTest> m_env;
    // m_autreGest checks that lists, counts and saves stay within one manager.
    qint32 m_gest = 0, m_autreGest = 0;
    // These doors belong to m_gest: Hall and Cave are in "Les Tilleuls", and Portail is in "Le
    // Parc".
    qint32 m_hall = 0, m_cave = 0, m_portail = 0;
};

// The order matters: the base is started before the managers exist, and each residence exists
// before the doors that take its id.
void TestRegistrePass::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    m_autreGest = m_env->creerGestionnaire("paul", "secret2");
    const qint32 tilleuls = site::residence(m_gest, "Les Tilleuls");
    const qint32 parc = site::residence(m_gest, "Le Parc");
    m_hall = site::porte(m_gest, tilleuls, "Hall", true, false, "11111111");
    m_cave = site::porte(m_gest, tilleuls, "Cave", true, false, "22222222");
    m_portail = site::porte(m_gest, parc, "Portail", false, true, "33333333");
    // The other manager's "Hall" sits in "Ailleurs". Any leak into m_gest's lists would add a
    // fourth door, or a second Hall, to the expected lists.
    site::porte(m_autreGest, site::residence(m_autreGest, "Ailleurs"), "Hall");
}

void TestRegistrePass::cleanup() {
    m_env.reset();
}

// Three passes are saved, but only two belong to m_gest. The third, under the other manager and
// with no doors, must stay out of the list.
void TestRegistrePass::listeParNom() {
    QCOMPARE(enregistrerPasse(passe("Gardien", "0A0B0C0D"), 0, m_gest, {m_hall}).issue,
             Issue::Enregistree);
    QCOMPARE(enregistrerPasse(passe("Agence", "0A0B0C0E"), 0, m_gest, {m_hall}).issue,
             Issue::Enregistree);
    QCOMPARE(enregistrerPasse(passe("Autre", "0A0B0C0F"), 0, m_autreGest, {}).issue,
             Issue::Enregistree);
    // This writes straight into the table, bypassing the save. A blank COULEUR must come back as
    // an empty optional, while type 9 is still read.
    QVERIFY(store::executer("UPDATE Pass SET TYPE = 9, COULEUR = '' WHERE NOM = 'Agence'"));

    // The list is sorted by name, so "Agence" comes before "Gardien" even though it was saved
    // second.
    const auto liste = listePasses(m_gest);
    QVERIFY(liste.ok());
    QCOMPARE(liste.valeur.size(), 2);
    QCOMPARE(liste.valeur[0].nom, QString("Agence"));
    QCOMPARE(liste.valeur[0].type, std::optional<int>(9));
    QVERIFY(!liste.valeur[0].couleur);
    QCOMPARE(liste.valeur[1].nom, QString("Gardien"));
    QCOMPARE(liste.valeur[1].serie, QString("0A0B0C0D"));
    QCOMPARE(liste.valeur[1].type, std::optional<int>(2));
    QCOMPARE(liste.valeur[1].couleur, std::optional<int>(3));
}

void TestRegistrePass::portesDuPasseDAbord() {
    // With pass id 0 no door is flagged. Doors are ordered by residence and then by door name, so
    // "Le Parc" comes first and Cave comes before Hall.
    const auto avant = portesGestionnaire(m_gest, 0);
    QVERIFY(avant.ok());
    QStringList ordre;
    for (const PorteListee& p : avant.valeur)
        ordre << p.residence + "/" + p.porte + (p.duPasse ? " X" : "");
    QCOMPARE(ordre, (QStringList{"Le Parc/Portail", "Les Tilleuls/Cave", "Les Tilleuls/Hall"}));

    const qint32 id =
        enregistrerPasse(passe("Gardien", "0A0B0C0D"), 0, m_gest, {m_hall, m_portail}).idPass;
    // Asked for a pass, the doors of that pass come first, each flagged " X", and the rest follow.
    // Within each group the order is still residence then door, so Portail X, Hall X, then Cave.
    const auto apres = portesGestionnaire(m_gest, id);
    QVERIFY(apres.ok());
    ordre.clear();
    for (const PorteListee& p : apres.valeur)
        ordre << p.residence + "/" + p.porte + (p.duPasse ? " X" : "");
    QCOMPARE(ordre, (QStringList{"Le Parc/Portail X", "Les Tilleuls/Hall X", "Les Tilleuls/Cave"}));
}

void TestRegistrePass::enregistrePuisMoinsDePortes() {
    // Id 0 inserts a new row and returns its id in idPass.
    const Enregistrement nouveau = enregistrerPasse({"Gardien", "0A0B0C0D", "SM01", 41, 15, 1}, 0,
                                                    m_gest, {m_hall, m_cave, m_portail});
    QCOMPARE(nouveau.issue, Issue::Enregistree);
    // The one serial is stored as both SERIALGRAVE and SERIALTAG. Colour 15 comes back as the text
    // "15", and IDPLAGE is -1 after this save.
    store::Requete q("SELECT * FROM Pass WHERE ID = ?", {nouveau.idPass});
    QVERIFY(q.suivant());
    QCOMPARE(q.texte("NOM"), QString("Gardien"));
    QCOMPARE(q.entier("IDGEST"), m_gest);
    QCOMPARE(q.texte("SERIALGRAVE"), QString("0A0B0C0D"));
    QCOMPARE(q.texte("SERIALTAG"), QString("0A0B0C0D"));
    QCOMPARE(q.texte("SERIALFLASH"), QString("SM01"));
    QCOMPARE(q.entier("TYPE"), 41);
    QCOMPARE(q.texte("COULEUR"), QString("15"));
    QCOMPARE(q.entier("HF"), 1);
    QCOMPARE(q.entier("IDPLAGE"), -1);
    QCOMPARE(portesDe(nouveau.idPass), (QVariantList{m_hall, m_cave, m_portail}));

    // Saved again with one door: exactly that door, and the row keeps its manager.
    const Enregistrement moins =
        enregistrerPasse(passe("Gardien", "1B2C3D4E"), nouveau.idPass, m_autreGest, {m_cave});
    QCOMPARE(moins.issue, Issue::Enregistree);
    // Passing an existing id updates that row instead of inserting one.
    QCOMPARE(moins.idPass, nouveau.idPass);
    // The door list is replaced, not merged: Hall and Portail are dropped, and only Cave is kept.
    QCOMPARE(portesDe(nouveau.idPass), QVariantList{m_cave});
    QCOMPARE(valeur("Pass", "IDGEST", nouveau.idPass).toInt(), m_gest);
    // The serial, however, does take the new value.
    QCOMPARE(valeur("Pass", "SERIALGRAVE", nouveau.idPass).toString(), QString("1B2C3D4E"));
}

// Each row saves a second pass beside an existing "Gardien"/"0A0B0C0D". A same name or same serial
// under m_gest is refused. The same pair under the other manager is saved, which shows both checks
// are per manager.
void TestRegistrePass::doublons_data() {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("serie");
    QTest::addColumn<bool>("autreGestionnaire");
    // The expected Issue is stored as an int and compared through int() in doublons.
    QTest::addColumn<int>("issue");
    QTest::newRow("même nom") << "Gardien"
                              << "FFFF0000" << false << int(Issue::NomPris);
    QTest::newRow("même série") << "Agence"
                                << "0A0B0C0D" << false << int(Issue::SeriePrise);
    QTest::newRow("autre gestionnaire") << "Gardien"
                                        << "0A0B0C0D" << true << int(Issue::Enregistree);
}

void TestRegistrePass::doublons() {
    QFETCH(QString, nom);
    QFETCH(QString, serie);
    QFETCH(bool, autreGestionnaire);
    QFETCH(int, issue);
    const qint32 existant =
        enregistrerPasse(passe("Gardien", "0A0B0C0D"), 0, m_gest, {m_hall}).idPass;
    // compterNom leaves out the id it is given, so counting the pass's own name gives 0. That is
    // what lets a pass be saved again under its own name. With id 0 nothing is left out, and the
    // serial counts 1.
    QCOMPARE(compterNom(m_gest, "Gardien", existant).valeur, 0);
    QCOMPARE(compterSerie(m_gest, "0A0B0C0D", 0).valeur, 1);

    const qint32 gestionnaire = autreGestionnaire ? m_autreGest : m_gest;
    const Enregistrement resultat = enregistrerPasse(passe(nom, serie), 0, gestionnaire, {m_cave});
    QCOMPARE(int(resultat.issue), issue);
    // A refused save writes nothing: one Pass row and one PassPorte row (the existing Hall)
    // remain. A successful save adds one of each, because the new pass has only Cave.
    const int attendues = resultat.issue == Issue::Enregistree ? 2 : 1;
    QCOMPARE(colonne("Pass", "ID").size(), attendues);
    QCOMPARE(colonne("PassPorte", "IDACCES").size(), attendues);
}

// The first two rows refuse a save over an existing pass, at the door insert or at the row update.
// The last two refuse a delete, at the doors or at the row.
void TestRegistrePass::refusLaisseLesLignes_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("evenement");
    QTest::addColumn<bool>("suppression");
    QTest::newRow("porte refusée") << "PassPorte"
                                   << "INSERT" << false;
    QTest::newRow("ligne refusée") << "Pass"
                                   << "UPDATE" << false;
    QTest::newRow("suppression des portes refusée") << "PassPorte"
                                                    << "DELETE" << true;
    QTest::newRow("suppression du pass refusée") << "Pass"
                                                 << "DELETE" << true;
}

void TestRegistrePass::refusLaisseLesLignes() {
    QFETCH(QString, table);
    QFETCH(QString, evenement);
    QFETCH(bool, suppression);
    // The pass is saved before the trigger is set, so only the step under test is refused.
    const qint32 id =
        enregistrerPasse(passe("Gardien", "0A0B0C0D"), 0, m_gest, {m_hall, m_cave}).idPass;
    refuser(table, evenement);

    QString erreur;
    if (suppression) {
        // supprimerPasse reports its error as text, which is compared below in the same way as the
        // save's error.
        erreur = supprimerPasse(id);
    } else {
        const Enregistrement resultat =
            enregistrerPasse(passe("Concierge", "1B2C3D4E"), id, m_gest, {m_portail});
        QCOMPARE(resultat.issue, Issue::Refusee);
        erreur = resultat.erreur;
    }
    QVERIFY2(erreur.contains("refus du test"), qPrintable(erreur));
    // Whichever step was refused, the name, the serial and both doors are as they were. So any
    // step that had already run was undone together with the refused one.
    QCOMPARE(valeur("Pass", "NOM", id).toString(), QString("Gardien"));
    QCOMPARE(valeur("Pass", "SERIALGRAVE", id).toString(), QString("0A0B0C0D"));
    QCOMPARE(portesDe(id), (QVariantList{m_hall, m_cave}));
}

// Another desk writing in the database: the save's transaction does not start, and the save is
// refused with the database's message before anything is counted or written.
void TestRegistrePass::transactionRefuseeAuDepart() {
    // The test needs a second connection to hold the base file's write lock, which only applies to
    // a local base file.
    if (EnvironnementTest::surServeur())
        QSKIP("a file's write lock");
    // The lock wait is shortened so the save gives up quickly. It is set back to 5000 once the
    // other connection is gone.
    store::definirAttenteVerrou(100);
    {
        QSqlDatabase autre = QSqlDatabase::addDatabase("QSQLITE", "autre");
        autre.setDatabaseName(etat().CheminBase);
        QVERIFY(autre.open());
        // BEGIN IMMEDIATE takes the write lock at once and keeps it until the ROLLBACK below.
        QVERIFY(QSqlQuery(autre).exec("BEGIN IMMEDIATE"));
        const Enregistrement resultat =
            enregistrerPasse(passe("Gardien", "0A0B0C0D"), 0, m_gest, {m_hall});
        QCOMPARE(resultat.issue, Issue::Refusee);
        QVERIFY(!resultat.erreur.isEmpty());
        // The lock is released before the checks that read the base.
        QVERIFY(QSqlQuery(autre).exec("ROLLBACK"));
        autre.close();
    }
    // The connection is removed only after the brace has destroyed its QSqlDatabase object.
    // Removing it while that object still exists makes Qt warn that the connection is still in
    // use.
    QSqlDatabase::removeDatabase("autre");
    store::definirAttenteVerrou(5000);
    // No pass and no door row exist, so the save stopped before writing anything.
    QCOMPARE(colonne("Pass", "ID").size(), 0);
    QCOMPARE(colonne("PassPorte", "IDPASS").size(), 0);
}

QTEST_MAIN(TestRegistrePass)
#include "TestRegistrePass.moc"
