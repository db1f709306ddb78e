// The authorisation screen: list, selection, create and modify with the door grid, the checks on
// saving, delete, cancel, activation and the way back; and the residence's authorisation list.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "keys/Journal.h"
#include "registry/Residences.h"
#include "rights/Autorisations.h"
#include "rights/Ecrans.h"
#include "rights/PTV0010.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "store/Requete.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

using site::Droit;

namespace {

// A screen that the menu may have closed before opening the authorisations.
class EcranFactice : public Ecran {
public:
    // Gives the placeholder screen a non-zero size so it can be shown and then closed by the
    // navigation like a real screen.
    EcranFactice() { resize(200, 100); }
};

// One AutoAcces row as the tests compare it; `residence` carries the C2 column, which every
// expectation fills with the residence id, and the defaulted == lets QCOMPARE compare whole lists
// element by element.
struct LigneAutoAcces {
    qint32 porte;
    int lect;
    int c1;
    qint32 residence;
    bool operator==(const LigneAutoAcces&) const = default;
};

// Reads an authorisation's door rows sorted by IDACCES, so the result does not depend on insertion
// order; expected lists must follow that order.
QList<LigneAutoAcces> lignesAutoAcces(qint32 idAutoris) {
    store::Requete q("SELECT IDACCES, LECT, C1, C2 FROM AutoAcces WHERE IDAUTORIS = ? "
                     "ORDER BY IDACCES",
                     {idAutoris});
    QList<LigneAutoAcces> lignes;
    // Columns are read by name, so the order in the SELECT does not matter; C2 lands in the
    // `residence` field.
    while (q.suivant())
        lignes.append({q.entier("IDACCES"), q.entier("LECT"), q.entier("C1"), q.entier("C2")});
    return lignes;
}

int compterAutorisations() {
    store::Requete q("SELECT count(*) AS N FROM Autorisation");
    // Gives -1 when the count query yields no row, which can never match the non-negative counts
    // the tests expect.
    return q.suivant() ? q.entier("N") : -1;
}

// Collects one column's texts top to bottom; a cell without an item counts as an empty string, so
// the list length always equals rowCount.
QStringList colonne(const QTableWidget* grille, int col) {
    QStringList textes;
    for (int ligne = 0; ligne < grille->rowCount(); ++ligne)
        textes << (grille->item(ligne, col) ? grille->item(ligne, col)->text() : QString());
    return textes;
}

// QTest finds this overload through argument-dependent lookup when a QCOMPARE on LigneAutoAcces
// values fails, and prints the row with it; the returned buffer is released by QTest.
char* toString(const LigneAutoAcces& l) {
    return QTest::toString(QStringLiteral("(porte %1, LECT %2, C1 %3, C2 %4)")
                               .arg(l.porte)
                               .arg(l.lect)
                               .arg(l.c1)
                               .arg(l.residence));
}

// Clicks the centre of a cell as a user would, so the screen's own click handling runs rather than
// a direct selection call.
void cliquerCellule(QTableWidget* grille, int ligne, int col) {
    QTableWidgetItem* item = grille->item(ligne, col);
    // A failed QVERIFY here records the failure and returns from this helper only; the calling
    // test goes on.
    QVERIFY(item);
    // visualItemRect is relative to the viewport, so a row scrolled out of view (the 17-door
    // residence of the limits test) must be brought into view first or the click would land
    // outside the grid.
    grille->scrollToItem(item);
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualItemRect(item).center());
}

} // namespace

// Each slot runs between init and cleanup, so every test gets a new environment, database and set
// of registry rows.
class TestPTV0010 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listeDesAutorisationsDeLaResidence();
    void ouvertureSelectionneLaCible_data();
    void ouvertureSelectionneLaCible();
    void ouvertureSansAutorisation();
    void clicSurUneLigne();
    void creerAvecLaGrilleDesPortes();
    void creerSansPorteSelectionnable();
    void modifierGardeLesMarquesEtMetAJourLesLignes();
    void modifierDitLesClesAMettreAJour();
    void limitesAuMomentDEnregistrer_data();
    void limitesAuMomentDEnregistrer();
    void nomVideOuEnDouble_data();
    void nomVideOuEnDouble();
    void nomAvecGuillemetsEtApostrophes();
    void annulerNEcritRien();
    void activationAbandonneLEdition();
    void supprimer();
    void supprimerRefuseQuandDesClesLUtilisent();
    void supprimerLaDerniereLigneSelectionneLaPrecedente();
    void retourAuMenu();
    void entreeSurUnBoutonLePresse_data();
    void entreeSurUnBoutonLePresse();
    void retourDepuisLaFenetreModale();
    void residenceSansAutorisationEffaceLEditionAbandonnee();
    void modifierPrendLaLigneCouranteQuelQueSoitLeFocus();
    void autorisationSupprimeeParUnAutrePoste();
    void controleIllisibleNEcritRien_data();
    void controleIllisibleNEcritRien();

private:
    PTV0010* ouvrirEcran();
    // Looks a widget up by object name; qFatal stops the whole run at once, so a renamed widget
    // shows up as one clear message instead of a null dereference in every test.
    template <typename T> T* enfant(const char* nom) {
        T* w = m_ecran->findChild<T*>(QLatin1String(nom));
        if (!w)
            qFatal("no child %s", nom);
        return w;
    }
    // Object names of the authorisation list, the door grid and the name field as the screen
    // exposes them.
    QTableWidget* liste() { return enfant<QTableWidget>("MsgAutorisation"); }
    QTableWidget* portes() { return enfant<QTableWidget>("MsgAutoAcces"); }
    QLineEdit* nom() { return enfant<QLineEdit>("TxtAutorisation"); }
    void cliquer(const char* bouton) {
        // Clicks the centre of the button, so a disabled button ignores the click just as it would
        // for a user.
        QTest::mouseClick(enfant<QPushButton>(bouton), Qt::LeftButton);
    }
    // Row of a door in the grid by its exact name, or -1 when the grid does not show it.
    int lignePorte(const QString& porte) const;
    void marquer(const QString& porte);

    std::unique_ptr<EnvironnementTest> m_env;
    // QPointer becomes null once the screen object is destroyed, which cleanup and the closing
    // tests wait for with QTRY_VERIFY.
    QPointer<PTV0010> m_ecran;
    qint32 m_gest = 0;
    qint32 m_res = 0;
    qint32 m_autreRes = 0;
    qint32 m_hall = 0;    // proximity
    qint32 m_parking = 0; // radio
    qint32 m_portail = 0; // both readers
    qint32 m_cave = 0;    // no central unit: never offered
    // Ids of the two authorisations created in init for the residence under test.
    qint32 m_gardien = 0;
    qint32 m_residents = 0;
};

