// Key search screen: filter combinations against a site of two managers, texts matched as plain
// text, the order of the results, the residence refilling the stairwells, opening a key and coming
// back, a failed read, the first rows shown before the rest of the list is read (and what happens
// meanwhile), and "Lire la clé" against the emulated programmer.
#include "BancSerie.h"
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"
#include "SortesCles.h"

#include "keys/CouleursCles.h"
#include "keys/DeleguesCles.h"
#include "programmer/Centrales.h"
#include "programmer/Programmateur.h"
#include "reports/Ecrans.h"
#include "reports/PTV0012.h"
#include "reports/ResultatsRecherche.h"
#include "shell/Declaration.h"
#include "shell/NomsEcrans.h"
#include "store/Requete.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace {

// Stands for the single key screen: notes the key it was opened on and goes back as its "Retour"
// does when the search opened it.
class EcranCleFactice : public Ecran {
public:
    // The key screen registered in init in place of the real one. Its Retour button replaces this
    // screen with the search when OrigineEcranCle is 2, and with PTV0006 otherwise.
    EcranCleFactice() {
        auto* retour = new QPushButton(QStringLiteral("Retour"), this);
        retour->setObjectName(QStringLiteral("CmdRetour"));
        connect(retour, &QPushButton::clicked, this, [this] {
            Navigation::instance().remplacer(this, etat().OrigineEcranCle == 2
                                                       ? QStringLiteral("PTV0012")
                                                       : QStringLiteral("PTV0006"));
        });
    }
};

// The row of the fixture each key is, to name keys in the tables below.
struct CleFixture {
    // The cage field names an entry of m_cages, so it must be a cage created in init.
    const char* cage;
    const char* appart;
    const char* serie;
    // An empty QString gives a key without colour, which ouvertureSansFiltre expects to have no
    // colour role.
    QVariant couleur;
};

} // namespace

// Each slot starts from init's site, with the search screen already open. cleanup resets the
// slicing, the navigation and the environment.
class TestPTV0012 : public QObject {
    Q_OBJECT

private slots:
    // The report screens and the fake key screen are registered before the search opens.
    // OrigineEcranCle is set to 2 before opening so ouvertureSansFiltre can check that opening the
    // search resets it to 0.
    void init();
    void cleanup();

    void ouvertureSansFiltre();
    void filtres_data();
    void filtres();
    void ordreDesSeriesEgales();
    void residenceRemplitLesCages();
    void aucunResultatRienNeSOuvre();
    void ouvrirUneCleEtRevenir();
    void lectureRefuseeAnnoncee();
    void premieresLignesPuisLaSuite_data();
    void premieresLignesPuisLaSuite();
    void filtresChoisisPendantLaLecture_data();
    void filtresChoisisPendantLaLecture();
    void ecranQuittePendantLaLecture_data();
    void ecranQuittePendantLaLecture();
    void nombreAuMoinsPuisExact();
    void suiteIllisibleAnnoncee();
    void lireLaCle_data();
    void lireLaCle();
    void lireLaCleSansProgrammateur();
    void lireLaCleProgrammateurAMettreAJour();

private:
    Ecran* ouvrir() { return ouvrirEcran(ecrans::kRecherche); }
    QComboBox* liste(const char* nom) { return enfant<QComboBox>(m_ecran, nom); }
    QLineEdit* champ(const char* nom) { return enfant<QLineEdit>(m_ecran, nom); }
    QTableView* grille() { return enfant<QTableView>(m_ecran, "MsgResult"); }
    ResultatsRecherche* modele() { return qobject_cast<ResultatsRecherche*>(grille()->model()); }
    QStringList colonneGrille(int col);
    QList<qint32> clesAffichees();
    QStringList entrees(const char* nomListe);
    void choisir(const char* nomListe, const QString& texte);
    void cliquerLigne(int ligne);
    // Opens the screen again, reading the keys as `decoupage` says.
    void rouvrir(const recherche::Decoupage& decoupage);
    PTV0012* recherche() { return qobject_cast<PTV0012*>(m_ecran.data()); }
    // The one warning of a read of the keys that the database refused.
    void verifierLectureDesClesRefusee();

    std::unique_ptr<EnvironnementTest> m_env;
    QPointer<Ecran> m_ecran;
    qint32 m_gest = 0;
    qint32 m_autreGest = 0;
    QMap<QString, qint32> m_residences;
    QMap<QString, qint32> m_cages;
    QList<qint32> m_clesAutre;
    qint32 m_cleAtelier = 0;
};

