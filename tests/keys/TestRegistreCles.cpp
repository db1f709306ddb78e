// The key screens' statements: the door codes of an authorisation and of a pass key's doors, the
// duplicate test, the key's row written and deleted, and reads that fail reported as failures.
#include "EnvironnementTest.h"
#include "SiteTest.h"

#include "keys/CycleLecture.h"
#include "keys/RegistreCles.h"
#include "store/Requete.h"

#include <QTest>

using namespace registreCles;

namespace {
// Only the serial is set; every other field keeps its default.
CleAEnregistrer deSerie(const QString& serie) {
    CleAEnregistrer cle;
    cle.serie = serie;
    return cle;
}
} // namespace

class TestRegistreCles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_env.reset(); }

    void codesDUneAutorisation();
    void codesDesPortesDUnePasse_data();
    void codesDesPortesDUnePasse();
    void chargerLesCanonsDUnePasse();
    void enregistrerPuisMettreAJour();
    void doublonRefuseDansLaTransaction();
    void lecturesQuiEchouent();

private:
    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0, m_res = 0, m_cage = 0, m_appart = 0;
    qint32 m_hall = 0, m_parking = 0, m_portail = 0, m_cave = 0, m_jumelle = 0;
};

// The residence has four doors, and a fifth door is wired to the hall's central unit, so codes
// from a shared unit can be checked.
void TestRegistreCles::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    m_res = site::residence(m_gest, "Les Tilleuls");
    m_cage = site::cage(m_res);
    m_appart = site::appartement(m_cage, "A1");
    m_hall = site::porte(m_gest, m_res, "Hall", true, false, "11111111");
    m_parking = site::porte(m_gest, m_res, "Parking", false, true, "22222222");
    m_portail = site::porte(m_gest, m_res, "Portail", true, true, "33333333");
    m_cave = site::porte(m_gest, m_res, "Cave", true, false, "44444444", false);
    // A second door wired to the hall's central unit.
    store::Requete hall("SELECT IDCENTRALE FROM Bornier WHERE IDACCES = ?", {m_hall});
    QVERIFY(hall.suivant());
    m_jumelle = store::inserer(
        "Acces", {{"IDGEST", m_gest}, {"IDRES", m_res}, {"NOM", "Hall B"}, {"LECT", 1}, {"HF", 0}});
    const qint32 bornier = store::inserer(
        "Bornier", {{"IDCENTRALE", hall.entier("IDCENTRALE")}, {"IDACCES", m_jumelle}, {"NUM", 2}});
    store::executer("UPDATE Acces SET IDBORN = ? WHERE ID = ?", {bornier, m_jumelle});
}

void TestRegistreCles::codesDUneAutorisation() {
    const qint32 id = site::autorisation(
        m_gest, "Tous", m_res,
        {{m_hall, 1, 0}, {m_jumelle, 1, 0}, {m_parking, 0, 1}, {m_portail, 1, 1}, {m_cave, 1, 0}});
    // Hall and Hall B share one unit and give 11111111 once. Parking gives only an HF code,
    // Portail gives both kinds, and Cave gives nothing.
    const Resultat<CodesPortes> codes = codesAutorisation(id);
    QVERIFY(codes.ok());
    // One code per central unit; the door without a terminal gives none.
    QCOMPARE(codes.valeur.prox, (QStringList{"11111111", "33333333"}));
    QCOMPARE(codes.valeur.hf, (QStringList{"22222222", "33333333"}));
}

void TestRegistreCles::codesDesPortesDUnePasse_data() {
    QTest::addColumn<QStringList>("prox");
    QTest::addColumn<QStringList>("hf");
    // For a pass, a door with both kinds of access counts only in the reader list. Two doors on
    // one unit give its code twice, unlike an authorisation.
    QTest::newRow("lecteur, HF, les deux: le lecteur décide")
        << QStringList{"11111111", "33333333"} << QStringList{"22222222"};
    QTest::newRow("deux portes sur une centrale: deux fois")
        << QStringList{"11111111", "11111111"} << QStringList{};
    QTest::newRow("porte sans centrale: rien") << QStringList{} << QStringList{};
}

void TestRegistreCles::codesDesPortesDUnePasse() {
    QFETCH(QStringList, prox);
    QFETCH(QStringList, hf);
    // The row's tag chooses which doors are passed to codesPortesPasse.
    const QString ligne = QTest::currentDataTag();
    const QList<qint32> portes = ligne.startsWith("lecteur")
                                     ? QList<qint32>{m_hall, m_parking, m_portail}
                                 : ligne.startsWith("deux") ? QList<qint32>{m_hall, m_jumelle}
                                                            : QList<qint32>{m_cave};
    const Resultat<CodesPortes> codes = codesPortesPasse(portes);
    QVERIFY(codes.ok());
    QCOMPARE(codes.valeur.prox, prox);
    QCOMPARE(codes.valeur.hf, hf);
}