// Builds the same site for every test: two managers, two residences, the doors of the comments
// above and two authorisations, then the global state the screen reads when it opens.
void TestPTV0010::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    // A second manager, whose door in the same residence must never appear in the grid.
    const qint32 autreGest = m_env->creerGestionnaire("paul", "secret2");
    m_res = site::residence(m_gest, "Les Tilleuls");
    m_autreRes = site::residence(m_gest, "Le Parc");
    m_hall = site::porte(m_gest, m_res, "Hall", true, false);
    m_parking = site::porte(m_gest, m_res, "Parking", false, true);
    m_portail = site::porte(m_gest, m_res, "Portail", true, true);
    // Own door code "00000009" and no terminal (rattachee false), so this door has no central unit
    // and is never offered.
    m_cave = site::porte(m_gest, m_res, "Cave", true, false, "00000009", false);
    // A door of the other manager in the same residence, left out of the creation grid.
    site::porte(autreGest, m_res, "Local vélos", true, false);
    // A door of the other residence, used by the tests that switch etat().IdRes to m_autreRes.
    site::porte(m_gest, m_autreRes, "Entrée", true, false);
    // Résidents: Hall with its proximity mark (LECT 1) and Parking with its radio mark (C1 1);
    // Gardien: Portail with the proximity mark only.
    m_residents =
        site::autorisation(m_gest, "Résidents", m_res, {{m_hall, 1, 0}, {m_parking, 0, 1}});
    m_gardien = site::autorisation(m_gest, "Gardien", m_res, {{m_portail, 1, 0}});
    // The screen takes the manager, residence and residence name (its title) from etat(), so these
    // must be set before any screen opens.
    etat().IdGest = m_gest;
    etat().IdRes = m_res;
    etat().NomRes = "Les Tilleuls";
    // Registers the rights screens so that Navigation can build "PTV0010" by name.
    enregistrerEcransRights();
}

void TestPTV0010::cleanup() {
    // The screen may already be gone when a test closed it through Retour or Escape.
    if (m_ecran)
        m_ecran->close();
    // Waits until the screen object is really destroyed, so it never outlives the environment and
    // database reset on the next line.
    QTRY_VERIFY(!m_ecran);
    m_env.reset();
}

PTV0010* TestPTV0010::ouvrirEcran() {
    // qobject_cast gives null if the navigation returns nothing or another kind of screen; every
    // test checks the result with QVERIFY.
    m_ecran = qobject_cast<PTV0010*>(Navigation::instance().ouvrir("PTV0010"));
    if (m_ecran) {
        // A fixed size large enough for the grid rows that the tests click.
        m_ecran->resize(940, 700);
        // Function keys, Enter and Escape reach the screen of the active window.
        m_ecran->activateWindow();
        // A failed activation only warns; tests that depend on keys will then fail on their own
        // checks.
        if (!QTest::qWaitForWindowActive(m_ecran))
            qWarning("screen not active");
    }
    return m_ecran;
}

int TestPTV0010::lignePorte(const QString& porte) const {
    // Uses findChild directly because this method is const and portes() is not; indexOf returns
    // qsizetype, hence the cast.
    return static_cast<int>(
        colonne(m_ecran->findChild<QTableWidget*>("MsgAutoAcces"), 0).indexOf(porte));
}

void TestPTV0010::marquer(const QString& porte) {
    // Marks or unmarks a door by clicking its name column; the screen puts the mark in the column
    // of the door's reader, as creerAvecLaGrilleDesPortes shows.
    const int ligne = lignePorte(porte);
    QVERIFY2(ligne >= 0, qPrintable(porte));
    cliquerCellule(portes(), ligne, 0);
}

void TestPTV0010::listeDesAutorisationsDeLaResidence() {
    // Another manager's authorisation on this residence's doors is listed; one whose rows name
    // another residence is not; several rows give one entry.
    const qint32 autreGest = m_env->creerGestionnaire("paul2", "secret3");
    // Another manager's authorisation whose rows name this residence; two door rows must still
    // give a single entry.
    const qint32 commune =
        site::autorisation(autreGest, "alarme", m_res, {{m_hall, 1, 0}, {m_portail, 1, 0}});
    // Its row names m_autreRes although Hall belongs to m_res, so its absence shows the list goes
    // by the residence written in the rows, not by the door.
    site::autorisation(m_gest, "Ailleurs", m_autreRes, {{m_hall, 1, 0}});
    // No rows at all, so no residence links it and it is not listed.
    site::autorisation(m_gest, "Sans porte", m_res, {});
    // Sorted by name ignoring case: "alarme" comes before "Gardien" although a byte order would
    // put lower-case 'a' after 'G'.
    const QList<AutorisationListee> attendue = {
        {commune, "alarme"}, {m_gardien, "Gardien"}, {m_residents, "Résidents"}};
    QCOMPARE(ListeAutorisations(m_res).valeur(), attendue);
    // Residence id 0 has no rows, so the list is empty rather than an error.
    QVERIFY(ListeAutorisations(0)->isEmpty());
}

void TestPTV0010::ouvertureSelectionneLaCible_data() {
    QTest::addColumn<QString>("preselection");
    QTest::addColumn<QString>("nomAffiche");
    QTest::addColumn<QStringList>("portesAffichees");
    QTest::addColumn<int>("ligneSurlignee");
    // Without a preselection the first row of the sorted list, Gardien, is selected and shown.
    QTest::newRow("sans préselection: la première")
        << QString() << "Gardien" << QStringList{"Portail"} << 0;
    // The key "residents" is turned into Résidents' id in the test; it is the second row, index 1.
    QTest::newRow("préselectionnée") << "residents"
                                     << "Résidents" << QStringList{"Hall", "Parking"} << 1;
    // An id from another residence matches no row: nothing is highlighted, the name is empty and
    // no door is shown.
    QTest::newRow("d'une autre résidence: rien") << "ailleurs" << QString() << QStringList{} << -1;
}