void TestPTV0012::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_env->copierLangues();
    enregistrerEcransReports();
    Navigation::instance().enregistrer(ecrans::kCle, [] { return new EcranCleFactice; });
    m_gest = m_env->creerGestionnaire(QStringLiteral("claire"), QStringLiteral("secret"));
    m_autreGest = m_env->creerGestionnaire(QStringLiteral("bruno"), QStringLiteral("secret"));

    // Manager claire: two residences with stairwells (Beaulieu has two), one without any.
    qint32 cage = 0;
    // site::residence returns its stairwell through the pointer; the stairwell bears the
    // residence's name, as the cage list shows. Annexe is a second stairwell of Beaulieu. Cèdres
    // is inserted directly and has none.
    m_residences["Acacias"] = site::residence(m_gest, QStringLiteral("Acacias"), &cage);
    m_cages["Acacias"] = cage;
    m_residences["Beaulieu"] = site::residence(m_gest, QStringLiteral("Beaulieu"), &cage);
    m_cages["Beaulieu"] = cage;
    m_cages["Annexe"] =
        store::inserer(QStringLiteral("Cage"), {{QStringLiteral("IDRES"), m_residences["Beaulieu"]},
                                                {QStringLiteral("NOM"), QStringLiteral("Annexe")}});
    m_residences["Cèdres"] = store::inserer(
        QStringLiteral("Residence"),
        {{QStringLiteral("IDGEST"), m_gest}, {QStringLiteral("NOM"), QStringLiteral("Cèdres")}});

    // Claire gets twelve keys: five in the Acacias stairwell, five in Beaulieu's and two in
    // Annexe. The apartment names test special characters: apostrophe, percent, double quotes,
    // underscore, star and backslash. Three keys share the serial 5555AAAA, to test the order of
    // equal serials.
    const CleFixture cles[] = {
        {"Acacias", "L'Atelier", "0000000A", 3},
        {"Acacias", "100%", "0000000B", 0},
        {"Acacias", "Zénith", "5555AAAA", 6},
        {"Acacias", "2000", "00000200", 2},
        {"Acacias", "Le \"Nid\"", "0000000D", 4},
        {"Beaulieu", "A_1", "0000000C", 6},
        {"Beaulieu", "A_1", "5555AAAA", 3},
        {"Beaulieu", "B*2", "00000AAA", 3},
        {"Beaulieu", "C\\3", "000000FF", QString()},
        {"Beaulieu", "AX1", "A1A1A1A1", 1},
        {"Annexe", "Rez de Chaussée", "ab12cd34", 15},
        {"Annexe", "Rez de Chaussée", "5555AAAA", 13},
    };
    // Apartments are keyed by "cage/name", so a second key for A_1 or "Rez de Chaussée" goes into
    // the same apartment.
    QMap<QString, qint32> apparts;
    for (const CleFixture& c : cles) {
        const QString cleAppart = QLatin1String(c.cage) + QLatin1Char('/') + c.appart;
        if (!apparts.contains(cleAppart))
            apparts[cleAppart] = site::appartement(m_cages[c.cage], QString::fromUtf8(c.appart));
        const qint32 id = site::cle(apparts[cleAppart], c.serie, 2, c.couleur);
        // Only claire's L'Atelier key is recorded, since bruno's is created after the loop.
        if (QLatin1String(c.appart) == QLatin1String("L'Atelier"))
            m_cleAtelier = id;
    }

    // Manager bruno: a residence of the same name, with the same apartment and serial.
    site::residence(m_autreGest, QStringLiteral("Acacias"), &cage);
    const qint32 appartAutre = site::appartement(cage, QStringLiteral("L'Atelier"));
    m_clesAutre = {site::cle(appartAutre, QStringLiteral("0000000A"), 2, 3),
                   site::cle(appartAutre, QStringLiteral("FFFFFFFF"), 2, 3)};

    Declaration& d = etat();
    d.IdGest = m_gest;
    d.OrigineEcranCle = 2;
    m_ecran = ouvrir();
    QVERIFY(m_ecran);
}

// The slicing is a static setting of PTV0012, so it is set back to the default before the next
// test. Posted deferred deletes are run so screens released with deleteLater are destroyed before
// the environment and its database go.
void TestPTV0012::cleanup() {
    PTV0012::definirDecoupage({});
    Navigation::instance().reinitialiser();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_env.reset();
    m_residences.clear();
    m_cages.clear();
}

// Reads the display text of one grid column, top to bottom. The tests use column 3 for the serial
// and 0 to 2 for residence, stairwell and apartment.
QStringList TestPTV0012::colonneGrille(int col) {
    QStringList textes;
    for (int l = 0; l < modele()->rowCount(); ++l)
        textes << modele()->index(l, col).data().toString();
    return textes;
}

QList<qint32> TestPTV0012::clesAffichees() {
    QList<qint32> ids;
    for (int l = 0; l < modele()->rowCount(); ++l)
        ids << modele()->cle(l)->id;
    return ids;
}

// Lists the entries of a combo, placeholder included.
QStringList TestPTV0012::entrees(const char* nomListe) {
    QStringList textes;
    for (int i = 0; i < liste(nomListe)->count(); ++i)
        textes << liste(nomListe)->itemText(i);
    return textes;
}

