// The login screen: automatic login at start, the login and account checks in their order.
#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/MotDePasse.h"
#include "shell/Navigation.h"
#include "shell/PTV0001.h"
#include "shell/PTV0014.h"
#include "store/Requete.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
// The residence list stands in for the real one, which another layer provides.
class EcranListe : public Ecran {
public:
    // Constructing this screen only sets its displayed code; init registers it under "PTV0002", so
    // a successful login has a screen to navigate to without loading anything else.
    EcranListe() { AffichCodeEcran("Ecran Re001"); }
};
} // namespace

// Each slot runs between init and cleanup, so every test starts from a fresh environment and
// database whose settings give the automatic login password 2580.
class TestConnexion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void connexionAutomatiqueAvecLeMotDePasseParametre();
    void connexionAutomatiqueSansCompteUnSeulMessage();
    void verificationsDeConnexion_data();
    void verificationsDeConnexion();
    void identifiantNettoyeEtSansCasse();
    void identifiantInconnuVerifieCommeUnMauvaisMotDePasse_data();
    void identifiantInconnuVerifieCommeUnMauvaisMotDePasse();
    void identifiantDeQuaranteCaracteres();
    void sansParametreLeMotDePasseParDefaut();
    void entreeUneSeuleConnexion();
    void entreeSurUnBoutonLePresse_data();
    void entreeSurUnBoutonLePresse();
    void passageEntreLesPanneaux();
    void verificationsDuCompte_data();
    void verificationsDuCompte();
    void compteCreeConnecteEtMotDePasseHache();

private:
    // Looks up a line edit by object name inside the current login screen, so m_ecran must be set
    // first. findChild returns null for an unknown name, so the callers depend on the screen
    // keeping these object names.
    QLineEdit* champ(const char* nom) const { return m_ecran->findChild<QLineEdit*>(nom); }
    void ouvrir();
    void remplirCompteValide();

    std::unique_ptr<EnvironnementTest> m_env;
    // A QPointer becomes null once the screen deletes itself after a successful login.
    // identifiantNettoyeEtSansCasse waits on exactly that, and cleanup's delete then does nothing.
    QPointer<PTV0014> m_ecran;
};

void TestConnexion::init() {
    m_env = std::make_unique<EnvironnementTest>();
    // The settings file is written before the environment starts, so the login screen finds
    // MotDePasseConnexion=2580 to prefill the password field.
    m_env->ecrireFichier("Portiva.ini", "[System]\nMotDePasseConnexion=2580\n");
    m_env->demarrerAvecBase();
    // Login navigates to "PTV0002"; without this factory it would have nothing to open.
    Navigation::instance().enregistrer("PTV0002", [] { return new EcranListe; });
}

// The screen goes first and the main window instance second: several tests assert that
// PTV0001::instance() is null, so one left over would make the next test fail.
void TestConnexion::cleanup() {
    delete m_ecran;
    delete PTV0001::instance();
    m_env.reset();
}

// The window is shown and made active before returning, because key clicks and the
// QApplication::focusWidget() checks only work on the active window.
void TestConnexion::ouvrir() {
    m_ecran = new PTV0014;
    m_ecran->show();
    QApplication::setActiveWindow(m_ecran);
    QVERIFY(QTest::qWaitForWindowActive(m_ecran));
}

// The constructor alone prefills "admin" and the 2580 setting, without showing the window.
// connecter() then logs in directly: no message, the main window opens with its first entry
// pressed, and navigation lands on PTV0002.
void TestConnexion::connexionAutomatiqueAvecLeMotDePasseParametre() {
    const qint32 id = m_env->creerGestionnaire("admin", "2580");
    m_ecran = new PTV0014;
    QCOMPARE(champ("TxtIdentifiant")->text(), QString("admin"));
    QCOMPARE(champ("TxtMotDePasse")->text(), QString("2580"));
    QVERIFY(m_ecran->connecter());
    QCOMPARE(etat().IdGest, id);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QVERIFY(PTV0001::instance());
    QVERIFY(PTV0001::instance()->entree(0)->estEnfonce());
    QVERIFY(Navigation::instance().ecranCourant());
    QCOMPARE(Navigation::instance().ecranCourant()->objectName(), QString("PTV0002"));
}