void TestPTV0010::ouvertureSelectionneLaCible() {
    QFETCH(QString, preselection);
    QFETCH(QString, nomAffiche);
    QFETCH(QStringList, portesAffichees);
    QFETCH(int, ligneSurlignee);
    const qint32 ailleurs = site::autorisation(m_gest, "Ailleurs", m_autreRes, {{m_hall, 1, 0}});
    const QHash<QString, QString> ids = {{"residents", QString::number(m_residents)},
                                         {"ailleurs", QString::number(ailleurs)}};
    // QHash::value gives an empty QString for an unknown key, so the first row passes no
    // preselection at all.
    etat().IdAutorisChoisie = ids.value(preselection);
    QVERIFY(ouvrirEcran());

    // "Au001" is the code shown for the list view; create shows "Au002" and modify "Au003".
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Au001"));
    QCOMPARE(enfant<QLabel>("LblTitre")->text(),
             QString("Les autorisations de la résidence : Les Tilleuls"));
    QCOMPARE(liste()->horizontalHeaderItem(0)->text(), QString("Autorisations"));
    QCOMPARE(colonne(liste(), 0), (QStringList{"Gardien", "Résidents"}));
    QCOMPARE(portes()->horizontalHeaderItem(1)->text(), QString("Prox"));
    QCOMPARE(nom()->text(), nomAffiche);
    QVERIFY(nom()->isReadOnly());
    QCOMPARE(colonne(portes(), 0), portesAffichees);
    // The selected row alone is grey (192, 192, 192); every other row is white, and all are white
    // when nothing matched.
    for (int ligne = 0; ligne < liste()->rowCount(); ++ligne)
        QCOMPARE(liste()->item(ligne, 0)->background().color(),
                 ligne == ligneSurlignee ? QColor(192, 192, 192) : QColor(Qt::white));
    // autorisationCourante is 0 exactly when no row is highlighted.
    QCOMPARE(m_ecran->autorisationCourante() == 0, ligneSurlignee < 0);
    // A matched selection is written back to IdAutorisChoisie; an unmatched preselection is left
    // as it was, not cleared.
    if (ligneSurlignee >= 0)
        QCOMPARE(etat().IdAutorisChoisie, QString::number(m_ecran->autorisationCourante()));
    else
        QCOMPARE(etat().IdAutorisChoisie, QString::number(ailleurs));
}

void TestPTV0010::ouvertureSansAutorisation() {
    // The other residence has no authorisation in the fixture, so the list opens empty.
    etat().IdRes = m_autreRes;
    QVERIFY(ouvrirEcran());
    QCOMPARE(liste()->rowCount(), 0);
    QVERIFY(!enfant<QPushButton>("CmdModifierAut")->isEnabled());
    QVERIFY(!enfant<QPushButton>("CmdSupprimerAut")->isEnabled());
    QVERIFY(enfant<QPushButton>("CmdCreerAut")->isEnabled());
    QVERIFY(etat().IdAutorisChoisie.isEmpty());
}

void TestPTV0010::clicSurUneLigne() {
    QVERIFY(ouvrirEcran());
    // Row 1 is Résidents, because the list is sorted Gardien then Résidents.
    cliquerCellule(liste(), 1, 0);
    QCOMPARE(nom()->text(), QString("Résidents"));
    QCOMPARE(colonne(portes(), 0), (QStringList{"Hall", "Parking"}));
    // Column 1 (Prox) mirrors LECT and column 2 mirrors C1: Hall has the proximity mark, Parking
    // the radio mark.
    QCOMPARE(colonne(portes(), 1), (QStringList{"X", ""}));
    QCOMPARE(colonne(portes(), 2), (QStringList{"", "X"}));
    QCOMPARE(etat().IdAutorisChoisie, QString::number(m_residents));
    QCOMPARE(liste()->item(0, 0)->background().color(), QColor(Qt::white));
    QCOMPARE(liste()->item(1, 0)->background().color(), QColor(192, 192, 192));
    // The header row drops the highlight and keeps what is shown.
    QTest::mouseClick(liste()->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(liste()->item(1, 0)->background().color(), QColor(Qt::white));
    QCOMPARE(m_ecran->autorisationCourante(), m_residents);
}

void TestPTV0010::creerAvecLaGrilleDesPortes() {
    QVERIFY(ouvrirEcran());
    // Create empties the form and shows the grid of every door that can be chosen, each without a
    // mark.
    cliquer("CmdCreerAut");
    QVERIFY(m_ecran->enEdition());
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Au002"));
    QCOMPARE(enfant<QLabel>("LblTitre")->text(), QString("Les autorisations"));
    QVERIFY(!liste()->isVisible());
    QVERIFY(enfant<QPushButton>("CmdEnregistrerAut")->isVisible());
    QVERIFY(nom()->text().isEmpty());
    QVERIFY(!nom()->isReadOnly());
    QCOMPARE(m_ecran->autorisationCourante(), 0);
    // Only this manager's doors of the residence that have a reader and a central unit.
    QCOMPARE(colonne(portes(), 0), (QStringList{"Hall", "Parking", "Portail"}));
    QCOMPARE(colonne(portes(), 1), (QStringList{"", "", ""}));

    // The reader decides the column, not the click; a second click removes the mark.
    cliquerCellule(portes(), lignePorte("Portail"), 2);
    QCOMPARE(colonne(portes(), 1), (QStringList{"", "", "X"}));
    QCOMPARE(colonne(portes(), 2), (QStringList{"", "", ""}));
    cliquerCellule(portes(), lignePorte("Portail"), 1);
    QCOMPARE(colonne(portes(), 1), (QStringList{"", "", ""}));
    // Parking has only a radio reader and Hall only proximity, so these clicks in the "wrong"
    // columns give Hall a Prox mark and Parking an HF mark.
    cliquerCellule(portes(), lignePorte("Parking"), 1);
    cliquerCellule(portes(), lignePorte("Hall"), 2);
    QCOMPARE(colonne(portes(), 1), (QStringList{"X", "", ""}));
    QCOMPARE(colonne(portes(), 2), (QStringList{"", "X", ""}));

    // Leading and trailing blanks are dropped and the inner run of spaces becomes one, so the name
    // is saved as "Nouveaux locataires".
    QTest::keyClicks(nom(), "  Nouveaux    locataires ");
    // Enter in the name field saves; no dialog at all means every check passed.
    QTest::keyClick(nom(), Qt::Key_Return); // Enter saves
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QVERIFY(!m_ecran->enEdition());
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Au001"));

    store::Requete cree("SELECT ID, IDGEST FROM Autorisation WHERE NOM = ?",
                        {"Nouveaux locataires"});
    QVERIFY(cree.suivant());
    const qint32 id = cree.entier("ID");
    QCOMPARE(cree.entier("IDGEST"), m_gest);
    // One row per marked door: Hall with LECT 1, Parking with C1 1, both with the residence id in
    // C2.
    QCOMPARE(lignesAutoAcces(id),
             (QList<LigneAutoAcces>{{m_hall, 1, 0, m_res}, {m_parking, 0, 1, m_res}}));
    // The new authorisation is placed in sorted order and becomes the highlighted selection, row
    // 1.
    QCOMPARE(colonne(liste(), 0), (QStringList{"Gardien", "Nouveaux locataires", "Résidents"}));
    QCOMPARE(liste()->item(1, 0)->background().color(), QColor(192, 192, 192));
    QCOMPARE(m_ecran->autorisationCourante(), id);
    QCOMPARE(etat().IdAutorisChoisie, QString::number(id));
    QCOMPARE(nom()->text(), QString("Nouveaux locataires"));
    // Back in the list view the grid shows only the doors of the authorisation, not every door
    // that can be chosen.
    QCOMPARE(colonne(portes(), 0), (QStringList{"Hall", "Parking"}));
}

void TestPTV0010::creerSansPorteSelectionnable() {
    etat().IdRes = m_autreRes;
    // Detaches every door of the other residence from its terminal, leaving no door that can be
    // chosen.
    store::executer("UPDATE Acces SET IDBORN = 0 WHERE IDRES = ?", {m_autreRes});
    QVERIFY(ouvrirEcran());
    cliquer("CmdCreerAut");
    // Create still enters editing, but first warns with an information icon about the missing
    // central units; the grid stays empty.
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QCOMPARE(m_env->dialogues.messages[0].texte,
             QString("Attention vous n'avez pas encore créé de centrales !"));
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Information);
    QVERIFY(m_ecran->enEdition());
    QCOMPARE(portes()->rowCount(), 0);

    // Modify says it in the language file's words.
    const qint32 seule = site::autorisation(m_gest, "Seule", m_autreRes, {{m_hall, 1, 0}});
    // Leaves the create view and closes the screen, so the next opening takes the preselection set
    // just below.
    cliquer("CmdAnnulerAut");
    m_ecran->close();
    etat().IdAutorisChoisie = QString::number(seule);
    QVERIFY(ouvrirEcran());
    // Forgets the earlier message, so only what modify says is checked.
    m_env->dialogues.effacer();
    cliquer("CmdModifierAut");
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Attention vous n'avez pas encore créé d'accès !"});
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Information);
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Au003"));
}