// Selects an entry by its exact text. It fails with that text as message when no entry has it.
void TestPTV0012::choisir(const char* nomListe, const QString& texte) {
    const int index = liste(nomListe)->findText(texte);
    QVERIFY2(index >= 0, qPrintable(texte));
    liste(nomListe)->setCurrentIndex(index);
}

// The row is scrolled into view first, because visualRect of a row outside the viewport would not
// land on it. The click goes to the viewport, which receives the view's mouse events.
void TestPTV0012::cliquerLigne(int ligne) {
    const QModelIndex index = modele()->index(ligne, 0);
    grille()->scrollTo(index);
    QTest::mouseClick(grille()->viewport(), Qt::LeftButton, {},
                      grille()->visualRect(index).center());
}

// Closes every screen and opens a new search, so the slicing is read when the list is first read.
void TestPTV0012::rouvrir(const recherche::Decoupage& decoupage) {
    PTV0012::definirDecoupage(decoupage);
    Navigation::instance().fermerEcrans();
    m_ecran = ouvrir();
    QVERIFY(recherche());
}

// Expects exactly one warning. It starts with the fixed text and contains the table name, which
// comes from the database's own message.
void TestPTV0012::verifierLectureDesClesRefusee() {
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    const MessageAffiche& m = m_env->dialogues.messages.first();
    QVERIFY2(m.texte.startsWith(QStringLiteral("La base de données n'a pas pu être lue :")),
             qPrintable(m.texte));
    QVERIFY2(m.texte.contains(QStringLiteral("Cles")), qPrintable(m.texte));
    QCOMPARE(m.icone, Icone::Avertissement);
}

// Bruno's residence of the same name is not listed. Cèdres is listed although it has no stairwell.
// The colour list is the placeholder followed by the names of codes 0 to 15, 17 entries in all.
// The count shows claire's 12 keys.
void TestPTV0012::ouvertureSansFiltre() {
    QCOMPARE(m_ecran->windowTitle(), QStringLiteral("Recherche de clés"));
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran SE002"));
    QCOMPARE(etat().OrigineEcranCle, qint16(0));
    QCOMPARE(entrees("CmbRes"),
             QStringList({"-Choix d'une résidence-", "Acacias", "Beaulieu", "Cèdres"}));
    QCOMPARE(entrees("CmbCage"),
             QStringList({"-Choix d'une cage-", "Acacias", "Annexe", "Beaulieu"}));
    QStringList couleurs{QStringLiteral("-Choix d'une couleur-")};
    for (int code = 0; code < 16; ++code) {
        QString nom;
        int bandes = 0;
        QVERIFY(NomCouleur(code, nom, bandes));
        couleurs << nom;
    }
    QCOMPARE(entrees("CmbCouleur"), couleurs);
    QVERIFY(!liste("CmbRes")->isEditable());
    QVERIFY(!liste("CmbCage")->isEditable());
    QVERIFY(!liste("CmbCouleur")->isEditable());
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("12"));
    QVERIFY(champ("TxtResult")->isReadOnly());
    QCOMPARE(modele()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Couleur"));
    QCOMPARE(modele()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("N°Série"));

    // The colour cell holds no text: its painter draws the swatch, none for a key without colour.
    const int ligneSansCouleur = colonneGrille(3).indexOf(QStringLiteral("000000FF"));
    const int ligneAtelier = colonneGrille(3).lastIndexOf(QStringLiteral("0000000A"));
    QVERIFY(!modele()->index(ligneSansCouleur, 4).data(kRoleCouleurCle).isValid());
    QCOMPARE(modele()->index(ligneAtelier, 4).data(kRoleCouleurCle).toInt(), 3);
    QVERIFY(modele()->index(ligneAtelier, 4).data().toString().isEmpty());
    QVERIFY(qobject_cast<DeleguePastille*>(grille()->itemDelegateForColumn(4)));
}

