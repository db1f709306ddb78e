// The lost keys screen: the count and rows of the manager's keys not yet replaced (pass keys
// first), the replaced ones on demand, a row opening its key's screen with what that screen needs,
// and a row whose key was deleted refused with its reason.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "keys/ClesPerdues.h"
#include "keys/PTV0020.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "store/JournalModifs.h"
#include "store/Requete.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <QTest>

using perdues::Cible;

class TestPTV0020 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nombreEtLignesNonRemplacees();
    void remplaceesSurDemande();
    void ligneOuvreLEcranDeSaCle_data();
    void ligneOuvreLEcranDeSaCle();
    void cleSupprimeeRefuseeAvecSaRaison();

private:
    // qobject_cast yields null if the opened screen is not a PTV0020, and the tests check for
    // that.
    PTV0020* ouvrir() {
        auto* ecran = qobject_cast<PTV0020*>(ouvrirEcran(ecrans::kClesPerdues));
        return ecran;
    }
    // Reads the display text of one cell in the screen's model.
    QString cellule(PTV0020* e, int ligne, int colonne) const {
        return e->modele().index(ligne, colonne).data().toString();
    }

    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0, m_appart = 0, m_cle = 0, m_passe = 0, m_remplacee = 0;
};

void TestPTV0020::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("gerant", "secret1");
    // Sets the manager recorded as author of the changes made below.
    store::modifs::definirAuteur(m_gest, "gerant");
    etat().IdGest = m_gest;
    qint32 cage = 0;
    site::residence(m_gest, "Les Tilleuls", &cage);
    m_appart = site::appartement(cage, "12");
    m_cle = site::cle(m_appart, "0000AAAA", 2, 3);
    m_remplacee = site::cle(m_appart, "0000CCCC", 2, 3);
    // The pass key row is inserted directly, tied to the manager rather than to an apartment.
    m_passe = store::inserer("Pass", {{"IDGEST", m_gest},
                                      {"NOM", "Gardien"},
                                      {"SERIALGRAVE", "0000EEEE"},
                                      {"TYPE", 2},
                                      {"COULEUR", "1"}});
    // Builds declaration instants at a fixed UTC time on the given day, so the order of
    // declarations is known.
    const auto le = [](int jour) { return QDateTime(QDate(2026, 3, jour), QTime(9, 0), Qt::UTC); };
    // The pass key is declared first, the replaced key second, and the apartment key last, with a
    // comment.
    QVERIFY(perdues::declarer(Cible::cle(m_cle), m_gest, "au marché", le(3)));
    QVERIFY(perdues::declarer(Cible::passe(m_passe), m_gest, {}, le(1)));
    QVERIFY(perdues::declarer(Cible::cle(m_remplacee), m_gest, {}, le(2)));
    // The write-locked transaction wraps the replacement so it is committed by valider.
    store::Transaction t(store::Transaction::Verrou::Ecriture);
    QVERIFY(*perdues::cloreParRemplacement(Cible::cle(m_remplacee), "0000CCCC", "0000DDDD"));
    QVERIFY(t.valider());

    Navigation::instance().enregistrer(ecrans::kClesPerdues, [] { return new PTV0020; });
    // The key screens stand in as empty screens: only which one opens, and with what, matters.
    for (const QString& nom : {ecrans::kCle, ecrans::kClePass})
        Navigation::instance().enregistrer(nom, [] { return new Ecran; });
}

void TestPTV0020::cleanup() {
    Navigation::instance().reinitialiser();
    m_env.reset();
}

