// Residence list and residence screen: listing, opening, saving with its checks, the deletion
// cascade, the ways in and out and the shared state they leave.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "registry/Ecrans.h"
#include "registry/Residences.h"
#include "shell/Declaration.h"
#include "store/Requete.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// The same name with its ASCII letters in upper case (the database folds ASCII letters only).
QString majusculesAscii(QString nom) {
    for (QChar& c : nom) {
        if (c.unicode() < 128)
            c = c.toUpper();
    }
    return nom;
}
} // namespace

class TestResidences : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_env.reset(); }

    void listeDuGestionnaireParNom_data();
    void listeDuGestionnaireParNom();
    void clicSurUneResidenceOuvreSonEcran();
    void clicSurLEnteteNOuvreRien();
    void creerUneResidenceOuvreUnEcranVide_data();
    void creerUneResidenceOuvreUnEcranVide();
    void nouvelleResidenceEnregistreeAvecSaCage_data();
    void nouvelleResidenceEnregistreeAvecSaCage();
    void enregistrementRefuse_data();
    void enregistrementRefuse();
    void residenceSansSaCageNEstPasEnregistree();
    void residenceExistanteModifieeRetourALaListe();
    void portesListeesParNomAvecLeurType();
    void appartementsListesAvecLeurNombreDeCles();
    void clicsVersPorteEtAppartement();
    void boutonsQuiEnregistrentDAbord_data();
    void boutonsQuiEnregistrentDAbord();
    void entreeEnregistreSaufDansLeCommentaire();
    void entreeSurUnBoutonLePresse_data();
    void entreeSurUnBoutonLePresse();
    void retourVideLEtatEtRouvreLaListe();
    void suppressionAnnuleeNeTouchePasLaBase();
    void suppressionEnCascade();
    void suppressionInterrompueNeLaisseRienAMoitie();

private:
    Ecran* ouvrirResidence(qint32 idRes, qint32 idCage);
    QLineEdit* nom(QWidget* e) { return enfant<QLineEdit>(e, "TxtNom"); }
    QPushButton* bouton(QWidget* e, const char* n) { return enfant<QPushButton>(e, n); }

    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0;
    qint32 m_autreGest = 0;
};

void TestResidences::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_env->copierLangues();
    enregistrerEcransRegistry();
    m_gest = m_env->creerGestionnaire(QStringLiteral("claire"), QStringLiteral("secret"));
    m_autreGest = m_env->creerGestionnaire(QStringLiteral("paul"), QStringLiteral("secret"));
    etat().IdGest = m_gest;
}

Ecran* TestResidences::ouvrirResidence(qint32 idRes, qint32 idCage) {
    etat().IdRes = idRes;
    etat().IdCage = idCage;
    etat().NomRes = registre::NomResidence(idRes).valeur();
    return ouvrirEcran(QStringLiteral("PTV0003"));
}

void TestResidences::listeDuGestionnaireParNom_data() {
    QTest::addColumn<bool>("aspectBravena");
    QTest::addColumn<bool>("entreeVisible");
    QTest::newRow("standard look hides Autorisations") << false << false;
    QTest::newRow("alternate look keeps it") << true << true;
}

void TestResidences::listeDuGestionnaireParNom() {
    QFETCH(bool, aspectBravena);
    QFETCH(bool, entreeVisible);
    etat().AspectBravena = aspectBravena;
    site::residence(m_gest, QStringLiteral("les Pins"), nullptr, QStringLiteral("3 rue Haute"),
                    QStringLiteral("Bât. B"));
    site::residence(m_gest, QStringLiteral("Acacias"), nullptr, QStringLiteral("1 place"));
    site::residence(m_autreGest, QStringLiteral("Chez Paul"));
    site::residence(m_gest, QStringLiteral("Les \"Tilleuls\""));

    Ecran* liste = ouvrirEcran(QStringLiteral("PTV0002"));
    auto* grille = enfant<QTableWidget>(liste, "MsgResidence");
    QVERIFY(grille);
    QCOMPARE(grille->horizontalHeaderItem(0)->text(), QStringLiteral("Nom"));
    QCOMPARE(grille->horizontalHeaderItem(1)->text(), QStringLiteral("Adresse"));
    // Sorted as the database compares names, without regard to case.
    QCOMPARE(texteColonne(grille, 0), (QStringList{"Acacias", "Les \"Tilleuls\"", "les Pins"}));
    QCOMPARE(texteColonne(grille, 1), (QStringList{"1 place ", " ", "3 rue Haute Bât. B"}));
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran Re001"));
    QCOMPARE(Navigation::instance().entreeAutorisationsVisible(), entreeVisible);
    QCOMPARE(liste->windowTitle(), QStringLiteral("Liste des résidences, quartiers, bureaux"));
}

