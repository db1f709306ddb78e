// The residence printout: its exact bytes, its sections with and without rows, cut names, both
// brandings, F2 with a file that cannot be written, and the window that shows, prints and saves it.
#include "EnvironnementTest.h"
#include "SiteTest.h"

#include "reports/FenetreImpression.h"
#include "reports/Impressions.h"
#include "shell/Declaration.h"
#include "shell/Fichiers.h"
#include "shell/TouchesFonction.h"
#include "store/Requete.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

namespace {

// Builds the exact bytes expected in a printout file. Each line is encoded with encoderCp1252 and
// followed by CRLF, the last line included. A list of n lines therefore gives n terminators, and
// splitting the result on "\r\n" leaves one trailing empty element.
QByteArray octets(const QStringList& lignes) {
    QByteArray contenu;
    for (const QString& ligne : lignes)
        contenu += encoderCp1252(ligne) + "\r\n";
    return contenu;
}

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the permission bits through POSIX stat, masked with 07777. A path that cannot be stat'ed
// gives -1, which never equals the 0600 or 0700 the tests expect.
int mode(const QString& chemin) {
    struct stat s {};
    return ::stat(QFile::encodeName(chemin).constData(), &s) == 0 ? int(s.st_mode & 07777) : -1;
}

// The date line of the expected printouts is built from the current date, formatted day/month/year
// with zero padding.
QString aujourdhui() {
    return QDate::currentDate().toString("dd/MM/yyyy");
}

// Four spaces of indent and 60 dashes. This frames the authorisation and apartment tables, and the
// report ends with it.
const QString kSep = "    ------------------------------------------------------------";

} // namespace

// Each test slot runs against a fresh environment built by init and destroyed by cleanup, so no
// site data carries over from one slot to the next.
class TestImpressions : public QObject {
    Q_OBJECT

private slots:
    // Steps run in this order: environment, language files, database, then a manager whose id goes
    // into the shared state before any site is built under it.
    void init();
    // Resetting the pointer destroys the environment between test functions.
    void cleanup() { m_env.reset(); }

    void miseEnPage_data();
    void miseEnPage();
    void residenceExempleOctetPourOctet();
    void residenceVide();
    void nomsCoupesEtMarques();
    void brandingAlternatif();
    void toucheF2AfficheLImpressionPuisEfface();
    void fichierNonInscriptible();
    void lectureRefuseeNeProduitRien_data();
    void lectureRefuseeNeProduitRien();
    void fenetreAfficheLeTexte();
    void fenetreEnregistreEnPdf();
    void fenetreImprimeParLeDialogueSysteme();

private:
    // The example residence: two doors, one authorisation, two apartments (one without keys).
    qint32 residenceExemple();

    // Owns the test environment; it is null between a cleanup and the next init.
    std::unique_ptr<EnvironnementTest> m_env;
    // Id of the manager created in init, used as owner of every door and authorisation built here.
    qint32 m_gest = 0;
};

void TestImpressions::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    etat().IdGest = m_gest;
}

