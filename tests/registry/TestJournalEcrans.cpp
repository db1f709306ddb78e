// The journal in the screens: the apartment screen's history of its keys, the history window of a
// key, and "Exporter les clés..." on the residence screen. With PORTIVA_CAPTURES naming a folder,
// the history views are saved there as pictures.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "keys/Journal.h"
#include "keys/VueJournal.h"
#include "registry/Ecrans.h"
#include "shell/Declaration.h"
#include "store/Requete.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using journal::Aboutissement;

// Qt Test case for the journal as the screens show it. init builds one apartment with one key and
// writes three journal entries one minute apart, which give the order the screens list them in.
class TestJournalEcrans : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_env.reset(); }

    void appartementMontreLHistoriqueDeSesCles();
    void appartementMontreLesClesEcritesNonEnregistrees();
    void fenetreHistoriqueDUneCle();
    void exportDesClesEtDuJournal();
    void exportAnnuleNEcritRien();
    void exportImpossibleDitPourquoi();

private:
    // Appends one journal entry with the given outcome and serial, dated one minute after the
    // previous entry.
    void ecrire(Aboutissement a, qint32 idCle, const QString& serie, const QString& avant = {});
    void capturer(QWidget* w, const QString& nom);

    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0;
    qint32 m_res = 0;
    qint32 m_cage = 0;
    qint32 m_appart = 0;
    qint32 m_cle = 0;
    // Advanced by each ecrire call, so entries written later are dated later and sort newest
    // first.
    int m_minute = 0;
};

void TestJournalEcrans::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_env->copierLangues();
    // Registers the registry screens, so ouvrirEcran can open PTV0003 and PTV0006 by name.
    enregistrerEcransRegistry();
    m_gest = m_env->creerGestionnaire("claire", "secret");
    m_res = site::residence(m_gest, "Les Tilleuls", &m_cage);
    m_appart = site::appartement(m_cage, "B12");
    const qint32 autoris = site::autorisation(m_gest, "Résidents");
    m_cle = site::cle(m_appart, "0A1B2C3D", 13, "14");
    // Without a WHERE clause every key row is updated, and here that is only m_cle.
    store::executer("UPDATE Cles SET IDAUTORIS = ?", {autoris});
    // The shared Declaration state tells the screens which manager, residence and stairwell are
    // current.
    Declaration& d = etat();
    d.IdGest = m_gest;
    d.IdRes = m_res;
    d.IdCage = m_cage;
    d.NomRes = "Les Tilleuls";
    m_minute = 0;
    // The failed write has key id 0, so it is tied only to the serial and the apartment. The other
    // two entries are on m_cle and carry the codes held before.
    ecrire(Aboutissement::EchecEcriture, 0, "0A1B2C3D");
    ecrire(Aboutissement::Programmee, m_cle, "0A1B2C3D", "01 11223344");
    ecrire(Aboutissement::LimiteDix, m_cle, "0A1B2C3D", "01 11223344 02 55667788");
}

void TestJournalEcrans::ecrire(Aboutissement a, qint32 idCle, const QString& serie,
                               const QString& avant) {
    journal::Entree e = journal::nouvelleEntree(a);
    e.dateHeure = QDateTime(QDate(2026, 12, 1), QTime(9, m_minute++), Qt::UTC);
    e.idGest = m_gest;
    e.ecran = "PTV0007";
    e.serie = serie;
    e.type = 13;
    e.couleur = "14";
    e.idCle = idCle;
    e.idAppart = m_appart;
    // The authorisation id is 1 only when a key id is given.
    e.idAutoris = idCle ? 1 : 0;
    e.codesProx = "01 0A0B0C0D 02 0A0B0C0E";
    // HF codes are set only for a programmed outcome. The history shows them as "HF : 7F001234".
    e.codesHf = a == Aboutissement::Programmee ? "7F001234" : "";
    e.codesAvant = avant;
    QVERIFY(journal::ajouter(e));
}

