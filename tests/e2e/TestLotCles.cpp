// Batch programming through the main window's "Programmer des clés" entry, the real batch screen
// and the real serial link to the emulated programmer: a stairwell of three apartments holding
// 0, 2 and 1 keys and a target of 2, equipped by laying keys one after the other.
#include "BancSerie.h"
#include "EnvironnementTest.h"
#include "PassageCycle.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"
#include "SortesCles.h"

#include "keys/Ecrans.h"
#include "keys/PTV0016.h"
#include "registry/Ecrans.h"
#include "rights/Ecrans.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "shell/PTV0001.h"
#include "store/Requete.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

std::shared_ptr<progsim::CleMemoire> cle(const QString& serie, int couleur) {
    progsim::DescriptionCle d;
    d.sorte = QStringLiteral("mifare");
    d.serie = serie;
    d.couleur = couleur;
    QString erreur;
    auto fabriquee = progsim::fabriquerCle(d, &erreur);
    if (!fabriquee)
        qWarning() << "clé non fabriquée:" << erreur;
    return fabriquee;
}

QStringList seriesDe(qint32 idAppart) {
    QStringList series;
    for (const QVariant& v : colonne("Cles", "SERIALGRAVE", "IDAPPART = ?", {idAppart}))
        series << v.toString();
    return series;
}

} // namespace

class TestLotCles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cageEquipeeCleApresCle();

private:
    PTV0016* ecran() { return qobject_cast<PTV0016*>(ecranCourant()); }
    QString aide() { return enfant<QLabel>(ecran(), "lblAide")->text(); }
    QString position() { return enfant<QLabel>(ecran(), "LabNbAppart")->text(); }
    // One tick of the screen's cycle, as its timer runs it.
    void tick();
    // Lays `c` on the programmer (after taking the previous key off) and runs the tick that
    // takes it up.
    void poser(const std::shared_ptr<progsim::CleMemoire>& c);

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<BancSerie> m_banc;
    progsim::Emulateur* m_emulateur = nullptr;
};

void TestLotCles::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    etat().TimingFactor = kFacteurLarge;
    etat().IdGest = m_env->creerGestionnaire("claire", "secret1");
    etat().IdRes = 0;
    Navigation::instance().reinitialiser();
    enregistrerEcransRegistry();
    enregistrerEcransRights();
    enregistrerEcransKeys();
    m_banc = std::make_unique<BancSerie>();
    // The programmer on port 3: the first tick finds it by the scan.
    m_emulateur = &m_banc->emulateur(3);
}

void TestLotCles::cleanup() {
    delete PTV0001::instance();
    Navigation::instance().reinitialiser();
    QTest::qWait(0);
    m_banc.reset();
    m_env.reset();
}

void TestLotCles::tick() {
    PTV0016* e = ecran();
    QVERIFY(e);
    e->cycle().arreter();
    passer(e->cycle());
}

void TestLotCles::poser(const std::shared_ptr<progsim::CleMemoire>& c) {
    m_emulateur->retirerCle();
    tick();
    QCOMPARE(aide(), QString("Veuillez poser une clé sur le programmateur..."));
    m_emulateur->poserCle(c);
    tick();
}

