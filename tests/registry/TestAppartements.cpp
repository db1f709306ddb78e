// Apartment screen: saving and deleting an apartment, its key list with type pictures and colour
// swatches, and the ways to the single key screen.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "keys/DeleguesCles.h"
#include "registry/Ecrans.h"
#include "shell/Declaration.h"
#include "store/Requete.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// In init, each test builds a fresh environment with the manager "claire" and one residence with
// its stairwell, and fills the shared Declaration as if the user had come to it. The test then
// opens the apartment screen PTV0006 and checks database rows, the dialogs recorded in
// m_env->dialogues and the current screen. A test that expects a dialog queues its answer in
// dialogues.reponses before the click that raises it.
class TestAppartements : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Dropping the environment lets the two key-screen slots call cleanup() and init() themselves
    // and run two scenarios on fresh data.
    void cleanup() { m_env.reset(); }

    void nouvelAppartementAffiche();
    void appartementExistantAvecSesCles();
    void clePerdueMarqueeJusquASonRemplacement();
    void celluleDesCles_data();
    void celluleDesCles();
    void nouvelAppartementEnregistreResteOuvert();
    void appartementExistantModifieRetourALaResidence();
    void enregistrementRefuse_data();
    void enregistrementRefuse();
    void nomsAcceptes_data();
    void nomsAcceptes();
    void suppression();
    void suppressionAnnulee();
    void retourVideLEtat();
    void entreeSurUnBoutonLePresse_data();
    void entreeSurUnBoutonLePresse();
    // The navigation keeps what is registered for the whole run: the key screen comes last.
    void sansEcranCleRienNeSOuvre();
    // This slot registers PTV0007 for the rest of the run. QtTest runs slots in declaration order,
    // so it has to stay after sansEcranCleRienNeSOuvre.
    void avecEcranCleLaCleSOuvre();

private:
    // The screen learns which apartment to show from etat().IdAppart, so the id is set before
    // opening. An id of 0 opens a new apartment.
    Ecran* ouvrirAppart(qint32 idAppart);
    // These lookups go by object name and give null when the widget is missing, so a renamed
    // widget stops the test on the first dereference.
    QLineEdit* nom(QWidget* e) { return enfant<QLineEdit>(e, "TxtNom"); }
    QPushButton* bouton(QWidget* e, const char* n) { return enfant<QPushButton>(e, n); }
    QTableWidget* cles(QWidget* e) { return enfant<QTableWidget>(e, "MsgCle"); }
    void clicSurUneCle(bool ecranCleConnu);
    void creerUneCle(bool ecranCleConnu);
    // Stands for the single key screen of the key programming layer.
    void enregistrerEcranCle() {
        Navigation::instance().enregistrer(QStringLiteral("PTV0007"), [] { return new Ecran; });
    }

    // The environment is rebuilt for every test. The three ids below are filled in init from that
    // test's own database.
    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0;
    qint32 m_res = 0;
    qint32 m_cage = 0;
};

void TestAppartements::init() {
    m_env = std::make_unique<EnvironnementTest>();
    // The database has to exist before creerGestionnaire and site::residence insert their rows.
    m_env->demarrerAvecBase();
    m_env->copierLangues();
    enregistrerEcransRegistry();
    m_gest = m_env->creerGestionnaire(QStringLiteral("claire"), QStringLiteral("secret"));
    // The double quotes and the apostrophe in the name check that it reaches the title label
    // unchanged.
    m_res = site::residence(m_gest, QStringLiteral("Le \"Clos\" d'Anne"), &m_cage);
    Declaration& d = etat();
    d.IdGest = m_gest;
    d.IdRes = m_res;
    d.IdCage = m_cage;
    d.NomRes = QStringLiteral("Le \"Clos\" d'Anne");
}

Ecran* TestAppartements::ouvrirAppart(qint32 idAppart) {
    etat().IdAppart = idAppart;
    return ouvrirEcran(QStringLiteral("PTV0006"));
}

