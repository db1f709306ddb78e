// The batch key programming screen over an in-memory programmer link: the residence and
// authorisation lists, the apartment buttons and their end messages, the target and the
// automatic advance, a key already recorded in the stairwell, a write the key did not keep, the
// database refusing the row, the screen left while a tick waits, and activation.
#include "CycleFactice.h"
#include "EnvironnementTest.h"
#include "PassageCycle.h"
#include "SiteTest.h"

#include "keys/Ecrans.h"
#include "keys/PTV0016.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "store/Requete.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

int compter(const QString& sql, const QVariantList& valeurs = {}) {
    store::Requete q(sql, valeurs);
    return q.suivant() ? q.sql().value(0).toInt() : -1;
}

// The in-memory link, telling the test when the cycle closes it (the link dies with the cycle).
class LienSuivi : public LienFactice {
public:
    // Keeps the close count behind a shared_ptr, so the test can still read it after the cycle has
    // destroyed the link.
    explicit LienSuivi(std::shared_ptr<int> compteur)
        : m_fermetures(std::move(compteur)) {}
    void fermer() override { ++*m_fermetures; }

private:
    std::shared_ptr<int> m_fermetures;
};

// Builds a key as read from the programmer. Most tests only care about the serial, so type and
// colour have fixed defaults.
CleLue cleLue(const QString& serie, int type = 2, int couleur = 3) {
    CleLue cle;
    cle.serie = serie;
    cle.type = type;
    cle.couleur = couleur;
    return cle;
}

} // namespace

// QTest runs each slot between init and cleanup, so every test starts on a fresh database, fresh
// navigation and a fresh link factory.
class TestPTV0016 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ouvertureEtChoix();
    void ouvertureSurUneResidence();
    void suivantJusquAuBout();
    void appartementUnique();
    void cibleAtteintePasseLesAppartements();
    void cleDejaEnregistree_data();
    void cleDejaEnregistree();
    void ecritureNonGardee();
    void baseRefusantLaLigne();
    void ecranQuittePendantLaPause();
    void saisiesFigeesPendantLEcriture_data();
    void saisiesFigeesPendantLEcriture();
    void ecranQuittePendantLEcriture();
    void activationArreteLeCycle();
    void aspectAlternatifGardeLEntreeAutorisations();
    void captures();

private:
    PTV0016* ouvrir();
    void choisir(const char* liste, const QString& texte);
    void cliquer(const char* nom);
    // Lays `cle` (none: the programmer is empty) and runs one tick.
    void tickAvec(const std::optional<CleLue>& cle);
    QString texte(const char* nom);
    // Returns null once the screen is gone, because the QPointer clears on destruction. Lookups
    // made after the screen is left fail as null instead of touching a deleted widget.
    template <typename T> T* enfant(const char* nom) {
        return m_ecran ? m_ecran->findChild<T*>(QLatin1String(nom)) : nullptr;
    }

    std::unique_ptr<EnvironnementTest> m_env;
    // Becomes null when the screen is destroyed. Tests that leave the screen poll this pointer
    // with QTRY_VERIFY.
    QPointer<PTV0016> m_ecran;
    // Non-owning pointer to the latest link the factory built. The cycle owns the link, so this
    // pointer is only usable while the cycle lives.
    LienFactice* m_lien = nullptr;
    // Counts calls to fermer across every link built in the test.
    std::shared_ptr<int> m_fermetures;
    // The factory reads this when it builds a link, so it must be set before ouvrir.
    bool m_differe = false; // the link answers by signal, at the next turn of events
    qint32 m_gest = 0, m_tilleuls = 0, m_cage = 0, m_parc = 0, m_autoris = 0;
    QList<qint32> m_apparts;
};