// With the prefilled password wrong, automatic login shows exactly one warning, leaves IdGest at 0
// and opens no main window.
void TestConnexion::connexionAutomatiqueSansCompteUnSeulMessage() {
    m_env->creerGestionnaire("admin", "autre");
    m_ecran = new PTV0014;
    QVERIFY(!m_ecran->connecter());
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"L'identifiant ou le mot de passe est incorrect !"});
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Avertissement);
    QCOMPARE(etat().IdGest, 0);
    QVERIFY(!PTV0001::instance());
}

// The rows fix the order of the checks. For example, with both fields empty only the identifier
// message appears. Blanks count as empty. A wrong password and an unknown identifier get the same
// message, with focus on the identifier.
void TestConnexion::verificationsDeConnexion_data() {
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("texteIdentifiant"); // the identifier field afterwards
    QTest::newRow("both empty: identifier first") << ""
                                                  << ""
                                                  << "L'identifiant est obligatoire !"
                                                  << "TxtIdentifiant"
                                                  << "";
    QTest::newRow("blanks only") << "   "
                                 << "2580"
                                 << "L'identifiant est obligatoire !"
                                 << "TxtIdentifiant"
                                 << "   ";
    QTest::newRow("empty password") << "admin"
                                    << ""
                                    << "Le mot de passe est obligatoire !"
                                    << "TxtMotDePasse"
                                    << "admin";
    // "  a  b " is trimmed and its inner run of blanks is collapsed to "a b", which is 3
    // characters, under the minimum of 4. The cleaned text is also written back into the field.
    QTest::newRow("short identifier, cleaned in the field")
        << "  a  b "
        << "2580"
        << "L'identifiant doit comporter au moins 4 caractères !"
        << "TxtIdentifiant"
        << "a b";
    QTest::newRow("short password") << "admin"
                                    << "258"
                                    << "Le mot de passe doit comporter au moins 4 caractères !"
                                    << "TxtMotDePasse"
                                    << "admin";
    QTest::newRow("wrong password") << "admin"
                                    << "0000"
                                    << "L'identifiant ou le mot de passe est incorrect !"
                                    << "TxtIdentifiant"
                                    << "admin";
    QTest::newRow("unknown identifier") << "inconnu"
                                        << "2580"
                                        << "L'identifiant ou le mot de passe est incorrect !"
                                        << "TxtIdentifiant"
                                        << "inconnu";
}

