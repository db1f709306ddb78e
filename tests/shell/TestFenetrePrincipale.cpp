// The main window: menu entries, screen handover, function keys, the alternate look, the end.
#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/Demarrage.h"
#include "shell/Ecran.h"
#include "shell/Navigation.h"
#include "shell/PTV0001.h"
#include "shell/TouchesFonction.h"
#include "store/Base.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A screen with a field, standing in for the management screens of other layers.
class EcranEssai : public Ecran {
public:
    // The button comes before the field, which lets selectionDesEntrees show that focus skips to
    // the first text field.
    explicit EcranEssai(const char* code) {
        auto* disposition = new QVBoxLayout(this);
        auto* retour = new QPushButton("Retour", this);
        retour->setObjectName("CmdRetour");
        disposition->addWidget(retour);
        champ = new QLineEdit(this);
        champ->setObjectName("TxtEssai");
        disposition->addWidget(champ);
        m_code = QString::fromLatin1(code);
    }
    // Counts activations and shows the screen's code; tests compare the count before and after a
    // printout or a modal window.
    void activer() override {
        ++activations;
        AffichCodeEcran(m_code);
    }
    QLineEdit* champ;
    int activations = 0;

private:
    QString m_code;
};
} // namespace

class TestFenetrePrincipale : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void legendeEtEntrees();
    void selectionDesEntrees_data();
    void selectionDesEntrees();
    void autorisationsSansResidenceNOuvreRien();
    void legendeVideLAutorisationChoisieImageNon();
    void fermerLesEcransRetientLEcranPrecedent();
    void entreeAutorisationsMasqueeGardeSaPlace();
    void toucheF2SansResidenceAvertit();
    void toucheF2ImprimeAfficheEtSupprime();
    void toucheF2EcritureEchoueeRienNeSeReactive();
    void toucheF2SurEcranModalReactiveLEcranModal();
    void toucheF1OuvreLAideSiElleExiste();
    void fermetureFermeLaBase();
    void aspectAlternatif();

private:
    PTV0001* ouvrirFenetre();
    std::unique_ptr<EnvironnementTest> m_env;
    QPointer<PTV0001> m_fenetre;
};

// The main window opens each of these names; each fake screen shows its own code, so tests can
// tell which one is active.
void TestFenetrePrincipale::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    Navigation& n = Navigation::instance();
    n.enregistrer("PTV0002", [] { return new EcranEssai("Ecran Re001"); });
    n.enregistrer("PTV0003", [] { return new EcranEssai("Ecran Re003"); });
    n.enregistrer("PTV0010", [] { return new EcranEssai("Ecran Au001"); });
    n.enregistrer("PTV0012", [] { return new EcranEssai("Ecran SE001"); });
    n.enregistrer("PTV0017", [] { return new EcranEssai("Ecran Sa001"); });
}

void TestFenetrePrincipale::cleanup() {
    // QPointer is null if the window has already been deleted, and deleting null does nothing.
    delete m_fenetre;
    definirNomBaseExecutable({});
    // Resets the print hook set by the F2 tests, so later tests run without it.
    definirImpression({});
    m_env.reset();
}

PTV0001* TestFenetrePrincipale::ouvrirFenetre() {
    m_fenetre = PTV0001::ouvrir();
    // Activating the window lets QTest key clicks reach the focused field.
    QApplication::setActiveWindow(m_fenetre);
    return m_fenetre;
}