void TestLotCles::cageEquipeeCleApresCle() {
    // The site: a door, an authorisation giving it, and a stairwell of three apartments.
    const qint32 gest = etat().IdGest;
    qint32 idCage = 0;
    const qint32 res = site::residence(gest, "Les Tilleuls", &idCage);
    const qint32 hall = site::porte(gest, res, "Hall", true, false, "11111111");
    const qint32 autoris = site::autorisation(gest, "Résidents", res, {{hall, 1, 0}});
    const QList<qint32> apparts{site::appartement(idCage, "A1"), site::appartement(idCage, "A2"),
                                site::appartement(idCage, "A3")};
    site::cle(apparts[1], "7F3A0001", autoris);
    site::cle(apparts[1], "7F3A0002", autoris);
    site::cle(apparts[2], "7F3A0003", autoris);

    // The main menu's "Programmer des clés" opens the batch screen.
    PTV0001* fenetre = PTV0001::ouvrir();
    QVERIFY(fenetre);
    QTest::mouseClick(fenetre->entree(2), Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(nomEcranCourant(), QString("PTV0016"));
    QVERIFY(ecran());
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran PC001"));

    enfant<QComboBox>(ecran(), "CmbResidence")->setCurrentIndex(1);
    QCOMPARE(etat().IdRes, res);
    QVERIFY(fenetre->entree(1)->isVisible());
    auto* autorisations = enfant<QComboBox>(ecran(), "CmbAutorisation");
    autorisations->setCurrentIndex(autorisations->findText("Résidents"));
    QTest::keyClicks(enfant<QLineEdit>(ecran(), "TxtNbCleToProg"), "2");
    QCOMPARE(position(), QString("1/3"));
    tick();
    QCOMPARE(enfant<QLabel>(ecran(), "ImgProgrammateur")->property("image").toString(),
             QString("FeuVert"));

    // Two keys for A1, with a key of the stairwell laid in between.
    auto premiere = cle("0A000001", 2);
    poser(premiere);
    QCOMPARE(seriesDe(apparts[0]), QStringList{"0A000001"});
    QCOMPARE(enfant<QLineEdit>(ecran(), "TxtNbCleAppart")->text(), QString("1"));
    QCOMPARE(enfant<QLineEdit>(ecran(), "TxtDerCleLue")->text(), QString("0A000001"));

    auto dejaEnregistree = cle("7F3A0002", 3);
    const QString avant = m_emulateur->contenuCle(*dejaEnregistree);
    m_emulateur->effacerJournal();
    poser(dejaEnregistree);
    QCOMPARE(aide(), QString("Clé déjà enregistrée dans cet appartement !"));
    QCOMPARE(m_emulateur->contenuCle(*dejaEnregistree), avant);
    QCOMPARE(m_emulateur->nombreRequetes(9), 0); // no block written
    tick();
    QCOMPARE(aide(), QString("Veuillez poser une autre clé sur le programmateur..."));
    QCOMPARE(enfant<QLineEdit>(ecran(), "TxtNbCleAppart")->text(), QString("1"));

    // The second key completes A1; A2 already has two keys and is passed over.
    auto seconde = cle("0A000002", 6);
    poser(seconde);
    QCOMPARE(position(), QString("3/3"));
    QCOMPARE(enfant<QComboBox>(ecran(), "CmbAppart")->currentText(), QString("A3"));
    QCOMPARE(enfant<QLineEdit>(ecran(), "TxtNbCleAppart")->text(), QString("1"));
    QVERIFY(m_env->dialogues.messages.isEmpty());

    // The key that completes A3 ends the stairwell.
    auto troisieme = cle("0A000003", 0);
    poser(troisieme);
    QCOMPARE(m_env->dialogues.textes(), QStringList{"Programmation terminée pour cette cage !"});
    QCOMPARE(enfant<QComboBox>(ecran(), "CmbResidence")->currentIndex(), 0);
    QVERIFY(!autorisations->isVisible());

    // Cles holds the keys the emulator was given, apartment by apartment, with their codes.
    QCOMPARE(seriesDe(apparts[0]), (QStringList{"0A000001", "0A000002"}));
    QCOMPARE(seriesDe(apparts[1]), (QStringList{"7F3A0001", "7F3A0002"}));
    QCOMPARE(seriesDe(apparts[2]), (QStringList{"7F3A0003", "0A000003"}));
    const QList<std::tuple<QString, std::shared_ptr<progsim::CleMemoire>, int>> programmees{
        {"0A000001", premiere, 2}, {"0A000002", seconde, 6}, {"0A000003", troisieme, 0}};
    for (const auto& [serie, programmee, couleur] : programmees) {
        QCOMPARE(m_emulateur->contenuCle(*programmee), QString("canons : 0:11111111"));
        store::Requete rangee("SELECT * FROM Cles WHERE SERIALGRAVE = ?", {serie});
        QVERIFY(rangee.suivant());
        QCOMPARE(rangee.texte("SERIALTAG"), serie);
        QCOMPARE(rangee.entier("TYPE"), 2);
        QCOMPARE(rangee.texte("COULEUR"), QString::number(couleur));
        QCOMPARE(rangee.texte("SERIALFLASH"), QString());
        QCOMPARE(rangee.entier("IDAUTORIS"), autoris);
        QCOMPARE(rangee.entier("IDPLAGE"), -1);
    }
    QVERIFY(m_banc->portsEssayes.contains(3));
}

QTEST_MAIN(TestLotCles)
#include "TestLotCles.moc"
