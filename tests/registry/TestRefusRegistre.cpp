// What the registry screens do when the database says no: a row another desk deleted while it was
// on screen, a read that fails under the screen, and a door saved without a kind.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "registry/Ecrans.h"
#include "registry/Residences.h"
#include "shell/Declaration.h"
#include "store/Requete.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestRefusRegistre : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_env.reset(); }

    void nomDeResidence();
    void porteSansTypeRefusee();
    void ligneSupprimeeParUnAutrePoste_data();
    void ligneSupprimeeParUnAutrePoste();
    void controleIllisibleNEcritRien_data();
    void controleIllisibleNEcritRien();
    void suppressionDePorteSurControleIllisible();

private:
    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0;
    qint32 m_res = 0;
    qint32 m_cage = 0;
    site::Porte m_porte;
    qint32 m_appart = 0;
};

namespace {
const QString kEcritureRefusee =
    QStringLiteral("La base de données a refusé la modification : rien n'a été modifié.");

// Rows of every table the registry screens write.
int lignesDuRegistre() {
    int n = 0;
    for (const char* table : {"Residence", "Cage", "Acces", "Centrale", "Bornier", "Appart"})
        n += compterLignes(QString::fromLatin1(table));
    return n;
}
} // namespace

void TestRefusRegistre::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_env->copierLangues();
    enregistrerEcransRegistry();
    m_gest = m_env->creerGestionnaire(QStringLiteral("claire"), QStringLiteral("secret"));
    m_res = site::residence(m_gest, QStringLiteral("Les Tilleuls"), &m_cage);
    m_porte =
        site::porte(m_gest, m_res, QStringLiteral("Hall"), true, false, QStringLiteral("12345678"));
    m_appart = site::appartement(m_cage, QStringLiteral("A1"));
    Declaration& d = etat();
    d.IdGest = m_gest;
    d.IdRes = m_res;
    d.IdCage = m_cage;
    d.NomRes = QStringLiteral("Les Tilleuls");
}

void TestRefusRegistre::nomDeResidence() {
    QCOMPARE(registre::NomResidence(m_res).valeur(), QStringLiteral("Les Tilleuls"));
    QCOMPARE(registre::NomResidence(m_res + 1).cause(), store::Cause::Absente);
    QCOMPARE(registre::NomResidence(0).cause(), store::Cause::Absente);
}

// A door without a kind would be a central unit that no authorisation can include.
void TestRefusRegistre::porteSansTypeRefusee() {
    etat().IdAcces = 0;
    Ecran* e = ouvrirEcran(QStringLiteral("PTV0004"));
    const int avant = lignesDuRegistre();
    enfant<QCheckBox>(e, "ChkProx")->setChecked(false);
    enfant<QCheckBox>(e, "ChkHF")->setChecked(false);
    enfant<QLineEdit>(e, "TxtNom")->setText(QStringLiteral("Cave"));
    enfant<QLineEdit>(e, "TxtSerie")->setText(QStringLiteral("87654321"));
    enfant<QPushButton>(e, "CmdEnregistrer")->click();
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Veuillez cocher le type de la centrale (proximité ou HF) !"});
    QCOMPARE(lignesDuRegistre(), avant);
    QCOMPARE(ecranCourant(), e);
    // With a kind, the same door is saved.
    enfant<QCheckBox>(e, "ChkHF")->setChecked(true);
    enfant<QPushButton>(e, "CmdEnregistrer")->click();
    QCOMPARE(compterLignes("Acces", "NOM = 'Cave' AND HF = 1 AND LECT = 0"), 1);
}

void TestRefusRegistre::ligneSupprimeeParUnAutrePoste_data() {
    QTest::addColumn<QString>("ecran");
    QTest::addColumn<QString>("suppression");
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("retour");
    QTest::newRow("residence") << "PTV0003"
                               << "DELETE FROM Residence"
                               << "CmdEnregistrerRes"
                               << "Cette résidence n'existe plus : elle a été supprimée depuis un "
                                  "autre poste !"
                               << "PTV0002";
    QTest::newRow("door") << "PTV0004"
                          << "DELETE FROM Acces"
                          << "CmdEnregistrer"
                          << "Cet accès n'existe plus : il a été supprimé depuis un autre poste !"
                          << "PTV0003";
    QTest::newRow("door's central unit")
        << "PTV0004"
        << "DELETE FROM Centrale"
        << "CmdEnregistrer"
        << "Cet accès n'existe plus : il a été supprimé depuis un autre poste !"
        << "PTV0003";
    QTest::newRow("apartment") << "PTV0006"
                               << "DELETE FROM Appart"
                               << "CmdEnregistrerApp"
                               << "Cet appartement n'existe plus : il a été supprimé depuis un "
                                  "autre poste !"
                               << "PTV0003";
}