void TestAppartements::nouvelAppartementAffiche() {
    Ecran* e = ouvrirAppart(0);
    QCOMPARE(e->windowTitle(), QStringLiteral("L'appartement"));
    // A new apartment shows the code "Ecran Ap001", while an existing one shows "Ecran Ap002".
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran Ap001"));
    QCOMPARE(enfant<QLabel>(e, "LblTitre")->text(),
             QStringLiteral("Résidence : Le \"Clos\" d'Anne"));
    // An apartment that is not saved yet cannot be deleted.
    QVERIFY(!bouton(e, "CmdSupprimerApp")->isEnabled());
    QCOMPARE(cles(e)->rowCount(), 0);
    QCOMPARE(cles(e)->horizontalHeaderItem(0)->text(), QStringLiteral("Série"));
    QCOMPARE(cles(e)->horizontalHeaderItem(1)->text(), QStringLiteral("Type"));
    QCOMPARE(cles(e)->horizontalHeaderItem(2)->text(), QStringLiteral("Couleur"));
    QCOMPARE(bouton(e, "CmdRetour")->toolTip(), QStringLiteral("Retour à une cage"));
    QCOMPARE(bouton(e, "CmdCreerCle")->toolTip(), QStringLiteral("Créer une clé"));
}

void TestAppartements::appartementExistantAvecSesCles() {
    const qint32 a = site::appartement(m_cage, QStringLiteral("B12"));
    // The comment contains quotes and a line break, which must come back in the text field
    // unchanged.
    store::executer("UPDATE Appart SET COMMENTS = ? WHERE ID = ?", {"Famille \"Roux\"\n2e", a});
    const qint32 autre = site::appartement(m_cage, QStringLiteral("B13"));
    const qint32 k1 = site::cle(a, QStringLiteral("0A1B2C3D"), 2, "0");
    // This key belongs to the other apartment, B13, and must not appear in B12's list.
    site::cle(autre, QStringLiteral("FFFF0000"), 2, "0");
    const qint32 k2 = site::cle(a, QStringLiteral("11223344"), 13, "14");

    Ecran* e = ouvrirAppart(a);
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran Ap002"));
    QCOMPARE(nom(e)->text(), QStringLiteral("B12"));
    QCOMPARE(enfant<QPlainTextEdit>(e, "TxtComments")->toPlainText(),
             QStringLiteral("Famille \"Roux\"\n2e"));
    QVERIFY(bouton(e, "CmdSupprimerApp")->isEnabled());
    // Only B12's two keys are listed, in insertion order, and each first cell carries the key's
    // row id under Qt::UserRole.
    QCOMPARE(texteColonne(cles(e), 0), (QStringList{"0A1B2C3D", "11223344"}));
    QCOMPARE(cles(e)->item(0, 0)->data(Qt::UserRole).toInt(), k1);
    QCOMPARE(cles(e)->item(1, 0)->data(Qt::UserRole).toInt(), k2);
    // The disc tag's row is taller than the others.
    QVERIFY(cles(e)->rowHeight(1) > cles(e)->rowHeight(0));
    // Columns take 40 %, 30 % and 30 % of the grid.
    const int largeur = cles(e)->viewport()->width();
    // A tolerance of one pixel covers rounding. For a 301-pixel viewport, 301 * 40 / 100 gives 120
    // in integer division.
    QVERIFY(qAbs(cles(e)->columnWidth(0) - largeur * 40 / 100) <= 1);
    QVERIFY(qAbs(cles(e)->columnWidth(1) - largeur * 30 / 100) <= 1);
}