// Builds one residence with three apartments, one authorisation and three keys. It adds a second
// residence with two stairwells, and a third residence that belongs to another manager.
void TestPTV0016::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    m_tilleuls = site::residence(m_gest, "Les Tilleuls");
    m_cage = site::cage(m_tilleuls);
    const qint32 hall = site::porte(m_gest, m_tilleuls, "Hall", true, false, "11111111");
    m_autoris = site::autorisation(m_gest, "Résidents", m_tilleuls, {{hall, 1, 0}});
    // A1 gets no key, A2 gets two and A3 gets one. These are the counts 0, 2 and 1 that
    // TxtNbCleAppart shows as the screen moves along.
    m_apparts = {site::appartement(m_cage, "A1"), site::appartement(m_cage, "A2"),
                 site::appartement(m_cage, "A3")};
    site::cle(m_apparts[1], "7F3A0001", m_autoris);
    site::cle(m_apparts[1], "7F3A0002", m_autoris);
    site::cle(m_apparts[2], "7F3A0003", m_autoris);
    // Another residence: a stairwell of one apartment with a key, and a stairwell without any.
    m_parc = site::residence(m_gest, "Le Parc");
    const qint32 porteParc = site::porte(m_gest, m_parc, "Portail", true, false, "33333333");
    site::autorisation(m_gest, "Gardien", m_parc, {{porteParc, 1, 0}});
    // This key sits in the other residence, so its serial is in a different stairwell from A1's.
    site::cle(site::appartement(site::cage(m_parc), "B1"), "0A0B0C0D", m_autoris);
    // The row is inserted directly, so this stairwell has no apartment at all.
    store::executer("INSERT INTO Cage (IDRES, NOM) VALUES (?, 'Sans appartements')", {m_parc});
    // This residence belongs to another manager and must never appear in the residence list.
    site::residence(m_env->creerGestionnaire("paul", "secret2"), "D'un autre gestionnaire");

    Declaration& d = etat();
    d.IdGest = m_gest;
    // With IdRes at zero, the screen opens with no residence preselected.
    d.IdRes = 0;
    d.AspectBravena = false;
    Navigation::instance().reinitialiser();
    enregistrerEcransKeys();
    m_fermetures = std::make_shared<int>(0);
    // Each link the screen asks for counts its closes in the shared counter and copies the current
    // deferral setting. m_lien then points to the newest link.
    definirFabriqueLienCles([this]() -> std::unique_ptr<LienCles> {
        auto lien = std::make_unique<LienSuivi>(m_fermetures);
        lien->differe = m_differe;
        m_lien = lien.get();
        return lien;
    });
}

// Closing screens may only schedule their deletion. QTRY_VERIFY turns the event loop until the
// screen is really gone, and only then are the factory and the environment torn down.
void TestPTV0016::cleanup() {
    Navigation::instance().reinitialiser();
    QTRY_VERIFY(!m_ecran);
    definirFabriqueLienCles({});
    m_lien = nullptr;
    m_env.reset();
}

// The fixed size keeps widget positions and captures the same from run to run.
PTV0016* TestPTV0016::ouvrir() {
    m_ecran = qobject_cast<PTV0016*>(Navigation::instance().ouvrir("PTV0016"));
    if (m_ecran)
        m_ecran->resize(940, 700);
    return m_ecran;
}

// A failed check only returns from this helper. The test is already marked failed by then, and the
// caller goes on.
void TestPTV0016::choisir(const char* liste, const QString& texte) {
    auto* cmb = enfant<QComboBox>(liste);
    QVERIFY(cmb);
    const int index = cmb->findText(texte);
    QVERIFY2(index >= 0, qPrintable(texte));
    cmb->setCurrentIndex(index);
}

void TestPTV0016::cliquer(const char* nom) {
    auto* bouton = enfant<QPushButton>(nom);
    // Clicking a disabled button does nothing, so the button is checked first to turn a silent
    // no-op into a failure.
    QVERIFY2(bouton && bouton->isEnabled(), nom);
    QTest::mouseClick(bouton, Qt::LeftButton);
}

// Sets what the fake programmer holds, then runs exactly one step of the cycle by hand.
void TestPTV0016::tickAvec(const std::optional<CleLue>& cle) {
    m_lien->cle = cle;
    m_ecran->cycle().tick();
}

// Labels are looked up before line edits. The "<absent>" text makes a missing widget fail the
// comparison instead of matching an expected empty text.
QString TestPTV0016::texte(const char* nom) {
    if (auto* label = enfant<QLabel>(nom))
        return label->text();
    if (auto* champ = enfant<QLineEdit>(nom))
        return champ->text();
    return QStringLiteral("<absent>");
}

