// The single key screen against the emulated programmer: a new key programmed and recorded, a
// recorded key shown, the save action's refusals, the database refusing the row, a key opened
// from the search screen, and the screen left while a tick waits.
#include "BancSerie.h"
#include "EnvironnementTest.h"
#include "PassageCycle.h"
#include "SiteTest.h"
#include "SortesCles.h"

#include "keys/Ecrans.h"
#include "keys/Journal.h"
#include "keys/PTV0007.h"
#include "keys/VueJournal.h"
#include "programmer/EmiRecep.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "store/Requete.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <QTimer>
#include <atomic>

using progsim::DescriptionCle;

namespace {

// Stands for the apartment screen the key screen goes back to.
class EcranAppartement : public Ecran {};

// Returns the first column of the first row as an int, or -1 when the query yields no row, so a
// count of 0 can be told from a query that failed to return anything.
int compter(const QString& sql, const QVariantList& valeurs = {}) {
    store::Requete q(sql, valeurs);
    return q.suivant() ? q.sql().value(0).toInt() : -1;
}

// Gives an empty string when no screen is current, so a comparison with a screen name fails
// instead of crashing.
QString nomEcranCourant() {
    Ecran* e = Navigation::instance().ecranCourant();
    return e ? e->objectName() : QString();
}

} // namespace

class TestPTV0007 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nouvelleCleProgrammeeEtEnregistree();
    void cleEnregistreeDeuxBandesType13();
    void refusAvantEcriture_data();
    void refusAvantEcriture();
    void baseRefusantLaLigne();
    void ecritureEchoueeRienNEstEnregistre();
    void cleOuverteDepuisLaRecherche();
    void ecranQuittePendantUneAttente_data();
    void ecranQuittePendantUneAttente();
    void ecranQuittePendantLEcriture_data();
    void ecranQuittePendantLEcriture();
    void supprimerLaCle();
    void declareePerdueEtRetrouvee();
    void captures();

private:
    PTV0007* ouvrir(qint32 idCle);
    std::shared_ptr<progsim::CleMemoire> poser(const QString& serie,
                                               const QString& sorte = "mifare", int couleur = 3,
                                               const QStringList& canons = {});
    void choisir(const QString& autorisation);
    template <typename T> T* enfant(const char* nom) {
        return m_ecran ? m_ecran->findChild<T*>(QLatin1String(nom)) : nullptr;
    }

    // m_ecran is a QPointer and turns null once the screen object is deleted; the
    // QTRY_VERIFY(!m_ecran) checks wait for exactly that. m_emulateur points into m_banc and is
    // only valid until cleanup resets it.
    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<BancSerie> m_banc;
    progsim::Emulateur* m_emulateur = nullptr;
    QPointer<PTV0007> m_ecran;
    qint32 m_gest = 0, m_res = 0, m_cage = 0, m_appart = 0, m_autoris = 0;
};

// Each test gets a fresh site. It has one manager, "claire", and one residence with a cage. The
// residence has two doors with codes 11111111 and 22222222. "Résidents" covers both doors and
// "Gardien" only the hall. One apartment, A1, is current in the shared state.
void TestPTV0007::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    // Every answer of the emulator comes: wide limits cost nothing on a loaded machine.
    etat().TimingFactor = kFacteurLarge;
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    m_res = site::residence(m_gest, "Les Tilleuls");
    m_cage = site::cage(m_res);
    const qint32 hall = site::porte(m_gest, m_res, "Hall", true, false, "11111111");
    const qint32 parking = site::porte(m_gest, m_res, "Parking", true, true, "22222222");
    m_autoris = site::autorisation(m_gest, "Résidents", m_res, {{hall, 1, 0}, {parking, 1, 1}});
    site::autorisation(m_gest, "Gardien", m_res, {{hall, 1, 0}});
    m_appart = site::appartement(m_cage, "A1");
    Declaration& d = etat();
    d.IdGest = m_gest;
    d.IdRes = m_res;
    d.IdCage = m_cage;
    d.IdAppart = m_appart;
    d.OrigineEcranCle = 0;
    // Navigation is emptied first so no screen or factory from an earlier test remains. PTV0006 is
    // then a plain Ecran, which lets tests check that the key screen went back to it by name.
    Navigation::instance().reinitialiser();
    enregistrerEcransKeys();
    Navigation::instance().enregistrer("PTV0006", [] { return new EcranAppartement; });
    m_banc = std::make_unique<BancSerie>();
    m_emulateur = &m_banc->emulateur(1);
}