// Only the Hall and Parking doors should appear in the printout. The Escalier door has its IDCAG
// changed, Cave is created with the extra false flag, and Entrée belongs to the other residence.
// The two booleans of site::porte come out as the Prox and HF types: Parking (false, true) prints
// HF, Hall (true, false) prints Prox. Each authorisation triple is a door plus its Prox and HF
// marks.
qint32 TestImpressions::residenceExemple() {
    const qint32 res = site::residence(m_gest, "Les Tilleuls");
    const qint32 autre = site::residence(m_gest, "Le Parc");
    const qint32 parking = site::porte(m_gest, res, "Parking", false, true, "00A1B2C4");
    const qint32 hall = site::porte(m_gest, res, "Hall", true, false, "00A1B2C3");
    // Not listed: a stairwell door, a door without central unit, another residence's door.
    const qint32 escalier = site::porte(m_gest, res, "Escalier", true, false, "00A1B2C5");
    store::executer("UPDATE Acces SET IDCAG = 3 WHERE ID = ?", {escalier});
    site::porte(m_gest, res, "Cave", true, false, "00A1B2C6", false);
    const qint32 entree = site::porte(m_gest, autre, "Entrée", true, false, "00B1B2C3");
    const qint32 residents =
        site::autorisation(m_gest, "Résidents", res, {{hall, 1, 0}, {parking, 0, 1}});
    site::autorisation(m_gest, "Visiteurs", autre, {{entree, 1, 0}});
    // A02 is created before A01 and never gets a key, so it must not appear in the apartment list.
    const qint32 a02 = site::appartement(site::cage(res), "A02");
    const qint32 a01 = site::appartement(site::cage(res), "A01");
    Q_UNUSED(a02);
    site::cle(a01, "7F3A9C21", residents);
    site::cle(a01, "7F3A9C22", residents);
    // A key of the other residence's apartment, carrying this residence's authorisation, must not
    // be listed either.
    site::cle(site::appartement(site::cage(autre), "B01"), "7F3A9C30", residents);
    return res;
}

// Centrer centres in 80 columns and drops the odd leftover column. "abc" gets (80-3)/2 = 38 spaces
// and "ab" gets 39. A text of 82 characters gets no padding and is not cut. Completer pads with
// spaces or cuts to the width: "Résidence du Parc" at 9 keeps "Résidence".
void TestImpressions::miseEnPage_data() {
    QTest::addColumn<QString>("obtenu");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("complété") << Completer("Hall", 6) << "Hall  ";
    QTest::newRow("coupé") << Completer("Résidence du Parc", 9) << "Résidence";
    QTest::newRow("vide") << Completer("", 3) << "   ";
    QTest::newRow("répété") << Repeter('=', 4) << "====";
    QTest::newRow("centré, reste abandonné") << Centrer("abc") << QString(38, ' ') + "abc";
    QTest::newRow("centré, pair") << Centrer("ab") << QString(39, ' ') + "ab";
    QTest::newRow("plus large que la page") << Centrer(QString(82, 'x')) << QString(82, 'x');
}

void TestImpressions::miseEnPage() {
    QFETCH(QString, obtenu);
    QFETCH(QString, attendu);
    QCOMPARE(obtenu, attendu);
}

// The file is filled first with a longer earlier text, which proves the new printout replaces the
// whole file. The title "Résidence : Les Tilleuls" has 24 characters, so (80-24)/2 = 28 spaces.
// The 14-character branding line gets 33. Hall is listed before Parking although it was created
// after it.
void TestImpressions::residenceExempleOctetPourOctet() {
    const qint32 res = residenceExemple();
    const QStringList attendu = {
        "",
        "                                 Portiva V1.0.2",
        "",
        "                            Résidence : Les Tilleuls",
        "                            ========================",
        "",
        "Date : " + aujourdhui(),
        "",
        "",
        "Liste des accès gérés sur cette résidence :",
        "-------------------------------------------",
        "",
        "    Portes               N° canon     Type",
        "    Hall                 00A1B2C3     Prox",
        "    Parking              00A1B2C4     HF",
        "",
        "Liste des autorisations déclarées sur cette résidence :",
        "-------------------------------------------------------",
        "",
        "    Autorisations       Portes                 Prox      HF    ",
        "    ------------------------------------------------------------",
        "    Résidents           Hall                     X             ",
        "                        Parking                           X    ",
        "    ------------------------------------------------------------",
        "",
        "Liste des appartements et des clés sur cette résidence :",
        "--------------------------------------------------------",
        "",
        "    Appartements        Clés                Autorisations       ",
        "    ------------------------------------------------------------",
        "    A01                 7F3A9C21            Résidents           ",
        "                        7F3A9C22            Résidents           ",
        "    ------------------------------------------------------------",
        "    ------------------------------------------------------------",
    };
    const QString chemin = m_env->chemin("Impressions.txt");
    m_env->ecrireFichier("Impressions.txt", "une impression précédente, plus longue que la "
                                            "nouvelle ne le sera jamais ...");
    QVERIFY(ImprimerResidence(res, "Les Tilleuls", chemin));
    const QByteArray obtenu = lire(chemin);
    // Comparing the split lines first gives a readable diff on failure. fromLatin1 maps each byte
    // to one character, so the line split is the same as on the raw bytes. The byte comparison
    // after it also catches encoding and line endings.
    QCOMPARE(QString::fromLatin1(obtenu).split("\r\n"),
             QString::fromLatin1(octets(attendu)).split("\r\n"));
    QCOMPARE(obtenu, octets(attendu));
    // Windows-1252: one byte for each accented letter and for the degree sign.
    QVERIFY(obtenu.contains("R\xE9sidence : Les Tilleuls"));
    QVERIFY(obtenu.contains("N\xB0 canon"));
}