// With no filter, serials come from highest to lowest with case ignored. ab12cd34 comes before
// A1A1A1A1 because 'b' sorts after '1'. A colour code c is chosen at combo index c + 1.
void TestPTV0012::filtres_data() {
    QTest::addColumn<QString>("residence");
    QTest::addColumn<QString>("cage");
    QTest::addColumn<QString>("appart");
    QTest::addColumn<QString>("serie");
    QTest::addColumn<int>("couleur");
    QTest::addColumn<QStringList>("series");

    const QStringList tout{"ab12cd34", "A1A1A1A1", "5555AAAA", "5555AAAA", "5555AAAA", "00000AAA",
                           "00000200", "000000FF", "0000000D", "0000000C", "0000000B", "0000000A"};
    const auto cas = [](const char* nom, const char* res, const char* cage, const char* appart,
                        const char* serie, int couleur, const QStringList& series) {
        QTest::newRow(nom) << QString::fromUtf8(res) << QString::fromUtf8(cage)
                           << QString::fromUtf8(appart) << QString::fromUtf8(serie) << couleur
                           << series;
    };
    cas("sans filtre", "", "", "", "", -1, tout);
    cas("résidence", "Acacias", "", "", "", -1,
        {"5555AAAA", "00000200", "0000000D", "0000000B", "0000000A"});
    cas("résidence sans cage", "Cèdres", "", "", "", -1, {});
    cas("résidence et cage", "Beaulieu", "Annexe", "", "", -1, {"ab12cd34", "5555AAAA"});
    cas("cage seule", "", "Beaulieu", "", "", -1,
        {"A1A1A1A1", "5555AAAA", "00000AAA", "000000FF", "0000000C"});
    cas("couleur", "", "", "", "", 3, {"5555AAAA", "00000AAA", "0000000A"});
    cas("couleur à deux bandes", "", "", "", "", 13, {"5555AAAA"});
    cas("résidence et couleur", "Beaulieu", "", "", "", 3, {"5555AAAA", "00000AAA"});
    // Typed texts match as plain substrings with case ignored. "0%" finds only "100%", "a_1" finds
    // A_1 but not AX1, and "*" finds only "B*2". Outer spaces are trimmed and a run of spaces
    // counts as one, so "rez   de" still finds "Rez de Chaussée".
    cas("appartement, casse ignorée", "", "", "a", "", -1,
        {"ab12cd34", "A1A1A1A1", "5555AAAA", "5555AAAA", "0000000C", "0000000A"});
    cas("accent en majuscule", "", "", "ZÉNITH", "", -1, {"5555AAAA"});
    cas("apostrophe", "", "", "l'a", "", -1, {"0000000A"});
    cas("guillemets", "", "", "\"nid\"", "", -1, {"0000000D"});
    cas("pour cent", "", "", "0%", "", -1, {"0000000B"});
    cas("souligné", "", "", "a_1", "", -1, {"5555AAAA", "0000000C"});
    cas("étoile", "", "", "*", "", -1, {"00000AAA"});
    cas("barre oblique inverse", "", "", "c\\3", "", -1, {"000000FF"});
    cas("espaces autour", "", "", "  l'atelier  ", "", -1, {"0000000A"});
    cas("espaces doublés", "", "", "rez   de", "", -1, {"ab12cd34", "5555AAAA"});
    cas("série, casse ignorée", "", "", "", "aaa", -1,
        {"5555AAAA", "5555AAAA", "5555AAAA", "00000AAA"});
    cas("série et appartement", "", "", "rez", "5555", -1, {"5555AAAA"});
    cas("série et cage", "", "Annexe", "", "AB12", -1, {"ab12cd34"});
    // A serial made of SQL text or of a lone '%' matches nothing, and deletes nothing.
    cas("série avec instruction", "", "", "", "'; DELETE FROM Cles; --", -1, {});
    cas("série joker", "", "", "", "%", -1, {});
    cas("tout à la fois", "Beaulieu", "Beaulieu", "a_", "5", 3, {"5555AAAA"});
}

void TestPTV0012::filtres() {
    QFETCH(QString, residence);
    QFETCH(QString, cage);
    QFETCH(QString, appart);
    QFETCH(QString, serie);
    QFETCH(int, couleur);
    QFETCH(QStringList, series);

    // The residence is chosen before the stairwell, because choosing a residence refills the
    // stairwell list and clears its choice.
    if (!residence.isEmpty())
        choisir("CmbRes", residence);
    if (!cage.isEmpty())
        choisir("CmbCage", cage);
    if (couleur >= 0)
        liste("CmbCouleur")->setCurrentIndex(couleur + 1);
    taper(champ("TxtAppart"), appart);
    taper(champ("TxtNom_Serie"), serie);

    QCOMPARE(colonneGrille(3), series);
    QCOMPARE(champ("TxtResult")->text(), QString::number(series.size()));
    for (const qint32 id : clesAffichees())
        QVERIFY2(!m_clesAutre.contains(id), "a key of the other manager is listed");
    // The texts reach no statement: the keys are all still there.
    QCOMPARE(compterLignes(QStringLiteral("Cles")), 14);
}

// Equal serials are ordered by residence and then by stairwell name. Acacias comes first, then in
// Beaulieu the Annexe stairwell comes before the Beaulieu one.
void TestPTV0012::ordreDesSeriesEgales() {
    taper(champ("TxtNom_Serie"), QStringLiteral("5555"));
    QCOMPARE(colonneGrille(0), QStringList({"Acacias", "Beaulieu", "Beaulieu"}));
    QCOMPARE(colonneGrille(1), QStringList({"Acacias", "Annexe", "Beaulieu"}));
    QCOMPARE(colonneGrille(2), QStringList({"Zénith", "Rez de Chaussée", "A_1"}));
}