void TestResidences::clicSurUneResidenceOuvreSonEcran() {
    qint32 cageB = 0;
    site::residence(m_gest, QStringLiteral("A"));
    const qint32 b = site::residence(m_gest, QStringLiteral("B l'\"île\""), &cageB,
                                     QStringLiteral("2 quai"), QStringLiteral("Porte 4"));
    store::executer(QStringLiteral("UPDATE Residence SET CP = '75001', VILLE = 'Paris', "
                                   "COMMENTS = 'ligne 1\nligne 2' WHERE ID = ?"),
                    {b});
    Ecran* liste = ouvrirEcran(QStringLiteral("PTV0002"));
    cliquerLigne(enfant<QTableWidget>(liste, "MsgResidence"), 1);

    QCOMPARE(etat().IdRes, b);
    QCOMPARE(etat().IdCage, cageB);
    QCOMPARE(etat().NomRes, QStringLiteral("B l'\"île\""));
    QVERIFY(Navigation::instance().entreeAutorisationsVisible());
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
    Ecran* e = ecranCourant();
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran Re003"));
    QCOMPARE(enfant<QLabel>(e, "LblTitre")->text(), QStringLiteral("Résidence : B l'\"île\""));
    QCOMPARE(nom(e)->text(), QStringLiteral("B l'\"île\""));
    QCOMPARE(enfant<QLineEdit>(e, "TxtAdr")->text(), QStringLiteral("2 quai"));
    QCOMPARE(enfant<QLineEdit>(e, "TxtAdr2")->text(), QStringLiteral("Porte 4"));
    QCOMPARE(enfant<QLineEdit>(e, "TxtCP")->text(), QStringLiteral("75001"));
    QCOMPARE(enfant<QLineEdit>(e, "TxtVille")->text(), QStringLiteral("Paris"));
    QCOMPARE(enfant<QPlainTextEdit>(e, "TxtComments")->toPlainText(),
             QStringLiteral("ligne 1\nligne 2"));
    QVERIFY(bouton(e, "CmdSupprimerRes")->isEnabled());
}

void TestResidences::clicSurLEnteteNOuvreRien() {
    site::residence(m_gest, QStringLiteral("A"));
    etat().IdRes = 42;
    Ecran* liste = ouvrirEcran(QStringLiteral("PTV0002"));
    QVERIFY(!Navigation::instance().entreeAutorisationsVisible());
    cliquerEntete(enfant<QTableWidget>(liste, "MsgResidence"));
    QCOMPARE(etat().IdRes, 0);
    QVERIFY(Navigation::instance().entreeAutorisationsVisible());
    QCOMPARE(ecranCourant(), liste);
    QVERIFY(liste->isVisible());
}

void TestResidences::creerUneResidenceOuvreUnEcranVide_data() {
    QTest::addColumn<bool>("parEntree");
    QTest::newRow("button") << false;
    QTest::newRow("Enter key") << true;
}

void TestResidences::creerUneResidenceOuvreUnEcranVide() {
    QFETCH(bool, parEntree);
    etat().IdRes = 7;
    Ecran* liste = ouvrirEcran(QStringLiteral("PTV0002"));
    if (parEntree)
        QTest::keyClick(enfant<QTableWidget>(liste, "MsgResidence"), Qt::Key_Return);
    else
        QTest::mouseClick(bouton(liste, "CmdCreerRes"), Qt::LeftButton);
    QCOMPARE(etat().IdRes, 0);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
    Ecran* e = ecranCourant();
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran Re002"));
    QCOMPARE(enfant<QLabel>(e, "LblTitre")->text(), QStringLiteral("Résidence : "));
    QVERIFY(nom(e)->text().isEmpty());
    QVERIFY(!bouton(e, "CmdSupprimerRes")->isEnabled());
    QCOMPARE(enfant<QTableWidget>(e, "MsgPorte")->rowCount(), 0);
    QCOMPARE(enfant<QTableWidget>(e, "MsgAppart")->rowCount(), 0);
}

