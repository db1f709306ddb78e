// The import window over the residence screen: the preview's counts and rows, "Annuler" writing
// nothing, "Importer" writing every accepted row and saving the refused ones beside the file, a
// file refused with its reason, and the template.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "registry/Ecrans.h"
#include "registry/FenetreImport.h"
#include "registry/ImportAppartements.h"
#include "shell/Declaration.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// The first line is the header, so the data rows are numbered 2 to 5. B1 appears twice, giving one
// apartment with two keys. A1's key 0000000A already exists from init, so that row is refused. B2
// has no key. The totals are 4 rows, 2 new apartments, 2 new keys and 1 refused row.
const QByteArray kFichier("\xEF\xBB\xBF"
                          "Appartement;Numéro de série;Couleur\r\n"
                          "B1;000000b1;Bleue\r\n"
                          "B1;000000B2;\r\n"
                          "A1;0000000A;\r\n"
                          "B2;;\r\n");

// Reads the display text of one model column, row by row.
QStringList colonneModele(const QTableView* vue, int colonne) {
    QStringList textes;
    for (int ligne = 0; ligne < vue->model()->rowCount(); ++ligne)
        textes << vue->model()->index(ligne, colonne).data().toString();
    return textes;
}

} // namespace

class TestFenetreImport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void apercuPuisAnnulerNEcritRien();
    void importerEcritToutEtGardeLesRefusees();
    void refusDeLaBaseNeLaisseRien();
    void fichierRefuseEtModele();

private:
    // Clicks "Importer" and waits for the import's thread to end.
    static bool importer(FenetreImport* fenetre);
    // Opens the residence screen, clicks "Importer des appartements..." with `fichier` queued for
    // the file dialog, and gives the window.
    FenetreImport* ouvrirImport(const QString& fichier);
    // Writes the bytes under the environment's directory and returns the path even if the open
    // fails.
    QString ecrire(const QString& nom, const QByteArray& octets);

    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0;
    qint32 m_res = 0;
    qint32 m_cage = 0;
};

void TestFenetreImport::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_env->copierLangues();
    enregistrerEcransRegistry();
    m_gest = m_env->creerGestionnaire(QStringLiteral("claire"), QStringLiteral("secret"));
    m_res = site::residence(m_gest, QStringLiteral("Les Tilleuls"), &m_cage);
    // This key collides with row 4 of kFichier.
    site::cle(site::appartement(m_cage, "A1"), "0000000A", 0);
    etat().IdGest = m_gest;
}

void TestFenetreImport::cleanup() {
    m_env.reset();
}

QString TestFenetreImport::ecrire(const QString& nom, const QByteArray& octets) {
    const QString chemin = m_env->chemin(nom);
    QFile f(chemin);
    if (f.open(QIODevice::WriteOnly))
        f.write(octets);
    return chemin;
}

FenetreImport* TestFenetreImport::ouvrirImport(const QString& fichier) {
    etat().IdRes = m_res;
    etat().IdCage = m_cage;
    Ecran* ecran = ouvrirEcran(QStringLiteral("PTV0003"));
    m_env->dialogues.fichiers.enqueue(fichier);
    QTest::mouseClick(enfant<QPushButton>(ecran, "CmdImporterApparts"), Qt::LeftButton);
    return ecran ? ecran->findChild<FenetreImport*>() : nullptr;
}

bool TestFenetreImport::importer(FenetreImport* fenetre) {
    // The spy exists before the click, so a signal that is emitted during the click is still
    // caught. The wait runs only when nothing has arrived yet, for at most 60 s.
    QSignalSpy fini(fenetre, &FenetreImport::importFini);
    QTest::mouseClick(enfant<QPushButton>(fenetre, "CmdImporter"), Qt::LeftButton);
    return !fini.isEmpty() || fini.wait(60000);
}