// Two keys are lost and not replaced, the pass key and 0000AAAA. 0000CCCC is counted as replaced
// and is not listed.
void TestPTV0020::nombreEtLignesNonRemplacees() {
    PTV0020* e = ouvrir();
    QVERIFY(e);
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Cp001"));
    QCOMPARE(enfant<QLabel>(e, "LblNombre")->text(),
             QString("Clés perdues non remplacées : 2 — remplacées : 1"));
    QCOMPARE(e->modele().rowCount(), 2);
    // The pass key first, though declared earlier.
    QCOMPARE(cellule(e, 0, ModeleClesPerdues::Appartement), QString("Clé pass : Gardien"));
    QCOMPARE(cellule(e, 0, ModeleClesPerdues::Serie), QString("0000EEEE"));
    QCOMPARE(cellule(e, 1, ModeleClesPerdues::Residence), QString("Les Tilleuls"));
    QCOMPARE(cellule(e, 1, ModeleClesPerdues::Appartement), QString("12"));
    QCOMPARE(cellule(e, 1, ModeleClesPerdues::Serie), QString("0000AAAA"));
    QCOMPARE(cellule(e, 1, ModeleClesPerdues::Couleur), QString("Rouge"));
    QCOMPARE(cellule(e, 1, ModeleClesPerdues::Commentaire), QString("au marché"));
    // The expected text is converted to local time, the same way the screen shows it, so the check
    // does not depend on the machine's time zone.
    QCOMPARE(cellule(e, 1, ModeleClesPerdues::Declaree),
             QDateTime(QDate(2026, 3, 3), QTime(9, 0), Qt::UTC)
                 .toLocalTime()
                 .toString("dd/MM/yyyy HH:mm"));
    QVERIFY(cellule(e, 1, ModeleClesPerdues::Remplacante).isEmpty());
}

void TestPTV0020::remplaceesSurDemande() {
    PTV0020* e = ouvrir();
    // Checking the box adds the replaced key after the others. Unchecking it brings the list back
    // to two rows.
    enfant<QCheckBox>(e, "ChkRemplacees")->click();
    QCOMPARE(e->modele().rowCount(), 3);
    QCOMPARE(cellule(e, 2, ModeleClesPerdues::Serie), QString("0000CCCC"));
    QCOMPARE(cellule(e, 2, ModeleClesPerdues::Remplacante), QString("0000DDDD"));
    QVERIFY(!cellule(e, 2, ModeleClesPerdues::RemplaceeLe).isEmpty());
    enfant<QCheckBox>(e, "ChkRemplacees")->click();
    QCOMPARE(e->modele().rowCount(), 2);
}

void TestPTV0020::ligneOuvreLEcranDeSaCle_data() {
    QTest::addColumn<int>("ligne");
    QTest::addColumn<QString>("ecran");
    QTest::newRow("clé pass") << 0 << ecrans::kClePass;
    QTest::newRow("clé d'appartement") << 1 << ecrans::kCle;
}

void TestPTV0020::ligneOuvreLEcranDeSaCle() {
    QFETCH(int, ligne);
    QFETCH(QString, ecran);
    PTV0020* e = ouvrir();
    auto* grille = enfant<QTableView>(e, "GrdPerdues");
    // Clicks the centre of the row's first cell in the table's viewport, as a person would.
    const QRect cellule = grille->visualRect(e->modele().index(ligne, 0));
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, cellule.center());
    QCOMPARE(nomEcranCourant(), ecran);
    // The key screen is told it was opened from the lost keys list.
    QCOMPARE(etat().OrigineEcranCle, kOrigineClesPerdues);
    if (ecran == ecrans::kCle) {
        QCOMPARE(etat().IdCle, m_cle);
        QCOMPARE(etat().IdAppart, m_appart);
    } else {
        QCOMPARE(etat().IdPass, m_passe);
    }
}

void TestPTV0020::cleSupprimeeRefuseeAvecSaRaison() {
    // The key's row is deleted after its loss was declared, yet the loss stays listed.
    QVERIFY(store::executer("DELETE FROM Cles WHERE ID = ?", {m_cle}));
    PTV0020* e = ouvrir();
    QCOMPARE(e->modele().rowCount(), 2);
    // Opening the row keeps the lost keys screen and shows one message explaining the refusal.
    e->ouvrirLigne(1);
    QCOMPARE(nomEcranCourant(), ecrans::kClesPerdues);
    QCOMPARE(m_env->dialogues.textes().size(), 1);
    QVERIFY(m_env->dialogues.textes().constFirst().startsWith("Cette clé n'est plus enregistrée"));
}

QTEST_MAIN(TestPTV0020)
#include "TestPTV0020.moc"