void TestConnexion::verificationsDeConnexion() {
    QFETCH(QString, identifiant);
    QFETCH(QString, motDePasse);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, texteIdentifiant);
    m_env->creerGestionnaire("admin", "2580");
    ouvrir();
    champ("TxtIdentifiant")->setText(identifiant);
    champ("TxtMotDePasse")->setText(motDePasse);
    // A real click on Connexion, not a call to connecter(), so the button wiring is tested too.
    // Exactly one message is expected, and the screen must stay visible.
    QTest::mouseClick(m_ecran->findChild<QPushButton*>("CmdConnexion"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(champ("TxtIdentifiant")->text(), texteIdentifiant);
    QVERIFY(!PTV0001::instance());
    QVERIFY(m_ecran->isVisible());
}

void TestConnexion::identifiantNettoyeEtSansCasse() {
    const qint32 id = m_env->creerGestionnaire("Le Gardien", "secret1");
    ouvrir();
    // The length limits are checked on the fields: 40 characters for the identifier and 8 for the
    // password.
    QCOMPARE(champ("TxtIdentifiant")->maxLength(), 40);
    QCOMPARE(champ("TxtMotDePasse")->maxLength(), 8);
    // "  le   GARDIEN " is trimmed and its blanks collapsed to "le GARDIEN", which matches "Le
    // Gardien" whatever the case.
    champ("TxtIdentifiant")->setText("  le   GARDIEN ");
    champ("TxtMotDePasse")->setText("secret1");
    QTest::keyClick(champ("TxtMotDePasse"), Qt::Key_Return);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(etat().IdGest, id);
    QVERIFY(PTV0001::instance());
    // The screen is deleted later, through the event loop, so QTRY_VERIFY keeps processing events
    // until the QPointer turns null.
    QTRY_VERIFY(!m_ecran); // closed and deleted
}

void TestConnexion::identifiantInconnuVerifieCommeUnMauvaisMotDePasse_data() {
    QTest::addColumn<QString>("identifiant");
    QTest::newRow("mauvais mot de passe") << "claire";
    QTest::newRow("identifiant inconnu") << "inconnu";
}

void TestConnexion::identifiantInconnuVerifieCommeUnMauvaisMotDePasse() {
    QFETCH(QString, identifiant);
    m_env->creerGestionnaire("claire", "secret1");
    store::Requete q("SELECT PWD FROM Gestionnaire");
    QVERIFY(q.suivant());
    const QString stocke = q.texte("PWD");
    QStringList verifies;
    // The witness records each hash handed to the password check. The lambda captures the local
    // list by reference.
    definirTemoinVerification([&](const QString& hache) { verifies << hache; });
    ouvrir();
    champ("TxtIdentifiant")->setText(identifiant);
    champ("TxtMotDePasse")->setText("mauvais");
    const bool connecte = m_ecran->connecter();
    // The witness is removed before any assertion can return early. Otherwise it would outlive the
    // local list it writes to.
    definirTemoinVerification({});
    QVERIFY(!connecte);
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"L'identifiant ou le mot de passe est incorrect !"});
    // One Argon2id verification either way, at the cost of the stored hashes: the time taken
    // does not tell whether the identifier exists.
    QCOMPARE(verifies.size(), 1);
    // Keeps the text between the first and fourth '$' of an encoded hash: the algorithm, version
    // and cost fields, without the salt and digest. Equal parameters mean equal verification cost.
    const auto parametres = [](const QString& hache) { return hache.section('$', 1, 3); };
    QCOMPARE(parametres(verifies.first()), parametres(stocke));
    // A known identifier is checked against its own stored hash. An unknown one is checked against
    // a different hash with the same parameters.
    QCOMPARE(verifies.first() == stocke, identifiant == "claire");
}

// An account may have a 40-character identifier: its manager can type it all to log in.
void TestConnexion::identifiantDeQuaranteCaracteres() {
    // "gestionnaire." has 13 characters; adding 27 'x' makes exactly 40.
    const QString identifiant = QString("gestionnaire.") + QString(27, QChar('x'));
    QCOMPARE(identifiant.size(), 40);
    const qint32 id = m_env->creerGestionnaire(identifiant, "secret1");
    ouvrir();
    champ("TxtIdentifiant")->clear();
    // Typing 42 characters one by one goes through maxLength, which drops the last two.
    QTest::keyClicks(champ("TxtIdentifiant"), identifiant + "yz"); // two too many
    QCOMPARE(champ("TxtIdentifiant")->text(), identifiant);
    champ("TxtMotDePasse")->setText("secret1");
    QVERIFY(m_ecran->connecter());
    QCOMPARE(etat().IdGest, id);
}

