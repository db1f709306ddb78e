// Pass keys through the real screens and the real serial link to the emulated programmer: a pass
// key with doors in two residences programmed and recorded from the list, the limit of ten doors,
// the tests of "Programmer la clé" in their order, an existing pass key saved with fewer doors,
// a pass key programmed before its key was read, the database refusing the rows, deletion, and
// the screens left while a tick waits.
#include "BancSerie.h"
#include "EnvironnementTest.h"
#include "PassageCycle.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"
#include "SortesCles.h"

#include "keys/Ecrans.h"
#include "keys/PTV0009.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "store/Requete.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// Column of the door grid "MsgPassElt" where a chosen door shows "X"; column 0 holds the residence
// and column 1 the door name, as the checks further down read them.
constexpr int kColonneActif = 2;

// Presses a named button as a person would, failing with the button's name when it is absent or
// disabled. After the click it waits until the key screen's read cycle comes to rest, because the
// press may start an exchange with the programmer that finishes later, by signal.
void cliquer(QWidget* e, const char* nom) {
    auto* b = enfant<QPushButton>(e, nom);
    QVERIFY2(b && b->isEnabled(), nom);
    // A key screen's button may start an exchange with the programmer, answered by signal.
    std::weak_ptr<CycleLecture> suivi;
    if (auto* ecran = qobject_cast<EcranCle*>(e))
        suivi = ecran->cycle().weak_from_this();
    QTest::mouseClick(b, Qt::LeftButton);
    // As with every QVERIFY in these helpers, a failure returns from the helper only and marks the
    // running test failed.
    QVERIFY(attendreRepos(suivi));
}

// Clicks the centre of one cell of a grid.
void cliquerCellule(QTableWidget* grille, int ligne, int col) {
    QTableWidgetItem* item = grille->item(ligne, col);
    QVERIFY(item);
    // Scrolling first keeps the cell inside the viewport: with twelve doors the lower rows may lie
    // outside it, and the click would land on nothing.
    grille->scrollToItem(item);
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualItemRect(item).center());
}

// The doors of a pass key, by door id.
QVariantList portesDuPasse(qint32 idPass) {
    // Sorting by id makes the comparison independent of the order in which the database returns
    // the rows.
    QVariantList portes = colonne("PassPorte", "IDACCES", "IDPASS = ?", {idPass});
    std::sort(portes.begin(), portes.end(),
              [](const QVariant& a, const QVariant& b) { return a.toInt() < b.toInt(); });
    return portes;
}

} // namespace

// Drives the pass key list (PTV0008) and the pass key screen (PTV0009) against a fresh database
// and the emulated programmer. QTest runs init before and cleanup after each private slot, so
// every test starts from the same two residences and four doors.
class TestRoutePasse : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void passeDeuxResidencesProgrammeEtEnregistre();
    void onziemePorteRefusee();
    void aideAvantLaCle();
    void refusAvantEcriture_data();
    void refusAvantEcriture();
    void passeExistantMoinsDePortes();
    void programmeAvantLectureGardeLesCanons();
    void baseRefusantLesLignes();
    void supprimer();
    void quitteePendantLaPause();
    void unSeulEchangeParPression_data();
    void unSeulEchangeParPression();
    void passeExistantSansPorte();
    void captures();

private:
    // Null whenever the current screen is not the pass key screen, for instance once a save has
    // gone back to the list.
    PTV0009* ecranPasse() { return qobject_cast<PTV0009*>(ecranCourant()); }
    // Opens the pass key list, then pass key `idPass` (0: "Créer") from it, as a person does.
    PTV0009* ouvrirDepuisLaListe(qint32 idPass);
    // Runs ticks of the pass key screen's cycle until `fait` holds.
    void attendreTicks(const std::function<bool()>& fait, int ticks = 10);
    // A click toggles the mark, so calling this on a marked door unmarks it.
    void cocher(const QString& porte);
    // Returns -1 when no row carries that door name, which QStringList::indexOf gives for a
    // missing entry.
    int ligneDe(const QString& porte);
    QString aide() { return enfant<QLabel>(ecranPasse(), "lblAide")->text(); }
    // Builds a key of the given sort, serial, codes and colour, lays it on the emulated programmer
    // and returns it, so that the test can read back what was written on it.
    std::shared_ptr<progsim::CleMemoire> poser(const QString& sorte, const QString& serie,
                                               const QStringList& canons = {}, int couleur = 3);
    // Writes a recorded pass key straight into the database, with no screen involved: engraved and
    // tag serial both `serie`, type 2, colour "3", no radio, range -1, then one PassPorte row per
    // door.
    qint32 passeExistant(const QString& nom, const QString& serie, const QVariantList& portes);

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<BancSerie> m_banc;
    progsim::Emulateur* m_emulateur = nullptr;
    // The logged-in manager; the four door ids below belong to it and are set in init.
    qint32 m_gest = 0;
    qint32 m_hall = 0, m_cave = 0, m_portail = 0, m_entree = 0;
};