void TestFenetrePrincipale::legendeEtEntrees() {
    PTV0001* f = ouvrirFenetre();
    QCOMPARE(f->windowTitle(), QString("PTV0001 / Portiva V1.0.2"));
    QVERIFY(!(f->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(f->minimumSize(), f->maximumSize());
    // Entry 5 lies between entries 2 and 3, so the check goes by position on screen, not by index.
    // The quit entry 6 has no caption.
    const QList<std::tuple<int, QString, QString>> attendues = {
        {0, "Résidences", "Gestion des sites ou résidences"},
        {1, "Autorisations", "Gestion des autorisations (Clés)"},
        {2, "Programmer des clés", "Programmation des clés"},
        {5, "Clés Pass", "Recherche de noms ou de clés"},
        {3, "Recherche", "Recherche de noms ou de clés"},
        {4, "Sauvegarder", "Sauvegarde,restauration de base de données"},
        {6, "", "Quitter"}};
    int yPrecedent = -1;
    for (const auto& [index, legende, infobulle] : attendues) {
        EntreeMenu* e = f->entree(index);
        QCOMPARE(e->legende()->text(), legende);
        QCOMPARE(e->toolTip(), infobulle);
        QVERIFY2(e->y() > yPrecedent, "entries in their order on the screen");
        yPrecedent = e->y();
    }
    // At opening, the first entry is pressed and the residences screen shows its code.
    QVERIFY(f->entree(0)->estEnfonce());
    QCOMPARE(f->findChild<QLabel*>("LblCodeEcran")->text(), QString("Ecran Re001"));
    QCOMPARE(f->findChild<QLabel*>("LblAide")->text(),
             QString("Appuyer sur F1 pour obtenir de l'aide ou sur F2 pour imprimer le contenu de "
                     "la résidence"));
}

void TestFenetrePrincipale::selectionDesEntrees_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("ecran"); // empty: nothing opens
    QTest::newRow("residences") << 0 << "PTV0002";
    QTest::newRow("search") << 3 << "PTV0012";
    QTest::newRow("backup") << 4 << "PTV0017";
    // Entries 2 and 5 are still pressed but open no screen.
    QTest::newRow("batch, not in this program yet") << 2 << "";
    QTest::newRow("pass keys, not in this program yet") << 5 << "";
}

void TestFenetrePrincipale::selectionDesEntrees() {
    QFETCH(int, index);
    QFETCH(QString, ecran);
    PTV0001* f = ouvrirFenetre();
    QPointer<Ecran> avant = Navigation::instance().ecranCourant();
    f->selectionnerEntree(index);
    QVERIFY(f->entree(index)->estEnfonce());
    // Exactly one of entries 0 to 8 is pressed after the selection.
    for (int i = 0; i <= 8; ++i)
        QCOMPARE(f->entree(i)->estEnfonce(), i == index);
    if (ecran.isEmpty()) {
        QCOMPARE(Navigation::instance().ecranCourant(), avant.data());
        return;
    }
    Ecran* courant = Navigation::instance().ecranCourant();
    QCOMPARE(courant->objectName(), ecran);
    QCOMPARE(courant->parentWidget(), f->zoneEcrans());
    QVERIFY(courant->isVisible());
    // The keyboard goes to the screen's first text field, not to the button before it.
    QCOMPARE(QApplication::focusWidget(), courant->findChild<QLineEdit*>("TxtEssai"));
    // QTRY lets the event loop run until the previous screen has been deleted.
    QTRY_VERIFY(!avant); // the previous screen closed and was deleted
}

// With no residence chosen, the authorisations entry is pressed but the current screen stays and
// no message appears. Once IdRes is set, the same click opens PTV0010.
void TestFenetrePrincipale::autorisationsSansResidenceNOuvreRien() {
    PTV0001* f = ouvrirFenetre();
    Ecran* liste = Navigation::instance().ecranCourant();
    f->cliquerLegende(1);
    QCOMPARE(Navigation::instance().ecranCourant(), liste);
    QVERIFY(f->entree(1)->estEnfonce());
    QVERIFY(m_env->dialogues.messages.isEmpty());

    etat().IdRes = 4;
    f->cliquerLegende(1);
    QCOMPARE(Navigation::instance().ecranCourant()->objectName(), QString("PTV0010"));
}

void TestFenetrePrincipale::legendeVideLAutorisationChoisieImageNon() {
    PTV0001* f = ouvrirFenetre();
    etat().IdAutorisChoisie = "12";
    // A click on entry 3's picture keeps the chosen authorisation; a click on entry 4's caption
    // clears it.
    QTest::mouseClick(f->entree(3), Qt::LeftButton, {},
                      QPoint(4, 4)); // the picture, off the caption
    QCOMPARE(etat().IdAutorisChoisie, QString("12"));
    QCOMPARE(Navigation::instance().ecranCourant()->objectName(), QString("PTV0012"));
    QTest::mouseClick(f->entree(4)->legende(), Qt::LeftButton);
    QCOMPARE(etat().IdAutorisChoisie, QString());
    QCOMPARE(Navigation::instance().ecranCourant()->objectName(), QString("PTV0017"));
}

void TestFenetrePrincipale::fermerLesEcransRetientLEcranPrecedent() {
    PTV0001* f = ouvrirFenetre();
    Navigation::instance().remplacer(Navigation::instance().ecranCourant(), "PTV0003");
    etat().IdRes = 7;
    // Opening authorisations records the replaced screen's name in EcranPrecedent.
    f->selectionnerEntree(1);
    QCOMPARE(etat().EcranPrecedent, QString("PTV0003"));
    QCOMPARE(f->findChild<QLabel*>("LblCodeEcran")->text(), QString("Ecran Au001"));
}

void TestFenetrePrincipale::entreeAutorisationsMasqueeGardeSaPlace() {
    PTV0001* f = ouvrirFenetre();
    const int y = f->entree(2)->y();
    // A hidden authorisations entry leaves entry 2 at the same height.
    Navigation::instance().afficherEntreeAutorisations(false);
    QVERIFY(!f->entree(1)->isVisible());
    QCOMPARE(f->entree(2)->y(), y);
    Navigation::instance().afficherEntreeAutorisations(true);
    QVERIFY(f->entree(1)->isVisible());
}

void TestFenetrePrincipale::toucheF2SansResidenceAvertit() {
    ouvrirFenetre();
    auto* ecran = static_cast<EcranEssai*>(Navigation::instance().ecranCourant());
    ecran->champ->setFocus();
    // F2 with no residence warns, and the key types nothing into the field.
    QTest::keyClick(ecran->champ, Qt::Key_F2);
    QCOMPARE(m_env->dialogues.textes(), QStringList{"Veuillez sélectionner une résidence"});
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Avertissement);
    QVERIFY(ecran->champ->text().isEmpty());
}

