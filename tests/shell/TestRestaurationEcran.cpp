// The backup screen's restore runs on a thread of its own: the windows keep answering while it
// copies or waits for another desk, a waiting window says so, and a desk that keeps its
// transaction past the lock wait makes it give up with the "used by another desk" message, the
// database unchanged and open. Runs on the SQLite file and, in the `_pg` run, on the test server.
#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "shell/PTV0017.h"
#include "store/Base.h"
#include "store/Dialecte.h"
#include "store/Requete.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString kQuestion =
    "Etes vous sûr de restaurer votre base,\r\nvos anciennes données seront supprimées ?";
const QString kRestauree = "La base de données a été restaurée avec succès !";
const QString kOccupee = "La base de données est utilisée par un autre poste : elle n'a pas été "
                         "restaurée.\r\nRéessayez quand il aura terminé.";
const QString kAttente = "La base de données est utilisée par un autre poste : la restauration "
                         "attend qu'il ait terminé...";
const QString kPoste = QStringLiteral("autre-poste");

QStringList residences() {
    store::Requete q("SELECT NOM FROM Residence ORDER BY NOM");
    QStringList noms;
    while (q.suivant())
        noms << q.texte("NOM");
    return noms;
}

} // namespace

class TestRestaurationEcran : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void restaurationSurUnFilALui();
    void attenteDUnAutrePoste_data();
    void attenteDUnAutrePoste();

private:
    // A backup of the database as it is now, made with the screen, of the store's type.
    QString sauvegarder();
    void restaurer(const QString& copie);
    QDialog* fenetreAttente() const { return m_ecran->findChild<QDialog*>("FenRestauration"); }
    // The text of the waiting window now shown (the check and the restore have one each).
    QString texteAttente() const {
        const auto* texte = m_ecran->findChild<QLabel*>("LblRestauration");
        return texte ? texte->text() : QString();
    }

    std::unique_ptr<EnvironnementTest> m_env;
    QPointer<PTV0017> m_ecran;
};

void TestRestaurationEcran::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    etat().IdGest = m_env->creerGestionnaire("claire", "secret1");
    store::inserer("Residence", {{"IDGEST", etat().IdGest}, {"NOM", "Les Tilleuls"}});
    Navigation::instance().enregistrer("PTV0017", [] { return new PTV0017; });
    m_ecran = qobject_cast<PTV0017*>(Navigation::instance().ouvrir("PTV0017"));
    QVERIFY(m_ecran);
}

void TestRestaurationEcran::cleanup() {
    if (m_ecran) {
        QTRY_VERIFY_WITH_TIMEOUT(!m_ecran->restaurationEnCours(), 60000);
        m_ecran->close();
    }
    QTRY_VERIFY(!m_ecran);
    store::fermerBase(kPoste);
    store::definirAttenteVerrou(5000);
    m_env.reset();
}

QString TestRestaurationEcran::sauvegarder() {
    const QString copie =
        m_env->chemin(m_env->emplacement().estServeur() ? "copie.dump" : "copie.mdb");
    m_ecran->findChild<QRadioButton*>("OptSauvegarder")->click();
    m_ecran->findChild<QLineEdit*>("TxtFichSauvRest")->setText(copie);
    QTest::mouseClick(m_ecran->findChild<QPushButton*>("CmdValider"), Qt::LeftButton);
    if (m_env->dialogues.textes() != QStringList{"La base de données a été sauvegardée avec "
                                                 "succès !"})
        qWarning() << "backup failed:" << m_env->dialogues.textes();
    m_env->dialogues.effacer();
    return copie;
}

void TestRestaurationEcran::restaurer(const QString& copie) {
    m_ecran->findChild<QRadioButton*>("OptRestaurer")->click();
    m_ecran->findChild<QLineEdit*>("TxtFichSauvRest")->setText(copie);
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    QTest::mouseClick(m_ecran->findChild<QPushButton*>("CmdValider"), Qt::LeftButton);
}

