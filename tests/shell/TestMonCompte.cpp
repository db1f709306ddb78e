// "Mon compte": the account's fields shown and saved with the creation's checks, the password
// changed (wrong current one, mismatch, too short, done), and the login screen's refusal after
// repeated wrong passwords.
#include "EnvironnementTest.h"

#include "shell/Comptes.h"
#include "shell/Declaration.h"
#include "shell/PTV0014.h"
#include "shell/PTV0018.h"
#include "store/Requete.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// Drives the account screen PTV0018 and the login screen PTV0014 through their widgets, found by
// object name, and checks both the dialog texts recorded by the environment and the Gestionnaire
// row in the database.
class TestMonCompte : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void champsRemplisEtIdentifiantFixe();
    void coordonneesEnregistrees();
    void coordonneesRefusees_data();
    void coordonneesRefusees();
    void changementDuMotDePasse_data();
    void changementDuMotDePasse();
    void connexionRefuseeApresCinqErreurs();

private:
    QLineEdit* champ(const char* nom) const { return m_ecran->findChild<QLineEdit*>(nom); }
    // A real mouse click through QTest, so the button's own clicked handling runs, as it would for
    // a user.
    void cliquer(const char* bouton) {
        QTest::mouseClick(m_ecran->findChild<QPushButton*>(bouton), Qt::LeftButton);
    }
    // The column name is pasted into the SQL text, so a caller passes reserved words already
    // quoted, as with "USER". Returns an empty string when the row is missing.
    QString colonne(const QString& nom) const {
        store::Requete q("SELECT " + nom + " AS VALEUR FROM Gestionnaire WHERE ID = ?", {m_id});
        return q.suivant() ? q.texte("VALEUR") : QString();
    }

    std::unique_ptr<EnvironnementTest> m_env;
    // A QPointer becomes null if the screen is deleted elsewhere, and deleting a null pointer in
    // cleanup does nothing.
    QPointer<PTV0018> m_ecran;
    qint32 m_id = 0;
};

// The account's fields are filled and IdGest is set before PTV0018 is built and shown. The first
// test reads the fields right after init with no other step, so the screen must find the account
// already in place.
void TestMonCompte::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_id = m_env->creerGestionnaire("claire", "secret1");
    QVERIFY(
        store::executer("UPDATE Gestionnaire SET SOCIETE = 'Syndic du Parc', SECTEUR = 'Gestion', "
                        "ADRESSE = '1 rue', CP = '75001', VILLE = 'Paris', PAYS = 'France', "
                        "TEL = '0102030405', EMAIL = 'c@exemple.fr', SIRET = '12345678900011'"));
    etat().IdGest = m_id;
    m_ecran = new PTV0018;
    m_ecran->show();
}

// The screen is deleted before the environment it was built in is torn down.
void TestMonCompte::cleanup() {
    delete m_ecran;
    m_env.reset();
}

void TestMonCompte::champsRemplisEtIdentifiantFixe() {
    QCOMPARE(champ("TxtUser")->text(), QString("claire"));
    QVERIFY(champ("TxtUser")->isReadOnly());
    QCOMPARE(champ("TxtNom")->text(), QString("Martin"));
    QCOMPARE(champ("TxtSociete")->text(), QString("Syndic du Parc"));
    QCOMPARE(champ("TxtSiret")->text(), QString("12345678900011"));
    // The limits of the account creation.
    const QList<std::pair<const char*, int>> limites = {
        {"TxtNom", 40},   {"TxtAdresse", 100}, {"TxtCP", 10}, {"TxtTel", 14},
        {"TxtSiret", 14}, {"TxtPwdActuel", 8}, {"TxtPwd", 8}, {"TxtPwdConfirm", 8}};
    for (const auto& [nom, longueur] : limites)
        QCOMPARE(champ(nom)->maxLength(), longueur);
    for (const char* nom : {"TxtPwdActuel", "TxtPwd", "TxtPwdConfirm"})
        QCOMPARE(champ(nom)->echoMode(), QLineEdit::Password);
    // Opening the screen shows no dialog.
    QVERIFY(m_env->dialogues.messages.isEmpty());
}

void TestMonCompte::coordonneesEnregistrees() {
    // Saved first, so the test can show that saving the account's details leaves the stored
    // password untouched.
    const QString pwd = colonne("PWD");
    champ("TxtSociete")->setText("  Régie   du Lac ");
    champ("TxtAdresse2")->setText("Bât. B");
    cliquer("CmdEnregistrer");
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Les informations du compte sont enregistrées."});
    // The société is cleaned the way NettoieChaine cleans, both in the database and in the field
    // on screen.
    QCOMPARE(colonne("SOCIETE"), QString("Régie du Lac"));
    QCOMPARE(champ("TxtSociete")->text(), QString("Régie du Lac"));
    QCOMPARE(colonne("ADRESSE2"), QString("Bât. B"));
    // USER is a reserved word in SQL, so the column is quoted here.
    QCOMPARE(colonne("\"USER\""), QString("claire"));
    QCOMPARE(colonne("PWD"), pwd);
}

void TestMonCompte::coordonneesRefusees_data() {
    QTest::addColumn<QString>("nomChamp");
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QString>("message");
    QTest::newRow("nom vide") << "TxtNom"
                              << " "
                              << "Ce Champ est obligatoire !";
    QTest::newRow("téléphone en lettres") << "TxtTel"
                                          << "abc"
                                          << "Le Numero de téléphone doit être numerique !";
    QTest::newRow("e-mail sans arobase") << "TxtEmail"
                                         << "c.exemple.fr"
                                         << "Il manque le caractère '@' dans l' adresse email !";
    QTest::newRow("siret vide") << "TxtSiret"
                                << ""
                                << "Ce Champ est obligatoire !";
}