void TestPTV0010::modifierGardeLesMarquesEtMetAJourLesLignes() {
    // An older row gave the two-reader door both marks.
    store::executer("UPDATE AutoAcces SET C1 = 1 WHERE IDAUTORIS = ?", {m_gardien});
    etat().IdAutorisChoisie = QString::number(m_gardien);
    QVERIFY(ouvrirEcran());
    cliquer("CmdModifierAut");
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Au003"));
    QCOMPARE(nom()->text(), QString("Gardien"));
    // Modify opens with the whole name selected, so typing replaces it.
    QCOMPARE(nom()->selectedText(), QString("Gardien"));
    QCOMPARE(colonne(portes(), 0), (QStringList{"Hall", "Parking", "Portail"}));
    // Modify shows every door that can be chosen, with the saved marks in place: Portail keeps
    // both.
    QCOMPARE(colonne(portes(), 1), (QStringList{"", "", "X"}));
    QCOMPARE(colonne(portes(), 2), (QStringList{"", "", "X"}));
    // Adding Hall writes a new row for it and leaves Portail's two marks as they were.
    marquer("Hall");
    cliquer("CmdEnregistrerAut");
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(lignesAutoAcces(m_gardien),
             (QList<LigneAutoAcces>{{m_hall, 1, 0, m_res}, {m_portail, 1, 1, m_res}}));

    // Unmarking deletes the door's row, marking inserts one, the rest is updated; keys untouched.
    const qint32 appart = site::appartement(site::cage(m_res), "A01");
    site::cle(appart, "7F3A9C21", m_residents);
    etat().IdAutorisChoisie = QString::number(m_residents);
    // activer reloads the list view and takes the new preselection.
    m_ecran->activer();
    QCOMPARE(m_ecran->autorisationCourante(), m_residents);
    cliquer("CmdModifierAut");
    QCOMPARE(colonne(portes(), 1), (QStringList{"X", "", ""}));
    QCOMPARE(colonne(portes(), 2), (QStringList{"", "X", ""}));
    // Hall was marked, so this click removes it; Portail gets its Prox mark. Expected result:
    // Hall's row deleted, Parking kept (0, 1), Portail inserted (1, 0).
    marquer("Hall");
    marquer("Portail");
    nom()->setText("Résidents du Parc");
    cliquer("CmdEnregistrerAut");
    QCOMPARE(lignesAutoAcces(m_residents),
             (QList<LigneAutoAcces>{{m_parking, 0, 1, m_res}, {m_portail, 1, 0, m_res}}));
    // Renaming the authorisation must not touch the residence's name.
    QCOMPARE(registre::NomResidence(m_res).valeur(), QString("Les Tilleuls"));
    store::Requete renomme("SELECT NOM FROM Autorisation WHERE ID = ?", {m_residents});
    QVERIFY(renomme.suivant());
    QCOMPARE(renomme.texte("NOM"), QString("Résidents du Parc"));
    QCOMPARE(store::Requete("SELECT ID FROM Cles WHERE IDAUTORIS = ?", {m_residents}).nombre(), 1);
    // Still highlighted after the rename, now under its new name in sorted order.
    QCOMPARE(colonne(liste(), 0), (QStringList{"Gardien", "Résidents du Parc"}));
    QCOMPARE(liste()->item(1, 0)->background().color(), QColor(192, 192, 192));
}

void TestPTV0010::modifierDitLesClesAMettreAJour() {
    // Two keys of the residents programmed with its codes (the hall's and the parking's); the
    // portal has a code of its own.
    QVERIFY(store::executer("UPDATE Centrale SET SERIE = '00000003' WHERE ID IN (SELECT "
                            "IDCENTRALE FROM Bornier WHERE IDACCES = ?)",
                            {m_portail}));
    const qint32 appart = site::appartement(site::cage(m_res), "A01");
    // Logs two keys as programmed for Résidents with "00000001" as both proximity and radio codes,
    // the codes of its current doors.
    for (const char* serie : {"7F3A9C21", "7F3A9C22"}) {
        journal::Entree e = journal::nouvelleEntree(journal::Aboutissement::Programmee);
        e.idGest = m_gest;
        e.serie = serie;
        e.idCle = site::cle(appart, serie, m_residents);
        e.idAppart = appart;
        e.idAutoris = m_residents;
        e.codesProx = "00000001";
        e.codesHf = "00000001";
        QVERIFY(journal::consigner(e));
    }
    etat().IdAutorisChoisie = QString::number(m_residents);
    QVERIFY(ouvrirEcran());

    // Renaming changes no door: nothing said.
    cliquer("CmdModifierAut");
    nom()->setText("Résidents du Parc");
    cliquer("CmdEnregistrerAut");
    QVERIFY(m_env->dialogues.messages.isEmpty());

    // The portal added: both keys lack its code.
    cliquer("CmdModifierAut");
    // Portail's code "00000003" is on neither key, so both are counted: "2 clé(s)".
    marquer("Portail");
    cliquer("CmdEnregistrerAut");
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"2 clé(s) ne correspondent plus à leurs portes.\r\nRetrouvez-les dans « "
                         "Clés à mettre à jour » du menu et posez-les sur le programmateur pour "
                         "les mettre à jour."});
    QCOMPARE(m_env->dialogues.messages.constFirst().icone, Icone::Information);
    // Saved again without a change of doors: still 2, nothing more said.
    cliquer("CmdModifierAut");
    cliquer("CmdEnregistrerAut");
    QCOMPARE(m_env->dialogues.messages.size(), 1);
}