void TestRoutePasse::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    // Every answer of the emulator comes: wide limits cost nothing on a loaded machine.
    etat().TimingFactor = kFacteurLarge;
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    etat().IdGest = m_gest;
    // 0 means a new pass key; a successful save is expected to bring it back to 0.
    etat().IdPass = 0;
    // Two residences of the manager; the Portail has a reader and a radio receiver.
    const qint32 tilleuls = site::residence(m_gest, "Les Tilleuls");
    const qint32 parc = site::residence(m_gest, "Le Parc");
    m_hall = site::porte(m_gest, tilleuls, "Hall", true, false, "11111111");
    m_cave = site::porte(m_gest, tilleuls, "Cave", true, false, "22222222");
    m_portail = site::porte(m_gest, parc, "Portail", true, true, "33333333");
    m_entree = site::porte(m_gest, parc, "Garage", false, true, "44444444");
    // A second manager with a Hall door of its own, so that the door list can be checked to hold
    // only the first manager's doors.
    const qint32 autre = m_env->creerGestionnaire("paul", "secret2");
    site::porte(autre, site::residence(autre, "Ailleurs"), "Hall", true, false, "55555555");
    Navigation::instance().reinitialiser();
    // Only the key screens are registered; these tests never open the registry or rights screens.
    enregistrerEcransKeys();
    m_banc = std::make_unique<BancSerie>();
    // The emulated programmer sits on port 1.
    m_emulateur = &m_banc->emulateur(1);
}

void TestRoutePasse::cleanup() {
    Navigation::instance().reinitialiser();
    // Lets pending events run, deferred deletions of the closed screens among them, before the
    // serial bench and then the environment are destroyed.
    QTest::qWait(0);
    m_banc.reset();
    m_env.reset();
}

// Returns the pass key screen, or null when either screen failed to open.
PTV0009* TestRoutePasse::ouvrirDepuisLaListe(qint32 idPass) {
    Ecran* liste = ouvrirEcran("PTV0008");
    if (!liste)
        return nullptr;
    auto* grille = enfant<QTableWidget>(liste, "MsgClePass");
    // An id of 0 means "Créer"; any other id is looked up in the list by the id stored in column 0
    // of each row.
    if (idPass == 0) {
        cliquer(liste, "CmdCreerClePass");
    } else {
        // Every row whose stored id matches is clicked; when none matches, nothing is clicked and
        // the function returns null.
        for (int ligne = 0; ligne < grille->rowCount(); ++ligne) {
            if (grille->item(ligne, 0)->data(Qt::UserRole).toInt() == idPass)
                cliquerLigne(grille, ligne);
        }
    }
    PTV0009* ecran = ecranPasse();
    if (ecran) {
        // The test runs the ticks.
        ecran->cycle().arreter();
    }
    return ecran;
}

// Runs at most `ticks` ticks and stops as soon as `fait` holds. When the screen has already
// changed, no tick is run and only pending events are processed. On failure the message is the
// help text, or the current screen's name when the pass key screen is gone.
void TestRoutePasse::attendreTicks(const std::function<bool()>& fait, int ticks) {
    for (int i = 0; i < ticks && !fait(); ++i) {
        if (PTV0009* e = ecranPasse())
            passer(e->cycle());
        QTest::qWait(0);
    }
    QVERIFY2(fait(), qPrintable(ecranPasse() ? aide() : nomEcranCourant()));
}

int TestRoutePasse::ligneDe(const QString& porte) {
    // Door names come from column 1 of the door grid.
    const QStringList portes = texteColonne(enfant<QTableWidget>(ecranPasse(), "MsgPassElt"), 1);
    return static_cast<int>(portes.indexOf(porte));
}

void TestRoutePasse::cocher(const QString& porte) {
    const int ligne = ligneDe(porte);
    // Fails with the door's name when the door is not listed.
    QVERIFY2(ligne >= 0, qPrintable(porte));
    cliquerCellule(enfant<QTableWidget>(ecranPasse(), "MsgPassElt"), ligne, kColonneActif);
}