// Navigation is reset first and the test waits for the key screen to be deleted. Only then are the
// serial bench and the environment destroyed, so the screen and its cycle never outlive the
// emulator or the database they use.
void TestPTV0007::cleanup() {
    Navigation::instance().reinitialiser();
    QTRY_VERIFY(!m_ecran);
    m_banc.reset();
    m_env.reset();
}

// An id of 0 opens the screen for a new key, shown as "Ecran CL001"; an existing id shows "Ecran
// CL002". The screen's own cycle is stopped so each tick happens only when a test calls passer.
// The method returns null if the opened screen is not a PTV0007.
PTV0007* TestPTV0007::ouvrir(qint32 idCle) {
    etat().IdCle = idCle;
    m_ecran = qobject_cast<PTV0007*>(Navigation::instance().ouvrir("PTV0007"));
    if (m_ecran) {
        m_ecran->resize(940, 700);
        // The test runs the ticks itself.
        m_ecran->cycle().arreter();
    }
    return m_ecran;
}

// Builds a key from its description and lays it on the emulated programmer. The key is returned so
// the test can later read what was written to it.
std::shared_ptr<progsim::CleMemoire> TestPTV0007::poser(const QString& serie, const QString& sorte,
                                                        int couleur, const QStringList& canons) {
    DescriptionCle description;
    description.sorte = sorte;
    description.serie = serie;
    description.couleur = couleur;
    description.canons = canons;
    QString erreur;
    auto cle = progsim::fabriquerCle(description, &erreur);
    if (!cle)
        qWarning() << erreur;
    m_emulateur->poserCle(cle);
    return cle;
}

// The list starts disabled and only becomes usable after the first tick, so this must follow a
// passer. If the text is missing, findText gives -1 and the selection is cleared.
void TestPTV0007::choisir(const QString& autorisation) {
    auto* liste = enfant<QComboBox>("CmbAutorisation");
    QVERIFY(liste->isEnabled());
    liste->setCurrentIndex(liste->findText(autorisation));
}

// A new key is traced from start to end here. The first tick enables the list and lights the
// programmer green. Choosing "Résidents" shows the key frame, and the next tick asks for a key. A
// key carrying canon 33333333 keeps it in slot 0 and receives the hall and parking codes in slots
// 1 and 2. The row is saved with colour 3 stored as "3" and IDPLAGE -1. The shared IdCle takes the
// new row's id, and the screen returns to PTV0006.
void TestPTV0007::nouvelleCleProgrammeeEtEnregistree() {
    QVERIFY(ouvrir(0));
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran CL001"));
    QVERIFY(!enfant<QGroupBox>("fraCle")->isVisible());
    QVERIFY(!enfant<QPushButton>("CmdSupprimerCle")->isEnabled());
    QVERIFY(!enfant<QPushButton>("CmdHistorique")->isEnabled());
    QVERIFY(!enfant<QComboBox>("CmbAutorisation")->isEnabled());
    auto* liste = enfant<QComboBox>("CmbAutorisation");
    QCOMPARE(liste->count(), 3);
    QCOMPARE(liste->itemText(0), QString("Choisissez une autorisation"));
    QCOMPARE(liste->itemText(1), QString("Gardien"));

    passer(m_ecran->cycle());
    auto* aide = enfant<QLabel>("lblAide");
    QCOMPARE(aide->text(), QString("Veuillez choisir ou créer une autorisation"));
    QCOMPARE(enfant<QLabel>("ImgProgrammateur")->property("image").toString(), QString("FeuVert"));
    choisir("Résidents");
    QVERIFY(enfant<QGroupBox>("fraCle")->isVisible());
    passer(m_ecran->cycle());
    QCOMPARE(aide->text(), QString("Veuillez poser une clé sur le programmateur..."));

    auto cle = poser("0A0B0C0D", "mifare", 3, {"33333333"});
    passer(m_ecran->cycle());
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QTRY_VERIFY(!m_ecran);
    QCOMPARE(nomEcranCourant(), QString("PTV0006"));
    QCOMPARE(m_emulateur->contenuCle(*cle), QString("canons : 0:33333333 1:11111111 2:22222222"));
    store::Requete q("SELECT * FROM Cles");
    QVERIFY(q.suivant());
    QCOMPARE(q.entier("IDAPPART"), m_appart);
    QCOMPARE(q.texte("SERIALGRAVE"), QString("0A0B0C0D"));
    QCOMPARE(q.texte("SERIALTAG"), QString("0A0B0C0D"));
    QCOMPARE(q.entier("TYPE"), 2);
    QCOMPARE(q.texte("COULEUR"), QString("3"));
    QCOMPARE(q.entier("HF"), 0);
    QCOMPARE(q.entier("APB"), 0);
    QCOMPARE(q.entier("IDAUTORIS"), m_autoris);
    QCOMPARE(q.entier("IDPLAGE"), -1);
    QCOMPARE(etat().IdCle, q.entier("ID"));
    QVERIFY(!q.suivant());
}