// A lost key still opens doors until its replacement: struck through in red, the date said.
void TestAppartements::clePerdueMarqueeJusquASonRemplacement() {
    const qint32 a = site::appartement(m_cage, QStringLiteral("B12"));
    const qint32 perdue = site::cle(a, QStringLiteral("0A1B2C3D"), 2, "0");
    const qint32 remplacee = site::cle(a, QStringLiteral("11223344"), 2, "0");
    site::cle(a, QStringLiteral("55667788"), 2, "0");
    // The loss time is fixed in UTC, and the expected text converts it with toLocalTime, so the
    // check does not depend on the machine's time zone.
    const QDateTime le(QDate(2026, 3, 4), QTime(10, 30), Qt::UTC);
    // This loss has no replacement, so its key is the one struck through.
    store::inserer("ClesPerdues", {{"IDGEST", m_gest},
                                   {"IDCLE", perdue},
                                   {"SERIAL", "0A1B2C3D"},
                                   {"DATEPERTE", le.toString(Qt::ISODateWithMs)}});
    // The second loss row points at `remplacee` but names a replacement serial, so that key is
    // listed plainly.
    store::inserer("ClesPerdues", {{"IDGEST", m_gest},
                                   {"IDCLE", remplacee},
                                   {"SERIAL", "99999999"},
                                   {"DATEPERTE", le.toString(Qt::ISODateWithMs)},
                                   {"SERIALREMPLACANT", "11223344"},
                                   {"DATEREMPLACEMENT", le.toString(Qt::ISODateWithMs)}});
    Ecran* e = ouvrirAppart(a);
    QCOMPARE(texteColonne(cles(e), 0), (QStringList{"0A1B2C3D", "11223344", "55667788"}));
    const QString mention =
        QStringLiteral("Perdue le ") + le.toLocalTime().toString("dd/MM/yyyy HH:mm");
    QTableWidgetItem* marquee = cles(e)->item(0, 0);
    QVERIFY(marquee->font().strikeOut());
    QCOMPARE(marquee->toolTip(), mention);
    // The accessible text joins the serial and the loss mention, so a screen reader gets what the
    // strike-through shows.
    QCOMPARE(marquee->data(Qt::AccessibleTextRole).toString(), "0A1B2C3D, " + mention);
    for (int ligne : {1, 2}) {
        QVERIFY(!cles(e)->item(ligne, 0)->font().strikeOut());
        QVERIFY(cles(e)->item(ligne, 0)->toolTip().isEmpty());
    }
}

// The colour is stored as text but expected as an int in the cell's role. An invalid expected
// value means nothing is drawn: type 7 has no picture, and the colours "" and "18" give no swatch
// and no legend. Colour "14" gives the two-part legend "Grise/Bleue".
void TestAppartements::celluleDesCles_data() {
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QVariant>("couleur");
    QTest::addColumn<QVariant>("typeMontre");
    QTest::addColumn<QVariant>("couleurMontree");
    QTest::addColumn<QString>("legende");
    QTest::newRow("fob, black") << QVariant(2) << QVariant("0") << QVariant(2) << QVariant(0)
                                << "Noire";
    QTest::newRow("remote control, red")
        << QVariant(41) << QVariant("3") << QVariant(41) << QVariant(3) << "Rouge";
    QTest::newRow("key shape, grey and blue")
        << QVariant(15) << QVariant("14") << QVariant(15) << QVariant(14) << "Grise/Bleue";
    QTest::newRow("type 7: no picture")
        << QVariant(7) << QVariant("10") << QVariant() << QVariant(10) << "Jaune";
    QTest::newRow("no colour") << QVariant(5) << QVariant("") << QVariant(5) << QVariant() << "";
    QTest::newRow("colour beyond the table")
        << QVariant(14) << QVariant("18") << QVariant(14) << QVariant() << "";
}