void TestResidences::nouvelleResidenceEnregistreeAvecSaCage_data() {
    QTest::addColumn<QString>("nomTape");
    QTest::newRow("plain") << QStringLiteral("Le Parc");
    QTest::newRow("double quotes") << QStringLiteral("Les \"Tilleuls\"");
    QTest::newRow("apostrophe") << QStringLiteral("L'Orée d'en haut");
    QTest::newRow("LIKE wildcards") << QStringLiteral("100% _bois_");
    QTest::newRow("surrounding blanks kept") << QStringLiteral("  Les  Pins ");
}

void TestResidences::nouvelleResidenceEnregistreeAvecSaCage() {
    QFETCH(QString, nomTape);
    // Another residence whose name differs only by the blanks of the typed one.
    site::residence(m_autreGest, QStringLiteral("Les Pins"));
    etat().IdRes = 0;
    Ecran* e = ouvrirEcran(QStringLiteral("PTV0003"));
    Navigation::instance().afficherEntreeAutorisations(false);
    taper(nom(e), nomTape);
    taper(enfant<QLineEdit>(e, "TxtAdr"), QStringLiteral("12 rue \"du\" Four"));
    taper(enfant<QLineEdit>(e, "TxtAdr2"), QStringLiteral("escalier 'C'"));
    taper(enfant<QLineEdit>(e, "TxtCP"), QStringLiteral("69001"));
    taper(enfant<QLineEdit>(e, "TxtVille"), QStringLiteral("Lyon"));
    enfant<QPlainTextEdit>(e, "TxtComments")->setPlainText(QStringLiteral("gardien\nbadge 50%"));
    QTest::mouseClick(bouton(e, "CmdEnregistrerRes"), Qt::LeftButton);

    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    const qint32 id = etat().IdRes;
    QVERIFY(id != 0);
    QCOMPARE(valeur("Residence", "NOM", id).toString(), nomTape);
    QCOMPARE(valeur("Residence", "IDGEST", id).toInt(), m_gest);
    QCOMPARE(valeur("Residence", "ADR", id).toString(), QStringLiteral("12 rue \"du\" Four"));
    QCOMPARE(valeur("Residence", "ADR2", id).toString(), QStringLiteral("escalier 'C'"));
    QCOMPARE(valeur("Residence", "CP", id).toString(), QStringLiteral("69001"));
    QCOMPARE(valeur("Residence", "VILLE", id).toString(), QStringLiteral("Lyon"));
    QCOMPARE(valeur("Residence", "COMMENTS", id).toString(), QStringLiteral("gardien\nbadge 50%"));
    QCOMPARE(colonne("Cage", "ID", "IDRES = ?", {id}), QVariantList{etat().IdCage});
    QCOMPARE(valeur("Cage", "NOM", etat().IdCage).toString(), nomTape);
    QCOMPARE(etat().NomRes, nomTape);
    QCOMPARE(registre::NomResidence(id).valeur(), nomTape);

    // The screen stays on the new residence, its code label and title as they were.
    QCOMPARE(ecranCourant(), e);
    QVERIFY(e->isVisible());
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran Re002"));
    QCOMPARE(enfant<QLabel>(e, "LblTitre")->text(), QStringLiteral("Résidence : "));
    QVERIFY(bouton(e, "CmdSupprimerRes")->isEnabled());
    QVERIFY(Navigation::instance().entreeAutorisationsVisible());

    // The stored name is found again by the duplicate check, whatever the letter case.
    etat().IdRes = 0;
    Ecran* autre = ouvrirEcran(QStringLiteral("PTV0003"));
    taper(nom(autre), majusculesAscii(nomTape));
    QTest::mouseClick(bouton(autre, "CmdEnregistrerRes"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{QStringLiteral("Ce nom de résidence est déjà utilisée !")});
    QCOMPARE(etat().IdRes, 0);
}

void TestResidences::enregistrementRefuse_data() {
    QTest::addColumn<QString>("nomTape");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("champApres");
    QTest::newRow("empty") << QString() << "Le nom de la résidence n'est pas valide !" << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ")
                                 << "Le nom de la résidence n'est pas valide !" << QString();
    QTest::newRow("another manager's name, other case")
        << QStringLiteral("ACACIAS") << "Ce nom de résidence est déjà utilisée !"
        << QStringLiteral("ACACIAS");
    QTest::newRow("same name, quotes and blanks cleaned in the field")
        << QStringLiteral("Le  \"Clos\"") << "Ce nom de résidence est déjà utilisée !"
        << QStringLiteral("Le \"Clos\"");
}

void TestResidences::enregistrementRefuse() {
    QFETCH(QString, nomTape);
    QFETCH(QString, message);
    QFETCH(QString, champApres);
    site::residence(m_autreGest, QStringLiteral("Acacias"));
    site::residence(m_gest, QStringLiteral("Le  \"Clos\""));
    const int residences = compterLignes("Residence");
    const int cages = compterLignes("Cage");
    etat().IdRes = 0;
    Ecran* e = ouvrirEcran(QStringLiteral("PTV0003"));
    taper(nom(e), nomTape);
    QTest::keyClick(nom(e), Qt::Key_Return);

    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Avertissement);
    QCOMPARE(m_env->dialogues.messages.first().boutons, Boutons::Ok);
    QCOMPARE(nom(e)->text(), champApres);
    QCOMPARE(e->focusWidget(), nom(e));
    if (!champApres.isEmpty())
        QCOMPARE(nom(e)->selectedText(), champApres);
    QCOMPARE(compterLignes("Residence"), residences);
    QCOMPARE(compterLignes("Cage"), cages);
    QCOMPARE(etat().IdRes, 0);
    QCOMPARE(ecranCourant(), e);
    QVERIFY(e->isVisible());
}