void TestPTV0016::ouvertureEtChoix() {
    QVERIFY(ouvrir());
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran PC001"));
    auto* residences = enfant<QComboBox>("CmbResidence");
    // One entry per stairwell of the manager's residences, by name.
    QStringList entrees;
    for (int i = 0; i < residences->count(); ++i)
        entrees << residences->itemText(i);
    // There is one entry per stairwell, sorted by name. Le Parc appears twice for its two
    // stairwells, and the other manager's residence is absent.
    QCOMPARE(entrees,
             (QStringList{"-Sélectionner une résidence-", "Le Parc", "Le Parc", "Les Tilleuls"}));
    QCOMPARE(texte("LblResidence"), QString("Sélectionnez une résidence ==>"));
    QVERIFY(enfant<QLabel>("LblResidence")->font().bold());
    QVERIFY(!enfant<QComboBox>("CmbAutorisation")->isVisibleTo(m_ecran));
    QVERIFY(!enfant<QGroupBox>("FraLstAppartCle")->isVisibleTo(m_ecran));
    QVERIFY(!Navigation::instance().entreeAutorisationsVisible());

    choisir("CmbResidence", "Les Tilleuls");
    QCOMPARE(etat().IdRes, m_tilleuls);
    QCOMPARE(etat().NomRes, QString("Les Tilleuls"));
    QVERIFY(Navigation::instance().entreeAutorisationsVisible());
    QCOMPARE(texte("LblResidence"), QString("Résidence :"));
    auto* autorisations = enfant<QComboBox>("CmbAutorisation");
    QVERIFY(autorisations->isVisibleTo(m_ecran));
    // The placeholder plus Résidents. Gardien belongs to Le Parc, so it is not offered here.
    QCOMPARE(autorisations->count(), 2);
    QCOMPARE(autorisations->itemText(0), QString("-Sélectionner une autorisation-"));
    QCOMPARE(texte("LblAutorisation"), QString("Sélectionnez une autorisation ==>"));
    QVERIFY(!enfant<QGroupBox>("FraLstAppartCle")->isVisibleTo(m_ecran));
    QVERIFY(!m_ecran->cycle().actif());

    choisir("CmbAutorisation", "Résidents");
    QVERIFY(enfant<QGroupBox>("FraLstAppartCle")->isVisibleTo(m_ecran));
    QCOMPARE(texte("LblAutorisation"), QString("Autorisation :"));
    // The screen shows the first of three apartments, A1, which has no key yet.
    QCOMPARE(texte("LabNbAppart"), QString("1/3"));
    QCOMPARE(texte("TxtNbCleAppart"), QString("0"));
    QCOMPARE(enfant<QComboBox>("CmbAppart")->currentText(), QString("A1"));
    // The apartment list is read-only here, so apartments are changed only with the Précédent and
    // Suivant buttons.
    QVERIFY(!enfant<QComboBox>("CmbAppart")->isEnabled());
    QVERIFY(m_ecran->cycle().actif());
    // The only door the authorisation grants is the hall, so the cycle writes only the hall's
    // code.
    QCOMPARE(m_ecran->cycle().canonsProx(), QStringList{"11111111"});
    QCOMPARE(texte("lblAide"), QString("Veuillez poser une clé sur le programmateur..."));

    // Back to the first entry: the cycle stops and the list asks for a residence again.
    choisir("CmbResidence", "-Sélectionner une résidence-");
    QVERIFY(!m_ecran->cycle().actif());
    QCOMPARE(etat().IdRes, 0);
    QCOMPARE(autorisations->currentIndex(), 0);
    QVERIFY(!Navigation::instance().entreeAutorisationsVisible());
}

void TestPTV0016::ouvertureSurUneResidence() {
    // The residence's last stairwell stays chosen: here the one without apartments.
    etat().IdRes = m_parc;
    QVERIFY(ouvrir());
    // Index 2 is the second Le Parc entry, the stairwell inserted in init without apartments.
    QCOMPARE(enfant<QComboBox>("CmbResidence")->currentIndex(), 2);
    QCOMPARE(texte("lblAide"), QString("Il n'y a pas d'appartements dans cette résidence !"));
    QVERIFY(!enfant<QComboBox>("CmbAutorisation")->isVisibleTo(m_ecran));
    // With no apartment, there is no position to show.
    QCOMPARE(texte("LabNbAppart"), QString());
    QCOMPARE(etat().IdRes, m_parc);
}