// Without the setting (no Portiva.ini, or an older one) the field holds the documented default, so
// start-up tells of a wrong password rather than of a missing one.
void TestConnexion::sansParametreLeMotDePasseParDefaut() {
    // This rewrites the file init created, now without MotDePasseConnexion, before the screen is
    // built.
    m_env->ecrireFichier("Portiva.ini", "[System]\nLangue=Fr\n");
    m_env->creerGestionnaire("admin", "autre");
    m_ecran = new PTV0014;
    // The field still holds 2580, so the failure below is a wrong-password refusal, not an
    // empty-password one.
    QCOMPARE(champ("TxtMotDePasse")->text(), QString("2580"));
    QVERIFY(!m_ecran->connecter());
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"L'identifiant ou le mot de passe est incorrect !"});
}

// Enter in a login field logs in once: one refusal, not one per way of handling the key.
void TestConnexion::entreeUneSeuleConnexion() {
    m_env->creerGestionnaire("admin", "2580");
    ouvrir();
    champ("TxtMotDePasse")->setText("0000");
    champ("TxtMotDePasse")->setFocus();
    // Return with the focus in the password field must give exactly one refusal message, not one
    // for each handler that sees the key.
    QTest::keyClick(champ("TxtMotDePasse"), Qt::Key_Return);
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"L'identifiant ou le mot de passe est incorrect !"});
    QVERIFY(!PTV0001::instance());
}

void TestConnexion::entreeSurUnBoutonLePresse_data() {
    QTest::addColumn<bool>("panneauCompte"); // the account panel is shown first
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("panneauApres");
    // The first row starts from the login panel; the "Retour" row opens the account panel first.
    QTest::newRow("Créer un compte") << false << "CmdCreerCompte"
                                     << "FraCompte";
    QTest::newRow("Retour") << true << "CmdRetour"
                            << "FraConnexion";
}

// Enter with the focus on a button presses that button, not "Connexion".
void TestConnexion::entreeSurUnBoutonLePresse() {
    QFETCH(bool, panneauCompte);
    QFETCH(QString, bouton);
    QFETCH(QString, panneauApres);
    m_env->creerGestionnaire("admin", "2580");
    ouvrir();
    if (panneauCompte)
        m_ecran->afficherCompte();
    auto* cible = m_ecran->findChild<QPushButton*>(bouton);
    cible->setFocus();
    QCOMPARE(QApplication::focusWidget(), cible);
    // Return on a focused button only activates that button: no login is tried, so there is no
    // message, IdGest stays 0 and no main window opens.
    QTest::keyClick(cible, Qt::Key_Return);
    QVERIFY(m_ecran->findChild<QWidget*>(panneauApres)->isVisible());
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(etat().IdGest, 0);
    QVERIFY(!PTV0001::instance());
}

void TestConnexion::passageEntreLesPanneaux() {
    ouvrir();
    auto* connexion = m_ecran->findChild<QWidget*>("FraConnexion");
    auto* compte = m_ecran->findChild<QWidget*>("FraCompte");
    QVERIFY(connexion->isVisible() && !compte->isVisible());
    QTest::mouseClick(m_ecran->findChild<QPushButton*>("CmdCreerCompte"), Qt::LeftButton);
    // Creating an account hides the login panel, shows the account panel and puts the focus on the
    // new identifier field.
    QVERIFY(!connexion->isVisible() && compte->isVisible());
    QCOMPARE(QApplication::focusWidget(), champ("TxtUser"));
    QCOMPARE(champ("TxtUser")->maxLength(), 40);
    QTest::keyClicks(champ("TxtUser"), "nouveau");
    // Escape goes back to the login panel with the focus on TxtIdentifiant.
    QTest::keyClick(champ("TxtUser"), Qt::Key_Escape);
    QVERIFY(connexion->isVisible() && !compte->isVisible());
    QCOMPARE(QApplication::focusWidget(), champ("TxtIdentifiant"));
    QTest::mouseClick(m_ecran->findChild<QPushButton*>("CmdCreerCompte"), Qt::LeftButton);
    // Text typed before Escape is kept when the account panel is shown again.
    QCOMPARE(champ("TxtUser")->text(), QString("nouveau"));
}