void TestResidences::residenceSansSaCageNEstPasEnregistree() {
    QVERIFY(EnvironnementTest::refuserDansLaBase("Cage", "INSERT", "refus"));
    etat().IdRes = 0;
    Ecran* e = ouvrirEcran(QStringLiteral("PTV0003"));
    taper(nom(e), QStringLiteral("Neuve"));
    QTest::mouseClick(bouton(e, "CmdEnregistrerRes"), Qt::LeftButton);
    // The program's text, then the database's own message.
    QCOMPARE(m_env->dialogues.textes().size(), 1);
    QVERIFY(m_env->dialogues.textes().first().startsWith(
        "La base de données a refusé la modification : rien n'a été modifié.\r\n"));
    QVERIFY(m_env->dialogues.textes().first().contains("refus"));
    QCOMPARE(compterLignes("Residence"), 0);
    QCOMPARE(etat().IdRes, 0);
    QVERIFY(!bouton(e, "CmdSupprimerRes")->isEnabled());
}

void TestResidences::residenceExistanteModifieeRetourALaListe() {
    qint32 cage = 0;
    const qint32 id = site::residence(m_gest, QStringLiteral("Vieux nom"), &cage);
    site::residence(m_gest, QStringLiteral("Voisine"));
    Ecran* e = ouvrirResidence(id, cage);
    // Saving again under its own name (other case) is allowed.
    nom(e)->setText(QStringLiteral("VIEUX NOM"));
    enfant<QLineEdit>(e, "TxtVille")->setText(QStringLiteral("Nantes"));
    enfant<QPlainTextEdit>(e, "TxtComments")->setPlainText(QStringLiteral("nouveau"));
    QTest::mouseClick(bouton(e, "CmdEnregistrerRes"), Qt::LeftButton);

    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(valeur("Residence", "NOM", id).toString(), QStringLiteral("VIEUX NOM"));
    QCOMPARE(valeur("Residence", "VILLE", id).toString(), QStringLiteral("Nantes"));
    QCOMPARE(valeur("Residence", "COMMENTS", id).toString(), QStringLiteral("nouveau"));
    // The stairwell keeps the name it was created with.
    QCOMPARE(valeur("Cage", "NOM", cage).toString(), QStringLiteral("Vieux nom"));
    QCOMPARE(compterLignes("Residence"), 2);
    QCOMPARE(etat().IdRes, 0);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0002"));
    // The list hid the entry on opening; the save then shows it again.
    QVERIFY(Navigation::instance().entreeAutorisationsVisible());
}

