// Automatic apartment creation: the two prompts, the naming rule, the silent stops, the refusal
// of counts that do not fit, and the residence screen opened again on the new apartments.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "registry/CreationAppartements.h"
#include "registry/Ecrans.h"
#include "shell/Declaration.h"
#include "store/Requete.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace registre;
using Saisie = std::optional<QString>;
Q_DECLARE_METATYPE(Saisie)

namespace {
// Builds the summary shown after a creation, with "\r\n" line breaks as the message text has them;
// bilan(1, 3) reads "créés : 1" then "ignorés … : 3".
QString bilan(int creees, int ignorees) {
    return QStringLiteral("Appartements créés : %1\r\nAppartements ignorés car leur nom existe "
                          "déjà dans la résidence : %2")
        .arg(creees)
        .arg(ignorees);
}
} // namespace

// Every test function, and every data row, gets a new environment and a residence "Les Tilleuls"
// with a single stairwell; init builds them and cleanup drops them, so no row sees another row's
// apartments.
class TestCreationAppartements : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Resetting the environment after each row discards its database and queued dialog answers.
    void cleanup() { m_env.reset(); }

    void lectureDuNombre_data();
    void lectureDuNombre();
    void appartementsCreesEtNommes_data();
    void appartementsCreesEtNommes();
    void lesDeuxQuestions();
    void arretsSilencieux_data();
    void arretsSilencieux();
    void nombreTropGrandRefuse_data();
    void nombreTropGrandRefuse();
    void deuxFoisSauteLesNomsExistants();
    void nouvelleResidenceEnregistreeDAbord();
    void nouvelleResidenceSansNomNeDemandeRien();

private:
    // Puts the residence and stairwell made in init into the shared state, then opens screen
    // PTV0003 on them.
    Ecran* ouvrirResidence();
    // The click runs the creation at once. Its answers are read from dialogues.saisies, so they
    // must be queued before the click: the count first, then the root.
    void cliquerCreationAuto(Ecran* e) {
        QTest::mouseClick(e->findChild<QPushButton*>("CmdCreationAuto"), Qt::LeftButton);
    }

    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0;
    // Filled in init; m_cage is written by site::residence through the pointer it is given.
    qint32 m_res = 0;
    qint32 m_cage = 0;
};

void TestCreationAppartements::init() {
    m_env = std::make_unique<EnvironnementTest>();
    // The order matters: the database must exist before the manager is created, and the screens
    // must be registered before ouvrirEcran can open PTV0003.
    m_env->demarrerAvecBase();
    m_env->copierLangues();
    enregistrerEcransRegistry();
    m_gest = m_env->creerGestionnaire(QStringLiteral("claire"), QStringLiteral("secret"));
    m_res = site::residence(m_gest, QStringLiteral("Les Tilleuls"), &m_cage);
    // Screens opened later act for this manager.
    etat().IdGest = m_gest;
}

Ecran* TestCreationAppartements::ouvrirResidence() {
    etat().IdRes = m_res;
    etat().IdCage = m_cage;
    return ouvrirEcran(QStringLiteral("PTV0003"));
}

