// The road of a new key with the keyboard alone, through the real screens and the real serial
// link to the emulated programmer: log in, open the residence and the apartment from their grids,
// "Créer une nouvelle clé" by its Alt key, the authorisation chosen in its list, a blank key
// programmed and recorded. Every key stroke goes to the widget that has the keyboard, as the
// person's would; no pointer event is sent. The key screen's help line is announced to a screen
// reader at each change.
#include "BancSerie.h"
#include "EnvironnementTest.h"
#include "PassageCycle.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"
#include "SortesCles.h"

#include "keys/Ecrans.h"
#include "keys/PTV0007.h"
#include "registry/Ecrans.h"
#include "rights/Ecrans.h"
#include "shell/Annonces.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "shell/PTV0001.h"
#include "shell/PTV0014.h"
#include "store/Requete.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

namespace {

// What the help line said each time it was announced to a screen reader.
QStringList g_aidesAnnoncees;

void noterAnnonce(QAccessibleEvent* evenement) {
    const auto* label = qobject_cast<const QLabel*>(evenement->object());
    if (label && label->objectName() == QLatin1String("lblAide") &&
        evenement->type() == QAccessible::NameChanged)
        g_aidesAnnoncees << label->text();
}

QWidget* clavier() {
    return QApplication::focusWidget();
}

QString nomClavier() {
    return clavier() ? clavier()->objectName() : QStringLiteral("rien");
}

// One key stroke on the widget that has the keyboard.
void touche(Qt::Key cle, Qt::KeyboardModifiers modificateurs = Qt::NoModifier) {
    QWidget* w = clavier();
    QVERIFY2(w, "le clavier n'est sur aucun champ");
    QTest::keyClick(w, cle, modificateurs);
}

// Tab until the keyboard is on `cible` (a screen has fewer than 40 stops).
void tabulerJusqua(QWidget* cible) {
    QVERIFY(cible);
    for (int i = 0; i < 40 && clavier() != cible; ++i) {
        touche(Qt::Key_Tab);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(clavier() == cible, qPrintable(QStringLiteral("Tab n'atteint pas %1 (clavier sur %2)")
                                                .arg(cible->objectName(), nomClavier())));
}

// Enter on a grid's row: Tab to the grid, Down to the row when none is current yet.
void ouvrirLigneAuClavier(QTableWidget* grille, int ligne) {
    tabulerJusqua(grille);
    if (QTest::currentTestFailed())
        return;
    if (grille->currentRow() < 0)
        touche(Qt::Key_Down);
    while (grille->currentRow() < ligne) {
        const int avant = grille->currentRow();
        touche(Qt::Key_Down);
        QVERIFY2(grille->currentRow() > avant, "la flèche ne descend pas");
    }
    QCOMPARE(grille->currentRow(), ligne);
    touche(Qt::Key_Return);
}

void activer(QWidget* fenetre) {
    fenetre->show();
    QApplication::setActiveWindow(fenetre);
    QVERIFY(QTest::qWaitForWindowActive(fenetre));
}

std::shared_ptr<progsim::CleMemoire> cleVierge(const QString& serie) {
    progsim::DescriptionCle d;
    d.sorte = QStringLiteral("mifare");
    d.serie = serie;
    d.couleur = 2;
    QString erreur;
    auto fabriquee = progsim::fabriquerCle(d, &erreur);
    if (!fabriquee)
        qWarning() << "clé non fabriquée:" << erreur;
    return fabriquee;
}

} // namespace

class TestRouteClavier : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nouvelleCleSansPointeur();

private:
    PTV0007* ecranCle() { return qobject_cast<PTV0007*>(ecranCourant()); }
    // Ticks of the key screen's cycle until `fait` holds (each tick is one second of the timer).
    void attendreTicks(const std::function<bool()>& fait, int ticks = 10);

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<BancSerie> m_banc;
    progsim::Emulateur* m_emulateur = nullptr;
    DiffuseurAccessibilite m_diffuseur = nullptr;
    qint32 m_idGest = 0;
};

void TestRouteClavier::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    etat().TimingFactor = kFacteurLarge;
    m_idGest = m_env->creerGestionnaire("claire", "secret1");
    Navigation::instance().reinitialiser();
    enregistrerEcransRegistry();
    enregistrerEcransRights();
    enregistrerEcransKeys();
    m_banc = std::make_unique<BancSerie>();
    m_emulateur = &m_banc->emulateur(4);
    g_aidesAnnoncees.clear();
    m_diffuseur = remplacerDiffuseurAccessibilite(&noterAnnonce);
}