// Every account field gets a valid value, so each verificationsDuCompte row can spoil exactly one
// field and reach its own message. TxtAdresse2 and TxtFax stay empty; the successful save in
// compteCreeConnecteEtMotDePasseHache shows they are optional.
void TestConnexion::remplirCompteValide() {
    const QList<std::pair<const char*, QString>> valeurs = {
        {"TxtUser", "claire"},        {"TxtPwd", "abcd"},
        {"TxtPwdConfirm", "abcd"},    {"TxtNom", "Martin"},
        {"TxtPrenom", "Claire"},      {"TxtSociete", "Syndic du Parc"},
        {"TxtSecteur", "Gestion"},    {"TxtAdresse", "1 rue"},
        {"TxtAdresse2", ""},          {"TxtCP", "75001"},
        {"TxtVille", "Paris"},        {"TxtPays", "France"},
        {"TxtTel", "0102030405"},     {"TxtFax", ""},
        {"TxtEmail", "c@exemple.fr"}, {"TxtSiret", "12345678900011"}};
    for (const auto& [nom, valeur] : valeurs)
        champ(nom)->setText(valeur);
}

void TestConnexion::verificationsDuCompte_data() {
    QTest::addColumn<QString>("nomChamp");
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString vide = "Ce Champ est obligatoire !";
    QTest::newRow("empty identifier") << "TxtUser"
                                      << " "
                                      << "L'identifiant est obligatoire !"
                                      << "TxtUser";
    QTest::newRow("short identifier") << "TxtUser"
                                      << "abc"
                                      << "L 'identifiant doit comporter au moins 4 caractères !"
                                      << "TxtUser";
    // " ADMIN " is trimmed and compared without case, so it collides with the existing "admin"
    // even though the password differs.
    QTest::newRow("identifier taken, other case and password")
        << "TxtUser"
        << " ADMIN "
        << "Cet identifiant est déjà utilisé !"
        << "TxtUser";
    QTest::newRow("empty password") << "TxtPwd"
                                    << ""
                                    << "Le mot de passe est obligatoire !"
                                    << "TxtPwd";
    QTest::newRow("short password") << "TxtPwd"
                                    << "abc"
                                    << "Le mot de passe doit comporter au moins 4 caractères !"
                                    << "TxtPwd";
    QTest::newRow("empty confirmation") << "TxtPwdConfirm"
                                        << ""
                                        << "Le mot de passe est obligatoire !"
                                        << "TxtPwdConfirm";
    QTest::newRow("short confirmation") << "TxtPwdConfirm"
                                        << "ab"
                                        << "Le mot de passe doit comporter au moins 4 caractères !"
                                        << "TxtPwdConfirm";
    // The confirmation is compared with case: "ABCD" against "abcd" is refused.
    QTest::newRow("confirmation differs in case")
        << "TxtPwdConfirm"
        << "ABCD"
        << "Le deuxième mot de passe est différent du premier !"
        << "TxtPwdConfirm";
    QTest::newRow("empty last name") << "TxtNom"
                                     << "  " << vide << "TxtNom";
    QTest::newRow("empty country") << "TxtPays"
                                   << "" << vide << "TxtPays";
    QTest::newRow("empty telephone") << "TxtTel"
                                     << "" << vide << "TxtTel";
    QTest::newRow("telephone with letters") << "TxtTel"
                                            << "01AB"
                                            << "Le Numero de téléphone doit être numerique !"
                                            << "TxtTel";
    // Uses the current locale's decimal separator, giving "01,02" under a comma locale or "01.02"
    // under a dot one. This reaches the whole-number message instead of the digits-only one.
    QTest::newRow("telephone with a separator")
        << "TxtTel" << QString("01") + QLocale().decimalPoint() + "02"
        << "Le Numero de téléphone  est un nombre entier !"
        << "TxtTel";
    QTest::newRow("fax with a blank") << "TxtFax"
                                      << "01 02"
                                      << "Le Numero de fax doit être numerique !"
                                      << "TxtFax";
    QTest::newRow("empty e-mail") << "TxtEmail"
                                  << "" << vide << "TxtEmail";
    QTest::newRow("e-mail without at sign") << "TxtEmail"
                                            << "c.exemple.fr"
                                            << "Il manque le caractère '@' dans l' adresse email !"
                                            << "TxtEmail";
    QTest::newRow("empty registration number") << "TxtSiret"
                                               << "" << vide << "TxtSiret";
    QTest::newRow("registration number with letters") << "TxtSiret"
                                                      << "12AB"
                                                      << "Le Numero de Siret doit être numerique !"
                                                      << "TxtSiret";
}