std::shared_ptr<progsim::CleMemoire> TestRoutePasse::poser(const QString& sorte,
                                                           const QString& serie,
                                                           const QStringList& canons, int couleur) {
    progsim::DescriptionCle d;
    d.sorte = sorte;
    d.serie = serie;
    d.couleur = couleur;
    d.canons = canons;
    QString erreur;
    auto cle = progsim::fabriquerCle(d, &erreur);
    if (!cle)
        qWarning() << "clé non fabriquée:" << erreur;
    m_emulateur->poserCle(cle);
    return cle;
}

qint32 TestRoutePasse::passeExistant(const QString& nom, const QString& serie,
                                     const QVariantList& portes) {
    const qint32 id = store::inserer("Pass", {{"IDGEST", m_gest},
                                              {"NOM", nom},
                                              {"SERIALGRAVE", serie},
                                              {"SERIALTAG", serie},
                                              {"SERIALFLASH", ""},
                                              {"TYPE", 2},
                                              {"COULEUR", "3"},
                                              {"HF", 0},
                                              {"IDPLAGE", -1}});
    for (const QVariant& porte : portes)
        store::executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)", {id, porte});
    return id;
}

void TestRoutePasse::passeDeuxResidencesProgrammeEtEnregistre() {
    PTV0009* ecran = ouvrirDepuisLaListe(0);
    QVERIFY(ecran);
    // A new pass key shows the code "Pa002"; an existing one opened from the list shows "Pa003",
    // as checked further down.
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Pa002"));
    // A pass key not yet recorded cannot be deleted.
    QVERIFY(!enfant<QPushButton>(ecran, "CmdSupprimer")->isEnabled());
    auto* grille = enfant<QTableWidget>(ecran, "MsgPassElt");
    // Every door of the manager, by residence and door name; no door of another manager.
    QCOMPARE(texteColonne(grille, 0),
             (QStringList{"Le Parc", "Le Parc", "Les Tilleuls", "Les Tilleuls"}));
    QCOMPARE(texteColonne(grille, 1), (QStringList{"Garage", "Portail", "Cave", "Hall"}));

    // The surrounding and doubled spaces are expected to be trimmed and collapsed on save: the row
    // holds "Gardien du site".
    taper(enfant<QLineEdit>(ecran, "TxtNom"), "  Gardien   du  site ");
    // The same door marked, unmarked and marked again counts once.
    cocher("Hall");
    cocher("Hall");
    QCOMPARE(ecran->nombrePortesChoisies(), 0);
    QCOMPARE(grille->item(ligneDe("Hall"), kColonneActif)->text(), QString());
    cocher("Hall");
    cocher("Portail");
    cocher("Garage");
    QCOMPARE(ecran->nombrePortesChoisies(), 3);
    // A marked door shows a centred "X"; an unmarked one shows an empty cell.
    QCOMPARE(grille->item(ligneDe("Hall"), kColonneActif)->text(), QString("X"));
    QCOMPARE(grille->item(ligneDe("Hall"), kColonneActif)->textAlignment(), int(Qt::AlignCenter));
    // The key is asked for only once a name and at least one door are given.
    attendreTicks([&] { return aide() == "Veuillez poser une clé sur le programmateur..."; });

    // A remote control, so that the radio record shows: the Portail, with both a reader and a
    // receiver, gives a proximity code only; the Garage a radio code.
    auto cle = poser("hf868", "1B2C3D4E", {"99999999"}, 10);
    attendreTicks([&] { return aide() == "Appuyez sur 'programmer la clé'"; });
    QCOMPARE(enfant<QLineEdit>(ecran, "TxtSerGrav")->text(), QString("1B2C3D4E"));
    QVERIFY(m_env->dialogues.messages.isEmpty());
    cliquer(ecran, "CmdEnregistrer");
    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    QCOMPARE(nomEcranCourant(), QString("PTV0008"));
    // The code already on the key keeps slot 0 and the chosen proximity codes follow; the Garage's
    // code goes to the radio record, and the unchosen Cave adds nothing.
    QCOMPARE(m_emulateur->contenuCle(*cle),
             QString("canons : 0:99999999 1:33333333 2:11111111; radio : 44444444"));

    store::Requete q("SELECT * FROM Pass");
    QVERIFY(q.suivant());
    const qint32 id = q.entier("ID");
    QCOMPARE(q.texte("NOM"), QString("Gardien du site"));
    QCOMPARE(q.entier("IDGEST"), m_gest);
    QCOMPARE(q.texte("SERIALGRAVE"), QString("1B2C3D4E"));
    QCOMPARE(q.texte("SERIALTAG"), QString("1B2C3D4E"));
    // A remote control is recorded as type 41 with its colour as the text "10" and the radio flag
    // set; the tag serial copies the engraved one.
    QCOMPARE(q.entier("TYPE"), 41);
    QCOMPARE(q.texte("COULEUR"), QString("10"));
    QCOMPARE(q.entier("HF"), 1);
    QCOMPARE(q.entier("IDPLAGE"), -1);
    QVERIFY(!q.suivant());
    QCOMPARE(portesDuPasse(id), (QVariantList{m_hall, m_portail, m_entree}));
    QCOMPARE(etat().IdPass, 0);

    // The list shows it, and opening it lists its doors first, marked.
    auto* liste = enfant<QTableWidget>(ecranCourant(), "MsgClePass");
    QCOMPARE(texteColonne(liste, 0), QStringList{"Gardien du site"});
    QCOMPARE(texteColonne(liste, 1), QStringList{"1B2C3D4E"});
    // The list keeps each key's type and colour as data under roles UserRole + 20 and UserRole +
    // 21 of columns 2 and 3.
    QCOMPARE(liste->item(0, 2)->data(Qt::UserRole + 20).toInt(), 41);
    QCOMPARE(liste->item(0, 3)->data(Qt::UserRole + 21).toInt(), 10);
    cliquerLigne(liste, 0);
    ecran = ecranPasse();
    QVERIFY(ecran);
    ecran->cycle().arreter();
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Pa003"));
    QCOMPARE(enfant<QLineEdit>(ecran, "TxtNom")->text(), QString("Gardien du site"));
    QCOMPARE(enfant<QLineEdit>(ecran, "TxtSerGrav")->text(), QString("1B2C3D4E"));
    grille = enfant<QTableWidget>(ecran, "MsgPassElt");
    // Reopened, the chosen doors come first and are marked, and the unchosen Cave follows.
    QCOMPARE(texteColonne(grille, 1), (QStringList{"Garage", "Portail", "Hall", "Cave"}));
    QCOMPARE(texteColonne(grille, 2), (QStringList{"X", "X", "X", ""}));
    QCOMPARE(ecran->nombrePortesChoisies(), 3);
}