void TestPTV0010::limitesAuMomentDEnregistrer_data() {
    // How many proximity and radio doors to mark; the limits are 10 and 5 per authorisation.
    QTest::addColumn<int>("prox");
    QTest::addColumn<int>("hf");
    QTest::addColumn<QString>("refus"); // empty: saved
    QTest::newRow("10 Prox et 5 HF") << 10 << 5 << QString();
    QTest::newRow("11 Prox")
        << 11 << 0 << "Vous ne pouvez avoir plus de 10 accès (proximité) par autorisation!";
    QTest::newRow("6 HF") << 1 << 6
                          << "Vous ne pouvez avoir plus de 5 accès (HF) par autorisation!";
    // When both limits are exceeded only the proximity refusal is given, the first check.
    QTest::newRow("11 Prox et 6 HF: Prox d'abord")
        << 11 << 6 << "Vous ne pouvez avoir plus de 10 accès (proximité) par autorisation!";
    QTest::newRow("aucune marque") << 0 << 0 << "Vous devez au moins cocher une porte !";
}

void TestPTV0010::limitesAuMomentDEnregistrer() {
    QFETCH(int, prox);
    QFETCH(int, hf);
    QFETCH(QString, refus);
    // A residence with 11 proximity-only doors P00 to P10 and 6 radio-only doors R0 to R5, one
    // more than each limit.
    const qint32 res = site::residence(m_gest, "Grande");
    for (int i = 0; i < 11; ++i)
        site::porte(m_gest, res, QString("P%1").arg(i, 2, 10, QChar('0')), true, false);
    for (int i = 0; i < 6; ++i)
        site::porte(m_gest, res, QString("R%1").arg(i), false, true);
    etat().IdRes = res;
    QVERIFY(ouvrirEcran());
    cliquer("CmdCreerAut");
    nom()->setText("Tout");
    for (int i = 0; i < prox; ++i)
        marquer(QString("P%1").arg(i, 2, 10, QChar('0')));
    for (int i = 0; i < hf; ++i)
        marquer(QString("R%1").arg(i));
    // Marks beyond the limits are allowed while editing.
    QCOMPARE(colonne(portes(), 1).count("X"), prox);
    QCOMPARE(colonne(portes(), 2).count("X"), hf);
    cliquer("CmdEnregistrerAut");
    const int enregistrees =
        store::Requete("SELECT ID FROM Autorisation WHERE NOM = 'Tout'").nombre();
    if (refus.isEmpty()) {
        QVERIFY(m_env->dialogues.messages.isEmpty());
        QCOMPARE(enregistrees, 1);
        QVERIFY(!m_ecran->enEdition());
        return;
    }
    QCOMPARE(m_env->dialogues.textes(), QStringList{refus});
    // A refusal is a warning, writes neither the authorisation nor a door row, keeps editing and
    // keeps the marks.
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Avertissement);
    QCOMPARE(enregistrees, 0);
    // No door row names the new residence in C2.
    QCOMPARE(store::Requete("SELECT * FROM AutoAcces WHERE C2 = ?", {res}).nombre(), 0);
    QVERIFY(m_ecran->enEdition());
    QCOMPARE(colonne(portes(), 1).count("X"), prox);
}

void TestPTV0010::nomVideOuEnDouble_data() {
    // True edits Gardien and types over its name; false creates a new one.
    QTest::addColumn<bool>("modification"); // of "Gardien", else a new one
    QTest::addColumn<QString>("saisi");
    QTest::addColumn<QString>("refus");
    QTest::addColumn<QString>("nomApresRefus");
    const QString vide = "Veuillez entrer un nom pour cette autorisation !";
    const QString double_ = "Ce nom d'autorisation est déjà utilisé !";
    // Only blanks count as empty; the field keeps the blanks as typed.
    QTest::newRow("vide") << false << "   " << vide << "   ";
    QTest::newRow("même nom") << false << "Résidents" << double_ << "Résidents";
    // Trimmed to "RÉSIDENTS", it matches Résidents when case is ignored; the field then shows the
    // trimmed name.
    QTest::newRow("casse et blancs") << false << "  RÉSIDENTS " << double_ << "RÉSIDENTS";
    // Names need only differ within one residence; "Entrée Parc" belongs to m_autreRes.
    QTest::newRow("nom d'une autre résidence") << false << "Entrée Parc" << QString() << QString();
    // Gardien may keep its own name in another case; the comparison leaves out the authorisation
    // being edited.
    QTest::newRow("son propre nom, autre casse") << true << "gardien  " << QString() << QString();
    QTest::newRow("renommée comme une autre") << true << "résidents" << double_ << "résidents";
}