void TestResidences::portesListeesParNomAvecLeurType() {
    qint32 cage = 0;
    const qint32 id = site::residence(m_gest, QStringLiteral("R"), &cage);
    const qint32 autre = site::residence(m_gest, QStringLiteral("Autre"));
    site::porte(m_gest, id, QStringLiteral("portail"), false, true, QStringLiteral("00000003"));
    site::porte(m_gest, id, QStringLiteral("Hall"), true, false, QStringLiteral("12345678"));
    site::porte(m_gest, id, QStringLiteral("Cave"), false, false, QStringLiteral("87654321"));
    const site::Porte cage2 = site::porte(m_gest, id, QStringLiteral("Escalier"), true, false,
                                          QStringLiteral("11111111"));
    store::executer(QStringLiteral("UPDATE Acces SET IDCAG = 3 WHERE ID = ?"), {cage2.acces});
    site::porte(m_gest, autre, QStringLiteral("Ailleurs"), true, false, QStringLiteral("22222222"));

    Ecran* e = ouvrirResidence(id, cage);
    auto* grille = enfant<QTableWidget>(e, "MsgPorte");
    QCOMPARE(grille->horizontalHeaderItem(0)->text(), QStringLiteral("Nom"));
    QCOMPARE(grille->horizontalHeaderItem(1)->text(), QStringLiteral("N° de canon"));
    QCOMPARE(grille->horizontalHeaderItem(2)->text(), QStringLiteral("Type"));
    QCOMPARE(texteColonne(grille, 0), (QStringList{"Cave", "Hall", "portail"}));
    QCOMPARE(texteColonne(grille, 1), (QStringList{"87654321", "12345678", "00000003"}));
    QCOMPARE(texteColonne(grille, 2), (QStringList{"", "Prox", "HF"}));
}

void TestResidences::appartementsListesAvecLeurNombreDeCles() {
    qint32 cage = 0;
    qint32 autreCage = 0;
    const qint32 id = site::residence(m_gest, QStringLiteral("R"), &cage);
    site::residence(m_gest, QStringLiteral("Autre"), &autreCage);
    const qint32 b2 = site::appartement(cage, QStringLiteral("B2"));
    const qint32 a1 = site::appartement(cage, QStringLiteral("a1"));
    site::appartement(cage, QStringLiteral("C3"));
    const qint32 ailleurs = site::appartement(autreCage, QStringLiteral("A0"));
    for (const char* s : {"0A0B0C0D", "0A0B0C0E", "0A0B0C0F"})
        site::cle(b2, QString::fromLatin1(s), 2, "1");
    site::cle(a1, QStringLiteral("01020304"), 41, "3");
    site::cle(ailleurs, QStringLiteral("FFFFFFFF"), 2, "1");

    Ecran* e = ouvrirResidence(id, cage);
    auto* grille = enfant<QTableWidget>(e, "MsgAppart");
    QCOMPARE(grille->horizontalHeaderItem(0)->text(), QStringLiteral("Nom"));
    QCOMPARE(grille->horizontalHeaderItem(1)->text(), QStringLiteral("Nombre de clés"));
    QCOMPARE(texteColonne(grille, 0), (QStringList{"a1", "B2", "C3"}));
    QCOMPARE(texteColonne(grille, 1), (QStringList{"1", "3", "0"}));
}

void TestResidences::clicsVersPorteEtAppartement() {
    qint32 cage = 0;
    const qint32 id = site::residence(m_gest, QStringLiteral("R"), &cage);
    const site::Porte hall =
        site::porte(m_gest, id, QStringLiteral("Hall"), true, false, "12345678");
    const qint32 a1 = site::appartement(cage, QStringLiteral("A1"));

    Ecran* e = ouvrirResidence(id, cage);
    etat().IdAcces = 99;
    etat().IdAppart = 99;
    cliquerEntete(enfant<QTableWidget>(e, "MsgPorte"));
    cliquerEntete(enfant<QTableWidget>(e, "MsgAppart"));
    QCOMPARE(etat().IdAcces, 0);
    QCOMPARE(etat().IdAppart, 0);
    QCOMPARE(ecranCourant(), e);

    cliquerLigne(enfant<QTableWidget>(e, "MsgPorte"), 0);
    QCOMPARE(etat().IdAcces, hall.acces);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0004"));

    e = ouvrirResidence(id, cage);
    cliquerLigne(enfant<QTableWidget>(e, "MsgAppart"), 0);
    QCOMPARE(etat().IdAppart, a1);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0006"));
    QCOMPARE(etat().IdRes, id);
    QCOMPARE(etat().IdCage, cage);
}