void TestCreationAppartements::lectureDuNombre_data() {
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<int>("issue");
    QTest::addColumn<int>("nombre");
    QTest::addColumn<int>("largeur");
    // The outcomes are stored as int, so the column compares against int(d.issue).
    const int rien = NombreDemande::Rien;
    const int creer = NombreDemande::Creer;
    const int trop = NombreDemande::TropGrand;
    // largeur is the length of the typed text, not of the value. "10" gives 2, "007" and "2.5"
    // give 3, and "32767.4" gives 7, so padding follows what was typed.
    QTest::newRow("10") << "10" << creer << 10 << 2;
    QTest::newRow("leading zeros") << "007" << creer << 7 << 3;
    QTest::newRow("blank before, not trimmed") << " 5" << creer << 5 << 2;
    QTest::newRow("sign") << "+3" << creer << 3 << 2;
    // Halves round to even: 2.5 gives 2 and 3.5 gives 4, while 4.6 simply rounds to 5.
    QTest::newRow("half to even, down") << "2.5" << creer << 2 << 3;
    QTest::newRow("half to even, up") << "3.5" << creer << 4 << 3;
    QTest::newRow("fraction") << "4.6" << creer << 5 << 3;
    QTest::newRow("exponent") << "1e2" << creer << 100 << 3;
    QTest::newRow("largest count") << "32767" << creer << 32767 << 5;
    // 32767 is the largest count accepted. 32767.4 rounds down and passes, but 32767.5 rounds to
    // 32768 and becomes TropGrand.
    QTest::newRow("largest after rounding") << "32767.4" << creer << 32767 << 7;
    QTest::newRow("one more") << "32768" << trop << 0 << 0;
    QTest::newRow("rounds beyond") << "32767.5" << trop << 0 << 0;
    QTest::newRow("huge") << "1e400" << trop << 0 << 0;
    // Rien covers empty or non-numeric text and any value that rounds to zero or below, including
    // 1e-400 and -1e400.
    QTest::newRow("empty") << "" << rien << 0 << 0;
    QTest::newRow("not a number") << "dix" << rien << 0 << 0;
    QTest::newRow("zero") << "0" << rien << 0 << 0;
    QTest::newRow("rounds to zero") << "0.5" << rien << 0 << 0;
    QTest::newRow("negative") << "-4" << rien << 0 << 0;
    QTest::newRow("hugely negative") << "-1e400" << rien << 0 << 0;
    QTest::newRow("tiny") << "1e-400" << rien << 0 << 0;
}

void TestCreationAppartements::lectureDuNombre() {
    QFETCH(QString, reponse);
    QFETCH(int, issue);
    QFETCH(int, nombre);
    QFETCH(int, largeur);
    const NombreDemande d = lireNombreAppartements(reponse);
    QCOMPARE(int(d.issue), issue);
    // nombre and largeur are checked only when creation goes ahead; other outcomes leave them
    // unchecked.
    if (issue == NombreDemande::Creer) {
        QCOMPARE(d.nombre, nombre);
        QCOMPARE(d.largeur, largeur);
    }
}

// Each name is the root followed by the index, zero-padded to the width. "10" gives A01…A10, "5"
// gives A1…A5, and a cancelled root gives bare numbers, as an empty one does.
void TestCreationAppartements::appartementsCreesEtNommes_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<Saisie>("racine");
    QTest::addColumn<QStringList>("noms");
    QTest::newRow("10 with A") << "10" << Saisie("A")
                               << QStringList{"A01", "A02", "A03", "A04", "A05",
                                              "A06", "A07", "A08", "A09", "A10"};
    QTest::newRow("5 with A") << "5" << Saisie("A") << QStringList{"A1", "A2", "A3", "A4", "A5"};
    QTest::newRow("007 with A") << "007" << Saisie("A")
                                << QStringList{"A001", "A002", "A003", "A004",
                                               "A005", "A006", "A007"};
    QTest::newRow("prefix ending in a hyphen")
        << "3" << Saisie("Bât-") << QStringList{"Bât-1", "Bât-2", "Bât-3"};
    QTest::newRow("blank then 5") << " 5" << Saisie("")
                                  << QStringList{"01", "02", "03", "04", "05"};
    QTest::newRow("cancelled prefix") << "2" << Saisie() << QStringList{"1", "2"};
    // Quotes, apostrophes, "_" and "%" in the root reach the database unchanged.
    QTest::newRow("quotes and wildcards kept")
        << "2" << Saisie("\"B\" l'_%") << QStringList{"\"B\" l'_%1", "\"B\" l'_%2"};
    QTest::newRow("2.5 rounds to 2, width 3")
        << "2.5" << Saisie("C") << QStringList{"C001", "C002"};
}