void TestPTV0010::nomVideOuEnDouble() {
    QFETCH(bool, modification);
    QFETCH(QString, saisi);
    QFETCH(QString, refus);
    QFETCH(QString, nomApresRefus);
    // A door and an authorisation named "Entrée Parc" in the other residence, for the
    // duplicate-name cases.
    const qint32 entree = site::porte(m_gest, m_autreRes, "Entrée 2", true, false);
    site::autorisation(m_gest, "Entrée Parc", m_autreRes, {{entree, 1, 0}});
    etat().IdAutorisChoisie = QString::number(m_gardien);
    QVERIFY(ouvrirEcran());
    const int avant = store::Requete("SELECT ID FROM Autorisation").nombre();
    cliquer(modification ? "CmdModifierAut" : "CmdCreerAut");
    // A new authorisation needs a marked door, so that only the name check can refuse it.
    if (!modification)
        marquer("Hall");
    nom()->setText(saisi);
    cliquer("CmdEnregistrerAut");
    if (refus.isEmpty()) {
        QVERIFY(m_env->dialogues.messages.isEmpty());
        QVERIFY(!m_ecran->enEdition());
        QCOMPARE(store::Requete("SELECT ID FROM Autorisation").nombre(),
                 avant + (modification ? 0 : 1));
        // A new "Entrée Parc" gives two rows with that name; a renamed Gardien gives one.
        QCOMPARE(store::Requete("SELECT ID FROM Autorisation WHERE NOM = ?", {NettoieChaine(saisi)})
                     .nombre(),
                 modification ? 1 : 2);
        return;
    }
    QCOMPARE(m_env->dialogues.textes(), QStringList{refus});
    QVERIFY(m_ecran->enEdition());
    QCOMPARE(nom()->text(), nomApresRefus);
    // On a duplicate the name is selected again, ready to be typed over.
    if (refus.contains("utilisé"))
        QCOMPARE(nom()->selectedText(), nomApresRefus);
    // A refused name writes nothing: the count is unchanged and Gardien keeps its name.
    QCOMPARE(store::Requete("SELECT ID FROM Autorisation").nombre(), avant);
    store::Requete gardien("SELECT NOM FROM Autorisation WHERE ID = ?", {m_gardien});
    QVERIFY(gardien.suivant());
    QCOMPARE(gardien.texte("NOM"), QString("Gardien"));
}

void TestPTV0010::nomAvecGuillemetsEtApostrophes() {
    QVERIFY(ouvrirEcran());
    cliquer("CmdCreerAut");
    marquer("Parking");
    // A name containing an apostrophe and double quotes must be saved and shown unchanged.
    const QString nomSaisi = R"(L'accès "nuit")";
    nom()->setText(nomSaisi);
    cliquer("CmdEnregistrerAut");
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(store::Requete("SELECT ID FROM Autorisation WHERE NOM = ?", {nomSaisi}).nombre(), 1);
    QCOMPARE(nom()->text(), nomSaisi);
}

void TestPTV0010::annulerNEcritRien() {
    etat().IdAutorisChoisie = QString::number(m_residents);
    QVERIFY(ouvrirEcran());
    // Changes the doors and the name, then cancels: nothing is written and the list view shows
    // Résidents as before.
    cliquer("CmdModifierAut");
    marquer("Hall");
    nom()->setText("Autre");
    cliquer("CmdAnnulerAut");
    QVERIFY(!m_ecran->enEdition());
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Au001"));
    QCOMPARE(nom()->text(), QString("Résidents"));
    QCOMPARE(colonne(portes(), 0), (QStringList{"Hall", "Parking"}));
    QCOMPARE(m_ecran->autorisationCourante(), m_residents);
    QCOMPARE(lignesAutoAcces(m_residents),
             (QList<LigneAutoAcces>{{m_hall, 1, 0, m_res}, {m_parking, 0, 1, m_res}}));

    // Cancelling a create returns to the authorisation that was selected before it.
    cliquer("CmdCreerAut");
    marquer("Hall");
    cliquer("CmdAnnulerAut");
    QCOMPARE(m_ecran->autorisationCourante(), m_residents);
    QCOMPARE(nom()->text(), QString("Résidents"));
    QCOMPARE(store::Requete("SELECT ID FROM Autorisation").nombre(), 2);

    // Enter on the focused "Annuler" presses it rather than saving.
    cliquer("CmdModifierAut");
    marquer("Portail");
    auto* annuler = enfant<QPushButton>("CmdAnnulerAut");
    annuler->setFocus();
    QTest::keyClick(annuler, Qt::Key_Return);
    QVERIFY(!m_ecran->enEdition());
    QCOMPARE(lignesAutoAcces(m_residents).size(), 2);
}

void TestPTV0010::activationAbandonneLEdition() {
    etat().IdAutorisChoisie = QString::number(m_residents);
    QVERIFY(ouvrirEcran());
    cliquer("CmdModifierAut");
    // Marks Parking, which Résidents already has, so the unsaved edit removes it.
    marquer("Parking");
    m_ecran->activer(); // the person went to another window and came back
    QVERIFY(!m_ecran->enEdition());
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Au001"));
    QVERIFY(liste()->isVisible());
    // Leaving the edit view through activation selects the first row, Gardien, whatever the
    // preselection.
    QCOMPARE(m_ecran->autorisationCourante(), m_gardien); // the first one
    QCOMPARE(colonne(portes(), 0), QStringList{"Portail"});
    QCOMPARE(lignesAutoAcces(m_residents).size(), 2);

    // In the list view, activation selects the preselected authorisation again.
    etat().IdAutorisChoisie = QString::number(m_residents);
    m_ecran->activer();
    QCOMPARE(m_ecran->autorisationCourante(), m_residents);
    QCOMPARE(liste()->item(1, 0)->background().color(), QColor(192, 192, 192));
}

void TestPTV0010::supprimer() {
    etat().IdAutorisChoisie = QString::number(m_gardien);
    QVERIFY(ouvrirEcran());
    // Cancelled: nothing happens.
    m_env->dialogues.reponses.enqueue(Reponse::Annuler);
    cliquer("CmdSupprimerAut");
    // One question with OK and Cancel, and after Cancel both authorisations are still listed.
    QCOMPARE(m_env->dialogues.textes(), QStringList{"Voulez vous vraiment supprimer ?"});
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Question);
    QCOMPARE(m_env->dialogues.messages[0].boutons, Boutons::OkAnnuler);
    QCOMPARE(colonne(liste(), 0).size(), 2);

    // After OK the authorisation and its door rows are gone.
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    cliquer("CmdSupprimerAut");
    QCOMPARE(store::Requete("SELECT ID FROM Autorisation WHERE ID = ?", {m_gardien}).nombre(), 0);
    QVERIFY(lignesAutoAcces(m_gardien).isEmpty());
    QCOMPARE(colonne(liste(), 0), QStringList{"Résidents"});
    // The row at the same position is selected.
    QCOMPARE(m_ecran->autorisationCourante(), m_residents);
    QCOMPARE(etat().IdAutorisChoisie, QString::number(m_residents));
    QCOMPARE(liste()->item(0, 0)->background().color(), QColor(192, 192, 192));

    // Deleting the only one leaves an empty list.
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    cliquer("CmdSupprimerAut");
    QCOMPARE(liste()->rowCount(), 0);
    QCOMPARE(portes()->rowCount(), 0);
    QVERIFY(nom()->text().isEmpty());
    QCOMPARE(m_ecran->autorisationCourante(), 0);
    QVERIFY(!enfant<QPushButton>("CmdModifierAut")->isEnabled());
    QVERIFY(!enfant<QPushButton>("CmdSupprimerAut")->isEnabled());
}