void TestRegistreCles::chargerLesCanonsDUnePasse() {
    // A minimal screen with empty callbacks, so a CycleLecture can be built without any widget.
    class Ecran : public EcranCycle {
        void afficherAide(const QString&) override {}
        void afficherFeu(bool) override {}
        void afficherCle(const CleCourante&) override {}
        void curseurOccupe(bool) override {}
    } ecran;
    auto cycle = std::make_shared<CycleLecture>(SorteEcranCle::Passe, ecran,
                                                std::make_unique<LienProgrammateur>(QString()));
    // Portail supplies the reader code and Parking supplies the HF code.
    QVERIFY(ChargeCanonsPasse(*cycle, {m_portail, m_parking}));
    QCOMPARE(cycle->canonsProx(), QStringList{"33333333"});
    QCOMPARE(cycle->canonsHf(), QStringList{"22222222"});
    // A read that fails: the person is told, and no codes stay to be written.
    store::executer("ALTER TABLE Centrale RENAME TO CentraleAutre");
    QVERIFY(!ChargeCanonsPasse(*cycle, {m_portail}));
    // Codes loaded by the earlier call are cleared, not kept.
    QVERIFY(cycle->canonsProx().isEmpty());
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QVERIFY(m_env->dialogues.textes().constFirst().startsWith("Les canons n'ont pas pu être lus"));
}

void TestRegistreCles::enregistrerPuisMettreAJour() {
    const Enregistrement nouvelle =
        enregistrerCle({"0A0B0C0D", "SM1", 14, 15, 0, 7}, 0, m_appart, m_cage);
    QCOMPARE(nouvelle.issue, Issue::Enregistree);
    QVERIFY(nouvelle.idCle != 0);
    const auto lue = lireCle(nouvelle.idCle);
    QVERIFY(lue.ok() && lue.valeur);
    QCOMPARE(lue.valeur->serie, QString("0A0B0C0D"));
    QCOMPARE(lue.valeur->smuc, QString("SM1"));
    QCOMPARE(lue.valeur->couleur, 15);
    QCOMPARE(lue.valeur->idAppart, m_appart);
    // The raw row shows the serial copied into SERIALTAG, the colour stored as text, APB at 0 and
    // IDPLAGE at -1.
    store::Requete brute("SELECT SERIALTAG, COULEUR, APB, IDPLAGE FROM Cles WHERE ID = ?",
                         {nouvelle.idCle});
    QVERIFY(brute.suivant());
    QCOMPARE(brute.texte("SERIALTAG"), QString("0A0B0C0D"));
    QCOMPARE(brute.texte("COULEUR"), QString("15"));
    QCOMPARE(brute.entier("APB"), 0);
    QCOMPARE(brute.entier("IDPLAGE"), -1);

    // Saved again with its own serial: not a duplicate; the row keeps its apartment.
    const Enregistrement encore =
        enregistrerCle({"0A0B0C0D", "", 2, 3, 0, 8}, nouvelle.idCle, 0, m_cage);
    QCOMPARE(encore.issue, Issue::Enregistree);
    QCOMPARE(encore.idCle, nouvelle.idCle);
    QCOMPARE(lireCle(nouvelle.idCle).valeur->idAppart, m_appart);
    QCOMPARE(lireCle(nouvelle.idCle).valeur->idAutorisation, 8);

    // A row deleted meanwhile is not silently recreated.
    QVERIFY(supprimerCle(nouvelle.idCle).isEmpty());
    const Enregistrement disparue =
        enregistrerCle({"0A0B0C0D", "", 2, 3, 0, 8}, nouvelle.idCle, 0, m_cage);
    // Saving under an id that no longer exists is refused with an error and creates no row.
    QCOMPARE(disparue.issue, Issue::Refusee);
    QVERIFY(!disparue.erreur.isEmpty());
}

void TestRegistreCles::doublonRefuseDansLaTransaction() {
    const qint32 voisin = site::appartement(m_cage, "A2");
    site::cle(voisin, "0A0B0C0D", 0);
    // The serial is already on A2 in the same stairwell, so the save is reported as a duplicate
    // and the table still holds one row.
    const Enregistrement doublon = enregistrerCle(deSerie("0A0B0C0D"), 0, m_appart, m_cage);
    QCOMPARE(doublon.issue, Issue::Doublon);
    store::Requete n("SELECT COUNT(*) FROM Cles");
    QVERIFY(n.suivant());
    QCOMPARE(n.sql().value(0).toInt(), 1);
    // Another stairwell may hold the same serial.
    const qint32 ailleurs = site::cage(site::residence(m_gest, "Le Parc"));
    QCOMPARE(
        enregistrerCle(deSerie("0A0B0C0D"), 0, site::appartement(ailleurs, "B1"), ailleurs).issue,
        Issue::Enregistree);
}

void TestRegistreCles::lecturesQuiEchouent() {
    const qint32 id = site::cle(m_appart, "0A0B0C0D", 0);
    // With the table renamed, every statement on Cles fails. Each call must report that failure
    // rather than return an empty result.
    store::executer("ALTER TABLE Cles RENAME TO ClesAutres");
    QVERIFY(!lireCle(id).ok());
    // The error text names the table involved.
    QVERIFY(lireCle(id).erreur.contains("Cles"));
    QVERIFY(!compterDoublons("0A0B0C0D", m_cage, 0).ok());
    QCOMPARE(enregistrerCle(deSerie("0A0B0C0D"), 0, m_appart, m_cage).issue, Issue::Refusee);
    QVERIFY(!supprimerCle(id).isEmpty());
    store::executer("ALTER TABLE ClesAutres RENAME TO Cles");
    // Nothing half-written: the refused save left no row, and no transaction stays open.
    store::Requete n("SELECT COUNT(*) FROM Cles");
    QVERIFY(n.suivant());
    QCOMPARE(n.sql().value(0).toInt(), 1);
    // A new save succeeding after the rename back shows the refused save did not leave a
    // transaction open.
    QCOMPARE(enregistrerCle(deSerie("11112222"), 0, m_appart, m_cage).issue, Issue::Enregistree);
}

QTEST_MAIN(TestRegistreCles)
#include "TestRegistreCles.moc"