void TestRouteClavier::cleanup() {
    remplacerDiffuseurAccessibilite(m_diffuseur);
    Navigation::instance().reinitialiser();
    delete PTV0001::instance();
    QTest::qWait(0);
    m_banc.reset();
    m_env.reset();
}

void TestRouteClavier::attendreTicks(const std::function<bool()>& fait, int ticks) {
    for (int i = 0; i < ticks && !fait(); ++i) {
        if (PTV0007* e = ecranCle())
            passer(e->cycle());
        QTest::qWait(0);
    }
    QVERIFY2(fait(), qPrintable(ecranCle() ? enfant<QLabel>(ecranCle(), "lblAide")->text()
                                           : nomEcranCourant()));
}

void TestRouteClavier::nouvelleCleSansPointeur() {
    // The site: a residence whose hall has code 11111111, an apartment, an authorisation.
    qint32 idCage = 0;
    const qint32 idRes = site::residence(m_idGest, "Les Tilleuls", &idCage);
    const site::Porte hall = site::porte(m_idGest, idRes, "Hall", true, false, "11111111");
    const qint32 idAppart = site::appartement(idCage, "A1");
    site::autorisation(m_idGest, "Résidents", idRes, {{hall, 1, 0}});

    // Log in: the keyboard starts on the account name.
    QPointer<PTV0014> connexion = new PTV0014;
    activer(connexion);
    QCOMPARE(nomClavier(), QString("TxtIdentifiant"));
    QTest::keyClicks(clavier(), "claire");
    touche(Qt::Key_Tab);
    QCOMPARE(nomClavier(), QString("TxtMotDePasse"));
    QTest::keyClicks(clavier(), "secret1");
    touche(Qt::Key_Return);
    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    QTRY_VERIFY(!connexion);
    QVERIFY(PTV0001::instance());
    QCOMPARE(etat().IdGest, m_idGest);
    activer(PTV0001::instance());
    QTRY_COMPARE(nomEcranCourant(), QString("PTV0002"));

    // The residence, then its apartment, each opened by Enter on its grid row.
    ouvrirLigneAuClavier(enfant<QTableWidget>(ecranCourant(), "MsgResidence"), 0);
    QTRY_COMPARE(nomEcranCourant(), QString("PTV0003"));
    QCOMPARE(etat().IdRes, idRes);
    ouvrirLigneAuClavier(enfant<QTableWidget>(ecranCourant(), "MsgAppart"), 0);
    QTRY_COMPARE(nomEcranCourant(), QString("PTV0006"));
    QCOMPARE(etat().IdAppart, idAppart);

    // "&Créer une nouvelle clé" by Alt+C.
    touche(Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(nomEcranCourant(), QString("PTV0007"));
    PTV0007* ecran = ecranCle();
    ecran->cycle().arreter(); // the test runs the ticks
    auto* aide = enfant<QLabel>(ecran, "lblAide");
    attendreTicks([&] { return aide->text() == "Veuillez choisir ou créer une autorisation"; });

    // "A&utorisation" by Alt+U, and the authorisation by the down arrow.
    auto* liste = enfant<QComboBox>(ecran, "CmbAutorisation");
    touche(Qt::Key_U, Qt::AltModifier);
    QCOMPARE(clavier(), liste);
    touche(Qt::Key_Down);
    QCOMPARE(liste->currentText(), QString("Résidents"));
    attendreTicks([&] { return aide->text() == "Veuillez poser une clé sur le programmateur..."; });

    // A blank key laid on the programmer is programmed and recorded; the apartment comes back.
    auto cle = cleVierge("0A0B0C0D");
    m_emulateur->poserCle(cle);
    attendreTicks([&] { return nomEcranCourant() == "PTV0006"; });
    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    QCOMPARE(m_emulateur->contenuCle(*cle), QString("canons : 0:11111111"));
    store::Requete rangee("SELECT SERIALGRAVE, IDAPPART FROM Cles");
    QVERIFY(rangee.suivant());
    QCOMPARE(rangee.texte("SERIALGRAVE"), QString("0A0B0C0D"));
    QCOMPARE(rangee.entier("IDAPPART"), idAppart);
    QVERIFY(!rangee.suivant());

    // A screen reader heard each step of the help line, in order.
    const qsizetype choisir =
        g_aidesAnnoncees.indexOf(QString("Veuillez choisir ou créer une autorisation"));
    const qsizetype poser =
        g_aidesAnnoncees.indexOf(QString("Veuillez poser une clé sur le programmateur..."));
    QVERIFY2(choisir >= 0 && poser > choisir, qPrintable(g_aidesAnnoncees.join('|')));
}

QTEST_MAIN(TestRouteClavier)
#include "TestRouteClavier.moc"