void TestFenetrePrincipale::toucheF2ImprimeAfficheEtSupprime() {
    QList<std::tuple<qint32, QString, QString>> appels;
    // The hook records each call and writes a file; the window must then show it, read its content
    // and delete it.
    definirImpression([&](qint32 id, const QString& nom, const QString& chemin) {
        appels << std::tuple{id, nom, chemin};
        QFile f(chemin);
        return f.open(QIODevice::WriteOnly) && f.write("contenu\r\n") > 0;
    });
    ouvrirFenetre();
    etat().IdRes = 3;
    etat().NomRes = "Le Parc";
    auto* ecran = static_cast<EcranEssai*>(Navigation::instance().ecranCourant());
    const int activations = ecran->activations;
    ecran->champ->setFocus();
    QTest::keyClick(ecran->champ, Qt::Key_F2);
    QCOMPARE(appels.size(), 1);
    const auto [id, nom, chemin] = appels.first();
    QCOMPARE(id, 3);
    QCOMPARE(nom, QString("Le Parc"));
    QCOMPARE(QFileInfo(chemin).fileName(), QString("Impressions.txt"));
    QCOMPARE(m_env->dialogues.impressions, QStringList{chemin});
    QCOMPARE(m_env->dialogues.contenusImprimes.first(), QByteArray("contenu\r\n"));
    QVERIFY(!QFile::exists(chemin));
    // Coming back from the printout window activates the screen again.
    QCOMPARE(ecran->activations, activations + 1);
}

void TestFenetrePrincipale::toucheF2EcritureEchoueeRienNeSeReactive() {
    // When writing fails, no printout window opens and the screen is not activated again.
    definirImpression([](qint32, const QString&, const QString&) { return false; });
    ouvrirFenetre();
    etat().IdRes = 3;
    auto* ecran = static_cast<EcranEssai*>(Navigation::instance().ecranCourant());
    const int activations = ecran->activations;
    ecran->champ->setFocus();
    QTest::keyClick(ecran->champ, Qt::Key_F2);
    QVERIFY(m_env->dialogues.impressions.isEmpty());
    QCOMPARE(ecran->activations, activations);
}