// TxtSociete is changed as well, so the unchanged SOCIETE column proves that nothing at all was
// written when one check fails. enregistrer is called directly for its return value, and exactly
// one message must be shown.
void TestMonCompte::coordonneesRefusees() {
    QFETCH(QString, nomChamp);
    QFETCH(QString, valeur);
    QFETCH(QString, message);
    const QString avant = colonne("SOCIETE");
    champ("TxtSociete")->setText("Autre");
    champ(qPrintable(nomChamp))->setText(valeur);
    QVERIFY(!m_ecran->enregistrer());
    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    QCOMPARE(colonne("SOCIETE"), avant);
}

// A current password of " " is not tried, but an empty one and an empty new one both give the
// required-field message. "abc" has 3 characters, which is under the minimum of 4 shown in the
// message.
void TestMonCompte::changementDuMotDePasse_data() {
    QTest::addColumn<QString>("actuel");
    QTest::addColumn<QString>("nouveau");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("valable"); // the password that logs in afterwards
    QTest::newRow("actuel vide") << ""
                                 << "neuf1"
                                 << "neuf1"
                                 << "Le mot de passe est obligatoire !"
                                 << "secret1";
    QTest::newRow("actuel faux") << "mauvais"
                                 << "neuf1"
                                 << "neuf1"
                                 << "Le mot de passe actuel est incorrect !"
                                 << "secret1";
    QTest::newRow("différents") << "secret1"
                                << "neuf1"
                                << "neuf2"
                                << "Le deuxième mot de passe est différent du premier !"
                                << "secret1";
    QTest::newRow("trop court") << "secret1"
                                << "abc"
                                << "abc"
                                << "Le mot de passe doit comporter au moins 4 caractères !"
                                << "secret1";
    QTest::newRow("nouveau vide") << "secret1"
                                  << ""
                                  << ""
                                  << "Le mot de passe est obligatoire !"
                                  << "secret1";
    QTest::newRow("fait") << "secret1"
                          << "neuf1"
                          << "neuf1"
                          << "Le mot de passe a été changé."
                          << "neuf1";
}

void TestMonCompte::changementDuMotDePasse() {
    QFETCH(QString, actuel);
    QFETCH(QString, nouveau);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    QFETCH(QString, valable);
    champ("TxtPwdActuel")->setText(actuel);
    champ("TxtPwd")->setText(nouveau);
    champ("TxtPwdConfirm")->setText(confirmation);
    cliquer("CmdChangerMotDePasse");
    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    // Both passwords are tried after the click. Only the one in the valable column finds the
    // account's ID, and the other finds 0, so a refused change leaves the old password working.
    for (const QString& essai : {QString("secret1"), QString("neuf1")})
        QCOMPARE(*chercherCompte("claire", essai), essai == valable ? m_id : 0);
    // Done: the fields are emptied, no password stays on the screen.
    if (valable != "secret1") {
        for (const char* nom : {"TxtPwdActuel", "TxtPwd", "TxtPwdConfirm"})
            QVERIFY(champ(nom)->text().isEmpty());
    }
}

// The loop stops one short of kEchecsAvantAttente wrong passwords. Then the dialogs are cleared,
// so only the messages from the two attempts that follow are counted.
void TestMonCompte::connexionRefuseeApresCinqErreurs() {
    PTV0014 connexion;
    auto* identifiant = connexion.findChild<QLineEdit*>("TxtIdentifiant");
    auto* motDePasse = connexion.findChild<QLineEdit*>("TxtMotDePasse");
    identifiant->setText("claire");
    for (int i = 0; i < kEchecsAvantAttente - 1; ++i) {
        motDePasse->setText("mauvais");
        QVERIFY(!connexion.connecter());
    }
    m_env->dialogues.effacer();
    // The fifth wrong password, then the right one: both refused, saying until when.
    for (const QString& essai : {QString("mauvais"), QString("secret1")}) {
        motDePasse->setText(essai);
        QVERIFY(!connexion.connecter());
        // IdGest was set to the account in init, yet it must read 0 after each refused attempt, so
        // a refusal leaves no one logged in.
        QCOMPARE(etat().IdGest, 0);
    }
    const QStringList textes = m_env->dialogues.textes();
    QCOMPARE(textes.size(), 2);
    QCOMPARE(textes.at(0), textes.at(1));
    QVERIFY2(textes.at(0).startsWith("Trop de mots de passe erronés pour cet identifiant :\r\n"
                                     "nouvel essai possible à partir de "),
             qPrintable(textes.at(0)));
    // The refusal time is stored as ISO text with milliseconds. It is converted to local time and
    // to hours, minutes and seconds, which is the form the message must end with, followed by a
    // full stop.
    store::Requete q("SELECT REFUSE FROM EchecsConnexion");
    QVERIFY(q.suivant());
    const QString heure = QDateTime::fromString(q.texte("REFUSE"), Qt::ISODateWithMs)
                              .toLocalTime()
                              .toString("HH:mm:ss");
    QVERIFY2(textes.at(0).endsWith(heure + "."), qPrintable(textes.at(0)));
}

QTEST_MAIN(TestMonCompte)
#include "TestMonCompte.moc"