// "Résidence : Vide" has 16 characters, hence 32 spaces. With no rows, the door column header is
// still printed, but the authorisation and apartment tables print neither header nor separators.
void TestImpressions::residenceVide() {
    // No doors, authorisations nor apartments: the headings and the door header only.
    const qint32 res = site::residence(m_gest, "Vide");
    const QStringList attendu = {
        "",
        "                                 Portiva V1.0.2",
        "",
        "                                Résidence : Vide",
        "                                ================",
        "",
        "Date : " + aujourdhui(),
        "",
        "",
        "Liste des accès gérés sur cette résidence :",
        "-------------------------------------------",
        "",
        "    Portes               N° canon     Type",
        "",
        "Liste des autorisations déclarées sur cette résidence :",
        "-------------------------------------------------------",
        "",
        "",
        "Liste des appartements et des clés sur cette résidence :",
        "--------------------------------------------------------",
        "",
    };
    QCOMPARE(LignesImpression(res, "Vide", QDate::currentDate()).valeur(), attendu);
    // A residence without its stairwell prints the same.
    store::executer("DELETE FROM Cage WHERE IDRES = ?", {res});
    QCOMPARE(LignesImpression(res, "Vide", QDate::currentDate()).valeur(), attendu);
}

// The doors, authorisation, apartment and key all have names longer than their columns. One door
// belongs to another manager, and one key points to an authorisation id that does not exist.
void TestImpressions::nomsCoupesEtMarques() {
    const QString longNom = "Résidence des Grands Chênes du Bois";
    const qint32 res = site::residence(m_gest, longNom);
    const qint32 autreGest = m_env->creerGestionnaire("paul", "secret2");
    const qint32 porte =
        site::porte(m_gest, res, "Porte principale du bâtiment A", true, true, "12345678901234");
    const qint32 muette = site::porte(m_gest, res, "Porte sans lecteur", false, false, "87654321");
    const qint32 etrangere = site::porte(autreGest, res, "Local de Paul", true, false);
    const qint32 id = site::autorisation(m_gest, "Autorisation au nom très long", res,
                                         {{porte, 1, 1}, {muette, 0, 0}, {etrangere, 1, 0}});
    const qint32 appart = site::appartement(site::cage(res), "Appartement du dernier étage");
    site::cle(appart, "0123456789ABCDEFGHIJKL", id);
    site::cle(appart, "7F3A9C23", id + 100); // an authorisation that no longer exists

    // The date passed in is printed as given, not the current date.
    const QStringList lignes = LignesImpression(res, longNom, QDate(2008, 3, 14)).valeur();
    const QString residence = "Résidence : " + longNom;
    // The title line is 47 characters long, so it gets (80-47)/2 = 16 spaces, with an underline of
    // '=' as long as the title.
    QCOMPARE(lignes[3], QString((80 - residence.size()) / 2, ' ') + residence);
    QCOMPARE(lignes[4], QString((80 - residence.size()) / 2, ' ') + QString(residence.size(), '='));
    QCOMPARE(lignes[6], QString("Date : 14/03/2008"));
    // Returns the n lines that follow a given header line. The header line must be present,
    // otherwise indexOf returns -1 and the slice starts at the top.
    const auto apres = [&](const QString& entete, int n) {
        return lignes.mid(lignes.indexOf(entete) + 1, n);
    };
    // Doors: names and codes cut, never wrapped; a door without reader has no type.
    QCOMPARE(apres("    Portes               N° canon     Type", 3),
             (QStringList{"    Local de Paul        00000001     Prox",
                          "    Porte principale du  1234567890   Prox",
                          "    Porte sans lecteur   87654321     "}));
    // Authorisation rows: the radio mark wins over the proximity one; another manager's door
    // has no name.
    QCOMPARE(
        apres("    Autorisations       Portes                 Prox      HF    ", 5),
        (QStringList{
            kSep, "    Autorisation au nom Porte principale du  " + QString(9, ' ') + "    X    ",
            "                        Porte sans lecteur   " + QString(18, ' '),
            QString(4 + 20 + 20 + 1, ' ') + "    X    " + QString(9, ' '), kSep}));
    // The apartment, key and authorisation columns are each 20 wide, with no separator. A long key
    // is cut to 20. The key whose authorisation is gone has 12 blanks after its 8 characters, then
    // a blank 20-column authorisation.
    QCOMPARE(apres("    Appartements        Clés                Autorisations       ", 4),
             (QStringList{kSep, "    Appartement du derni0123456789ABCDEFGHIJAutorisation au nom ",
                          "                        7F3A9C23" + QString(12 + 20, ' '), kSep}));
    QCOMPARE(lignes.last(), kSep);
}