void TestPTV0016::suivantJusquAuBout() {
    QVERIFY(ouvrir());
    choisir("CmbResidence", "Les Tilleuls");
    choisir("CmbAutorisation", "Résidents");
    auto* suivant = enfant<QPushButton>("CmdSuivant");
    QVERIFY(suivant->isEnabled());
    cliquer("CmdSuivant");
    QCOMPARE(texte("LabNbAppart"), QString("2/3"));
    // A2's two keys, then A3's one key below, come from the keys created in init.
    QCOMPARE(texte("TxtNbCleAppart"), QString("2"));
    cliquer("CmdSuivant");
    QCOMPARE(texte("LabNbAppart"), QString("3/3"));
    QCOMPARE(texte("TxtNbCleAppart"), QString("1"));
    QVERIFY(suivant->isEnabled()); // stays usable at the last apartment
    cliquer("CmdPreced");
    QCOMPARE(texte("LabNbAppart"), QString("2/3"));
    cliquer("CmdSuivant");
    QVERIFY(m_env->dialogues.messages.isEmpty());

    // Suivant past the last apartment ends the residence. It shows one message, puts the list back
    // on its placeholder and stops the cycle.
    cliquer("CmdSuivant");
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Programmation terminée pour cette résidence !"});
    QCOMPARE(enfant<QComboBox>("CmbResidence")->currentIndex(), 0);
    QVERIFY(!m_ecran->cycle().actif());
    QVERIFY(!enfant<QGroupBox>("FraLstAppartCle")->isVisibleTo(m_ecran));
}

void TestPTV0016::appartementUnique() {
    QVERIFY(ouvrir());
    // Index 1 is the first Le Parc entry, the stairwell whose only apartment is B1.
    enfant<QComboBox>("CmbResidence")->setCurrentIndex(1);
    choisir("CmbAutorisation", "Gardien");
    QCOMPARE(texte("LabNbAppart"), QString("1/1"));
    QCOMPARE(texte("TxtNbCleAppart"), QString("1"));
    // With a single apartment Suivant is disabled, and Précédent is what ends the programming.
    QVERIFY(!enfant<QPushButton>("CmdSuivant")->isEnabled());
    cliquer("CmdPreced");
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Programmation terminée pour cette résidence !"});
    QCOMPARE(enfant<QComboBox>("CmbResidence")->currentIndex(), 0);
}

void TestPTV0016::cibleAtteintePasseLesAppartements() {
    QVERIFY(ouvrir());
    choisir("CmbResidence", "Les Tilleuls");
    choisir("CmbAutorisation", "Résidents");
    auto* cible = enfant<QLineEdit>("TxtNbCleToProg");
    // A non-digit typed into the target must not move the screen to another apartment.
    QTest::keyClicks(cible, "x");
    QCOMPARE(texte("LabNbAppart"), QString("1/3"));
    cible->clear();
    cliquer("CmdSuivant");
    // A2 has 2 keys, A3 has 1: a target of 2 moves on from A2 to A3 and stops there.
    QTest::keyClicks(cible, "2");
    QTest::keyClick(cible, Qt::Key_Return);
    QCOMPARE(texte("LabNbAppart"), QString("3/3"));
    QVERIFY(m_env->dialogues.messages.isEmpty());
    // A target the last apartment reaches ends the stairwell.
    cible->clear();
    QTest::keyClicks(cible, "1");
    QTest::keyClick(cible, Qt::Key_Return);
    // Reaching the target at the last apartment ends only the stairwell, and the message comes
    // with a warning icon.
    QCOMPARE(m_env->dialogues.textes(), QStringList{"Programmation terminée pour cette cage !"});
    QCOMPARE(m_env->dialogues.messages.constFirst().icone, Icone::Avertissement);
    QCOMPARE(enfant<QComboBox>("CmbResidence")->currentIndex(), 0);
    QVERIFY(!m_ecran->cycle().actif());
}

void TestPTV0016::cleDejaEnregistree_data() {
    QTest::addColumn<QString>("serie");
    QTest::addColumn<bool>("programmee");
    // 7F3A0002 is already on A2 in the same stairwell, so it is refused. 0A0B0C0D is on an
    // apartment of Le Parc, so it is written and recorded on A1.
    QTest::newRow("clé d'un autre appartement de la cage") << "7F3A0002" << false;
    QTest::newRow("clé d'une autre cage") << "0A0B0C0D" << true;
}