void TestFenetreImport::apercuPuisAnnulerNEcritRien() {
    FenetreImport* fenetre = ouvrirImport(ecrire("site.csv", kFichier));
    QVERIFY(fenetre);
    QVERIFY(fenetre->isVisible());
    QCOMPARE(enfant<QLabel>(fenetre, "LblComptes")->text(),
             QString("Lignes : 4 ; nouveaux appartements : 2 ; appartements déjà là : 0 ; "
                     "nouvelles clés : 2 ; lignes refusées : 1"));
    const auto* vue = enfant<QTableView>(fenetre, "TblApercu");
    QCOMPARE(colonneModele(vue, 0), (QStringList{"2", "3", "4", "5"}));
    // Serials are shown in upper case, so 000000b1 reads 000000B1.
    QCOMPARE(colonneModele(vue, 2), (QStringList{"000000B1", "000000B2", "0000000A", ""}));
    QCOMPARE(colonneModele(vue, 4), (QStringList{"Bleue", "", "", ""}));
    QCOMPARE(colonneModele(vue, 6),
             (QStringList{"Nouvel appartement, nouvelle clé",
                          "Nouvelle clé de l'appartement de la ligne 2",
                          "Refusée : la clé 0000000A est déjà enregistrée dans la cage",
                          "Nouvel appartement"}));
    QVERIFY(enfant<QPushButton>(fenetre, "CmdImporter")->isEnabled());
    // Setting the variable saves an image of the preview to that path.
    if (const QByteArray capture = qgetenv("PORTIVA_CAPTURE_IMPORT"); !capture.isEmpty())
        fenetre->grab().save(QString::fromLocal8Bit(capture));

    // QPointer turns null once the window is deleted, and QTRY_VERIFY polls until it does, so
    // Annuler deletes the window.
    const QPointer<FenetreImport> garde(fenetre);
    QTest::mouseClick(enfant<QPushButton>(fenetre, "CmdAnnuler"), Qt::LeftButton);
    QTRY_VERIFY(!garde);
    // Only init's apartment and key remain.
    QCOMPARE(compterLignes("Appart"), 1);
    QCOMPARE(compterLignes("Cles"), 1);
    QCOMPARE(m_env->dialogues.messages.size(), 0);
}

void TestFenetreImport::importerEcritToutEtGardeLesRefusees() {
    const QString chemin = ecrire("site.csv", kFichier);
    FenetreImport* fenetre = ouvrirImport(chemin);
    QVERIFY(fenetre);
    // Oui answers the closing question, so the refused rows are saved.
    m_env->dialogues.reponses.enqueue(Reponse::Oui);
    QSignalSpy fini(fenetre, &FenetreImport::importFini);
    QTest::mouseClick(enfant<QPushButton>(fenetre, "CmdImporter"), Qt::LeftButton);
    // The import writes on a thread of its own: meanwhile the window can neither be left nor
    // start it again.
    QVERIFY(fenetre->importEnCours());
    QVERIFY(!enfant<QPushButton>(fenetre, "CmdAnnuler")->isEnabled());
    QVERIFY(!enfant<QPushButton>(fenetre, "CmdImporter")->isEnabled());
    // reject() is ignored while the import runs.
    fenetre->reject();
    QVERIFY(fenetre->isVisible());
    QVERIFY(fini.wait(60000));
    QCOMPARE(m_env->dialogues.textes(),
             (QStringList{"Import terminé.\r\nAppartements créés : 2\r\nClés créées : 2\r\n"
                          "Lignes refusées : 1\r\nEnregistrer les lignes refusées dans un "
                          "fichier CSV à côté du fichier importé ?",
                          "Les lignes refusées ont été enregistrées dans :\r\n" +
                              importappart::cheminRefusees(chemin)}));
    QCOMPARE(m_env->dialogues.messages.first().boutons, Boutons::OuiNon);
    QCOMPARE(colonne("Appart", "NOM", "IDCAGE = ?", {m_cage}), (QVariantList{"A1", "B1", "B2"}));
    // Three keys: init's key plus the two from the rows for B1.
    QCOMPARE(compterLignes("Cles"), 3);
    // One journal row for each new key, tagged with the residence screen.
    QCOMPARE(colonne("JournalCles", "ECRAN"), (QVariantList{"PTV0003", "PTV0003"}));
    // The residence screen lists the new apartments.
    QCOMPARE(texteColonne(enfant<QTableWidget>(ecranCourant(), "MsgAppart"), 0),
             (QStringList{"A1", "B1", "B2"}));

    QFile refusees(importappart::cheminRefusees(chemin));
    QVERIFY(refusees.open(QIODevice::ReadOnly));
    // The refused file repeats the header with a reason column added and keeps only the refused
    // row.
    QCOMPARE(refusees.readAll(),
             QByteArray("\xEF\xBB\xBF"
                        "Appartement;Numéro de série;Couleur;Motif du refus\r\n"
                        "A1;0000000A;;Refusée : la clé 0000000A est déjà enregistrée dans la "
                        "cage\r\n"));
}

