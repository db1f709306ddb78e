// The road of a new key, through the real screens and the real serial link to the emulated
// programmer: a residence and two doors, an apartment, "Créer une nouvelle clé", an
// authorisation created from the key screen, a blank key programmed and recorded; then the same
// key opened from the apartment and replaced by a remote control.
#include "BancSerie.h"
#include "EnvironnementTest.h"
#include "PassageCycle.h"
#include "PiloteEcrans.h"
#include "SortesCles.h"

#include "keys/Ecrans.h"
#include "keys/PTV0007.h"
#include "registry/Ecrans.h"
#include "rights/Ecrans.h"
#include "rights/PTV0010.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "store/Requete.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QPushButton* bouton(QWidget* e, const char* nom) {
    return enfant<QPushButton>(e, nom);
}

void cliquer(QWidget* e, const char* nom) {
    QPushButton* b = bouton(e, nom);
    QVERIFY2(b && b->isEnabled(), nom);
    QTest::mouseClick(b, Qt::LeftButton);
}

void cliquerCellule(QTableWidget* grille, int ligne, int col) {
    QTableWidgetItem* item = grille->item(ligne, col);
    QVERIFY(item);
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualItemRect(item).center());
}

std::shared_ptr<progsim::CleMemoire> cle(const QString& sorte, const QString& serie, int couleur) {
    progsim::DescriptionCle d;
    d.sorte = sorte;
    d.serie = serie;
    d.couleur = couleur;
    QString erreur;
    auto fabriquee = progsim::fabriquerCle(d, &erreur);
    if (!fabriquee)
        qWarning() << "clé non fabriquée:" << erreur;
    return fabriquee;
}

} // namespace

class TestRouteCle : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nouvelleCleProgrammeePuisRemplacee();

private:
    void creerPorte(const QString& nom, const QString& serie, bool prox, bool hf);
    PTV0007* ecranCle() { return qobject_cast<PTV0007*>(ecranCourant()); }
    // Ticks of the key screen's cycle until `fait` holds (each tick is one second of the timer).
    void attendreTicks(const std::function<bool()>& fait, int ticks = 10);

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<BancSerie> m_banc;
    progsim::Emulateur* m_emulateur = nullptr;
};

void TestRouteCle::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    // Every answer of the emulator comes: wide limits cost nothing on a loaded machine.
    etat().TimingFactor = kFacteurLarge;
    etat().IdGest = m_env->creerGestionnaire("claire", "secret1");
    Navigation::instance().reinitialiser();
    enregistrerEcransRegistry();
    enregistrerEcransRights();
    enregistrerEcransKeys();
    m_banc = std::make_unique<BancSerie>();
    // The programmer on port 4: the first tick finds it by the scan.
    m_emulateur = &m_banc->emulateur(4);
}

void TestRouteCle::cleanup() {
    Navigation::instance().reinitialiser();
    QTest::qWait(0);
    m_banc.reset();
    m_env.reset();
}

void TestRouteCle::attendreTicks(const std::function<bool()>& fait, int ticks) {
    for (int i = 0; i < ticks && !fait(); ++i) {
        if (PTV0007* e = ecranCle())
            passer(e->cycle());
        QTest::qWait(0);
    }
    QVERIFY2(fait(),
             qPrintable(ecranCle()
                            ? enfant<QLabel>(ecranCle(), "lblAide")->text() + " | " +
                                  enfant<QComboBox>(ecranCle(), "CmbAutorisation")->currentText()
                            : nomEcranCourant()));
}

void TestRouteCle::creerPorte(const QString& nom, const QString& serie, bool prox, bool hf) {
    cliquer(ecranCourant(), "CmdAjouterCentrale");
    Ecran* porte = ecranCourant();
    QCOMPARE(nomEcranCourant(), QString("PTV0004"));
    enfant<QCheckBox>(porte, "ChkProx")->setChecked(prox);
    enfant<QCheckBox>(porte, "ChkHF")->setChecked(hf);
    taper(enfant<QLineEdit>(porte, "TxtNom"), nom);
    taper(enfant<QLineEdit>(porte, "TxtSerie"), serie);
    cliquer(porte, "CmdEnregistrer");
    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    if (nomEcranCourant() == "PTV0004")
        cliquer(ecranCourant(), "CmdRetour");
    QTRY_COMPARE(nomEcranCourant(), QString("PTV0003"));
}