// "BravenaSoft V1.0.2" has 18 characters, so it gets 31 spaces, where the 14-character default
// line gets 33. The flag is set back so the second check sees the default branding.
void TestImpressions::brandingAlternatif() {
    const qint32 res = site::residence(m_gest, "Le Parc");
    etat().AspectBravena = true;
    QCOMPARE(LignesImpression(res, "Le Parc", QDate::currentDate()).valeur()[1],
             QString(31, ' ') + "BravenaSoft V1.0.2");
    etat().AspectBravena = false;
    QCOMPARE(LignesImpression(res, "Le Parc", QDate::currentDate()).valeur()[1],
             QString(33, ' ') + "Portiva V1.0.2");
}

// enregistrerImpression is called before ToucheImpression. The pendantImpression hook records the
// permission modes while the shown file still exists, because both the file and its folder are
// gone once the call returns.
void TestImpressions::toucheF2AfficheLImpressionPuisEfface() {
    const qint32 res = residenceExemple();
    etat().IdRes = res;
    etat().NomRes = "Les Tilleuls";
    enregistrerImpression();
    // A link planted at the name the printout once had in the application folder.
    m_env->ecrireFichier("cible.txt", "à garder");
    // A symbolic link at Impressions.txt in the environment folder checks that the F2 printout
    // neither writes there nor writes through the link.
    QVERIFY(QFile::link(m_env->chemin("cible.txt"), m_env->chemin("Impressions.txt")));
    int modeDossier = -1;
    int modeFichier = -1;
    m_env->dialogues.pendantImpression = [&](const QString& chemin) {
        modeDossier = mode(QFileInfo(chemin).path());
        modeFichier = mode(chemin);
    };
    ToucheImpression();
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(m_env->dialogues.impressions.size(), 1);
    const QString chemin = m_env->dialogues.impressions.first();
    QCOMPARE(m_env->dialogues.contenusImprimes.value(0),
             octets(LignesImpression(res, "Les Tilleuls", QDate::currentDate()).valeur()));
    // Shown from a folder of its own that only this user may enter, then removed with it.
    QCOMPARE(QFileInfo(chemin).fileName(), QString("Impressions.txt"));
    // The shown file lies outside the environment folder, in a folder readable only by its owner.
    // That folder no longer exists afterwards.
    QVERIFY(!chemin.startsWith(m_env->dossier()));
    QCOMPARE(modeDossier, 0700);
    QCOMPARE(modeFichier, 0600);
    QVERIFY(!QFileInfo::exists(QFileInfo(chemin).path()));
    // Nothing went through the link.
    QVERIFY(QFileInfo(m_env->chemin("Impressions.txt")).isSymLink());
    QCOMPARE(lire(m_env->chemin("cible.txt")), encoderCp1252("à garder"));
}