// The Acacias stairwell holds 5 keys. Beaulieu counts 7: 5 in its own stairwell and 2 in Annexe.
// Cèdres counts 0.
void TestPTV0012::residenceRemplitLesCages() {
    const QStringList toutesLesCages{"-Choix d'une cage-", "Acacias", "Annexe", "Beaulieu"};
    choisir("CmbCage", QStringLiteral("Acacias"));
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("5"));

    // A residence choice refills the stairwells and clears the stairwell chosen.
    choisir("CmbRes", QStringLiteral("Beaulieu"));
    QCOMPARE(entrees("CmbCage"), QStringList({"-Choix d'une cage-", "Annexe", "Beaulieu"}));
    QCOMPARE(liste("CmbCage")->currentIndex(), 0);
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("7"));
    choisir("CmbCage", QStringLiteral("Annexe"));
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("2"));

    choisir("CmbRes", QStringLiteral("Cèdres"));
    QCOMPARE(entrees("CmbCage"), QStringList({"-Choix d'une cage-"}));
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("0"));

    // The no-filter entry restores the full lists and the unfiltered search.
    liste("CmbRes")->setCurrentIndex(0);
    QCOMPARE(entrees("CmbCage"), toutesLesCages);
    QCOMPARE(liste("CmbCage")->currentIndex(), 0);
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("12"));
}

void TestPTV0012::aucunResultatRienNeSOuvre() {
    taper(champ("TxtAppart"), QStringLiteral("personne"));
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("0"));
    // A click on the empty grid opens nothing and leaves the origin flag at 0.
    QTest::mouseClick(grille()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0012"));
    QCOMPARE(etat().OrigineEcranCle, qint16(0));
}

// Colour index 4 is code 3. With the L'Atelier filter this leaves a single row. IdRes and IdCage
// are cleared first, so the checks prove the screen sets them from the key opened.
void TestPTV0012::ouvrirUneCleEtRevenir() {
    taper(champ("TxtAppart"), QStringLiteral("atelier"));
    liste("CmbCouleur")->setCurrentIndex(4);
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("1"));
    Declaration& d = etat();
    d.IdRes = 0;
    d.IdCage = 0;
    cliquerLigne(0);

    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0007"));
    QCOMPARE(d.IdCle, m_cleAtelier);
    QCOMPARE(d.IdAppart,
             valeur(QStringLiteral("Cles"), QStringLiteral("IDAPPART"), m_cleAtelier).toInt());
    QCOMPARE(d.OrigineEcranCle, qint16(2));
    // The key's own residence and stairwell, for its authorisations and duplicate test.
    QCOMPARE(d.IdRes, m_residences["Acacias"]);
    QCOMPARE(d.IdCage, m_cages["Acacias"]);
    QCOMPARE(d.NomRes, QStringLiteral("Acacias"));

    QPushButton* retour = enfant<QPushButton>(ecranCourant(), "CmdRetour");
    QVERIFY(retour);
    retour->click();
    m_ecran = ecranCourant();
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0012"));
    QCOMPARE(d.OrigineEcranCle, qint16(0));
    QVERIFY(champ("TxtAppart")->text().isEmpty());
    // The screen reached through Retour is a new search with its filters reset. The 17 distinct
    // colour entries show the list was not filled twice.
    QCOMPARE(liste("CmbCouleur")->currentIndex(), 0);
    QCOMPARE(liste("CmbCouleur")->count(), 17);
    const QStringList couleurs = entrees("CmbCouleur");
    QCOMPARE(QSet<QString>(couleurs.cbegin(), couleurs.cend()).size(), 17);
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("12"));
}

void TestPTV0012::lectureRefuseeAnnoncee() {
    // The table is renamed while no screen is open, so the new screen's first read fails.
    Navigation::instance().fermerEcrans();
    QVERIFY(store::executer(QStringLiteral("ALTER TABLE Cles RENAME TO ClesCachees")));
    m_env->dialogues.effacer();
    m_ecran = ouvrir();
    verifierLectureDesClesRefusee();
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("0"));
}

// Every key of the manager, in search order.
static const QStringList kToutesLesSeries{"ab12cd34", "A1A1A1A1", "5555AAAA", "5555AAAA",
                                          "5555AAAA", "00000AAA", "00000200", "000000FF",
                                          "0000000D", "0000000C", "0000000B", "0000000A"};

// Reading 3 rows stops at the first 5555AAAA, whose serial goes on, so 2 rows are shown. Reading 1
// row shows none. Reading 13 rows goes past the 12 keys, so there is nothing left to read.
void TestPTV0012::premieresLignesPuisLaSuite_data() {
    QTest::addColumn<int>("lignes");
    QTest::addColumn<int>("premieres"); // rows shown before the rest is read
    QTest::addColumn<bool>("suite");    // whether the rest is read after

    // Keys of one serial straddling the limit are all left for the rest of the list.
    QTest::newRow("série coupée") << 3 << 2 << true;
    QTest::newRow("séries égales entières") << 6 << 5 << true;
    QTest::newRow("une seule série lue") << 1 << 0 << true;
    QTest::newRow("toutes sauf la dernière") << 12 << 11 << true;
    QTest::newRow("tout en une fois") << 13 << 12 << false;
}