void TestResidences::boutonsQuiEnregistrentDAbord_data() {
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("ecranOuvert");
    QTest::newRow("Ajouter une centrale") << "CmdAjouterCentrale"
                                          << "PTV0004";
    QTest::newRow("Créer un nouvel appartement") << "CmdCreerAppart"
                                                 << "PTV0006";
}

void TestResidences::boutonsQuiEnregistrentDAbord() {
    QFETCH(QString, bouton);
    QFETCH(QString, ecranOuvert);
    etat().IdRes = 0;
    etat().IdAcces = 5;
    etat().IdAppart = 5;
    Ecran* e = ouvrirEcran(QStringLiteral("PTV0003"));
    auto* b = e->findChild<QPushButton*>(bouton);

    // An empty name refuses the save, and nothing opens.
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{QStringLiteral("Le nom de la résidence n'est pas valide !")});
    QCOMPARE(ecranCourant(), e);
    QVERIFY(e->isVisible());
    QCOMPARE(compterLignes("Residence"), 0);

    nom(e)->setText(QStringLiteral("Neuve"));
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QVERIFY(etat().IdRes != 0);
    QCOMPARE(compterLignes("Cage", "IDRES = ?", {etat().IdRes}), 1);
    QCOMPARE(nomEcranCourant(), ecranOuvert);
    QCOMPARE(ecranOuvert == QLatin1String("PTV0004") ? etat().IdAcces : etat().IdAppart, 0);
}

void TestResidences::entreeEnregistreSaufDansLeCommentaire() {
    etat().IdRes = 0;
    Ecran* e = ouvrirEcran(QStringLiteral("PTV0003"));
    taper(nom(e), QStringLiteral("Neuve"));
    auto* commentaire = enfant<QPlainTextEdit>(e, "TxtComments");
    taper(commentaire, QStringLiteral("ligne 1"));
    QTest::keyClick(commentaire, Qt::Key_Return);
    taper(commentaire, QStringLiteral("ligne 2"));
    QCOMPARE(compterLignes("Residence"), 0);
    QTest::keyClick(enfant<QLineEdit>(e, "TxtVille"), Qt::Key_Enter);
    QCOMPARE(compterLignes("Residence"), 1);
    QCOMPARE(valeur("Residence", "COMMENTS", etat().IdRes).toString(),
             QStringLiteral("ligne 1\nligne 2"));
}

void TestResidences::entreeSurUnBoutonLePresse_data() {
    QTest::addColumn<QString>("nomBouton");
    QTest::addColumn<QString>("ecranApres");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("Retour") << "CmdRetour"
                            << "PTV0002" << QStringList();
    QTest::newRow("Supprimer la résidence")
        << "CmdSupprimerRes"
        << "PTV0003" << QStringList{QStringLiteral("Voulez vous vraiment supprimer ?")};
    QTest::newRow("Ajouter une centrale") << "CmdAjouterCentrale"
                                          << "PTV0004" << QStringList();
}

// Enter with the focus on a button presses that button, not "Enregistrer la résidence".
void TestResidences::entreeSurUnBoutonLePresse() {
    QFETCH(QString, nomBouton);
    QFETCH(QString, ecranApres);
    QFETCH(QStringList, messages);
    qint32 cage = 0;
    const qint32 id = site::residence(m_gest, QStringLiteral("R"), &cage);
    Ecran* e = ouvrirResidence(id, cage);
    nom(e)->setText(QStringLiteral("Pas enregistré"));
    if (!messages.isEmpty())
        m_env->dialogues.reponses << Reponse::Annuler;
    appuyerEntreeSur(bouton(e, qPrintable(nomBouton)));
    QCOMPARE(m_env->dialogues.textes(), messages);
    QCOMPARE(nomEcranCourant(), ecranApres);
    QCOMPARE(valeur("Residence", "NOM", id).toString(), QStringLiteral("R"));
}