void TestAppartements::celluleDesCles() {
    QFETCH(QVariant, type);
    QFETCH(QVariant, couleur);
    QFETCH(QVariant, typeMontre);
    QFETCH(QVariant, couleurMontree);
    QFETCH(QString, legende);
    const qint32 a = site::appartement(m_cage, QStringLiteral("A1"));
    site::cle(a, QStringLiteral("0000ABCD"), type, couleur);
    Ecran* e = ouvrirAppart(a);
    const QTableWidgetItem* celluleType = cles(e)->item(0, 1);
    const QTableWidgetItem* celluleCouleur = cles(e)->item(0, 2);
    QCOMPARE(celluleType->data(kRoleTypeCle), typeMontre);
    QCOMPARE(celluleCouleur->data(kRoleCouleurCle), couleurMontree);
    QCOMPARE(celluleCouleur->toolTip(), legende);
    // The cells hold no text: the picture and the swatch come from role data alone.
    QVERIFY(celluleType->text().isEmpty());
    QVERIFY(celluleCouleur->text().isEmpty());

    // What the cells show: a picture or a swatch is drawn over the cell's background, or nothing.
    const QImage image = cles(e)->viewport()->grab().toImage();
    const auto dessine = [&](int colonne) {
        // The rectangle is inset by 3 pixels on each side, so the grid lines at the cell's edges
        // are not counted as drawing.
        const QRect r = cles(e)->visualItemRect(cles(e)->item(0, colonne)).adjusted(3, 3, -3, -3);
        // The inset top-left pixel serves as the background, and any other colour inside the
        // rectangle counts as drawn.
        const QRgb fond = image.pixel(r.topLeft());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixel(x, y) != fond)
                    return true;
        return false;
    };
    QCOMPARE(dessine(1), typeMontre.isValid());
    QCOMPARE(dessine(2), couleurMontree.isValid());
}

void TestAppartements::nouvelAppartementEnregistreResteOuvert() {
    Ecran* e = ouvrirAppart(0);
    // Typing key by key sends the é as a text event through taper, as a person's input would.
    taper(nom(e), QStringLiteral("C \"3\" l'été"));
    enfant<QPlainTextEdit>(e, "TxtComments")->setPlainText(QStringLiteral("note"));
    // Return in the name field saves the apartment.
    QTest::keyClick(nom(e), Qt::Key_Return);

    QVERIFY(m_env->dialogues.messages.isEmpty());
    // Saving a new apartment writes its new id into the shared state. The test reads the saved row
    // through that id.
    const qint32 id = etat().IdAppart;
    QVERIFY(id != 0);
    QCOMPARE(valeur("Appart", "NOM", id).toString(), QStringLiteral("C \"3\" l'été"));
    QCOMPARE(valeur("Appart", "COMMENTS", id).toString(), QStringLiteral("note"));
    QCOMPARE(valeur("Appart", "IDCAGE", id).toInt(), m_cage);
    // The screen stays, as it was, so that keys can be created at once.
    QCOMPARE(ecranCourant(), e);
    QVERIFY(e->isVisible());
    // The code still reads Ap001 after the save, because the screen was not reopened.
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran Ap001"));
    QVERIFY(!bouton(e, "CmdSupprimerApp")->isEnabled());

    // The next save changes that row and goes back to the residence.
    nom(e)->setText(QStringLiteral("C3"));
    QTest::mouseClick(bouton(e, "CmdEnregistrerApp"), Qt::LeftButton);
    // One row only: the second save updated the first row instead of inserting another.
    QCOMPARE(compterLignes("Appart"), 1);
    QCOMPARE(valeur("Appart", "NOM", id).toString(), QStringLiteral("C3"));
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
    // Leaving the screen resets the apartment in the shared state to 0.
    QCOMPARE(etat().IdAppart, 0);
}

