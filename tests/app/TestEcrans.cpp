// Every screen the program registers opens, and every menu entry opens its screen or, where this
// build has no such screen yet, leaves the screen in front open.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "Ecrans.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/PTV0001.h"

#include <QPointer>
#include <QTest>

class TestEcrans : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chaqueEcranEnregistreSOuvre();
    void chaqueEntreeDuMenu();

private:
    std::unique_ptr<EnvironnementTest> m_env;
    QPointer<PTV0001> m_fenetre;
};

void TestEcrans::initTestCase() {
    enregistrerTousLesEcrans();
}

// A site where every screen has something to show: a residence with a door, an apartment and
// an authorisation, all of them current.
void TestEcrans::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_env->copierLangues();
    Declaration& d = etat();
    d.IdGest = m_env->creerGestionnaire("claire", "secret");
    d.IdRes = site::residence(d.IdGest, "Les Tilleuls", &d.IdCage);
    d.NomRes = "Les Tilleuls";
    d.IdAcces = site::porte(d.IdGest, d.IdRes, "Hall");
    d.IdAppart = site::appartement(d.IdCage, "A1");
    site::autorisation(d.IdGest, "Résidents", d.IdRes, {{d.IdAcces, 1, 0}});
}

void TestEcrans::cleanup() {
    delete m_fenetre;
    m_env.reset();
}

void TestEcrans::chaqueEcranEnregistreSOuvre() {
    const QStringList noms = Navigation::instance().ecransEnregistres();
    for (const QString& attendu : {ecrans::kListeResidences, ecrans::kResidence, ecrans::kPorte,
                                   ecrans::kAppartement, ecrans::kCle, ecrans::kProgrammationLot,
                                   ecrans::kAutorisations, ecrans::kRecherche, ecrans::kSauvegarde})
        QVERIFY2(noms.contains(attendu), qPrintable(attendu));
    for (const QString& nom : noms) {
        const Declaration avant = etat();
        QPointer<Ecran> ecran = ouvrirEcran(nom);
        QVERIFY2(ecran, qPrintable(nom));
        QCOMPARE(nomEcranCourant(), nom);
        QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(nom));
        ecran->close();
        QTRY_VERIFY2(!ecran, qPrintable(nom));
        etat() = avant; // a screen may clear what it showed when it closes
    }
}

void TestEcrans::chaqueEntreeDuMenu() {
    m_fenetre = PTV0001::ouvrir();
    QCOMPARE(nomEcranCourant(), ecrans::kListeResidences);
    // The residence list forgets the current residence; "Autorisations" needs one.
    const qint32 residence = etat().IdRes;
    for (const int index : {0, 1, 2, 5, 3, 4, 8, 7}) {
        etat().IdRes = residence;
        const QString nom = PTV0001::ecranDeLEntree(index);
        QVERIFY2(!nom.isEmpty(), qPrintable(QString::number(index)));
        Ecran* avant = Navigation::instance().ecranCourant();
        QVERIFY(avant && avant->isVisible());
        m_fenetre->selectionnerEntree(index);
        if (Navigation::instance().connait(nom)) {
            QCOMPARE(nomEcranCourant(), nom);
        } else {
            // Not in this build: the screen in front stays as it was.
            QCOMPARE(Navigation::instance().ecranCourant(), avant);
            QVERIFY(avant->isVisible());
        }
        QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(nom));
    }
    QVERIFY(PTV0001::ecranDeLEntree(6).isEmpty()); // quit
}

QTEST_MAIN(TestEcrans)
#include "TestEcrans.moc"