void TestRestaurationEcran::restaurationSurUnFilALui() {
    const QString copie = sauvegarder();
    store::executer("DELETE FROM Residence");
    store::inserer("Residence", {{"NOM", "Le Parc"}});

    restaurer(copie);
    // Valider has returned with the backup being checked: the question, then the restore, come
    // through the event loop, behind a waiting window that keeps every other window away.
    QVERIFY(m_ecran->restaurationEnCours());
    QVERIFY(fenetreAttente() && fenetreAttente()->isVisible());
    QCOMPARE(fenetreAttente()->windowModality(), Qt::ApplicationModal);
    QCOMPARE(texteAttente(), QString("Vérification de la sauvegarde..."));
    QCOMPARE(m_env->dialogues.textes(), QStringList{});
    // A second Valider meanwhile starts nothing.
    QTest::mouseClick(m_ecran->findChild<QPushButton*>("CmdValider"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_ecran->restaurationEnCours(), 60000);
    QCOMPARE(m_env->dialogues.textes(), (QStringList{kQuestion, kRestauree}));
    QVERIFY(!fenetreAttente());
    QVERIFY(store::baseOuverte());
    QCOMPARE(residences(), QStringList{"Les Tilleuls"});
    // The restore's row in the change journal was written on the connection opened again.
    store::Requete journal("SELECT COUNT(*) AS N FROM JournalModifs WHERE ACTION LIKE 'Restaur%'");
    QVERIFY(journal.suivant());
    QCOMPARE(journal.valeur("N").toInt(), 1);
}

void TestRestaurationEcran::attenteDUnAutrePoste_data() {
    QTest::addColumn<bool>("ecriture");
    QTest::addColumn<bool>("posteTermine");
    QTest::newRow("un poste écrit, garde sa transaction") << true << false;
    QTest::newRow("un poste lit, garde sa transaction") << false << false;
    QTest::newRow("un poste écrit, termine pendant l'attente") << true << true;
    QTest::newRow("un poste lit, termine pendant l'attente") << false << true;
}

void TestRestaurationEcran::attenteDUnAutrePoste() {
    QFETCH(bool, ecriture);
    QFETCH(bool, posteTermine);
    const QString copie = sauvegarder();
    store::executer("DELETE FROM Residence");
    const QStringList avant = residences();
    // Long enough to see the wait, short enough for a test.
    store::definirAttenteVerrou(posteTermine ? 20000 : 1500);

    // Another desk in the middle of a transaction on the same database.
    QSqlDatabase poste =
        store::ouvrirConnexion(m_env->emplacement(), kPoste, store::Acces::LectureEcriture);
    QVERIFY2(poste.isOpen(), qPrintable(poste.lastError().text()));
    QString erreur;
    QVERIFY2(ecriture ? store::dialecte::commencerEcriture(poste, &erreur) : poste.transaction(),
             qPrintable(erreur));
    {
        QSqlQuery q(poste);
        QVERIFY(q.exec(ecriture ? "INSERT INTO Residence (NOM) VALUES ('Pendant')"
                                : "SELECT COUNT(*) FROM Residence"));
    }

    int tours = 0;
    QTimer compteur;
    connect(&compteur, &QTimer::timeout, this, [&tours] { ++tours; });
    compteur.start(20);
    restaurer(copie);
    QVERIFY(m_ecran->restaurationEnCours());
    // While the restore waits, the window says so: its timer, and this test's, keep running.
    QTRY_COMPARE_WITH_TIMEOUT(texteAttente(), kAttente, 15000);
    const int toursAvant = tours;
    QTRY_VERIFY(tours >= toursAvant + 5);
    QVERIFY(m_ecran->restaurationEnCours());

    if (posteTermine) {
        // The desk ends its work: the restore goes on and brings the backup back.
        QVERIFY(poste.rollback());
        QTRY_VERIFY_WITH_TIMEOUT(!m_ecran->restaurationEnCours(), 60000);
        QCOMPARE(m_env->dialogues.textes(), (QStringList{kQuestion, kRestauree}));
        QCOMPARE(residences(), QStringList{"Les Tilleuls"});
        return;
    }
    // The desk keeps its transaction past the lock wait: the restore gives up, nothing changed.
    QTRY_VERIFY_WITH_TIMEOUT(!m_ecran->restaurationEnCours(), 60000);
    QCOMPARE(m_env->dialogues.textes(), (QStringList{kQuestion, kOccupee}));
    QVERIFY(!fenetreAttente());
    QVERIFY(store::baseOuverte());
    QCOMPARE(residences(), avant);
    // The desk's work was not disturbed: it commits, and its row is there.
    QVERIFY2(poste.commit(), qPrintable(poste.lastError().text()));
    QCOMPARE(residences(), ecriture ? QStringList{"Pendant"} : avant);
}

QTEST_MAIN(TestRestaurationEcran)
#include "TestRestaurationEcran.moc"