void TestFenetreImport::refusDeLaBaseNeLaisseRien() {
    FenetreImport* fenetre = ouvrirImport(ecrire("site.csv", kFichier));
    QVERIFY(fenetre);
    // The database refuses inserting key 000000B2 while the other rows would pass. The whole
    // import is undone: apartments, keys and journal stay at their starting counts.
    QVERIFY(EnvironnementTest::refuserDansLaBase("Cles", "INSERT", "disque plein",
                                                 "NEW.SERIALGRAVE = '000000B2'"));
    QVERIFY(importer(fenetre));
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QVERIFY2(m_env->dialogues.textes().first().startsWith(
                 "La base de données a refusé la modification : rien n'a été modifié."),
             qPrintable(m_env->dialogues.textes().first()));
    QVERIFY(m_env->dialogues.textes().first().contains("disque plein"));
    QCOMPARE(compterLignes("Appart"), 1);
    QCOMPARE(compterLignes("Cles"), 1);
    QCOMPARE(compterLignes("JournalCles"), 0);
    // The preview stays, to import again once the cause is gone.
    QVERIFY(fenetre->isVisible());
    // Once the refusal is lifted the same preview imports. Non leaves no refused-rows file.
    QVERIFY(EnvironnementTest::accepterDansLaBase("Cles"));
    m_env->dialogues.reponses.enqueue(Reponse::Non);
    QVERIFY(importer(fenetre));
    QCOMPARE(compterLignes("Cles"), 3);
    QVERIFY(!QFile::exists(importappart::cheminRefusees(m_env->chemin("site.csv"))));
}

void TestFenetreImport::fichierRefuseEtModele() {
    // A file holding only the leading bytes and an empty line is refused as empty. The window
    // still opens, with Importer disabled.
    const QString vide = ecrire("vide.csv", "\xEF\xBB\xBF\r\n");
    FenetreImport* fenetre = ouvrirImport(vide);
    QVERIFY(fenetre);
    QCOMPARE(m_env->dialogues.textes(), QStringList{"Ce fichier ne peut pas être importé :\r\n" +
                                                    vide + "\r\nLe fichier est vide."});
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Avertissement);
    QVERIFY(!enfant<QPushButton>(fenetre, "CmdImporter")->isEnabled());

    // The template, saved from the window, is a file the window previews without a refusal.
    const QString modele = m_env->chemin("modele");
    // The template is saved under the chosen name with ".csv" added, then loaded through
    // CmdChoisirFichier. Its 3 rows give 2 apartments and 2 keys with no refusal.
    m_env->dialogues.fichiers.enqueue(modele);
    QTest::mouseClick(enfant<QPushButton>(fenetre, "CmdModele"), Qt::LeftButton);
    QVERIFY(QFile::exists(modele + ".csv"));
    m_env->dialogues.fichiers.enqueue(modele + ".csv");
    QTest::mouseClick(enfant<QPushButton>(fenetre, "CmdChoisirFichier"), Qt::LeftButton);
    QCOMPARE(enfant<QLabel>(fenetre, "LblComptes")->text(),
             QString("Lignes : 3 ; nouveaux appartements : 2 ; appartements déjà là : 0 ; "
                     "nouvelles clés : 2 ; lignes refusées : 0"));
    QVERIFY(enfant<QPushButton>(fenetre, "CmdImporter")->isEnabled());
    // Still only the earlier refusal message, since the template raised none.
    QCOMPARE(m_env->dialogues.messages.size(), 1);
}

QTEST_MAIN(TestFenetreImport)
#include "TestFenetreImport.moc"