// A type 13 key whose colour is '13' shows two bands, Noire then Jaune, and the second band's
// colour property is #ffff00. The SMUC field stays hidden. The cycle's current key takes the type
// and authorisation of the row.
void TestPTV0007::cleEnregistreeDeuxBandesType13() {
    const qint32 id = site::cle(m_appart, "7F3A0001", m_autoris);
    store::executer("UPDATE Cles SET TYPE = 13, COULEUR = '13', SERIALFLASH = '' WHERE ID = ?",
                    {id});
    QVERIFY(ouvrir(id));
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran CL002"));
    QCOMPARE(enfant<QLineEdit>("TxtSerGrav")->text(), QString("7F3A0001"));
    QCOMPARE(enfant<QComboBox>("CmbAutorisation")->currentText(), QString("Résidents"));
    QVERIFY(enfant<QGroupBox>("fraCle")->isVisibleTo(m_ecran));
    QVERIFY(enfant<QPushButton>("CmdSupprimerCle")->isEnabled());
    // "Historique" shows this key's journal, newest first.
    for (journal::Aboutissement a :
         {journal::Aboutissement::EcartVerification, journal::Aboutissement::Programmee}) {
        // The journal entries are added in the order EcartVerification, then Programmee. The
        // history grid's first row reads "Programmée", which shows the newest entry comes first.
        journal::Entree e = journal::nouvelleEntree(a);
        e.serie = "7F3A0001";
        e.idCle = id;
        e.idAppart = m_appart;
        QVERIFY(journal::ajouter(e));
    }
    QTest::mouseClick(enfant<QPushButton>("CmdHistorique"), Qt::LeftButton);
    auto* historique = m_ecran->findChild<FenetreHistorique*>();
    QVERIFY(historique);
    QCOMPARE(historique->grille()->rowCount(), 2);
    QVERIFY(historique->grille()->item(0, kColonneJournalResultat)->text().contains("Programmée"));
    historique->close();
    QCOMPARE(enfant<QLabel>("ImgCle")->property("typeCle").toInt(), 13);
    QVERIFY(!enfant<QLabel>("ImgCle")->pixmap().isNull());
    auto* bande1 = enfant<QLabel>("LabCouleur1");
    auto* bande2 = enfant<QLabel>("LabCouleur2");
    QCOMPARE(bande1->text(), QString("Noire"));
    QCOMPARE(bande2->text(), QString("Jaune"));
    QVERIFY(bande2->isVisibleTo(m_ecran));
    QCOMPARE(bande2->property("couleurBande").toString(), QString("#ffff00"));
    QVERIFY(!enfant<QLineEdit>("txtSMUC")->isVisibleTo(m_ecran));
    QCOMPARE(m_ecran->cycle().cleCourante().type, 13);
    QCOMPARE(m_ecran->cycle().cleCourante().autorisation, m_autoris);
}