void TestCreationAppartements::appartementsCreesEtNommes() {
    QFETCH(QString, nombre);
    QFETCH(Saisie, racine);
    QFETCH(QStringList, noms);
    qint32 autreCage = 0;
    site::residence(m_gest, QStringLiteral("Autre"), &autreCage);
    site::appartement(autreCage, QStringLiteral("X"));
    Ecran* e = ouvrirResidence();
    m_env->dialogues.saisies << Saisie(nombre) << racine;
    cliquerCreationAuto(e);

    // Exactly one message, the summary, with zero skipped.
    QCOMPARE(m_env->dialogues.textes(), QStringList{bilan(int(noms.size()), 0)});
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Information);
    QVariantList attendus;
    for (const QString& n : noms)
        attendus << n;
    QCOMPARE(colonne("Appart", "NOM", "IDCAGE = ?", {m_cage}), attendus);
    // Every created apartment has an empty COMMENTS value.
    QCOMPARE(compterLignes("Appart", "IDCAGE = ? AND COMMENTS = ''", {m_cage}), noms.size());
    QCOMPARE(compterLignes("Appart", "IDCAGE = ?", {autreCage}), 1);
    // The residence screen is opened again and lists them.
    QVERIFY(ecranCourant() != e);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
    auto* grille = enfant<QTableWidget>(ecranCourant(), "MsgAppart");
    QCOMPARE(grille->rowCount(), noms.size());
    // The second grid column reads "0" on every new row.
    QCOMPARE(texteColonne(grille, 1), QStringList(noms.size(), QStringLiteral("0")));
    QCOMPARE(etat().IdRes, m_res);
}

void TestCreationAppartements::lesDeuxQuestions() {
    Ecran* e = ouvrirResidence();
    // The answers only let the creation run; the test checks how both questions were put.
    m_env->dialogues.saisies << Saisie("1") << Saisie("A");
    cliquerCreationAuto(e);
    QCOMPARE(m_env->dialogues.titresSaisies,
             (QStringList{"Nombre d'appartements", "Racine commune"}));
    // The count prompt proposes "10" and the root prompt proposes nothing.
    QCOMPARE(m_env->dialogues.valeursProposees, (QStringList{"10", ""}));
    QCOMPARE(m_env->dialogues.invites,
             (QStringList{"La création automatique d'appartements permet\r\n"
                          "de créer en une seule fois tous les appartements\r\n"
                          "de votre résidence.\r\n"
                          "\r\n"
                          "Combien d'appartements voulez-vous créer ?",
                          "Vous pouvez définir une racine commune pour les\r\n"
                          "appartements. Par exemple, si vous définissez 'A'\r\n"
                          "comme racine commune, les appartements\r\n"
                          "se nommeront : 'A01', 'A02', etc...\r\n"
                          "\r\n"
                          "Entrez la racine commune à utiliser :"}));
    QCOMPARE(e->findChild<QPushButton*>("CmdCreationAuto")->toolTip(),
             QStringLiteral("Créer une cage d'escalier"));
    QCOMPARE(e->findChild<QPushButton*>("CmdCreerAppart")->toolTip(),
             QStringLiteral("Créer une cage d'escalier"));
}

void TestCreationAppartements::arretsSilencieux_data() {
    QTest::addColumn<Saisie>("nombre");
    // Each of these answers ends the creation after the first prompt.
    QTest::newRow("cancelled") << Saisie();
    QTest::newRow("empty") << Saisie("");
    QTest::newRow("not a number") << Saisie("douze");
    QTest::newRow("zero") << Saisie("0");
    QTest::newRow("negative") << Saisie("-3");
}

void TestCreationAppartements::arretsSilencieux() {
    QFETCH(Saisie, nombre);
    Ecran* e = ouvrirResidence();
    m_env->dialogues.saisies << nombre << Saisie("A");
    cliquerCreationAuto(e);
    // One prompt only, no message, nothing created, the same screen still open.
    QCOMPARE(m_env->dialogues.invites.size(), 1);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(compterLignes("Appart"), 0);
    QCOMPARE(ecranCourant(), e);
    QVERIFY(e->isVisible());
}

void TestCreationAppartements::nombreTropGrandRefuse_data() {
    QTest::addColumn<QString>("nombre");
    QTest::newRow("32768") << "32768";
    QTest::newRow("40000") << "40000";
    QTest::newRow("32767.5 rounds to 32768") << "32767.5";
}