void TestPTV0012::premieresLignesPuisLaSuite() {
    QFETCH(int, lignes);
    QFETCH(int, premieres);
    QFETCH(bool, suite);
    rouvrir({lignes, 0});

    // Before the rest is read: how many keys there are at least (the count stops past the keys
    // read at once, none here), and the first rows as they will stay.
    QCOMPARE(recherche()->lectureEnCours(), suite);
    QCOMPARE(champ("TxtResult")->text(),
             suite ? QStringLiteral("au moins %1").arg(qMax(1, premieres)) : QStringLiteral("12"));
    QCOMPARE(colonneGrille(3), kToutesLesSeries.first(premieres));
    const QStringList residences = colonneGrille(0);
    const QStringList apparts = colonneGrille(2);

    QTRY_VERIFY(!recherche()->lectureEnCours());
    QCOMPARE(colonneGrille(3), kToutesLesSeries);
    // The first rows keep their residence and apartment texts once the whole list is in.
    QCOMPARE(colonneGrille(0).first(premieres), residences);
    QCOMPARE(colonneGrille(2).first(premieres), apparts);
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("12"));
    QVERIFY(m_env->dialogues.messages.isEmpty());
    for (const qint32 id : clesAffichees())
        QVERIFY2(!m_clesAutre.contains(id), "a key of the other manager is listed");
}

void TestPTV0012::filtresChoisisPendantLaLecture_data() {
    QTest::addColumn<QString>("residence");
    QTest::addColumn<QString>("appart");
    QTest::addColumn<QStringList>("series");

    QTest::newRow("appartement tapé")
        << ""
        << "a"
        << QStringList{"ab12cd34", "A1A1A1A1", "5555AAAA", "5555AAAA", "0000000C", "0000000A"};
    QTest::newRow("résidence choisie")
        << "Acacias"
        << "" << QStringList{"5555AAAA", "00000200", "0000000D", "0000000B", "0000000A"};
    QTest::newRow("les deux") << "Beaulieu"
                              << "rez" << QStringList{"ab12cd34", "5555AAAA"};
}

void TestPTV0012::filtresChoisisPendantLaLecture() {
    QFETCH(QString, residence);
    QFETCH(QString, appart);
    QFETCH(QStringList, series);
    // With 3 rows per read, 2 rows and "au moins 2" are shown. A filter set meanwhile changes
    // nothing until the whole list is in. Only then is the filtered result shown.
    rouvrir({3, 0});
    QVERIFY(recherche()->lectureEnCours());

    const QString avant = champ("TxtResult")->text();
    QCOMPARE(avant, QStringLiteral("au moins 2"));
    if (!residence.isEmpty())
        choisir("CmbRes", residence);
    champ("TxtAppart")->setText(appart);
    // The filters wait for the whole list rather than narrowing its first rows.
    QCOMPARE(champ("TxtResult")->text(), avant);

    QTRY_VERIFY(!recherche()->lectureEnCours());
    QCOMPARE(colonneGrille(3), series);
    QCOMPARE(champ("TxtResult")->text(), QString::number(series.size()));
}

void TestPTV0012::ecranQuittePendantLaLecture_data() {
    QTest::addColumn<bool>("ouvrirUneCle"); // else the screen is closed

    QTest::newRow("écran fermé") << false;
    QTest::newRow("clé ouverte") << true;
}

// Inserts 900 more keys into L'Atelier's apartment, with serials B1000001 to B1000900, 912 rows in
// all. The events processed after reopening let the read start.
void TestPTV0012::ecranQuittePendantLaLecture() {
    QFETCH(bool, ouvrirUneCle);
    // Enough keys for the list to be read in several slices.
    QVERIFY(store::executer(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 900) INSERT INTO Cles (IDAPPART, SERIALGRAVE) "
            "SELECT IDAPPART, 'B' || CAST(1000000 + i AS TEXT) FROM Cles, n WHERE ID = ?"),
        {m_cleAtelier}));
    rouvrir({3, 0, 0});
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("au moins 2"));
    QCoreApplication::processEvents();
    QVERIFY(recherche()->lectureEnCours());

    if (ouvrirUneCle) {
        const qint32 premiere = modele()->cle(0)->id;
        cliquerLigne(0);
        QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0007"));
        QCOMPARE(etat().IdCle, premiere);
    } else {
        Navigation::instance().fermerEcrans();
    }

    // The read ends with the screen: its statement no longer holds the table, nothing is said.
    QVERIFY(store::executer(QStringLiteral("DROP TABLE Cles")));
    QTest::qWait(50);
    QVERIFY(m_env->dialogues.messages.isEmpty());
}