void TestPTV0010::supprimerRefuseQuandDesClesLUtilisent() {
    const qint32 appart = site::appartement(site::cage(m_res), "A01");
    // A key still uses Gardien, so deletion must be refused.
    site::cle(appart, "7F3A9C21", m_gardien);
    etat().IdAutorisChoisie = QString::number(m_gardien);
    QVERIFY(ouvrirEcran());
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    cliquer("CmdSupprimerAut");
    // The question comes first, then the refusal.
    QCOMPARE(m_env->dialogues.textes(),
             (QStringList{"Voulez vous vraiment supprimer ?",
                          "Cette autorisation est utilisée par une ou plusieurs clés,\r\n"
                          "vous ne pouvez pas la supprimer!"}));
    QCOMPARE(m_env->dialogues.messages[1].icone, Icone::Avertissement);
    QCOMPARE(store::Requete("SELECT ID FROM Autorisation WHERE ID = ?", {m_gardien}).nombre(), 1);
    QCOMPARE(lignesAutoAcces(m_gardien).size(), 1);
    QCOMPARE(liste()->rowCount(), 2);
}

void TestPTV0010::supprimerLaDerniereLigneSelectionneLaPrecedente() {
    // "Zone" sorts last, at row 2, and is preselected.
    const qint32 zone = site::autorisation(m_gest, "Zone", m_res, {{m_hall, 1, 0}});
    etat().IdAutorisChoisie = QString::number(zone);
    QVERIFY(ouvrirEcran());
    QCOMPARE(liste()->item(2, 0)->text(), QString("Zone"));
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    cliquer("CmdSupprimerAut");
    // Deleting the last row selects the one before it, Résidents at row 1.
    QCOMPARE(colonne(liste(), 0), (QStringList{"Gardien", "Résidents"}));
    QCOMPARE(m_ecran->autorisationCourante(), m_residents);
    QCOMPARE(nom()->text(), QString("Résidents"));
    QCOMPARE(liste()->item(1, 0)->background().color(), QColor(192, 192, 192));
}

void TestPTV0010::retourAuMenu() {
    // A placeholder "PTV0003" screen that Retour must bring back.
    Navigation::instance().enregistrer("PTV0003", [] { return new EcranFactice; });
    QVERIFY(Navigation::instance().ouvrir("PTV0003"));
    // The menu closes the screen in front, then opens the authorisations.
    Navigation::instance().fermerEcrans();
    QCOMPARE(etat().EcranPrecedent, QString("PTV0003"));
    QVERIFY(ouvrirEcran());
    // Retour is pressed from the create view to show it works from editing too.
    cliquer("CmdCreerAut"); // from either view
    cliquer("CmdRetour");
    // Retour closes the authorisations and reopens the recorded screen.
    QTRY_VERIFY(!m_ecran);
    QVERIFY(Navigation::instance().ecranCourant());
    QCOMPARE(Navigation::instance().ecranCourant()->objectName(), QString("PTV0003"));

    // Escape does the same; with nothing to go back to, the screen just closes.
    Navigation::instance().fermerEcrans();
    etat().EcranPrecedent.clear();
    QVERIFY(ouvrirEcran());
    QTest::keyClick(liste(), Qt::Key_Escape);
    QTRY_VERIFY(!m_ecran);
}

void TestPTV0010::entreeSurUnBoutonLePresse_data() {
    // True first opens modify on Résidents and marks Portail.
    QTest::addColumn<bool>("edition"); // the edit view is open, with a door marked
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("ferme");
    QTest::newRow("Retour from the edit view") << true << "CmdRetour" << QStringList() << true;
    QTest::newRow("Retour from the list view") << false << "CmdRetour" << QStringList() << true;
    // The question is answered with Cancel, so the screen stays open and nothing is deleted.
    QTest::newRow("Supprimer") << false << "CmdSupprimerAut"
                               << QStringList{"Voulez vous vraiment supprimer ?"} << false;
}

// Enter with the focus on a button presses that button; nothing is saved.
void TestPTV0010::entreeSurUnBoutonLePresse() {
    QFETCH(bool, edition);
    QFETCH(QString, bouton);
    QFETCH(QStringList, messages);
    QFETCH(bool, ferme);
    etat().IdAutorisChoisie = QString::number(m_residents);
    QVERIFY(ouvrirEcran());
    if (edition) {
        cliquer("CmdModifierAut");
        marquer("Portail");
    }
    if (!messages.isEmpty())
        m_env->dialogues.reponses.enqueue(Reponse::Annuler);
    appuyerEntreeSur(enfant<QPushButton>(qPrintable(bouton)));
    QCOMPARE(m_env->dialogues.textes(), messages);
    if (ferme)
        QTRY_VERIFY(!m_ecran);
    else
        QVERIFY(m_ecran && m_ecran->isVisible());
    // Whatever the button did, both authorisations remain and Résidents keeps its two door rows.
    QCOMPARE(store::Requete("SELECT ID FROM Autorisation").nombre(), 2);
    QCOMPARE(lignesAutoAcces(m_residents),
             (QList<LigneAutoAcces>{{m_hall, 1, 0, m_res}, {m_parking, 0, 1, m_res}}));
}

void TestPTV0010::retourDepuisLaFenetreModale() {
    etat().IdAutorisChoisie = QString::number(m_gardien);
    bool vu = false;
    // The timer fires once the event loop runs, here while the modal window is shown; `vu` proves
    // that the body reached the click before ouvrirModal returned.
    QTimer::singleShot(0, this, [&] {
        QWidget* fenetre = QApplication::activeModalWidget();
        QVERIFY(fenetre);
        // The modal screen is reached through the active modal window, not through ouvrirModal's
        // result.
        m_ecran = fenetre->findChild<PTV0010*>();
        QVERIFY(m_ecran);
        QVERIFY(m_ecran->estModal());
        QCOMPARE(m_ecran->autorisationCourante(), m_gardien);
        // Selects Résidents, row 1, just before leaving.
        cliquerCellule(liste(), 1, 0);
        vu = true;
        cliquer("CmdRetour");
    });
    QVERIFY(Navigation::instance().ouvrirModal("PTV0010"));
    QVERIFY(vu);
    QTRY_VERIFY(!m_ecran);
    // The key screen then selects whatever is preselected.
    QCOMPARE(etat().IdAutorisChoisie, QString::number(m_residents));
}