// The same serial already in another apartment of the same cage is refused with a warning. The
// same serial in a cage of another residence is accepted and leaves two rows with that serial.
void TestPTV0007::refusAvantEcriture_data() {
    QTest::addColumn<QString>("autreSerie");
    QTest::addColumn<bool>("memeCage");
    QTest::addColumn<QString>("message");
    QTest::newRow("doublon dans un autre appartement de la cage")
        << "0A0B0C0D" << true << "Cette clé est déjà enregistrée dans cet appartement !";
    QTest::newRow("même série dans une autre cage: acceptée") << "0A0B0C0D" << false << QString();
}

void TestPTV0007::refusAvantEcriture() {
    QFETCH(QString, autreSerie);
    QFETCH(bool, memeCage);
    QFETCH(QString, message);
    const qint32 ailleurs = site::residence(m_gest, "Le Parc");
    const qint32 voisin = site::appartement(memeCage ? m_cage : site::cage(ailleurs), "B2");
    site::cle(voisin, autreSerie, m_autoris);
    QVERIFY(ouvrir(0));
    passer(m_ecran->cycle());
    choisir("Résidents");
    auto cle = poser("0A0B0C0D");
    const QString avant = m_emulateur->contenuCle(*cle);
    passer(m_ecran->cycle());
    // For the accepted row, success is seen as the screen closing and a second row with the same
    // serial.
    if (message.isEmpty()) {
        QTRY_VERIFY(!m_ecran);
        QCOMPARE(compter("SELECT COUNT(*) FROM Cles WHERE SERIALGRAVE = ?", {autreSerie}), 2);
        return;
    }
    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    QCOMPARE(m_env->dialogues.messages.constFirst().icone, Icone::Avertissement);
    QVERIFY(m_ecran);
    // The refusal comes before any write: the key's content is unchanged and only the neighbour's
    // row exists.
    QCOMPARE(m_emulateur->contenuCle(*cle), avant);
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles"), 1);
    // The cycle goes on, and does not take the same key up again until it is removed.
    QVERIFY(m_ecran->cycle().derniereCleLue() == "0A0B0C0D");
}

void TestPTV0007::baseRefusantLaLigne() {
    // Every INSERT into Cles now fails with "disque plein", and the database text is expected
    // inside the message the screen shows.
    QVERIFY(EnvironnementTest::refuserDansLaBase("Cles", "INSERT", "disque plein"));
    QVERIFY(ouvrir(0));
    passer(m_ecran->cycle());
    choisir("Résidents");
    auto cle = poser("0A0B0C0D");
    passer(m_ecran->cycle());
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QVERIFY(m_env->dialogues.messages.constFirst().texte.contains("disque plein"));
    QVERIFY(m_env->dialogues.messages.constFirst().texte.startsWith(
        "La base de données a refusé l'enregistrement de la clé"));
    QVERIFY(m_ecran);
    QCOMPARE(nomEcranCourant(), QString("PTV0007"));
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles"), 0);
    // The codes are on the key although no row was saved, so the key is written before the row is
    // inserted.
    QCOMPARE(m_emulateur->contenuCle(*cle), QString("canons : 0:11111111 1:22222222"));

    // What the person does: take the key off and lay it again once the database accepts rows.
    QVERIFY(m_ecran->cycle().actif());
    QVERIFY(EnvironnementTest::accepterDansLaBase("Cles"));
    // The key is taken off and a tick runs before it is laid again, because the cycle does not
    // read the same key twice in a row. The second pass saves one row and leaves the key's content
    // as it was.
    m_emulateur->retirerCle();
    passer(m_ecran->cycle());
    m_emulateur->poserCle(cle);
    passer(m_ecran->cycle());
    QTRY_VERIFY(!m_ecran);
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles WHERE SERIALGRAVE = '0A0B0C0D'"), 1);
    QCOMPARE(m_emulateur->contenuCle(*cle), QString("canons : 0:11111111 1:22222222"));
}