// The folder "absent" does not exist, so opening the file fails. The result is false, one warning
// with the path after a CRLF, and no file.
void TestImpressions::fichierNonInscriptible() {
    const qint32 res = site::residence(m_gest, "Le Parc");
    const QString chemin = m_env->chemin("absent/Impressions.txt");
    QVERIFY(!ImprimerResidence(res, "Le Parc", chemin));
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Impossible d'écrire le fichier d'impression :\r\n" + chemin});
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Avertissement);
    QVERIFY(!QFile::exists(chemin));

    // F2 without a temporary folder to write in: the message, and no window.
    m_env->dialogues.effacer();
    // The original value is kept to restore it. isNull tells an unset variable apart from one set
    // to an empty string.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // A file where the temporary folder should be: no folder can be made in it.
    m_env->ecrireFichier("pas-un-dossier", "x");
    // QDir::tempPath reads TMPDIR on Unix, so pointing it at a regular file leaves F2 no folder it
    // can create.
    qputenv("TMPDIR", QFile::encodeName(m_env->chemin("pas-un-dossier")));
    etat().IdRes = res;
    etat().NomRes = "Le Parc";
    enregistrerImpression();
    ToucheImpression();
    // TMPDIR is restored before any check, because a failing QCOMPARE returns at once and would
    // otherwise leave it changed for the rest of the run.
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QCOMPARE(m_env->dialogues.textes().first(),
             "Impossible d'écrire le fichier d'impression :\r\n" + m_env->chemin("pas-un-dossier"));
    QVERIFY(m_env->dialogues.impressions.isEmpty());
}

// One row per table the report reads. In each row that table is renamed away, so that read fails.
void TestImpressions::lectureRefuseeNeProduitRien_data() {
    QTest::addColumn<QString>("table");
    for (const char* table :
         {"Acces", "Centrale", "Autorisation", "AutoAcces", "Cage", "Appart", "Cles"})
        QTest::newRow(table) << table;
}

void TestImpressions::lectureRefuseeNeProduitRien() {
    // Each read of the report fails in turn (its table gone under it): the database's message,
    // and the earlier printout stays as it was instead of an empty report.
    QFETCH(QString, table);
    const qint32 res = residenceExemple();
    const QString chemin = m_env->chemin("Impressions.txt");
    m_env->ecrireFichier("Impressions.txt", "une impression précédente");
    const QByteArray avant = lire(chemin);
    // The table is renamed back right after the printout, before any check that could return early
    // and leave the database without it.
    QVERIFY(store::executer("ALTER TABLE " + table + " RENAME TO Cachee"));
    const bool imprime = ImprimerResidence(res, "Les Tilleuls", chemin);
    QVERIFY(store::executer("ALTER TABLE Cachee RENAME TO " + table));
    QVERIFY(!imprime);
    // The earlier file content is still there byte for byte: a failed read writes nothing, not
    // even an empty report.
    QCOMPARE(lire(chemin), avant);
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    const QStringList message = m_env->dialogues.textes().first().split("\r\n");
    QCOMPARE(message.value(0),
             QString("La base de données n'a pas pu être lue : rien n'a été modifié."));
    QVERIFY2(!message.value(1).isEmpty(), "the database's own message follows");
}