// Back to a residence without authorisations, nothing of the abandoned new one stays on display,
// and there is nothing to modify or delete.
void TestPTV0010::residenceSansAutorisationEffaceLEditionAbandonnee() {
    etat().IdRes = m_autreRes;
    QVERIFY(ouvrirEcran());
    QVERIFY(!enfant<QPushButton>("CmdModifierAut")->isEnabled());
    QVERIFY(!enfant<QPushButton>("CmdSupprimerAut")->isEnabled());
    cliquer("CmdCreerAut");
    nom()->setText("Pas encore");
    // Marks "Entrée", the only door of the other residence.
    marquer("Entrée");
    // Activation drops the unsaved new authorisation; the residence again has nothing to select,
    // so the name and grid are emptied and modify and delete disabled.
    m_ecran->activer();
    QVERIFY(!m_ecran->enEdition());
    QCOMPARE(m_ecran->autorisationCourante(), 0);
    QCOMPARE(nom()->text(), QString());
    QCOMPARE(portes()->rowCount(), 0);
    QVERIFY(!enfant<QPushButton>("CmdModifierAut")->isEnabled());
    QVERIFY(!enfant<QPushButton>("CmdSupprimerAut")->isEnabled());
    // Nothing was written: only the two authorisations from init exist.
    QCOMPARE(compterAutorisations(), 2);
}

// Pressed while the list keeps the keyboard focus (a shortcut, an assistive tool), "Modifier"
// edits the authorisation shown, name and doors alike.
void TestPTV0010::modifierPrendLaLigneCouranteQuelQueSoitLeFocus() {
    QVERIFY(ouvrirEcran());
    for (int ligne = 0; ligne < 2; ++ligne) {
        cliquerCellule(liste(), ligne, 0);
        // The list takes the focus after the click, and the button is pressed by click() without
        // moving the focus to it.
        liste()->setFocus();
        QTRY_VERIFY(liste()->hasFocus());
        const qint32 montree = m_ecran->autorisationCourante();
        const QString attendu = liste()->item(ligne, 0)->text();
        enfant<QPushButton>("CmdModifierAut")->click();
        QVERIFY(m_ecran->enEdition());
        QCOMPARE(m_ecran->autorisationCourante(), montree);
        QCOMPARE(nom()->text(), attendu);
        const bool gardien = montree == m_gardien;
        // Gardien has Portail with the Prox mark and not Hall; Résidents has Hall and not Portail.
        QCOMPARE(colonne(portes(), 1).at(lignePorte("Portail")), gardien ? "X" : "");
        QCOMPARE(colonne(portes(), 1).at(lignePorte("Hall")), gardien ? "" : "X");
        // Cancels so the next pass starts from the list view.
        cliquer("CmdAnnulerAut");
    }
}

// Saving an authorisation that another desk deleted writes nothing, says so and shows the list.
void TestPTV0010::autorisationSupprimeeParUnAutrePoste() {
    etat().IdAutorisChoisie = QString::number(m_gardien);
    QVERIFY(ouvrirEcran());
    cliquer("CmdModifierAut");
    // Deletes the row behind the screen after editing began, as another desk would.
    QVERIFY(store::executer("DELETE FROM Autorisation WHERE ID = ?", {m_gardien}));
    nom()->setText("Gardien de nuit");
    marquer("Hall");
    cliquer("CmdEnregistrerAut");
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Cette autorisation n'existe plus : elle a été supprimée depuis un autre "
                         "poste !"});
    QVERIFY(!m_ecran->enEdition());
    QVERIFY(liste()->isVisible());
    QCOMPARE(colonne(liste(), 0), QStringList{"Résidents"});
    // Only Résidents is left, and the edit wrote no authorisation.
    QCOMPARE(compterAutorisations(), 1);
    // Gardien's door rows remain as init wrote them: the DELETE above removed only the
    // Autorisation row and the save added none.
    QCOMPARE(lignesAutoAcces(m_gardien), (QList<LigneAutoAcces>{{m_portail, 1, 0, m_res}}));
}

void TestPTV0010::controleIllisibleNEcritRien_data() {
    QTest::addColumn<bool>("suppression");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    // Deletion reads the keys before deleting; renaming Cles makes that check fail.
    QTest::newRow("deletion, keys unreadable") << true << "Cles"
                                               << "L'autorisation n'a pas pu être supprimée !";
    // Saving reads the door rows; renaming AutoAcces makes that check fail.
    QTest::newRow("save, door rows unreadable") << false << "AutoAcces"
                                                << "L'autorisation n'a pas pu être enregistrée !";
}

// The check before a write cannot read (a table renamed under the screen): the database's message
// and nothing written, never a check taken as passed.
void TestPTV0010::controleIllisibleNEcritRien() {
    QFETCH(bool, suppression);
    QFETCH(QString, table);
    QFETCH(QString, message);
    etat().IdAutorisChoisie = QString::number(m_gardien);
    QVERIFY(ouvrirEcran());
    // The creation is prepared before the rename, so the grid is already loaded.
    if (!suppression) {
        cliquer("CmdCreerAut");
        nom()->setText("Nouvelle");
        marquer("Hall");
    }
    // Renames the table under the open screen, so only the check before the write meets the
    // missing table.
    QVERIFY(store::executer(QString("ALTER TABLE %1 RENAME TO Ailleurs").arg(table)));
    if (suppression) {
        m_env->dialogues.reponses.enqueue(Reponse::Ok);
        cliquer("CmdSupprimerAut");
    } else {
        cliquer("CmdEnregistrerAut");
    }
    const QStringList textes = m_env->dialogues.textes();
    QVERIFY(!textes.isEmpty());
    // The last message starts with the screen's own text and a CRLF, followed by the database's
    // message naming the missing table.
    QVERIFY2(textes.last().startsWith(message + "\r\n"), qPrintable(textes.last()));
    QVERIFY2(textes.last().contains(EnvironnementTest::messageTableAbsente(table)),
             qPrintable(textes.last()));
    // Restores the table so the counts below can be read and the next test starts from a whole
    // database.
    QVERIFY(store::executer(QString("ALTER TABLE Ailleurs RENAME TO %1").arg(table)));
    // Neither the deletion nor the save went through: two authorisations remain and Gardien's row
    // is unchanged.
    QCOMPARE(compterAutorisations(), 2);
    QCOMPARE(lignesAutoAcces(m_gardien), (QList<LigneAutoAcces>{{m_portail, 1, 0, m_res}}));
}

// Creates the QApplication and runs every private slot in turn; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPTV0010)
#include "TestPTV0010.moc"