// Past the keys read at once, the opening counts no further: the number shown is a lower bound
// ("au moins N") that grows as the rest of the list comes in, never past the true number, which
// it shows once the list is whole; the keys of the other manager are never counted.
void TestPTV0012::nombreAuMoinsPuisExact() {
    QVERIFY(store::executer(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 900) INSERT INTO Cles (IDAPPART, SERIALGRAVE) "
            "SELECT IDAPPART, 'B' || CAST(1000000 + i AS TEXT) FROM Cles, n WHERE ID = ?"),
        {m_cleAtelier}));
    // The opening counts up to one key past those read at once: with 100, the first bound is at
    // least 101. With 911 the bound can reach 912 but stays "au moins", while 912 read at once
    // gives the exact count from the start. 912 is claire's 12 keys plus the 900 added; bruno's
    // keys are not counted.
    for (const int luesDUnCoup : {0, 100, 911}) {
        rouvrir({3, luesDUnCoup, 0});
        QList<int> bornes;
        const QString prefixe = QStringLiteral("au moins ");
        // Samples the "au moins" count once per event loop pass while the read runs. The samples
        // must grow and never pass 912.
        while (recherche()->lectureEnCours()) {
            const QString texte = champ("TxtResult")->text();
            QVERIFY2(texte.startsWith(prefixe), qPrintable(texte));
            bornes << texte.mid(prefixe.size()).toInt();
            QCoreApplication::processEvents();
        }
        QVERIFY(bornes.size() > 1);
        QVERIFY(bornes.first() >= qMin(luesDUnCoup + 1, 912));
        QVERIFY(std::is_sorted(bornes.cbegin(), bornes.cend()));
        QVERIFY(bornes.last() <= 912);
        QCOMPARE(champ("TxtResult")->text(), QStringLiteral("912"));
    }
    // Just enough keys to be read at once: the number is exact from the start.
    rouvrir({3, 912, 0});
    QVERIFY(!recherche()->lectureEnCours());
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("912"));
}

void TestPTV0012::suiteIllisibleAnnoncee() {
    // The table is hidden once the first rows are shown. The next read fails, and the list is
    // emptied rather than left cut short.
    rouvrir({3, 0});
    QVERIFY(recherche()->lectureEnCours());
    QVERIFY(store::executer(QStringLiteral("ALTER TABLE Cles RENAME TO ClesCachees")));
    m_env->dialogues.effacer();

    QTRY_VERIFY(!recherche()->lectureEnCours());
    verifierLectureDesClesRefusee();
    // Nothing rather than a list cut short.
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("0"));
    QCOMPARE(modele()->rowCount(), 0);
}

// defaut names an emulated key fault through progsim::defautNomme. An empty message means the read
// serial goes into the serial filter.
void TestPTV0012::lireLaCle_data() {
    QTest::addColumn<QString>("sorte");
    QTest::addColumn<QString>("defaut");
    QTest::addColumn<QString>("message"); // empty: the serial goes into the filter

    QTest::newRow("clé posée") << "mifare"
                               << "aucun"
                               << "";
    QTest::newRow("sans clé") << ""
                              << "aucun"
                              << "Aucune clé n'est posée sur le programmateur !";
    QTest::newRow("clé d'un type refusé") << "concurrente"
                                          << "aucun"
                                          << "Cette clé ne peut pas être programmée par Portiva :";
    QTest::newRow("clé non identifiée")
        << "mifare"
        << "signature"
        << "La clé posée sur le programmateur n'a pas pu être identifiée !";
}