void TestPTV0007::ecritureEchoueeRienNEstEnregistre() {
    QVERIFY(ouvrir(0));
    passer(m_ecran->cycle());
    choisir("Résidents");
    auto cle = poser("0A0B0C0D", "mifare", 3, {"30000001", "30000002", "30000003", "30000004"});
    {
        // The key is made read-only under the emulator's lock, which is released at the end of the
        // block before the tick runs.
        const auto verrou = m_emulateur->verrouiller();
        cle->definirLectureSeule(57);
    }
    passer(m_ecran->cycle());
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Erreur d'écriture sur la clé 0A0B0C0D, veuillez réessayer !\rLa clé "
                         "peut déjà ouvrir certaines portes : reposez-la sur le programmateur "
                         "jusqu'à ce qu'elle soit enregistrée."});
    QCOMPARE(m_env->dialogues.messages.constFirst().icone, Icone::Aucune);
    QVERIFY(m_ecran);
    // After a write error the cycle stops, no row is saved and the busy cursor is removed.
    QVERIFY(!m_ecran->cycle().actif());
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles"), 0);
    QVERIFY(!QApplication::overrideCursor());
}

void TestPTV0007::cleOuverteDepuisLaRecherche() {
    // The residence screens were last on another residence.
    const qint32 ailleurs = site::residence(m_gest, "Le Parc");
    const qint32 id = site::cle(m_appart, "7F3A0001", m_autoris);
    etat().IdRes = ailleurs;
    etat().IdCage = site::cage(ailleurs);
    etat().IdAppart = 0;
    // The shared state points to another residence, with OrigineEcranCle set to 2. Opening the key
    // moves IdRes, IdCage and IdAppart to the key's own apartment, and the list offers that
    // residence's authorisations.
    etat().OrigineEcranCle = 2;
    QVERIFY(ouvrir(id));
    QCOMPARE(etat().IdRes, m_res);
    QCOMPARE(etat().IdCage, m_cage);
    QCOMPARE(etat().IdAppart, m_appart);
    QCOMPARE(enfant<QComboBox>("CmbAutorisation")->count(), 3);
    QCOMPARE(enfant<QComboBox>("CmbAutorisation")->currentText(), QString("Résidents"));
    // Without a search screen, "Retour" goes to the apartment.
    QTest::mouseClick(enfant<QPushButton>("CmdRetourUneCle"), Qt::LeftButton);
    QTRY_VERIFY(!m_ecran);
    QCOMPARE(nomEcranCourant(), QString("PTV0006"));
}

void TestPTV0007::ecranQuittePendantLEcriture_data() {
    ecranQuittePendantUneAttente_data();
}

// Left once the first block went to the key (the emulator at line speed, so the write is still
// under way): no key row, a journal row saying the write was cut off, the port closed.
void TestPTV0007::ecranQuittePendantLEcriture() {
    // The same three ways of leaving as ecranQuittePendantUneAttente are used here, but they are
    // pressed mid-write rather than during the pause.
    QFETCH(QString, comment);
    QVERIFY(ouvrir(0));
    m_ecran->show();
    passer(m_ecran->cycle());
    choisir("Résidents");
    poser("0A0B0C0D");
    m_emulateur->definirCadence(true);
    QObject contexte;
    std::atomic<bool> parti = false;
    // The handler acts only on the first "<- WriteBlock" line: the atomic exchange lets a single
    // call through. The action is queued to contexte, an object on the test thread, so the screen
    // is touched only there, and it does nothing once the screen is gone.
    m_emulateur->definirTrace([&](const QString& ligne) {
        if (!ligne.startsWith("<- WriteBlock") || parti.exchange(true))
            return;
        QMetaObject::invokeMethod(
            &contexte,
            [&] {
                if (!m_ecran)
                    return;
                QVERIFY(m_ecran->cycle().ecritureEntamee());
                if (comment == "retour")
                    QTest::mouseClick(enfant<QPushButton>("CmdRetourUneCleBas"), Qt::LeftButton);
                else if (comment == "echap")
                    QTest::keyClick(m_ecran, Qt::Key_Escape);
                else
                    Navigation::instance().fermerEcrans();
            },
            Qt::QueuedConnection);
    });
    passer(m_ecran->cycle());
    QTRY_VERIFY(!m_ecran);
    // The trace is cleared before the locals its handler refers to, contexte and parti, go out of
    // scope.
    m_emulateur->definirTrace({});
    QVERIFY(parti);
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles"), 0);
    // The journal keeps exactly one row for the serial. It is marked INTERROMPUE, with the
    // apartment and screen it came from.
    store::Requete q("SELECT RESULTAT, IDAPPART, ECRAN FROM JournalCles WHERE SERIAL = '0A0B0C0D'");
    QVERIFY(q.suivant());
    QCOMPARE(q.texte("RESULTAT"), QString("INTERROMPUE"));
    QCOMPARE(q.entier("IDAPPART"), m_appart);
    QCOMPARE(q.texte("ECRAN"), QString("PTV0007"));
    QVERIFY(!q.suivant());
    QVERIFY(m_env->dialogues.messages.isEmpty());
    // The port was closed: another link opens it.
    LiaisonSerie autre;
    // OpenPort returns 0 here only if the screen's link released port 1 when it closed.
    QCOMPARE(OpenPort(autre, 1), 0);
    ClosePort(autre);
}

