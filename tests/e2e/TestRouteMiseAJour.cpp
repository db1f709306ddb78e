// Keys out of date, end to end through the main window, the real authorisation and update
// screens and the real serial link to the emulated programmer: an authorisation of the hall and
// the parking whose two keys were programmed (one also holds another system's code) loses the
// parking and gains the cellar; the save says two keys are out of date, the list shows them, and
// each key laid is written with exactly the hall, the cellar and its foreign code. A key of
// another authorisation laid meanwhile is refused and left as it was.
#include "BancSerie.h"
#include "EnvironnementTest.h"
#include "PassageCycle.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"
#include "SortesCles.h"

#include "keys/EcranCle.h"
#include "keys/Ecrans.h"
#include "keys/Journal.h"
#include "keys/PTV0021.h"
#include "registry/Ecrans.h"
#include "rights/Ecrans.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "shell/PTV0001.h"
#include "store/Requete.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

const QString kEtranger = QStringLiteral("77777777");

std::shared_ptr<progsim::CleMemoire> cle(const QString& serie, const QStringList& canons,
                                         const QString& remplacee = {}) {
    progsim::DescriptionCle d;
    d.sorte = QStringLiteral("mifare");
    d.serie = serie;
    d.canons = canons;
    d.remplacee = remplacee;
    QString erreur;
    auto fabriquee = progsim::fabriquerCle(d, &erreur);
    if (!fabriquee)
        qWarning() << "clé non fabriquée:" << erreur;
    return fabriquee;
}

// The journal row of a key programmed and read back with the codes of its authorisation.
void programmee(qint32 idGest, qint32 idCle, const QString& serie, qint32 idAppart,
                qint32 idAutoris, const QString& prox, const QString& avant) {
    journal::Entree e = journal::nouvelleEntree(journal::Aboutissement::Programmee);
    e.idGest = idGest;
    e.ecran = "PTV0016";
    e.serie = serie;
    e.type = 2;
    e.idCle = idCle;
    e.idAppart = idAppart;
    e.idAutoris = idAutoris;
    e.codesProx = prox;
    e.codesAvant = avant;
    QVERIFY(journal::consigner(e));
}

void cliquerCellule(QTableWidget* grille, int ligne, int col) {
    QTableWidgetItem* item = grille->item(ligne, col);
    QVERIFY(item);
    grille->scrollToItem(item);
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualItemRect(item).center());
}

} // namespace

class TestRouteMiseAJour : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void portesChangeesPuisClesMisesAJour();
    void cleMiseAJourSurSonEcran();
    void passeMiseAJourSurSonEcran();

private:
    PTV0021* ecran() { return qobject_cast<PTV0021*>(ecranCourant()); }
    EcranCle* ecranCle() { return qobject_cast<EcranCle*>(ecranCourant()); }
    QString aide() { return enfant<QLabel>(ecranCourant(), "lblAide")->text(); }
    void tick();
    void poser(const std::shared_ptr<progsim::CleMemoire>& c);

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<BancSerie> m_banc;
    progsim::Emulateur* m_emulateur = nullptr;
};

void TestRouteMiseAJour::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    etat().TimingFactor = kFacteurLarge;
    etat().IdGest = m_env->creerGestionnaire("claire", "secret1");
    Navigation::instance().reinitialiser();
    enregistrerEcransRegistry();
    enregistrerEcransRights();
    enregistrerEcransKeys();
    m_banc = std::make_unique<BancSerie>();
    m_emulateur = &m_banc->emulateur(3);
}

void TestRouteMiseAJour::cleanup() {
    delete PTV0001::instance();
    Navigation::instance().reinitialiser();
    QTest::qWait(0);
    m_banc.reset();
    m_env.reset();
}

void TestRouteMiseAJour::tick() {
    EcranCle* e = ecranCle();
    QVERIFY(e);
    e->cycle().arreter();
    passer(e->cycle());
}

void TestRouteMiseAJour::poser(const std::shared_ptr<progsim::CleMemoire>& c) {
    m_emulateur->retirerCle();
    tick();
    m_emulateur->poserCle(c);
    tick();
}