void TestCreationAppartements::nombreTropGrandRefuse() {
    QFETCH(QString, nombre);
    Ecran* e = ouvrirResidence();
    // A count that is too large is refused after the first prompt with a warning, and nothing is
    // written.
    m_env->dialogues.saisies << Saisie(nombre) << Saisie("A");
    cliquerCreationAuto(e);
    QCOMPARE(m_env->dialogues.invites.size(), 1);
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"On ne peut pas créer plus de 32767 appartements en une fois !"});
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Avertissement);
    QCOMPARE(compterLignes("Appart"), 0);
    QCOMPARE(ecranCourant(), e);
}

// Run again, creation skips the names the stairwell has (compared as the database compares
// them) and says how many it created and skipped.
void TestCreationAppartements::deuxFoisSauteLesNomsExistants() {
    Ecran* e = ouvrirResidence();
    m_env->dialogues.saisies << Saisie("2") << Saisie("A");
    cliquerCreationAuto(e);
    // "a3" is added by hand, in lower case. The second run asks for A1…A4: A1 and A2 exist, and
    // "a3" matches A3 as the database compares names, so three names are skipped and only A4 is
    // created.
    site::appartement(m_cage, QStringLiteral("a3"));
    // Clearing the messages leaves textes() with just this run's summary.
    m_env->dialogues.messages.clear();
    e = ouvrirResidence();
    m_env->dialogues.saisies << Saisie("4") << Saisie("A");
    cliquerCreationAuto(e);
    QCOMPARE(m_env->dialogues.textes(), QStringList{bilan(1, 3)});
    QCOMPARE(colonne("Appart", "NOM"), (QVariantList{"A1", "A2", "a3", "A4"}));
    // Nothing new: nothing to show again, the screen stays.
    m_env->dialogues.messages.clear();
    e = ouvrirResidence();
    m_env->dialogues.saisies << Saisie("2") << Saisie("A");
    cliquerCreationAuto(e);
    // With nothing created the screen is not reopened, so e stays current.
    QCOMPARE(m_env->dialogues.textes(), QStringList{bilan(0, 2)});
    QCOMPARE(compterLignes("Appart"), 4);
    QCOMPARE(ecranCourant(), e);
}

void TestCreationAppartements::nouvelleResidenceEnregistreeDAbord() {
    // With IdRes at 0 the screen edits a new residence. The creation click first saves it under
    // the name typed in TxtNom, then fills its stairwell.
    etat().IdRes = 0;
    Ecran* e = ouvrirEcran(QStringLiteral("PTV0003"));
    e->findChild<QLineEdit*>("TxtNom")->setText(QStringLiteral("Neuve"));
    m_env->dialogues.saisies << Saisie("3") << Saisie("N");
    cliquerCreationAuto(e);
    const qint32 res = etat().IdRes;
    QVERIFY(res != 0 && res != m_res);
    QCOMPARE(valeur("Residence", "NOM", res).toString(), QStringLiteral("Neuve"));
    // IdCage now points at the stairwell of the new residence.
    QCOMPARE(etat().IdCage, colonne("Cage", "ID", "IDRES = ?", {res}).value(0).toInt());
    QCOMPARE(colonne("Appart", "NOM", "IDCAGE = ?", {etat().IdCage}),
             (QVariantList{"N1", "N2", "N3"}));
    // After the screen is reopened, navigation shows the code "Ecran Re003".
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran Re003"));
    QCOMPARE(texteColonne(enfant<QTableWidget>(ecranCourant(), "MsgAppart"), 0),
             (QStringList{"N1", "N2", "N3"}));
}

void TestCreationAppartements::nouvelleResidenceSansNomNeDemandeRien() {
    etat().IdRes = 0;
    Ecran* e = ouvrirEcran(QStringLiteral("PTV0003"));
    m_env->dialogues.saisies << Saisie("3") << Saisie("N");
    cliquerCreationAuto(e);
    // Without a name the creation stops before either prompt, with this single message.
    QCOMPARE(m_env->dialogues.textes(), QStringList{"Le nom de la résidence n'est pas valide !"});
    QVERIFY(m_env->dialogues.invites.isEmpty());
    QCOMPARE(compterLignes("Appart"), 0);
    QCOMPARE(ecranCourant(), e);
}

QTEST_MAIN(TestCreationAppartements)
#include "TestCreationAppartements.moc"