void TestRoutePasse::onziemePorteRefusee() {
    // Eight more doors give the grid twelve rows, four from init and eight here.
    const qint32 res = site::residence(m_gest, "La Tour");
    for (int i = 0; i < 8; ++i)
        site::porte(m_gest, res, QString("Porte %1").arg(i), true, false,
                    "1000000" + QString::number(i));
    PTV0009* ecran = ouvrirDepuisLaListe(0);
    QVERIFY(ecran);
    auto* grille = enfant<QTableWidget>(ecran, "MsgPassElt");
    QCOMPARE(grille->rowCount(), 12);
    for (int ligne = 0; ligne < 10; ++ligne)
        cliquerCellule(grille, ligne, kColonneActif);
    QCOMPARE(ecran->nombrePortesChoisies(), 10);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    // The eleventh mark brings a single message with an OK button only, and that row stays
    // unmarked.
    cliquerCellule(grille, 10, kColonneActif);
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Vous ne pouvez pas configurer plus de 10 portes pour une clé Pass"});
    QCOMPARE(m_env->dialogues.messages[0].boutons, Boutons::Ok);
    QCOMPARE(ecran->nombrePortesChoisies(), 10);
    QCOMPARE(grille->item(10, kColonneActif)->text(), QString());
    // A click on the header changes nothing; one door unmarked makes room again.
    cliquerEntete(grille);
    // Unmarking row 3 leaves nine doors, so marking row 11 brings the count back to ten without a
    // new message.
    cliquerCellule(grille, 3, kColonneActif);
    cliquerCellule(grille, 11, kColonneActif);
    QCOMPARE(ecran->nombrePortesChoisies(), 10);
    QCOMPARE(texteColonne(grille, 2).count("X"), 10);
    QCOMPARE(m_env->dialogues.messages.size(), 1);
}