void TestJournalEcrans::capturer(QWidget* w, const QString& nom) {
    const QString dossier = qEnvironmentVariable("PORTIVA_CAPTURES");
    // Captures are optional: without the variable nothing is saved and the test goes on.
    if (dossier.isEmpty())
        return;
    QDir().mkpath(dossier);
    // Lets pending layout and painting run, so the grab shows the finished widget.
    QCoreApplication::processEvents();
    QVERIFY(w->grab().save(QDir(dossier).filePath(nom + ".png")));
}

void TestJournalEcrans::appartementMontreLHistoriqueDeSesCles() {
    etat().IdAppart = m_appart;
    Ecran* e = ouvrirEcran("PTV0006");
    auto* historique = enfant<QTableWidget>(e, "MsgHistorique");
    QVERIFY(historique);
    // All three of the apartment's entries appear, including the failed write with key id 0.
    QCOMPARE(historique->rowCount(), 3);
    const QStringList resultats = texteColonne(historique, kColonneJournalResultat);
    // Newest first: the LimiteDix entry, written last, is on top. ✘ marks failures and ✔ marks
    // success.
    QCOMPARE(resultats.first(), "✘ " + journal::libelleAboutissement(Aboutissement::LimiteDix));
    QCOMPARE(resultats.at(1), "✔ " + journal::libelleAboutissement(Aboutissement::Programmee));
    QCOMPARE(resultats.last(), "✘ " + journal::libelleAboutissement(Aboutissement::EchecEcriture));
    QVERIFY(historique->item(1, kColonneJournalCodes)->text().contains("HF : 7F001234"));
    QCOMPARE(historique->item(0, kColonneJournalCodesAvant)->text(),
             QString("01 11223344 02 55667788"));
    // Outcomes differ in colour: success, failure and refusal.
    QVERIFY(historique->item(0, kColonneJournalResultat)->background() !=
            historique->item(1, kColonneJournalResultat)->background());
    QVERIFY(historique->item(1, kColonneJournalResultat)->background() !=
            historique->item(2, kColonneJournalResultat)->background());
    e->window()->resize(1200, 800);
    capturer(e->window(), "historique-appartement");

    // A new apartment has none.
    etat().IdAppart = 0;
    e = ouvrirEcran("PTV0006");
    QCOMPARE(enfant<QTableWidget>(e, "MsgHistorique")->rowCount(), 0);
}

// A write that failed once it may have reached the key, never recorded since, is shown under the
// keys; it goes once the key is recorded.
void TestJournalEcrans::appartementMontreLesClesEcritesNonEnregistrees() {
    etat().IdAppart = m_appart;
    Ecran* e = ouvrirEcran("PTV0006");
    QVERIFY(!enfant<QLabel>(e, "LblTentatives")->isVisibleTo(e));
    // An interrupted write of a serial that no key has, with key id 0.
    ecrire(Aboutissement::Interrompue, 0, "5E5E5E5E");
    e = ouvrirEcran("PTV0006");
    auto* tentatives = enfant<QLabel>(e, "LblTentatives");
    QVERIFY(tentatives->isVisibleTo(e));
    QVERIFY2(tentatives->text().startsWith("Programmées mais pas enregistrées") &&
                 tentatives->text().endsWith("⚠ 5E5E5E5E"),
             qPrintable(tentatives->text()));
    // Recording a key with that serial makes the warning go away.
    site::cle(m_appart, "5E5E5E5E", 2, "0");
    e = ouvrirEcran("PTV0006");
    QVERIFY(!enfant<QLabel>(e, "LblTentatives")->isVisibleTo(e));
}

void TestJournalEcrans::fenetreHistoriqueDUneCle() {
    // Another key of the apartment is not in this key's history.
    const qint32 autre = site::cle(m_appart, "99999999", 2, "0");
    ecrire(Aboutissement::Programmee, autre, "99999999");
    QWidget parent;
    parent.resize(1200, 600);
    parent.show();
    // The history is selected by key id and serial together, which brings in the first entry
    // written with key id 0.
    FenetreHistorique* h = afficherHistoriqueCle(&parent, m_cle, "0A1B2C3D");
    QVERIFY(h);
    QVERIFY(h->isVisible());
    QCOMPARE(h->windowTitle(), QString("Historique de la clé 0A1B2C3D"));
    // Three rows: this key's three entries, without the other key's Programmee entry.
    QCOMPARE(h->grille()->rowCount(), 3);
    // Row 0 is the newest entry, the third one written, shown in local time.
    const QString date = h->grille()->item(0, kColonneJournalDate)->text();
    QCOMPARE(date, QDateTime(QDate(2026, 12, 1), QTime(9, 2), Qt::UTC)
                       .toLocalTime()
                       .toString("dd/MM/yyyy HH:mm:ss"));
    capturer(h, "historique-cle");
    h->close();
}