void TestPTV0016::cleDejaEnregistree() {
    QFETCH(QString, serie);
    QFETCH(bool, programmee);
    QVERIFY(ouvrir());
    choisir("CmbResidence", "Les Tilleuls");
    choisir("CmbAutorisation", "Résidents");
    // Stopping the cycle's own timing leaves tickAvec as the only thing that advances it.
    m_ecran->cycle().arreter();
    tickAvec(cleLue(serie));
    QCOMPARE(m_lien->ecritures.size(), programmee ? 1 : 0);
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles WHERE SERIALGRAVE = ? AND IDAPPART = ?",
                     {serie, m_apparts[0]}),
             programmee ? 1 : 0);
    QCOMPARE(texte("TxtNbCleAppart"), QString(programmee ? "1" : "0"));
    QVERIFY(m_env->dialogues.messages.isEmpty());
    if (!programmee) {
        QCOMPARE(texte("lblAide"), QString("Clé déjà enregistrée dans cet appartement !"));
        QCOMPARE(texte("TxtDerCleLue"), serie);
    }
    // The key left on the programmer is not taken up again.
    tickAvec(cleLue(serie));
    QCOMPARE(texte("lblAide"), QString("Veuillez poser une autre clé sur le programmateur..."));
    QCOMPARE(m_lien->ecritures.size(), programmee ? 1 : 0);
}

// The fake link reports the write as not kept. The screen must show the combined error, record no
// row, and keep the cycle running so the key can be tried again.
void TestPTV0016::ecritureNonGardee() {
    QVERIFY(ouvrir());
    choisir("CmbResidence", "Les Tilleuls");
    choisir("CmbAutorisation", "Résidents");
    m_ecran->cycle().arreter();
    m_lien->ecritureGardee = false;
    tickAvec(cleLue("0C0C0C0C"));
    QCOMPARE(m_lien->ecritures.size(), 1);
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{TexteEcritureEntamee(TexteErreurEcriture("0C0C0C0C"))});
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles WHERE SERIALGRAVE = '0C0C0C0C'"), 0);
    QCOMPARE(texte("TxtNbCleAppart"), QString("0"));
    QVERIFY(m_ecran->cycle().actif());
}

void TestPTV0016::baseRefusantLaLigne() {
    // From here, every INSERT into Cles fails with the given reason until the table is accepted
    // again.
    QVERIFY(EnvironnementTest::refuserDansLaBase("Cles", "INSERT", "disque plein"));
    QVERIFY(ouvrir());
    choisir("CmbResidence", "Les Tilleuls");
    choisir("CmbAutorisation", "Résidents");
    // A target of one key, so a single recorded key moves the screen on.
    QTest::keyClicks(enfant<QLineEdit>("TxtNbCleToProg"), "1");
    m_ecran->cycle().arreter();
    // The total count is taken first, to prove the refused insert added nothing anywhere.
    const int avant = compter("SELECT COUNT(*) FROM Cles");
    tickAvec(cleLue("0C0C0C0C"));
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QVERIFY(m_env->dialogues.messages.constFirst().texte.contains("disque plein"));
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles"), avant);
    QCOMPARE(texte("TxtNbCleAppart"), QString("0"));
    QCOMPARE(texte("LabNbAppart"), QString("1/3"));

    // Taken off and laid again once the database accepts rows, the key is recorded.
    QVERIFY(EnvironnementTest::accepterDansLaBase("Cles"));
    // The empty tick takes the key off. Without it, the same serial left on the programmer would
    // not be taken up again.
    tickAvec(std::nullopt);
    tickAvec(cleLue("0C0C0C0C"));
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles WHERE SERIALGRAVE = '0C0C0C0C' AND IDAPPART = ?",
                     {m_apparts[0]}),
             1);
    // A1 reached its target of one key; A2 already has it, so the screen is on A3.
    QCOMPARE(texte("LabNbAppart"), QString("3/3"));
}