void TestRoutePasse::aideAvantLaCle() {
    PTV0009* ecran = ouvrirDepuisLaListe(0);
    QVERIFY(ecran);
    // The key is laid before any name or door is given.
    auto cle = poser("mifare", "0A0B0C0D");
    // No name, then no door: the key on the programmer is not taken up.
    attendreTicks([&] { return aide() == "Veuillez entrer un nom pour cette clé pass"; });
    // A second tick with the name still empty does not read the key either: the serial field stays
    // empty.
    passer(ecran->cycle());
    QCOMPARE(enfant<QLineEdit>(ecran, "TxtSerGrav")->text(), QString());
    taper(enfant<QLineEdit>(ecran, "TxtNom"), "Gardien");
    passer(ecran->cycle());
    QCOMPARE(aide(), QString("Veuillez sélectionner les portes pour cette clé pass"));
    // Even with a name, no key is read while no door is chosen.
    QCOMPARE(ecran->cycle().derniereCleLue(), QString());
    cocher("Hall");
    attendreTicks([&] { return aide() == "Appuyez sur 'programmer la clé'"; });
    QCOMPARE(enfant<QLineEdit>(ecran, "TxtSerGrav")->text(), QString("0A0B0C0D"));
    // Taken off and laid again, the key is not taken up a second time.
    m_emulateur->retirerCle();
    // Waiting for the "poser une clé" prompt makes sure the cycle has seen the key taken off
    // before it is laid again.
    attendreTicks([&] { return aide() == "Veuillez poser une clé sur le programmateur..."; });
    m_emulateur->poserCle(cle);
    passer(ecran->cycle());
    QCOMPARE(aide(), QString("Veuillez poser une clé sur le programmateur..."));
}

// Each row gives the name typed at the moment of saving, whether a key was read, the serial given
// to the other pass key (empty: it gets "FFFF0000"), whether a door stays chosen, and the one
// warning expected.
void TestRoutePasse::refusAvantEcriture_data() {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("cleLue");
    QTest::addColumn<QString>("serieAutrePasse");
    QTest::addColumn<bool>("porte");
    QTest::addColumn<QString>("message");
    // A name made only of spaces counts as empty.
    QTest::newRow("nom vide") << "   " << true << "" << true
                              << "Veuillez entrer un nom pour cette clé Pass !";
    // "Agence" is the name of the pass key that every case records first.
    QTest::newRow("nom pris") << "Agence" << true << "" << true
                              << "Ce nom de clé Pass existe déjà !";
    QTest::newRow("aucune clé lue")
        << "Gardien" << false << "" << true << "Aucune clé n'a été lue!";
    // The other pass key gets the serial of the key on the programmer.
    QTest::newRow("série prise") << "Gardien" << true << "0A0B0C0D" << true
                                 << "Cette clé est déjà utilisée en tant que clé Pass !";
    QTest::newRow("aucune porte") << "Gardien" << true << "" << false
                                  << "Veuillez sélectionner au moins une porte !";
    // Tests in their order: an empty name comes before everything else.
    QTest::newRow("tout manque") << "" << false << "0A0B0C0D" << false
                                 << "Veuillez entrer un nom pour cette clé Pass !";
}