void TestPTV0007::ecranQuittePendantUneAttente_data() {
    QTest::addColumn<QString>("comment");
    QTest::newRow("Retour") << "retour";
    QTest::newRow("une entrée du menu") << "menu";
    QTest::newRow("Echap") << "echap";
}

void TestPTV0007::ecranQuittePendantUneAttente() {
    QFETCH(QString, comment);
    QVERIFY(ouvrir(0));
    m_ecran->show();
    passer(m_ecran->cycle());
    choisir("Résidents");
    auto cle = poser("0A0B0C0D");
    const QString avant = m_emulateur->contenuCle(*cle);
    // Pressed during the one-second pause before the save.
    QTimer::singleShot(300, m_ecran, [&] {
        if (comment == "retour")
            QTest::mouseClick(enfant<QPushButton>("CmdRetourUneCleBas"), Qt::LeftButton);
        else if (comment == "echap")
            QTest::keyClick(m_ecran, Qt::Key_Escape);
        else
            Navigation::instance().fermerEcrans();
    });
    m_emulateur->effacerJournal();
    // A plain pointer is kept because m_ecran goes null once the screen is deleted. The weak_ptr
    // checks that the cycle itself is destroyed too, which shows that nothing else still owns it
    // after the screen is left.
    PTV0007* ecran = m_ecran;
    std::weak_ptr<CycleLecture> cycle = ecran->cycle().shared_from_this();
    passer(ecran->cycle());
    QTRY_VERIFY(!m_ecran);
    QVERIFY(cycle.expired());
    QCOMPARE(m_emulateur->nombreRequetes(9), 0); // no WriteBlock
    // The key keeps the content it had before the tick, and no row is saved.
    QCOMPARE(m_emulateur->contenuCle(*cle), avant);
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles"), 0);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    // The port was closed: another link opens it and finds the programmer.
    LiaisonSerie autre;
    QCOMPARE(OpenPort(autre, 1), 0);
    ClosePort(autre);
}