void TestAppartements::appartementExistantModifieRetourALaResidence() {
    const qint32 a = site::appartement(m_cage, QStringLiteral("A1"));
    site::cle(a, QStringLiteral("0000ABCD"), 2, "1");
    Ecran* e = ouvrirAppart(a);
    // Saving under its own name, in another case, is allowed.
    nom(e)->setText(QStringLiteral("a1"));
    enfant<QPlainTextEdit>(e, "TxtComments")->setPlainText(QStringLiteral("vide"));
    QTest::mouseClick(bouton(e, "CmdEnregistrerApp"), Qt::LeftButton);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(valeur("Appart", "NOM", a).toString(), QStringLiteral("a1"));
    QCOMPARE(valeur("Appart", "COMMENTS", a).toString(), QStringLiteral("vide"));
    // Saving an existing apartment leaves its keys in place.
    QCOMPARE(compterLignes("Cles", "IDAPPART = ?", {a}), 1);
    QCOMPARE(etat().IdAppart, 0);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
    // The residence screen's apartment grid already shows the new name.
    QCOMPARE(texteColonne(enfant<QTableWidget>(ecranCourant(), "MsgAppart"), 0), QStringList{"a1"});
}

void TestAppartements::enregistrementRefuse_data() {
    QTest::addColumn<qint32>("ouvert"); // 0: new apartment, 1: the existing "B2"
    QTest::addColumn<QString>("nomTape");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << 0 << ""
                           << "Ce nom d'appartement n'est pas valide !";
    // The name check ignores case: "a \"1\"" is refused because "A \"1\"" exists.
    QTest::newRow("name of another apartment, other case") << 0 << "a \"1\""
                                                           << "Ce nom d'accès est déjà utilisé !";
    QTest::newRow("existing renamed like another") << 1 << "A \"1\""
                                                   << "Ce nom d'accès est déjà utilisé !";
}

void TestAppartements::enregistrementRefuse() {
    QFETCH(qint32, ouvert);
    QFETCH(QString, nomTape);
    QFETCH(QString, message);
    site::appartement(m_cage, QStringLiteral("A \"1\""));
    const qint32 b2 = site::appartement(m_cage, QStringLiteral("B2"));
    Ecran* e = ouvrirAppart(ouvert ? b2 : 0);
    nom(e)->setText(nomTape);
    nom(e)->setFocus();
    QTest::mouseClick(bouton(e, "CmdEnregistrerApp"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Avertissement);
    // After a refusal, no row is added or renamed, and the insertion order stays as seeded.
    QCOMPARE(colonne("Appart", "NOM"), (QVariantList{"A \"1\"", "B2"}));
    QCOMPARE(etat().IdAppart, ouvert ? b2 : 0);
    QCOMPARE(ecranCourant(), e);
    // The typed name stays in the field, so the user can correct it.
    QCOMPARE(nom(e)->text(), nomTape);
}

void TestAppartements::nomsAcceptes_data() {
    QTest::addColumn<QString>("nomTape");
    // A name of three blanks is saved as it was typed.
    QTest::newRow("blanks only, not trimmed") << QStringLiteral("   ");
    QTest::newRow("name of an apartment of another residence") << QStringLiteral("A1");
    // "A_%" is saved even though "AB1" exists in the same stairwell. As a LIKE pattern it would
    // match "AB1", so the check does not treat those characters as wildcards.
    QTest::newRow("LIKE wildcards") << QStringLiteral("A_%");
}

void TestAppartements::nomsAcceptes() {
    QFETCH(QString, nomTape);
    qint32 autreCage = 0;
    site::residence(m_gest, QStringLiteral("Autre"), &autreCage);
    site::appartement(autreCage, QStringLiteral("A1"));
    site::appartement(m_cage, QStringLiteral("AB1"));
    Ecran* e = ouvrirAppart(0);
    nom(e)->setText(nomTape);
    QTest::mouseClick(bouton(e, "CmdEnregistrerApp"), Qt::LeftButton);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(valeur("Appart", "NOM", etat().IdAppart).toString(), nomTape);
    QCOMPARE(valeur("Appart", "IDCAGE", etat().IdAppart).toInt(), m_cage);
}

void TestAppartements::suppression() {
    const qint32 a = site::appartement(m_cage, QStringLiteral("A1"));
    const qint32 garde = site::appartement(m_cage, QStringLiteral("A2"));
    site::cle(a, QStringLiteral("00000001"), 2, "1");
    site::cle(a, QStringLiteral("00000002"), 41, "3");
    const qint32 cleGardee = site::cle(garde, QStringLiteral("00000003"), 2, "1");
    store::inserer("fiches", {{"IDAPPART", a}});
    Ecran* e = ouvrirAppart(a);
    // The Ok answer is queued before the click, and the confirmation dialog takes it.
    m_env->dialogues.reponses << Reponse::Ok;
    QTest::mouseClick(bouton(e, "CmdSupprimerApp"), Qt::LeftButton);

    QCOMPARE(m_env->dialogues.textes(), QStringList{"Voulez vous vraiment supprimer ?"});
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Question);
    QCOMPARE(m_env->dialogues.messages.first().boutons, Boutons::OkAnnuler);
    QCOMPARE(colonne("Appart", "ID"), QVariantList{garde});
    // Only the keys of the deleted apartment go. The key of A2 stays.
    QCOMPARE(colonne("Cles", "ID"), QVariantList{cleGardee});
    // Resident cards are not deleted with their apartment.
    QCOMPARE(compterLignes("fiches", "IDAPPART = ?", {a}), 1);
    QCOMPARE(etat().IdAppart, 0);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
}