void TestRouteCle::nouvelleCleProgrammeePuisRemplacee() {
    // The residence and its two doors.
    etat().IdRes = 0;
    Ecran* residence = ouvrirEcran("PTV0003");
    taper(enfant<QLineEdit>(residence, "TxtNom"), "Les Tilleuls");
    cliquer(residence, "CmdEnregistrerRes");
    QVERIFY(etat().IdRes != 0);
    creerPorte("Hall", "11111111", true, false);
    creerPorte("Portail", "22222222", false, true);

    // A new apartment, and "Créer une nouvelle clé" saves it and opens the key screen.
    cliquer(ecranCourant(), "CmdCreerAppart");
    QCOMPARE(nomEcranCourant(), QString("PTV0006"));
    taper(enfant<QLineEdit>(ecranCourant(), "TxtNom"), "A1");
    cliquer(ecranCourant(), "CmdCreerCle");
    QVERIFY(etat().IdAppart != 0);
    QCOMPARE(nomEcranCourant(), QString("PTV0007"));
    PTV0007* ecran = ecranCle();
    ecran->cycle().arreter(); // the test runs the ticks
    auto* aide = enfant<QLabel>(ecran, "lblAide");
    attendreTicks([&] { return aide->text() == "Veuillez choisir ou créer une autorisation"; });

    // The authorisation, created from the key screen with both doors.
    bool creee = false;
    QTimer::singleShot(0, this, [&] {
        auto* droits = QApplication::activeModalWidget()->findChild<PTV0010*>();
        QVERIFY(droits);
        cliquer(droits, "CmdCreerAut");
        auto* portes = enfant<QTableWidget>(droits, "MsgAutoAcces");
        QCOMPARE(portes->rowCount(), 2);
        cliquerCellule(portes, 0, 1);
        cliquerCellule(portes, 1, 1);
        taper(enfant<QLineEdit>(droits, "TxtAutorisation"), "Résidents");
        cliquer(droits, "CmdEnregistrerAut");
        QVERIFY2(m_env->dialogues.messages.isEmpty(),
                 qPrintable(m_env->dialogues.textes().join('|')));
        creee = true;
        cliquer(droits, "CmdRetour");
    });
    cliquer(ecran, "cmdAutorisations");
    QVERIFY(creee);
    auto* liste = enfant<QComboBox>(ecran, "CmbAutorisation");
    QCOMPARE(liste->currentText(), QString("Résidents"));
    attendreTicks([&] { return aide->text() == "Veuillez poser une clé sur le programmateur..."; });

    // A blank key laid on the programmer is programmed and recorded.
    auto premiere = cle("mifare", "0A0B0C0D", 2);
    m_emulateur->poserCle(premiere);
    attendreTicks([&] { return nomEcranCourant() == "PTV0006"; });
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(m_emulateur->contenuCle(*premiere), QString("canons : 0:11111111"));
    store::Requete rangee("SELECT ID, SERIALGRAVE, TYPE, COULEUR, HF, IDAUTORIS FROM Cles");
    QVERIFY(rangee.suivant());
    const qint32 idCle = rangee.entier("ID");
    QCOMPARE(rangee.texte("SERIALGRAVE"), QString("0A0B0C0D"));
    QCOMPARE(rangee.entier("TYPE"), 2);
    QCOMPARE(rangee.texte("COULEUR"), QString("2"));
    QVERIFY(!rangee.suivant());
    auto* grille = enfant<QTableWidget>(ecranCourant(), "MsgCle");
    QCOMPARE(texteColonne(grille, 0), QStringList{"0A0B0C0D"});

    // The same key opened again from the apartment, and a remote control laid in its place.
    cliquerLigne(grille, 0);
    QCOMPARE(nomEcranCourant(), QString("PTV0007"));
    ecran = ecranCle();
    ecran->cycle().arreter();
    QCOMPARE(enfant<QLineEdit>(ecran, "TxtSerGrav")->text(), QString("0A0B0C0D"));
    auto seconde = cle("hf868", "1B2C3D4E", 10);
    m_emulateur->poserCle(seconde);
    m_env->dialogues.reponses.enqueue(Reponse::Oui);
    attendreTicks([&] { return nomEcranCourant() == "PTV0006"; });
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Voulez-vous remplacer la clé '0A0B0C0D' actuellement en service, "
                         "\r\nPar la clé '1B2C3D4E' ?"});
    QCOMPARE(m_emulateur->contenuCle(*seconde),
             QString("canons : 0:11111111; remplace la clé 0A0B0C0D; "
                     "radio : 22222222, remplace 0A0B0C0D"));
    store::Requete remplacee("SELECT ID, SERIALGRAVE, TYPE, COULEUR, HF FROM Cles");
    QVERIFY(remplacee.suivant());
    QCOMPARE(remplacee.entier("ID"), idCle);
    QCOMPARE(remplacee.texte("SERIALGRAVE"), QString("1B2C3D4E"));
    QCOMPARE(remplacee.entier("TYPE"), 41);
    QCOMPARE(remplacee.texte("COULEUR"), QString("10"));
    QCOMPARE(remplacee.entier("HF"), 1);
    QVERIFY(!remplacee.suivant());
    // The programmer's port was found by the scan and remembered.
    QVERIFY(m_banc->portsEssayes.contains(4));
}

QTEST_MAIN(TestRouteCle)
#include "TestRouteCle.moc"