// The serial filter "55" with the Beaulieu residence chosen gives 2 keys, both 5555AAAA. Whatever
// the outcome, the residence choice stays.
void TestPTV0012::lireLaCle() {
    QFETCH(QString, sorte);
    QFETCH(QString, defaut);
    QFETCH(QString, message);
    // Every answer of the emulator comes: wide limits cost nothing.
    etat().TimingFactor = kFacteurLarge;
    BancSerie banc;
    progsim::Emulateur& emulateur = banc.emulateur(3);
    if (!sorte.isEmpty()) {
        progsim::DescriptionCle description;
        description.sorte = sorte;
        description.serie = QStringLiteral("AB12CD34");
        description.couleur = sorte == QLatin1String("mifare") ? 3 : 0;
        description.defaut = *progsim::defautNomme(defaut);
        QString erreur;
        auto cle = progsim::fabriquerCle(description, &erreur);
        QVERIFY2(cle, qPrintable(erreur));
        emulateur.poserCle(cle);
    }
    taper(champ("TxtNom_Serie"), QStringLiteral("55"));
    choisir("CmbRes", QStringLiteral("Beaulieu"));
    m_env->dialogues.effacer();

    // The test waits until the button is enabled again, or until the screen is gone, for at most
    // 60 seconds.
    enfant<QPushButton>(m_ecran, "CmdLireCle")->click();
    // The read runs on the link's thread; its outcome comes back by signal.
    QTRY_VERIFY_WITH_TIMEOUT(!m_ecran || enfant<QPushButton>(m_ecran, "CmdLireCle")->isEnabled(),
                             60000);

    QVERIFY(m_ecran);
    QVERIFY(enfant<QPushButton>(m_ecran, "CmdLireCle")->isEnabled());
    QCOMPARE(liste("CmbRes")->currentText(), QStringLiteral("Beaulieu"));
    // On success the serial field shows the read serial in upper case, and the list finds the key
    // stored as ab12cd34 because case is ignored. On failure a warning is shown and the filter
    // stays at "55" with its 2 keys.
    if (message.isEmpty()) {
        QVERIFY(m_env->dialogues.messages.isEmpty());
        QCOMPARE(champ("TxtNom_Serie")->text(), QStringLiteral("AB12CD34"));
        QCOMPARE(colonneGrille(3), QStringList({"ab12cd34"}));
        QCOMPARE(colonneGrille(2), QStringList({"Rez de Chaussée"}));
    } else {
        QCOMPARE(m_env->dialogues.messages.size(), 1);
        QVERIFY2(m_env->dialogues.messages.first().texte.startsWith(message),
                 qPrintable(m_env->dialogues.messages.first().texte));
        QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Avertissement);
        QCOMPARE(champ("TxtNom_Serie")->text(), QStringLiteral("55"));
        QCOMPARE(champ("TxtResult")->text(), QStringLiteral("2"));
    }
}

// A programmer that needs a newer firmware is said, not loaded: the search screen never erases
// it, and the program goes on.
void TestPTV0012::lireLaCleProgrammateurAMettreAJour() {
    etat().TimingFactor = kFacteurLarge;
    BancSerie banc;
    progsim::Emulateur& emulateur = banc.emulateur(3, 81, 7);
    // A firmware image file filled with one byte value is written as prog.prg in the environment
    // folder, with its model and version bytes set.
    QByteArray image(kTailleImage, '\x5A');
    image[kOctetModeleImage] = char(81);
    image[kOctetVersionImage] = char(8);
    QFile fichier(m_env->chemin(QStringLiteral("prog.prg")));
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    fichier.write(image);
    fichier.close();
    progsim::DescriptionCle description;
    description.serie = QStringLiteral("AB12CD34");
    emulateur.poserCle(progsim::fabriquerCle(description, nullptr));
    m_env->dialogues.effacer();

    enfant<QPushButton>(m_ecran, "CmdLireCle")->click();
    // The read runs on the link's thread; its outcome comes back by signal.
    QTRY_VERIFY_WITH_TIMEOUT(!m_ecran || enfant<QPushButton>(m_ecran, "CmdLireCle")->isEnabled(),
                             60000);

    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QVERIFY2(m_env->dialogues.messages.first().texte.startsWith(
                 "Le programmateur doit être mis à jour avant de lire une clé."),
             qPrintable(m_env->dialogues.messages.first().texte));
    // No erase and no key-identity request reached the emulator: only the update warning is shown.
    // The serial field stays empty and the button is enabled again.
    QCOMPARE(emulateur.nombreRequetes(int(Commande::EraseRegion)), 0);
    QCOMPARE(emulateur.nombreRequetes(int(Commande::KeyIdentity)), 0);
    QVERIFY(champ("TxtNom_Serie")->text().isEmpty());
    QVERIFY(enfant<QPushButton>(m_ecran, "CmdLireCle")->isEnabled());
}

// The serial bench has no emulator behind any port, so the read ends with "Le programmateur n'a
// pas été trouvé !". The apartment filter "a" and its 6 keys stay as they were, and the serial
// field stays empty.
void TestPTV0012::lireLaCleSansProgrammateur() {
    // No programmer behind any port.
    BancSerie banc;
    taper(champ("TxtAppart"), QStringLiteral("a"));
    m_env->dialogues.effacer();
    enfant<QPushButton>(m_ecran, "CmdLireCle")->click();
    // The read runs on the link's thread; its outcome comes back by signal.
    QTRY_VERIFY_WITH_TIMEOUT(!m_ecran || enfant<QPushButton>(m_ecran, "CmdLireCle")->isEnabled(),
                             60000);
    QCOMPARE(m_env->dialogues.textes(), QStringList({"Le programmateur n'a pas été trouvé !"}));
    QVERIFY(champ("TxtNom_Serie")->text().isEmpty());
    QCOMPARE(champ("TxtAppart")->text(), QStringLiteral("a"));
    QCOMPARE(champ("TxtResult")->text(), QStringLiteral("6"));
}

QTEST_MAIN(TestPTV0012)
#include "TestPTV0012.moc"