void TestAppartements::suppressionAnnulee() {
    const qint32 a = site::appartement(m_cage, QStringLiteral("A1"));
    site::cle(a, QStringLiteral("00000001"), 2, "1");
    Ecran* e = ouvrirAppart(a);
    // With Annuler, nothing is deleted and the screen stays on the same apartment.
    m_env->dialogues.reponses << Reponse::Annuler;
    QTest::mouseClick(bouton(e, "CmdSupprimerApp"), Qt::LeftButton);
    QCOMPARE(compterLignes("Appart"), 1);
    QCOMPARE(compterLignes("Cles"), 1);
    QCOMPARE(ecranCourant(), e);
    QCOMPARE(etat().IdAppart, a);
}

void TestAppartements::entreeSurUnBoutonLePresse_data() {
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("ecranApres");
    QTest::addColumn<QStringList>("messages");
    // Retour goes back to the residence without a dialog. Supprimer, answered with Annuler, stays
    // on PTV0006 after asking.
    QTest::newRow("Retour") << "CmdRetour"
                            << "PTV0003" << QStringList();
    QTest::newRow("Supprimer l'appartement")
        << "CmdSupprimerApp"
        << "PTV0006" << QStringList{QStringLiteral("Voulez vous vraiment supprimer ?")};
}

// Enter with the focus on a button presses that button, not "Enregistrer l'appartement".
void TestAppartements::entreeSurUnBoutonLePresse() {
    QFETCH(QString, bouton);
    QFETCH(QString, ecranApres);
    QFETCH(QStringList, messages);
    const qint32 a = site::appartement(m_cage, QStringLiteral("A1"));
    Ecran* e = ouvrirAppart(a);
    // The unsaved name shows whether Enter saved the apartment: the stored name must stay "A1".
    nom(e)->setText(QStringLiteral("pas enregistré"));
    if (!messages.isEmpty())
        m_env->dialogues.reponses << Reponse::Annuler;
    // `this->` is needed because the fetched QString `bouton` hides the member function of the
    // same name.
    appuyerEntreeSur(this->bouton(e, qPrintable(bouton)));
    QCOMPARE(m_env->dialogues.textes(), messages);
    QCOMPARE(nomEcranCourant(), ecranApres);
    QCOMPARE(valeur("Appart", "NOM", a).toString(), QStringLiteral("A1"));
    QCOMPARE(compterLignes("Appart"), 1);
}