void TestPTV0016::ecranQuittePendantLaPause() {
    QVERIFY(ouvrir());
    choisir("CmbResidence", "Les Tilleuls");
    choisir("CmbAutorisation", "Résidents");
    m_ecran->cycle().arreter();
    // The hook runs while the link pauses, and it leaves the screen in the middle of the cycle's
    // step.
    m_lien->pendantPause = [](double) { Navigation::instance().fermerEcrans(); };
    // A weak pointer lets the test see that the cycle itself is freed along with the screen.
    std::weak_ptr<CycleLecture> cycle = m_ecran->cycle().shared_from_this();
    tickAvec(cleLue("0C0C0C0C"));
    QTRY_VERIFY(!m_ecran);
    QVERIFY(cycle.expired());
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles WHERE SERIALGRAVE = '0C0C0C0C'"), 0);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    // The link was closed, and no busy cursor was left behind.
    QVERIFY(*m_fermetures >= 1);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestPTV0016::saisiesFigeesPendantLEcriture_data() {
    QTest::addColumn<QString>("geste");
    QTest::newRow("Suivant") << "Suivant";
    QTest::newRow("Précédent") << "Précédent";
    QTest::newRow("autre résidence") << "résidence";
    QTest::newRow("autre autorisation") << "autorisation";
    QTest::newRow("cible tapée") << "cible";
}

// Whatever the person does while the key is written, it is recorded in the apartment shown
// when it was accepted, with the authorisation then chosen.
void TestPTV0016::saisiesFigeesPendantLEcriture() {
    QFETCH(QString, geste);
    // This must be set before ouvrir, because the factory copies it into the link it builds.
    m_differe = true;
    QVERIFY(ouvrir());
    choisir("CmbResidence", "Les Tilleuls");
    choisir("CmbAutorisation", "Résidents");
    // The screen moves to A2, so recording on A1 or A3 after a gesture would show the inputs were
    // not frozen.
    cliquer("CmdSuivant");
    QCOMPARE(texte("LabNbAppart"), QString("2/3"));
    m_ecran->cycle().arreter();
    // The screen is shown and exposed so that the simulated clicks and key presses reach real,
    // visible widgets.
    m_ecran->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_ecran));

    const QStringList saisies{"CmbResidence", "CmbAutorisation", "CmdPreced", "CmdSuivant",
                              "TxtNbCleToProg"};
    QStringList activesPendantEcriture;
    int ecritures = 0;
    // This runs while the write is under way. It notes any input still enabled, which should be
    // none, then performs the gesture for this row.
    m_lien->avantEcriture = [&] {
        ++ecritures;
        for (const QString& nom : saisies) {
            if (m_ecran->findChild<QWidget*>(nom)->isEnabled())
                activesPendantEcriture << nom;
        }
        if (geste == "Suivant")
            QTest::mouseClick(enfant<QPushButton>("CmdSuivant"), Qt::LeftButton);
        else if (geste == "Précédent")
            QTest::mouseClick(enfant<QPushButton>("CmdPreced"), Qt::LeftButton);
        else if (geste == "résidence")
            QTest::keyClick(enfant<QComboBox>("CmbResidence"), Qt::Key_Down);
        else if (geste == "autorisation")
            QTest::keyClick(enfant<QComboBox>("CmbAutorisation"), Qt::Key_Up);
        else {
            QTest::keyClicks(enfant<QLineEdit>("TxtNbCleToProg"), "1");
            QTest::keyClick(enfant<QLineEdit>("TxtNbCleToProg"), Qt::Key_Return);
        }
    };
    m_lien->cle = cleLue("0C0C0C0C");
    // The link answers by signal here, so the whole pass is driven by passer instead of a single
    // tick.
    QVERIFY(passer(m_ecran->cycle()));
    QCOMPARE(ecritures, 1);
    QCOMPARE(activesPendantEcriture, QStringList());
    // The key lands on A2 with Résidents, whatever the gesture did.
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles WHERE SERIALGRAVE = '0C0C0C0C' AND IDAPPART = ? "
                     "AND IDAUTORIS = ?",
                     {m_apparts[1], m_autoris}),
             1);
    QCOMPARE(compter("SELECT COUNT(*) FROM JournalCles WHERE SERIAL = '0C0C0C0C' AND IDAPPART = ?",
                     {m_apparts[1]}),
             1);
    // Once recorded, the screen is the person's again, on the same apartment.
    QCOMPARE(texte("LabNbAppart"), QString("2/3"));
    // A2 had two keys and now has three.
    QCOMPARE(texte("TxtNbCleAppart"), QString("3"));
    for (const char* nom : {"CmbResidence", "CmbAutorisation", "CmdPreced", "CmdSuivant"})
        QVERIFY2(enfant<QWidget>(nom)->isEnabled(), nom);
}