void TestJournalEcrans::exportDesClesEtDuJournal() {
    Ecran* e = ouvrirEcran("PTV0003");
    // Paths for the two save dialogs. The keys path has no extension, and the export adds ".csv",
    // as the file opened below shows.
    m_env->dialogues.fichiers << m_env->chemin("cles") << m_env->chemin("journal.csv");
    // Answers yes to the question about also exporting the journal.
    m_env->dialogues.reponses << Reponse::Oui;
    enfant<QPushButton>(e, "CmdExporterCles")->click();
    QVERIFY(m_env->dialogues.dossiersProposes.first().endsWith("Clés Les Tilleuls.csv"));
    QVERIFY(m_env->dialogues.dossiersProposes.last().endsWith("Journal Les Tilleuls.csv"));
    QFile cles(m_env->chemin("cles.csv"));
    QVERIFY(cles.open(QIODevice::ReadOnly));
    const QByteArray texte = cles.readAll();
    // The export starts with the UTF-8 byte-order mark.
    QVERIFY(texte.startsWith("\xEF\xBB\xBF"));
    // The last-programming time comes from the Programmee entry, not from the later LimiteDix one.
    // The type and colour code are written as a number and a colour name.
    QVERIFY2(texte.contains("\r\nLes Tilleuls;B12;0A1B2C3D;13;Grise/Bleue;R\xC3\xA9sidents;"
                            "2026-12-01T09:01:00.000Z;claire;;\r\n"),
             texte.constData());
    QFile journal(m_env->chemin("journal.csv"));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    // Four line ends: one for the heading and one for each of the three entries.
    QCOMPARE(journal.readAll().count("\r\n"), 4);
    QCOMPARE(m_env->dialogues.messages.last().icone, Icone::Information);
}

void TestJournalEcrans::exportAnnuleNEcritRien() {
    Ecran* e = ouvrirEcran("PTV0003");
    // An empty file name cancels the first save dialog, and no message follows.
    m_env->dialogues.fichiers << QString();
    enfant<QPushButton>(e, "CmdExporterCles")->click();
    QVERIFY(m_env->dialogues.messages.isEmpty());
    // Keys written, journal declined.
    m_env->dialogues.fichiers << m_env->chemin("cles.csv");
    m_env->dialogues.reponses << Reponse::Non;
    enfant<QPushButton>(e, "CmdExporterCles")->click();
    QVERIFY(QFile::exists(m_env->chemin("cles.csv")));
    // One suggested path for each click. The declined journal export proposes no third.
    QCOMPARE(m_env->dialogues.dossiersProposes.size(), 2);
    // Only the keys file was written in the folder.
    QCOMPARE(QDir(m_env->dossier()).entryList({"*.csv"}), QStringList{"cles.csv"});
}

void TestJournalEcrans::exportImpossibleDitPourquoi() {
    Ecran* e = ouvrirEcran("PTV0003");
    // The folder "absent" does not exist, so the write fails.
    const QString chemin = m_env->chemin("absent/cles.csv");
    m_env->dialogues.fichiers << chemin;
    enfant<QPushButton>(e, "CmdExporterCles")->click();
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QVERIFY(m_env->dialogues.messages.first().texte.startsWith("Le fichier n'a pas pu être écrit"));
    QVERIFY(m_env->dialogues.messages.first().texte.contains(QDir::toNativeSeparators(chemin)));
    // The failure leaves no file behind.
    QVERIFY(!QFile::exists(chemin));
}

QTEST_MAIN(TestJournalEcrans)
#include "TestJournalEcrans.moc"