void TestConnexion::verificationsDuCompte() {
    QFETCH(QString, nomChamp);
    QFETCH(QString, valeur);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    m_env->creerGestionnaire("admin", "2580");
    ouvrir();
    m_ecran->afficherCompte();
    remplirCompteValide();
    // The field name is converted to Latin-1 bytes because champ takes a const char*.
    champ(nomChamp.toLatin1())->setText(valeur);
    QTest::mouseClick(m_ecran->findChild<QPushButton*>("CmdEnregistrer"), Qt::LeftButton);
    // Exactly one message is expected, so each row also shows that no earlier check fires on the
    // otherwise valid form.
    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Only the "admin" row created above exists afterwards, so a refused form writes nothing.
    QCOMPARE(store::Requete("SELECT * FROM Gestionnaire").nombre(), 1);
    QCOMPARE(etat().IdGest, 0);
}

void TestConnexion::compteCreeConnecteEtMotDePasseHache() {
    ouvrir();
    m_ecran->afficherCompte();
    remplirCompteValide();
    // The quotes test that values reach the database intact. The identifier is expected trimmed
    // with its blanks collapsed, and Societe's double blank becomes one.
    champ("TxtUser")->setText(R"(  "le"   gérant' )");
    champ("TxtPwd")->setText(R"(a"b'c)");
    champ("TxtPwdConfirm")->setText(R"(a"b'c)");
    champ("TxtSociete")->setText(R"(Syndic "Le  Parc")");
    QTest::mouseClick(m_ecran->findChild<QPushButton*>("CmdEnregistrer"), Qt::LeftButton);
    QVERIFY(m_env->dialogues.messages.isEmpty());

    store::Requete q("SELECT * FROM Gestionnaire");
    QVERIFY(q.suivant());
    QCOMPARE(etat().IdGest, q.entier("ID"));
    QCOMPARE(q.texte("USER"), QString(R"("le" gérant')"));
    QCOMPARE(q.texte("SOCIETE"), QString(R"(Syndic "Le Parc")"));
    // An empty optional field compares equal to an empty QString, whether it comes back null or
    // "".
    QCOMPARE(q.texte("FAX"), QString());
    // The stored PWD must differ from the typed text and still pass verifierMotDePasse, so it is
    // stored as a hash.
    QVERIFY(q.texte("PWD") != R"(a"b'c)");
    QVERIFY(verifierMotDePasse(q.texte("PWD"), R"(a"b'c)"));
    QVERIFY(PTV0001::instance());

    // The new account logs in with the quotes in its identifier and password.
    delete PTV0001::instance();
    // IdGest is reset so that the comparison after the second login proves that login set it. The
    // row read into q is still the one compared.
    etat().IdGest = 0;
    ouvrir();
    champ("TxtIdentifiant")->setText(R"("le" gérant')");
    champ("TxtMotDePasse")->setText(R"(a"b'c)");
    QVERIFY(m_ecran->connecter());
    QCOMPARE(etat().IdGest, q.entier("ID"));
}

QTEST_MAIN(TestConnexion)
#include "TestConnexion.moc"