void TestResidences::retourVideLEtatEtRouvreLaListe() {
    qint32 cage = 0;
    const qint32 id = site::residence(m_gest, QStringLiteral("R"), &cage);
    Ecran* e = ouvrirResidence(id, cage);
    QTest::keyClick(nom(e), Qt::Key_Escape);
    QCOMPARE(etat().IdRes, 0);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0002"));
    QCOMPARE(compterLignes("Residence"), 1);

    e = ouvrirResidence(id, cage);
    QTest::mouseClick(bouton(e, "CmdRetour"), Qt::LeftButton);
    QCOMPARE(etat().IdRes, 0);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0002"));
}

void TestResidences::suppressionAnnuleeNeTouchePasLaBase() {
    qint32 cage = 0;
    const qint32 id = site::residence(m_gest, QStringLiteral("R"), &cage);
    site::appartement(cage, QStringLiteral("A1"));
    Ecran* e = ouvrirResidence(id, cage);
    m_env->dialogues.reponses << Reponse::Annuler;
    QTest::mouseClick(bouton(e, "CmdSupprimerRes"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QCOMPARE(m_env->dialogues.messages.first().texte,
             QStringLiteral("Voulez vous vraiment supprimer ?"));
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Question);
    QCOMPARE(m_env->dialogues.messages.first().boutons, Boutons::OkAnnuler);
    QCOMPARE(compterLignes("Residence"), 1);
    QCOMPARE(compterLignes("Appart"), 1);
    QCOMPARE(ecranCourant(), e);
    QCOMPARE(etat().IdRes, id);
}

namespace {
// Two residences with every kind of dependent row; the test deletes the first.
struct Site {
    qint32 res = 0;
    qint32 cage = 0;
    site::Porte hall;
    site::Porte portail;
    qint32 autorisation = 0;
    qint32 appart = 0;
};

Site creerSite(qint32 gest, const QString& nom) {
    Site s;
    s.res = site::residence(gest, nom, &s.cage);
    s.hall =
        site::porte(gest, s.res, QStringLiteral("Hall"), true, false, QStringLiteral("12345678"));
    s.portail = site::porte(gest, s.res, QStringLiteral("Portail"), false, true,
                            QStringLiteral("87654321"));
    s.autorisation = site::autorisation(gest, nom + QStringLiteral(" résidents"));
    site::autoriser(s.autorisation, s.hall.acces, s.res);
    site::autoriser(s.autorisation, s.portail.acces, s.res);
    s.appart = site::appartement(s.cage, QStringLiteral("A1"));
    site::appartement(s.cage, QStringLiteral("A2"));
    site::cle(s.appart, nom.left(1) + QStringLiteral("0000001"), 2, "1");
    site::cle(s.appart, nom.left(1) + QStringLiteral("0000002"), 41, "3");
    store::inserer("fiches", {{"IDAPPART", s.appart}});
    store::inserer("codeclavier", {{"IDACCES", s.hall.acces}});
    store::inserer("codeouv", {{"IDACCES", s.portail.acces}});
    store::inserer("passres", {{"IDRES", s.res}});
    store::inserer("passcage", {{"IDCAGE", s.cage}});
    store::inserer("cagebornier", {{"IDCAGE", s.cage}});
    return s;
}

// Rows of every table that the deletion of `s` must remove.
int lignesDuSite(const Site& s) {
    const QVariantList r{s.res};
    const QString portes = QStringLiteral("IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)");
    const QString apparts = QStringLiteral(
        "IDAPPART IN (SELECT a.ID FROM Appart a, Cage c WHERE a.IDCAGE = c.ID AND c.IDRES = ?)");
    return compterLignes("Residence", "ID = ?", r) + compterLignes("Cage", "IDRES = ?", r) +
           compterLignes("Acces", "IDRES = ?", r) + compterLignes("Centrale", "IDCENTRALE = ?", r) +
           compterLignes("Bornier", "IDCENTRALE IN (SELECT ID FROM Centrale WHERE IDCENTRALE = ?)",
                         r) +
           compterLignes("Autorisation", "ID = ?", {s.autorisation}) +
           compterLignes("AutoAcces", "C2 = ?", r) + compterLignes("AutoAcces", portes, r) +
           compterLignes("codeclavier", portes, r) + compterLignes("codeouv", portes, r) +
           compterLignes("PassPorte", portes, r) + compterLignes("passres", "IDRES = ?", r) +
           compterLignes("fiches", apparts, r) + compterLignes("Cles", apparts, r) +
           compterLignes("Appart", "IDCAGE = ?", {s.cage}) +
           compterLignes("passcage", "IDCAGE = ?", {s.cage}) +
           compterLignes("cagebornier", "IDCAGE = ?", {s.cage});
}
} // namespace

void TestResidences::suppressionEnCascade() {
    const Site r = creerSite(m_gest, QStringLiteral("Rivoli"));
    const Site s = creerSite(m_autreGest, QStringLiteral("Sablons"));
    // A pass key opening doors of both residences keeps its row and its other door.
    const qint32 pass = store::inserer("Pass", {{"IDGEST", m_gest}, {"NOM", "Pompiers"}});
    store::executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)", {pass, r.hall.acces});
    store::executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)", {pass, s.hall.acces});
    // A door of the residence wired to a terminal of another residence's central unit: that
    // terminal stays, detached.
    const site::Porte prete = site::porte(m_gest, s.res, QStringLiteral("Prêtée"), true, false,
                                          QStringLiteral("55555555"));
    store::executer("UPDATE Acces SET IDRES = ? WHERE ID = ?", {r.res, prete.acces});
    const int lignesS = lignesDuSite(s);
    const int bornierS = compterLignes("Bornier");

    QVERIFY(lignesDuSite(r) > 20);
    Ecran* e = ouvrirResidence(r.res, r.cage);
    m_env->dialogues.reponses << Reponse::Ok;
    QTest::mouseClick(bouton(e, "CmdSupprimerRes"), Qt::LeftButton);

    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QCOMPARE(lignesDuSite(r), 0);
    QCOMPARE(compterLignes("Acces", "ID = ?", {prete.acces}), 0);
    QCOMPARE(valeur("Bornier", "IDACCES", prete.bornier).toInt(), 0);
    QCOMPARE(compterLignes("Centrale", "ID = ?", {prete.centrale}), 1);
    // Nothing of the other residence is touched.
    QCOMPARE(lignesDuSite(s), lignesS);
    QCOMPARE(compterLignes("Bornier"), bornierS - 2);
    QCOMPARE(compterLignes("Pass"), 1);
    QCOMPARE(colonne("PassPorte", "IDACCES", "IDPASS = ?", {pass}), QVariantList{s.hall.acces});
    QCOMPARE(compterLignes("Gestionnaire"), 2);
    // Back to the list, the residence no longer current.
    QCOMPARE(etat().IdRes, 0);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0002"));
    QCOMPARE(enfant<QTableWidget>(ecranCourant(), "MsgResidence")->rowCount(), 0);
}

void TestResidences::suppressionInterrompueNeLaisseRienAMoitie() {
    const Site r = creerSite(m_gest, QStringLiteral("Rivoli"));
    const int avant = lignesDuSite(r);
    // The database refuses the last statement of the cascade.
    QVERIFY(EnvironnementTest::refuserDansLaBase("Residence", "DELETE", "refus"));
    Ecran* e = ouvrirResidence(r.res, r.cage);
    m_env->dialogues.reponses << Reponse::Ok;
    QTest::mouseClick(bouton(e, "CmdSupprimerRes"), Qt::LeftButton);

    QCOMPARE(lignesDuSite(r), avant);
    QCOMPARE(valeur("Bornier", "IDACCES", r.hall.bornier).toInt(), r.hall.acces);
    QVERIFY(m_env->dialogues.textes().last().startsWith(
        "La base de données a refusé la modification : rien n'a été modifié.\r\n"));
    QVERIFY(m_env->dialogues.textes().last().contains("refus"));
    QCOMPARE(ecranCourant(), e);
    QCOMPARE(etat().IdRes, r.res);
}

QTEST_MAIN(TestResidences)
#include "TestResidences.moc"