// The two width comparisons pass only with a fixed-pitch font, which keeps the report's padded
// columns aligned. NoWrap keeps lines wider than the view on one line.
void TestImpressions::fenetreAfficheLeTexte() {
    const qint32 res = residenceExemple();
    const QString chemin = m_env->chemin("Impressions.txt");
    QVERIFY(ImprimerResidence(res, "Les Tilleuls", chemin));
    FenetreImpression fenetre(chemin);
    auto* vue = fenetre.findChild<QPlainTextEdit*>("TxtImpression");
    QVERIFY(vue);
    QVERIFY(vue->isReadOnly());
    // Every character takes the same width, so that the columns line up.
    const QFontMetrics mesure(vue->font());
    QCOMPARE(mesure.horizontalAdvance("iiii"), mesure.horizontalAdvance("MMMM"));
    QCOMPARE(mesure.horizontalAdvance("    "), mesure.horizontalAdvance("éé°="));
    QCOMPARE(vue->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The window shows the report lines joined with '\n', with no CRLF and no trailing line
    // ending.
    QCOMPARE(fenetre.texte(),
             LignesImpression(res, "Les Tilleuls", QDate::currentDate()).valeur().join('\n'));
    QVERIFY(fenetre.findChild<QPushButton*>("CmdImprimer"));
    QVERIFY(fenetre.findChild<QPushButton*>("CmdFermer"));
}

// Each queued entry in dialogues.fichiers answers one save dialog, and an empty string stands for
// Cancel. Only the second click writes a file, and ".pdf" is added to the chosen name.
void TestImpressions::fenetreEnregistreEnPdf() {
    const qint32 res = residenceExemple();
    const QString chemin = m_env->chemin("Impressions.txt");
    QVERIFY(ImprimerResidence(res, "Les Tilleuls", chemin));
    FenetreImpression fenetre(chemin);
    auto* pdf = fenetre.findChild<QPushButton*>("CmdEnregistrerPdf");
    QVERIFY(pdf);

    // Cancelled: nothing written. Chosen without extension: ".pdf" added.
    m_env->dialogues.fichiers.enqueue(QString());
    QTest::mouseClick(pdf, Qt::LeftButton);
    QCOMPARE(m_env->dialogues.filtresProposes.value(0), QStringList{"Fichiers PDF (*.pdf)"});
    m_env->dialogues.fichiers.enqueue(m_env->chemin("Tilleuls"));
    QTest::mouseClick(pdf, Qt::LeftButton);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    const QByteArray contenu = lire(m_env->chemin("Tilleuls.pdf"));
    QVERIFY(contenu.startsWith("%PDF-"));
    // The size check only tells a real document apart from a bare header.
    QVERIFY(contenu.size() > 1000);
    // It holds the door codes: readable by its owner only, even over an older file open to all.
    const QString cheminPdf = m_env->chemin("Tilleuls.pdf");
    QCOMPARE(mode(cheminPdf), 0600);
    // Opening the file to everyone and saving again over it must bring the mode back to 0600.
    QVERIFY(::chmod(QFile::encodeName(cheminPdf).constData(), 0644) == 0);
    QVERIFY(fenetre.enregistrerPdf(cheminPdf));
    QCOMPARE(mode(cheminPdf), 0600);

    // A folder that does not exist: a message, no file.
    const QString impossible = m_env->chemin("absent/Tilleuls.pdf");
    m_env->dialogues.fichiers.enqueue(impossible);
    QTest::mouseClick(pdf, Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Impossible d'enregistrer le fichier PDF :\r\n" + impossible});
    QVERIFY(!QFile::exists(impossible));
}

// mouseClick does not return while the modal print dialog runs its own event loop. The zero timer
// therefore fires inside that loop, finds the dialog as the active modal widget and rejects it.
// Cancelling must leave the window open.
void TestImpressions::fenetreImprimeParLeDialogueSysteme() {
    const qint32 res = site::residence(m_gest, "Le Parc");
    const QString chemin = m_env->chemin("Impressions.txt");
    QVERIFY(ImprimerResidence(res, "Le Parc", chemin));
    FenetreImpression fenetre(chemin);
    fenetre.show();
    bool dialogueVu = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialogue = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        dialogueVu = dialogue != nullptr;
        if (dialogue)
            dialogue->reject();
    });
    QTest::mouseClick(fenetre.findChild<QPushButton*>("CmdImprimer"), Qt::LeftButton);
    QVERIFY(dialogueVu);
    QVERIFY(fenetre.isVisible());
}

QTEST_MAIN(TestImpressions)
#include "TestImpressions.moc"