void TestPTV0007::supprimerLaCle() {
    const qint32 id = site::cle(m_appart, "7F3A0001", m_autoris);
    QVERIFY(ouvrir(id));
    // The confirmation is answered Ok in advance. The row is deleted and the screen closes.
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    QTest::mouseClick(enfant<QPushButton>("CmdSupprimerCle"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes(), QStringList{"Voulez vous vraiment supprimer ?"});
    QTRY_VERIFY(!m_ecran);
    QCOMPARE(compter("SELECT COUNT(*) FROM Cles"), 0);
}

// "Déclarer perdue..." asks for a comment (cancelling declares nothing), marks the key with its
// date and comment; "Clé retrouvée" takes the mark off; the change journal keeps both rows, and
// "Retour" goes back to the lost keys list the key was opened from.
void TestPTV0007::declareePerdueEtRetrouvee() {
    Navigation::instance().enregistrer("PTV0020", [] { return new EcranAppartement; });
    const qint32 id = site::cle(m_appart, "7F3A0001", m_autoris);
    etat().OrigineEcranCle = 3;
    QVERIFY(ouvrir(id));
    auto* declarer = enfant<QPushButton>("CmdDeclarerPerdue");
    auto* retrouvee = enfant<QPushButton>("CmdCleRetrouvee");
    auto* marque = enfant<QLabel>("LblPerdue");
    QVERIFY(declarer->isVisibleTo(m_ecran) && declarer->isEnabled());
    QVERIFY(!retrouvee->isVisibleTo(m_ecran));
    QVERIFY(!marque->isVisibleTo(m_ecran));

    // A nullopt answer cancels the comment prompt, so no loss is recorded.
    m_env->dialogues.saisies.enqueue(std::nullopt);
    QTest::mouseClick(declarer, Qt::LeftButton);
    QCOMPARE(compter("SELECT COUNT(*) FROM ClesPerdues"), 0);

    m_env->dialogues.saisies.enqueue(QString("oubliée au marché"));
    QTest::mouseClick(declarer, Qt::LeftButton);
    QCOMPARE(compter("SELECT COUNT(*) FROM ClesPerdues WHERE IDCLE = ?", {id}), 1);
    QVERIFY(!declarer->isVisibleTo(m_ecran));
    QVERIFY(retrouvee->isVisibleTo(m_ecran));
    QVERIFY(marque->isVisibleTo(m_ecran));
    // The mark reads "Perdue le <date> (claire) : <comment>", where claire is the manager made in
    // init.
    QVERIFY2(marque->text().startsWith("Perdue le ") && marque->text().contains("(claire)") &&
                 marque->text().endsWith(": oubliée au marché"),
             qPrintable(marque->text()));

    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    QTest::mouseClick(retrouvee, Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes().last(),
             QString("La clé 7F3A0001 a été retrouvée : retirer sa déclaration de perte ?"));
    QCOMPARE(compter("SELECT COUNT(*) FROM ClesPerdues"), 0);
    QVERIFY(declarer->isVisibleTo(m_ecran));
    QVERIFY(!marque->isVisibleTo(m_ecran));
    // Declaring the key lost and finding it again each leave one CLE_PERDUE row in the change
    // journal.
    QCOMPARE(compter("SELECT COUNT(*) FROM JournalModifs WHERE OBJET = 'CLE_PERDUE'"), 2);

    QTest::mouseClick(enfant<QPushButton>("CmdRetourUneCle"), Qt::LeftButton);
    QTRY_VERIFY(!m_ecran);
    QCOMPARE(nomEcranCourant(), QString("PTV0020"));
}

// Pictures of the screen for people to look at: PORTIVA_CAPTURES names the folder.
void TestPTV0007::captures() {
    // The test is skipped unless PORTIVA_CAPTURES names a folder.
    const QString dossier = qEnvironmentVariable("PORTIVA_CAPTURES");
    if (dossier.isEmpty())
        QSKIP("PORTIVA_CAPTURES names no folder");
    QVERIFY(ouvrir(0));
    m_ecran->show();
    passer(m_ecran->cycle());
    choisir("Résidents");
    passer(m_ecran->cycle());
    QVERIFY(QTest::qWaitForWindowExposed(m_ecran));
    QVERIFY(m_ecran->grab().save(dossier + "/PTV0007-nouvelle-cle.png"));
    // The first screen is closed and fully deleted before the screen for the two-band key opens.
    m_ecran->close();
    QTRY_VERIFY(!m_ecran);

    const qint32 id = site::cle(m_appart, "7F3A0001", m_autoris);
    store::executer("UPDATE Cles SET TYPE = 13, COULEUR = '13' WHERE ID = ?", {id});
    QVERIFY(ouvrir(id));
    m_ecran->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_ecran));
    QVERIFY(m_ecran->grab().save(dossier + "/PTV0007-cle-type13-deux-bandes.png"));
    // The comment is queued before the click so the prompt is answered at once, and the third
    // picture shows the key marked lost.
    m_env->dialogues.saisies.enqueue(QString("perdue au marché"));
    QTest::mouseClick(enfant<QPushButton>("CmdDeclarerPerdue"), Qt::LeftButton);
    QVERIFY(m_ecran->grab().save(dossier + "/PTV0007-cle-perdue.png"));
}

QTEST_MAIN(TestPTV0007)
#include "TestPTV0007.moc"