// Saving a row that another desk deleted changes nothing, says so and goes back to the list.
void TestRefusRegistre::ligneSupprimeeParUnAutrePoste() {
    QFETCH(QString, ecran);
    QFETCH(QString, suppression);
    QFETCH(QString, bouton);
    QFETCH(QString, message);
    QFETCH(QString, retour);
    etat().IdAcces = m_porte.acces;
    etat().IdAppart = m_appart;
    Ecran* e = ouvrirEcran(ecran);
    QVERIFY(store::executer(suppression));
    const int avant = lignesDuRegistre();
    auto* nom = enfant<QLineEdit>(e, "TxtNom");
    nom->setText(nom->text() + QStringLiteral(" bis"));
    enfant<QPushButton>(e, qPrintable(bouton))->click();
    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    QCOMPARE(lignesDuRegistre(), avant);
    QCOMPARE(compterLignes("Centrale", "SERIE <> '12345678'"), 0);
    QCOMPARE(nomEcranCourant(), retour);
}

void TestRefusRegistre::controleIllisibleNEcritRien_data() {
    QTest::addColumn<QString>("ecran");
    QTest::addColumn<QString>("sabotage");
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("cause");
    QTest::newRow("new door, doors renamed")
        << "PTV0004"
        << "ALTER TABLE Acces RENAME TO AccesAilleurs"
        << "CmdEnregistrer" << EnvironnementTest::messageTableAbsente("Acces");
    QTest::newRow("new residence, database closed") << "PTV0003"
                                                    << ""
                                                    << "CmdEnregistrerRes"
                                                    << "";
    QTest::newRow("new apartment, apartments renamed")
        << "PTV0006"
        << "ALTER TABLE Appart RENAME TO AppartAilleurs"
        << "CmdEnregistrerApp" << EnvironnementTest::messageTableAbsente("Appart");
}

// The name check of a save cannot read: the database's message, nothing written, the screen stays.
void TestRefusRegistre::controleIllisibleNEcritRien() {
    QFETCH(QString, ecran);
    QFETCH(QString, sabotage);
    QFETCH(QString, bouton);
    QFETCH(QString, cause);
    etat().IdRes = ecran == QStringLiteral("PTV0003") ? 0 : m_res;
    etat().IdAcces = 0;
    etat().IdAppart = 0;
    Ecran* e = ouvrirEcran(ecran);
    const int avant = lignesDuRegistre();
    if (sabotage.isEmpty())
        store::base().close();
    else
        QVERIFY(store::executer(sabotage));
    enfant<QLineEdit>(e, "TxtNom")->setText(QStringLiteral("Nouveau"));
    if (auto* code = enfant<QLineEdit>(e, "TxtSerie"))
        code->setText(QStringLiteral("87654321"));
    enfant<QPushButton>(e, qPrintable(bouton))->click();
    const QStringList textes = m_env->dialogues.textes();
    QCOMPARE(textes.size(), 1);
    QVERIFY2(textes.first().startsWith(kEcritureRefusee + QStringLiteral("\r\n")),
             qPrintable(textes.first()));
    QVERIFY2(textes.first().contains(cause), qPrintable(textes.first()));
    QCOMPARE(ecranCourant(), e);
    if (sabotage.isEmpty())
        QVERIFY(store::ouvrirBase(m_env->emplacement(), QString()));
    else
        QVERIFY(
            store::executer(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                .arg(sabotage.section(' ', 5, 5), sabotage.section(' ', 2, 2))));
    QCOMPARE(lignesDuRegistre(), avant);
}

// The deletion check of a door (is an authorisation using it?) cannot read: nothing deleted.
void TestRefusRegistre::suppressionDePorteSurControleIllisible() {
    etat().IdAcces = m_porte.acces;
    Ecran* e = ouvrirEcran(QStringLiteral("PTV0004"));
    QVERIFY(store::executer(QStringLiteral("ALTER TABLE AutoAcces RENAME TO AutoAccesAilleurs")));
    m_env->dialogues.reponses << Reponse::Ok;
    enfant<QPushButton>(e, "CmdSupprimer")->click();
    const QStringList textes = m_env->dialogues.textes();
    QCOMPARE(textes.size(), 2);
    QVERIFY2(textes.last().startsWith(kEcritureRefusee), qPrintable(textes.last()));
    QVERIFY2(textes.last().contains(QStringLiteral("AutoAcces")), qPrintable(textes.last()));
    QCOMPARE(compterLignes("Acces", "ID = ?", {m_porte.acces}), 1);
    QCOMPARE(compterLignes("Centrale", "ID = ?", {m_porte.centrale}), 1);
    QCOMPARE(ecranCourant(), e);
}

QTEST_MAIN(TestRefusRegistre)
#include "TestRefusRegistre.moc"