void TestRoutePasse::refusAvantEcriture() {
    QFETCH(QString, nom);
    QFETCH(bool, cleLue);
    QFETCH(QString, serieAutrePasse);
    QFETCH(bool, porte);
    QFETCH(QString, message);
    // The recorded "Agence" pass key with its single Cave door is the one Pass row and the one
    // PassPorte row that must still be the only ones after the refusal.
    passeExistant("Agence", serieAutrePasse.isEmpty() ? "FFFF0000" : serieAutrePasse, {m_cave});
    PTV0009* ecran = ouvrirDepuisLaListe(0);
    QVERIFY(ecran);
    // The code 99999999 on the key lets the test see whether anything was written on it.
    auto cle = poser("mifare", "0A0B0C0D", {"99999999"});
    // The key is read with a name and a door; the case's own name and doors follow.
    taper(enfant<QLineEdit>(ecran, "TxtNom"), "Provisoire");
    cocher("Hall");
    // Without a read, the key is taken off before any tick has run.
    if (cleLue)
        attendreTicks([&] { return aide() == "Appuyez sur 'programmer la clé'"; });
    else
        m_emulateur->retirerCle();
    // setText puts the case's name in place at once, empty included.
    enfant<QLineEdit>(ecran, "TxtNom")->setText(nom);
    if (!porte)
        cocher("Hall");
    const QString avant = m_emulateur->contenuCle(*cle);
    cliquer(ecran, "CmdEnregistrer");
    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Avertissement);
    QCOMPARE(nomEcranCourant(), QString("PTV0009"));
    QCOMPARE(m_emulateur->contenuCle(*cle), avant);
    QCOMPARE(colonne("Pass", "ID").size(), 1);
    QCOMPARE(colonne("PassPorte", "IDACCES").size(), 1);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestRoutePasse::passeExistantMoinsDePortes() {
    // Recorded with Hall, Cave and Portail.
    const qint32 id = passeExistant("Gardien", "0A0B0C0D", {m_hall, m_cave, m_portail});
    // The key holds the codes of its three doors and an older one.
    auto cle = poser("mifare", "0A0B0C0D", {"77777777", "11111111", "22222222", "33333333"});
    PTV0009* ecran = ouvrirDepuisLaListe(id);
    QVERIFY(ecran);
    QCOMPARE(ecran->nombrePortesChoisies(), 3);
    // Unmarking Cave leaves Hall and Portail.
    cocher("Cave");
    QCOMPARE(ecran->nombrePortesChoisies(), 2);
    attendreTicks([&] { return aide() == "Appuyez sur 'programmer la clé'"; });
    cliquer(ecran, "CmdEnregistrer");
    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    QCOMPARE(nomEcranCourant(), QString("PTV0008"));
    QCOMPARE(portesDuPasse(id), (QVariantList{m_hall, m_portail}));
    // Saving with fewer doors leaves the codes on the key exactly as they were, Cave's 22222222
    // included.
    QCOMPARE(m_emulateur->contenuCle(*cle),
             QString("canons : 0:77777777 1:11111111 2:22222222 3:33333333"));
    QCOMPARE(colonne("Pass", "ID"), QVariantList{id});
}

void TestRoutePasse::programmeAvantLectureGardeLesCanons() {
    const qint32 id = passeExistant("Gardien", "0A0B0C0D", {m_hall});
    auto cle = poser("mifare", "0A0B0C0D", {"77777777"});
    PTV0009* ecran = ouvrirDepuisLaListe(id);
    QVERIFY(ecran);
    // The serial field shows the recorded key, but no tick has read the key yet.
    QCOMPARE(enfant<QLineEdit>(ecran, "TxtSerGrav")->text(), QString("0A0B0C0D"));
    // Hall is already chosen; Garage and Cave are added, and no tick has run before the save.
    cocher("Garage");
    cocher("Cave");
    cliquer(ecran, "CmdEnregistrer");
    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    QCOMPARE(nomEcranCourant(), QString("PTV0008"));
    // The key was read at that moment: the code it held stays.
    QCOMPARE(m_emulateur->contenuCle(*cle), QString("canons : 0:77777777 1:11111111 2:22222222"));
    QCOMPARE(portesDuPasse(id), (QVariantList{m_hall, m_cave, m_entree}));
}

void TestRoutePasse::baseRefusantLesLignes() {
    const qint32 id = passeExistant("Gardien", "0A0B0C0D", {m_hall});
    // From here on the database refuses any PassPorte row for the Cave, with the text "refus du
    // test".
    QVERIFY(EnvironnementTest::refuserDansLaBase("PassPorte", "INSERT", "refus du test",
                                                 "NEW.IDACCES = " + QString::number(m_cave)));
    // A different key, so that saving asks whether it replaces the recorded 0A0B0C0D.
    auto cle = poser("mifare", "1B2C3D4E");
    PTV0009* ecran = ouvrirDepuisLaListe(id);
    QVERIFY(ecran);
    cocher("Cave");
    m_env->dialogues.reponses.enqueue(Reponse::Oui); // replace the recorded key
    attendreTicks([&] { return aide() == "Appuyez sur 'programmer la clé'"; });
    // Clearing here leaves only the messages of the save itself to be counted.
    m_env->dialogues.effacer();
    cliquer(ecran, "CmdEnregistrer");
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QVERIFY2(m_env->dialogues.textes()[0].contains("refus du test"),
             qPrintable(m_env->dialogues.textes()[0]));
    QCOMPARE(nomEcranCourant(), QString("PTV0009"));
    // The key holds its codes; the rows are as they were.
    QCOMPARE(m_emulateur->contenuCle(*cle),
             QString("canons : 0:11111111 1:22222222; remplace la clé 0A0B0C0D"));
    QCOMPARE(valeur("Pass", "SERIALGRAVE", id).toString(), QString("0A0B0C0D"));
    QCOMPARE(portesDuPasse(id), QVariantList{m_hall});

    // Once the database takes them, pressing again records them.
    QVERIFY(EnvironnementTest::accepterDansLaBase("PassPorte"));
    m_env->dialogues.effacer();
    // The screen stays open after the refusal, so the same button can record once the trigger is
    // gone.
    cliquer(ecran, "CmdEnregistrer");
    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    QCOMPARE(valeur("Pass", "SERIALGRAVE", id).toString(), QString("1B2C3D4E"));
    QCOMPARE(portesDuPasse(id), (QVariantList{m_hall, m_cave}));
}