void TestFenetrePrincipale::toucheF2SurEcranModalReactiveLEcranModal() {
    definirImpression([](qint32, const QString&, const QString& chemin) {
        QFile f(chemin);
        return f.open(QIODevice::WriteOnly);
    });
    ouvrirFenetre();
    etat().IdRes = 3;
    auto* dessous = static_cast<EcranEssai*>(Navigation::instance().ecranCourant());
    const int activationsDessous = dessous->activations;
    int activationsModal = -1;
    // Runs once ouvrirModal has entered its own event loop: it presses F2 inside the modal screen
    // and closes it, which lets ouvrirModal return.
    QTimer::singleShot(0, [&] {
        auto* modal = static_cast<EcranEssai*>(
            QApplication::activeModalWidget()->findChild<Ecran*>("PTV0003"));
        const int avant = modal->activations;
        modal->champ->setFocus();
        QTest::keyClick(modal->champ, Qt::Key_F2);
        activationsModal = modal->activations - avant;
        modal->close();
    });
    QVERIFY(Navigation::instance().ouvrirModal("PTV0003"));
    QCOMPARE(activationsModal, 1);
    QCOMPARE(m_env->dialogues.impressions.size(), 1);
    // Back from the modal window, the screen behind it becomes active once.
    QCOMPARE(dessous->activations, activationsDessous + 1);
}

void TestFenetrePrincipale::toucheF1OuvreLAideSiElleExiste() {
    QStringList ouverts;
    // Records the paths instead of opening them; F1 opens nothing until the help file exists.
    definirOuvreurDocument([&](const QString& chemin) {
        ouverts << chemin;
        return true;
    });
    ouvrirFenetre();
    auto* ecran = static_cast<EcranEssai*>(Navigation::instance().ecranCourant());
    ecran->champ->setFocus();
    QTest::keyClick(ecran->champ, Qt::Key_F1);
    QVERIFY(ouverts.isEmpty());
    m_env->ecrireFichier("Aide/AidePortiva.htm", "<html></html>");
    QTest::keyClick(ecran->champ, Qt::Key_F1);
    QCOMPARE(ouverts, QStringList{etat().CheminAide});
    definirOuvreurDocument({});
}

void TestFenetrePrincipale::fermetureFermeLaBase() {
    PTV0001* f = ouvrirFenetre();
    QPointer<Ecran> ecran = Navigation::instance().ecranCourant();
    QVERIFY(store::baseOuverte());
    // Closing the window closes the database at once; the screen and the window are deleted later,
    // hence QTRY.
    f->close();
    QVERIFY(!store::baseOuverte());
    QTRY_VERIFY(!ecran);
    QTRY_VERIFY(!m_fenetre);
}

void TestFenetrePrincipale::aspectAlternatif() {
    definirNomBaseExecutable("BravenaSoft");
    PTV0001* f = ouvrirFenetre();
    // With the alternate name, the look changes: a new title, no help line, a logo, and entries
    // without pictures.
    QVERIFY(etat().AspectBravena);
    QCOMPARE(f->windowTitle(), QString("PTV0001 / BravenaSoft V1.0.2"));
    QVERIFY(!f->findChild<QLabel*>("LblAide")->isVisible());
    QVERIFY(f->findChild<QLabel*>("ImgBravena"));
    for (int i = 0; i <= 8; ++i)
        QVERIFY(!f->entree(i)->imageVisible());
    // The quit entry has no caption and no picture, yet its place still quits.
    QVERIFY(f->entree(6)->isVisible());
    // The click lands on the entry's empty area; the window closes and the database with it.
    QTest::mouseClick(f->entree(6), Qt::LeftButton);
    QTRY_VERIFY(!m_fenetre);
    QVERIFY(!store::baseOuverte());
}

QTEST_MAIN(TestFenetrePrincipale)
#include "TestFenetrePrincipale.moc"