void TestAppartements::retourVideLEtat() {
    const qint32 a = site::appartement(m_cage, QStringLiteral("A1"));
    // Escape in the name field and the Retour button must both leave without saving.
    for (bool parEchap : {false, true}) {
        Ecran* e = ouvrirAppart(a);
        nom(e)->setText(QStringLiteral("pas enregistré"));
        if (parEchap)
            QTest::keyClick(nom(e), Qt::Key_Escape);
        else
            QTest::mouseClick(bouton(e, "CmdRetour"), Qt::LeftButton);
        QCOMPARE(etat().IdAppart, 0);
        QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
        QCOMPARE(valeur("Appart", "NOM", a).toString(), QStringLiteral("A1"));
    }
}

void TestAppartements::clicSurUneCle(bool ecranCleConnu) {
    const qint32 a = site::appartement(m_cage, QStringLiteral("A1"));
    site::cle(a, QStringLiteral("00000001"), 2, "1");
    const qint32 k2 = site::cle(a, QStringLiteral("00000002"), 41, "3");
    Ecran* e = ouvrirAppart(a);
    // IdCle is set to 9 so that the header click can be seen resetting it to 0.
    etat().IdCle = 9;
    // A click on the header clears the key choice and opens nothing.
    cliquerEntete(cles(e));
    QCOMPARE(etat().IdCle, 0);
    QCOMPARE(ecranCourant(), e);

    // Row 1 is k2, since keys are listed in insertion order. The click stores k2 and keeps the
    // apartment in the shared state.
    cliquerLigne(cles(e), 1);
    QCOMPARE(etat().IdCle, k2);
    QCOMPARE(etat().IdAppart, a);
    // When PTV0007 is not registered, the click changes the state but the apartment screen stays
    // current.
    QCOMPARE(nomEcranCourant(),
             ecranCleConnu ? QStringLiteral("PTV0007") : QStringLiteral("PTV0006"));
}

void TestAppartements::creerUneCle(bool ecranCleConnu) {
    // IdCle is set to 9 again, so the test can check that creating a key resets it to 0.
    etat().IdCle = 9;
    Ecran* e = ouvrirAppart(0);
    // A new apartment without a name is refused, and nothing opens.
    QTest::mouseClick(bouton(e, "CmdCreerCle"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes(), QStringList{"Ce nom d'appartement n'est pas valide !"});
    QCOMPARE(compterLignes("Appart"), 0);
    QCOMPARE(ecranCourant(), e);
    QVERIFY(e->isVisible());

    nom(e)->setText(QStringLiteral("A7"));
    QTest::mouseClick(bouton(e, "CmdCreerCle"), Qt::LeftButton);
    // Still one message: the second click saved "A7" without a new dialog.
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QVERIFY(etat().IdAppart != 0);
    QCOMPARE(valeur("Appart", "NOM", etat().IdAppart).toString(), QStringLiteral("A7"));
    // IdCle 0 is what the key screen receives when a new key is to be created.
    QCOMPARE(etat().IdCle, 0);
    QCOMPARE(nomEcranCourant(),
             ecranCleConnu ? QStringLiteral("PTV0007") : QStringLiteral("PTV0006"));
}

void TestAppartements::sansEcranCleRienNeSOuvre() {
    // This slot relies on PTV0007 not being registered yet in this run.
    QVERIFY(!Navigation::instance().connait(QStringLiteral("PTV0007")));
    clicSurUneCle(false);
    // If the first half failed, the second half is skipped. Otherwise cleanup() and init() rebuild
    // a fresh database and shared state for it.
    if (QTest::currentTestFailed())
        return;
    cleanup();
    init();
    creerUneCle(false);
}

void TestAppartements::avecEcranCleLaCleSOuvre() {
    enregistrerEcranCle();
    clicSurUneCle(true);
    if (QTest::currentTestFailed())
        return;
    cleanup();
    init();
    creerUneCle(true);
}

QTEST_MAIN(TestAppartements)
#include "TestAppartements.moc"