void TestRoutePasse::supprimer() {
    const qint32 id = passeExistant("Gardien", "0A0B0C0D", {m_hall, m_cave});
    const qint32 autre = passeExistant("Agence", "0A0B0C0E", {m_hall});
    PTV0009* ecran = ouvrirDepuisLaListe(id);
    QVERIFY(ecran);
    // Cancelling the confirmation leaves the screen open and both pass keys recorded.
    m_env->dialogues.reponses.enqueue(Reponse::Annuler);
    cliquer(ecran, "CmdSupprimer");
    QCOMPARE(nomEcranCourant(), QString("PTV0009"));
    QCOMPARE(colonne("Pass", "ID").size(), 2);
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    cliquer(ecran, "CmdSupprimer");
    QCOMPARE(m_env->dialogues.textes(), QStringList(2, "Voulez vous vraiment supprimer ?"));
    QCOMPARE(nomEcranCourant(), QString("PTV0008"));
    QCOMPARE(colonne("Pass", "ID"), QVariantList{autre});
    // The deleted pass key's door rows go with it; the other key's row remains.
    QCOMPARE(colonne("PassPorte", "IDPASS"), QVariantList{autre});
    QCOMPARE(texteColonne(enfant<QTableWidget>(ecranCourant(), "MsgClePass"), 0),
             QStringList{"Agence"});
}

void TestRoutePasse::quitteePendantLaPause() {
    PTV0009* ecran = ouvrirDepuisLaListe(0);
    QVERIFY(ecran);
    taper(enfant<QLineEdit>(ecran, "TxtNom"), "Gardien");
    cocher("Hall");
    auto cle = poser("mifare", "0A0B0C0D");
    // A QPointer turns null once the screen is destroyed, so the lambda and the wait below can
    // tell whether it still exists.
    QPointer<PTV0009> garde(ecran);
    // "Retour" (Escape) pressed while the tick waits in its one-second pause.
    QTimer::singleShot(300, ecran, [&] {
        QVERIFY(garde->cycle().tickEnCours());
        QTest::keyClick(garde, Qt::Key_Escape);
    });
    passer(ecran->cycle());
    // Waits until leaving has destroyed the screen.
    QTRY_VERIFY(!garde);
    QCOMPARE(nomEcranCourant(), QString("PTV0008"));
    // The tick was cut off before any write: the key holds no code and no pass key row exists.
    QCOMPARE(m_emulateur->contenuCle(*cle), QString("canons : aucun"));
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(colonne("Pass", "ID").size(), 0);
}

// The two ways of pressing "Programmer la clé" more than once.
void TestRoutePasse::unSeulEchangeParPression_data() {
    QTest::addColumn<bool>("entreeTenue");
    QTest::newRow("deux clics") << false;
    QTest::newRow("Entrée tenue") << true;
}