void TestRouteMiseAJour::portesChangeesPuisClesMisesAJour() {
    const qint32 gest = etat().IdGest;
    qint32 idCage = 0;
    const qint32 res = site::residence(gest, "Les Tilleuls", &idCage);
    const qint32 hall = site::porte(gest, res, "Hall", true, false, "11111111");
    const qint32 parking = site::porte(gest, res, "Parking", true, false, "22222222");
    site::porte(gest, res, "Cave", true, false, "33333333");
    const qint32 residents =
        site::autorisation(gest, "Résidents", res, {{hall, 1, 0}, {parking, 1, 0}});
    const qint32 gardien = site::autorisation(gest, "Gardien", res, {{hall, 1, 0}});
    const qint32 a1 = site::appartement(idCage, "A1");
    const qint32 a2 = site::appartement(idCage, "A2");
    const qint32 loge = site::appartement(idCage, "Loge");

    // Two keys of the residents, the second with another system's code before ours; the
    // caretaker's key is up to date.
    const qint32 c1 = site::cle(a1, "0A000001", residents);
    programmee(gest, c1, "0A000001", a1, residents, "11111111 22222222", "");
    const qint32 c2 = site::cle(a2, "0A000002", residents);
    programmee(gest, c2, "0A000002", a2, residents, "11111111 22222222", kEtranger);
    const qint32 c3 = site::cle(loge, "0A000003", gardien);
    programmee(gest, c3, "0A000003", loge, gardien, "11111111", "");
    auto premiere = cle("0A000001", {"11111111", "22222222"});
    // The second replaced a lost key: the update keeps cancelling it.
    auto seconde = cle("0A000002", {kEtranger, "11111111", "22222222"}, "0A0000FF");
    auto autre = cle("0A000003", {"11111111"});

    // The residents lose the parking and gain the cellar, on the authorisation screen.
    etat().IdRes = res;
    PTV0001* fenetre = PTV0001::ouvrir();
    QVERIFY(fenetre);
    QTest::mouseClick(fenetre->entree(1), Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(nomEcranCourant(), QString("PTV0010"));
    auto* liste = enfant<QTableWidget>(ecranCourant(), "MsgAutorisation");
    cliquerLigne(liste, texteColonne(liste, 0).indexOf("Résidents"));
    QTest::mouseClick(enfant<QPushButton>(ecranCourant(), "CmdModifierAut"), Qt::LeftButton);
    auto* portes = enfant<QTableWidget>(ecranCourant(), "MsgAutoAcces");
    const QStringList noms = texteColonne(portes, 0);
    cliquerCellule(portes, int(noms.indexOf("Parking")), 1);
    cliquerCellule(portes, int(noms.indexOf("Cave")), 1);
    QTest::mouseClick(enfant<QPushButton>(ecranCourant(), "CmdEnregistrerAut"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"2 clé(s) ne correspondent plus à leurs portes.\r\nRetrouvez-les dans « "
                         "Clés à mettre à jour » du menu et posez-les sur le programmateur pour "
                         "les mettre à jour."});

    // The list: both keys, the cellar to add and the parking to remove.
    QTest::mouseClick(fenetre->entree(10), Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(nomEcranCourant(), QString("PTV0021"));
    QVERIFY(ecran());
    auto* grille = enfant<QTableWidget>(ecran(), "MsgClesAJour");
    QCOMPARE(texteColonne(grille, 2), (QStringList{"A1", "A2"}));
    QCOMPARE(texteColonne(grille, 3), (QStringList{"0A000001", "0A000002"}));
    QCOMPARE(texteColonne(grille, 4), (QStringList{"Cave", "Cave"}));
    QCOMPARE(texteColonne(grille, 5), (QStringList{"Parking", "Parking"}));
    tick();
    QCOMPARE(enfant<QLabel>(ecran(), "ImgProgrammateur")->property("image").toString(),
             QString("FeuVert"));

    // The caretaker's key is not on the list: refused, nothing written.
    m_emulateur->effacerJournal();
    poser(autre);
    QCOMPARE(aide(), QString("Cette clé n'est pas à mettre à jour : posez une clé de la liste."));
    QCOMPARE(m_emulateur->contenuCle(*autre), QString("canons : 0:11111111"));
    QCOMPARE(m_emulateur->nombreRequetes(9), 0);

    // The keys of the list, in any order: exactly the hall, the cellar and the foreign code.
    poser(seconde);
    QCOMPARE(m_emulateur->contenuCle(*seconde),
             QString("canons : 0:77777777 1:11111111 2:33333333; remplace la clé 0A0000FF"));
    QCOMPARE(aide(), QString("La clé 0A000002 est à jour."));
    QCOMPARE(texteColonne(grille, 3), QStringList{"0A000001"});
    poser(premiere);
    QCOMPARE(m_emulateur->contenuCle(*premiere), QString("canons : 0:11111111 1:33333333"));
    QCOMPARE(grille->rowCount(), 0);
    QCOMPARE(enfant<QLabel>(ecran(), "LblNombre")->text(), QString("Toutes les clés sont à jour."));
    QCOMPARE(m_env->dialogues.messages.size(), 1);

    // Each update has its journal row, and the list computed again is empty.
    QCOMPARE(compterLignes("JournalCles", "RESULTAT = 'MISE_A_JOUR' AND IDCLE IN (?, ?)", {c1, c2}),
             2);
    QCOMPARE(clesAJour::clesAMettreAJour(gest).valeur().size(), 0);
    QVERIFY(m_banc->portsEssayes.contains(3));
}

void TestRouteMiseAJour::cleMiseAJourSurSonEcran() {
    // A key opened on its own screen (from the search or its apartment) is brought up to date
    // there: the parking left its authorisation; the key also holds a foreign code.
    const qint32 gest = etat().IdGest;
    qint32 idCage = 0;
    const qint32 res = site::residence(gest, "Les Tilleuls", &idCage);
    const qint32 hall = site::porte(gest, res, "Hall", true, false, "11111111");
    const qint32 parking = site::porte(gest, res, "Parking", true, false, "22222222");
    const qint32 residents =
        site::autorisation(gest, "Résidents", res, {{hall, 1, 0}, {parking, 1, 0}});
    const qint32 a1 = site::appartement(idCage, "A1");
    const qint32 c1 = site::cle(a1, "0A000001", residents);
    programmee(gest, c1, "0A000001", a1, residents, "11111111 22222222", kEtranger);
    QVERIFY(store::executer("DELETE FROM AutoAcces WHERE IDACCES = ?", {parking}));
    auto laCle = cle("0A000001", {kEtranger, "11111111", "22222222"});
    auto autre = cle("0A000009", {"11111111"});

    Declaration& d = etat();
    d.IdRes = res;
    d.IdCage = idCage;
    d.IdAppart = a1;
    d.IdCle = c1;
    d.OrigineEcranCle = 0;
    PTV0001::ouvrir();
    QVERIFY(ouvrirEcran("PTV0007"));
    auto* bouton = enfant<QPushButton>(ecranCourant(), "CmdMettreAJour");
    QVERIFY(bouton->isVisibleTo(ecranCourant()));
    QCOMPARE(bouton->toolTip(), QString("−Parking"));
    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(aide(),
             QString("Posez la clé 0A000001 sur le programmateur : elle sera mise à jour."));
    tick();

    // Another key is refused untouched; the key itself keeps its foreign code and the hall only.
    m_emulateur->effacerJournal();
    poser(autre);
    QCOMPARE(aide(), QString("Veuillez présenter la clé 0A000001 sur le programmateur !"));
    QCOMPARE(m_emulateur->contenuCle(*autre), QString("canons : 0:11111111"));
    QCOMPARE(m_emulateur->nombreRequetes(9), 0);
    poser(laCle);
    QCOMPARE(m_emulateur->contenuCle(*laCle), QString("canons : 0:77777777 1:11111111"));
    QCOMPARE(nomEcranCourant(), QString("PTV0006"));
    QCOMPARE(compterLignes("JournalCles", "RESULTAT = 'MISE_A_JOUR' AND IDCLE = ? AND ECRAN = ?",
                           {c1, QString("PTV0007")}),
             1);
    QVERIFY(!clesAJour::etatCle(c1).valeur().has_value());
    QVERIFY(m_env->dialogues.messages.isEmpty());
}

void TestRouteMiseAJour::passeMiseAJourSurSonEcran() {
    // A pass key of the hall and the parking, programmed; the parking leaves it.
    const qint32 gest = etat().IdGest;
    const qint32 res = site::residence(gest, "Les Tilleuls");
    const qint32 hall = site::porte(gest, res, "Hall", true, false, "11111111");
    // The parking keeps its central unit: its code is this system's, to be removed from the key.
    site::porte(gest, res, "Parking", true, false, "22222222");
    const qint32 pass = store::inserer(
        "Pass", {{"IDGEST", gest}, {"NOM", "Gardien"}, {"SERIALGRAVE", "0A00000F"}, {"TYPE", 2}});
    QVERIFY(store::executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)", {pass, hall}));
    journal::Entree e = journal::nouvelleEntree(journal::Aboutissement::Programmee);
    e.idGest = gest;
    e.ecran = "PTV0009";
    e.serie = "0A00000F";
    e.idPass = pass;
    e.codesProx = "11111111 22222222";
    QVERIFY(journal::consigner(e));
    auto passe = cle("0A00000F", {"11111111", "22222222", kEtranger});

    etat().IdPass = pass;
    PTV0001::ouvrir();
    QVERIFY(ouvrirEcran("PTV0009"));
    auto* bouton = enfant<QPushButton>(ecranCourant(), "CmdMettreAJour");
    QVERIFY(bouton->isVisibleTo(ecranCourant()));
    QCOMPARE(bouton->toolTip(), QString("−Parking"));
    // Not read yet: the screen asks for the key first.
    tick();
    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(aide(), QString("Posez la clé 0A00000F sur le programmateur, puis appuyez sur « "
                             "Mettre à jour la clé »."));
    poser(passe);
    QTest::mouseClick(bouton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(nomEcranCourant(), QString("PTV0008"), 60000);
    QCOMPARE(m_emulateur->contenuCle(*passe), QString("canons : 0:77777777 1:11111111"));
    QCOMPARE(compterLignes("JournalCles", "RESULTAT = 'MISE_A_JOUR' AND IDPASS = ?", {pass}), 1);
    QVERIFY(!clesAJour::etatPasse(pass).valeur().has_value());
    QVERIFY(m_env->dialogues.messages.isEmpty());
}

QTEST_MAIN(TestRouteMiseAJour)
#include "TestRouteMiseAJour.moc"