// Left once the block write reached the key: no key row, a journal row saying so, the port
// closed, and the answer that comes late finds no one.
void TestPTV0016::ecranQuittePendantLEcriture() {
    m_differe = true;
    QVERIFY(ouvrir());
    choisir("CmbResidence", "Les Tilleuls");
    choisir("CmbAutorisation", "Résidents");
    m_ecran->cycle().arreter();
    // weak_from_this gives a weak pointer without holding a shared reference while the cycle runs.
    std::weak_ptr<CycleLecture> cycle = m_ecran->cycle().weak_from_this();
    // The screen is left just before the link answers the write.
    m_lien->avantEcriture = [] { Navigation::instance().fermerEcrans(); };
    m_lien->cle = cleLue("0C0C0C0C");
    // The result of passer is not checked, since the screen is gone when it returns.
    passer(m_ecran->cycle());
    QTRY_VERIFY(!m_ecran);
    QVERIFY(cycle.expired());
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles WHERE SERIALGRAVE = '0C0C0C0C'"), 0);
    store::Requete q("SELECT RESULTAT, IDAPPART FROM JournalCles WHERE SERIAL = '0C0C0C0C'");
    QVERIFY(q.suivant());
    // The journal keeps one row marked INTERROMPUE, for A1, the apartment shown when the key was
    // accepted.
    QCOMPARE(q.texte("RESULTAT"), QString("INTERROMPUE"));
    QCOMPARE(q.entier("IDAPPART"), m_apparts[0]);
    QVERIFY(!q.suivant());
    QVERIFY(*m_fermetures >= 1);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestPTV0016::activationArreteLeCycle() {
    QVERIFY(ouvrir());
    choisir("CmbResidence", "Les Tilleuls");
    choisir("CmbAutorisation", "Résidents");
    QVERIFY(m_ecran->cycle().actif());
    // This sets the displayed code to another screen's, so the check below shows that activer puts
    // this screen's code back.
    AffichCodeEcran("Ecran AU001");
    m_ecran->activer();
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran PC001"));
    QVERIFY(!m_ecran->cycle().actif());
    QVERIFY(!enfant<QGroupBox>("FraLstAppartCle")->isVisibleTo(m_ecran));
    // Activation also puts the authorisation list back to its placeholder and hides the apartment
    // panel.
    QCOMPARE(enfant<QComboBox>("CmbAutorisation")->currentIndex(), 0);
    QCOMPARE(texte("LblAutorisation"), QString("Sélectionnez une autorisation ==>"));
    // Choosing the authorisation again goes on where the stairwell was.
    cliquer("CmdSuivant"); // hidden panel: the button is still there for the test
    choisir("CmbAutorisation", "Résidents");
    QVERIFY(m_ecran->cycle().actif());
    QCOMPARE(texte("LabNbAppart"), QString("2/3"));
}

void TestPTV0016::aspectAlternatifGardeLEntreeAutorisations() {
    // In this aspect, the authorisations entry shows even before any residence is chosen; without
    // it, ouvertureEtChoix finds the entry hidden.
    etat().AspectBravena = true;
    QVERIFY(ouvrir());
    QVERIFY(Navigation::instance().entreeAutorisationsVisible());
}

// Pictures of the screen for people to look at: PORTIVA_CAPTURES names the folder.
void TestPTV0016::captures() {
    const QString dossier = qEnvironmentVariable("PORTIVA_CAPTURES");
    if (dossier.isEmpty())
        QSKIP("PORTIVA_CAPTURES names no folder");
    QVERIFY(ouvrir());
    m_ecran->show();
    choisir("CmbResidence", "Les Tilleuls");
    choisir("CmbAutorisation", "Résidents");
    m_ecran->cycle().arreter();
    // A target of three keeps the screen on A1 after one key is recorded.
    QTest::keyClicks(enfant<QLineEdit>("TxtNbCleToProg"), "3");
    tickAvec(cleLue("0C0C0C0C", 13, 13));
    // The second tick with the same key still on the programmer shows the state where another key
    // is asked for.
    tickAvec(cleLue("0C0C0C0C", 13, 13));
    // The window must be exposed before grab can render it.
    QVERIFY(QTest::qWaitForWindowExposed(m_ecran));
    QVERIFY(m_ecran->grab().save(dossier + "/PTV0016-programmation.png"));
}

QTEST_MAIN(TestPTV0016)
#include "TestPTV0016.moc"