// A second press while the key is written starts no second exchange on the port.
void TestRoutePasse::unSeulEchangeParPression() {
    QFETCH(bool, entreeTenue);
    PTV0009* ecran = ouvrirDepuisLaListe(0);
    QVERIFY(ecran);
    taper(enfant<QLineEdit>(ecran, "TxtNom"), "Gardien");
    cocher("Hall");
    auto cle = poser("mifare", "0A0B0C0D");
    attendreTicks([&] { return aide() == "Appuyez sur 'programmer la clé'"; });
    // Clearing the emulator's journal makes the request count below cover only this save.
    m_emulateur->effacerJournal();
    // A weak reference, since the save closes the screen and its cycle may be gone by the time the
    // wait ends.
    const std::weak_ptr<CycleLecture> suivi = ecran->cycle().weak_from_this();
    auto* bouton = enfant<QPushButton>(ecran, "CmdEnregistrer");
    if (entreeTenue) {
        // Enter held down on "Programmer la clé": one press, then the keyboard's repeats.
        bouton->setFocus();
        for (int i = 0; i < 5; ++i) {
            // Each press goes to the widget that holds the focus at that moment, or to the screen
            // when none does, as held-down keyboard repeats would.
            QWidget* focus = ecran->window()->focusWidget();
            QTest::sendKeyEvent(QTest::Press, focus ? focus : ecran, Qt::Key_Return, '\r',
                                Qt::NoModifier);
        }
    } else {
        QTest::mouseClick(bouton, Qt::LeftButton);
        // The button is disabled as soon as the first click is taken, so the second click finds it
        // disabled.
        QVERIFY(!bouton->isEnabled());
        QTest::mouseClick(bouton, Qt::LeftButton);
    }
    QVERIFY(attendreRepos(suivi));
    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    QCOMPARE(nomEcranCourant(), QString("PTV0008"));
    // One write: the key identified once again before it, its codes as one write left them.
    QCOMPARE(m_emulateur->nombreRequetes(7), 1);
    QCOMPARE(m_emulateur->contenuCle(*cle), QString("canons : 0:11111111"));
    QCOMPARE(colonne("Pass", "ID").size(), 1);
}

// A recorded pass key left with no door is refused for its doors, before any key is read.
void TestRoutePasse::passeExistantSansPorte() {
    const qint32 id = passeExistant("Gardien", "0A0B0C0D", {m_hall});
    auto cle = poser("mifare", "0A0B0C0D", {"11111111"});
    PTV0009* ecran = ouvrirDepuisLaListe(id);
    QVERIFY(ecran);
    // Unmarking the only door leaves the recorded pass key with no door chosen.
    cocher("Hall");
    QCOMPARE(ecran->nombrePortesChoisies(), 0);
    m_emulateur->effacerJournal();
    cliquer(ecran, "CmdEnregistrer");
    QCOMPARE(m_env->dialogues.textes(), QStringList{"Veuillez sélectionner au moins une porte !"});
    // No request at all reached the programmer: the doors are checked before any key is read.
    QCOMPARE(m_emulateur->requetes(), QList<int>());
    QCOMPARE(portesDuPasse(id), QVariantList{m_hall});
}

void TestRoutePasse::captures() {
    // Screen captures are taken only when PORTIVA_CAPTURES names a folder; otherwise the test is
    // skipped.
    const QString dossier = qEnvironmentVariable("PORTIVA_CAPTURES");
    if (dossier.isEmpty())
        QSKIP("PORTIVA_CAPTURES names no folder");
    const qint32 id = passeExistant("Gardien", "0A0B0C0D", {m_hall, m_portail});
    const qint32 agence = passeExistant("Agence", "7F3A0001", {m_cave});
    // Each pass key is given a different type and colour, one without a colour, so that the list
    // shows each kind of row.
    store::executer("UPDATE Pass SET TYPE = 13, COULEUR = '13' WHERE ID = ?", {agence});
    const qint32 radio = passeExistant("Télécommande", "1B2C3D4E", {m_entree});
    store::executer("UPDATE Pass SET TYPE = 41, COULEUR = '10', HF = 1 WHERE ID = ?", {radio});
    passeExistant("Sans type", "2C3D4E5F", {m_entree});
    store::executer("UPDATE Pass SET TYPE = 9, COULEUR = '' WHERE NOM = 'Sans type'");

    Ecran* liste = ouvrirEcran("PTV0008");
    // A fixed size keeps the captures the same from one run to the next.
    liste->resize(940, 700);
    liste->show();
    // The grab waits until the window is exposed, otherwise the image may be blank.
    QVERIFY(QTest::qWaitForWindowExposed(liste));
    QVERIFY(liste->grab().save(dossier + "/PTV0008-liste.png"));

    auto cle = poser("mifare", "0A0B0C0D", {"11111111"}, 7);
    PTV0009* ecran = ouvrirDepuisLaListe(id);
    QVERIFY(ecran);
    ecran->resize(940, 700);
    ecran->show();
    // Ticks run until the key is read, so the capture shows the screen ready to program.
    attendreTicks([&] { return aide() == "Appuyez sur 'programmer la clé'"; });
    QVERIFY(QTest::qWaitForWindowExposed(ecran));
    QVERIFY(ecran->grab().save(dossier + "/PTV0009-pass.png"));
}

// Builds the application and runs every private slot, each one between init and cleanup.
QTEST_MAIN(TestRoutePasse)
#include "TestRoutePasse.moc"
