// The backup screen: the file type test, a backup and a restore that bring data back, every
// refusal with its message, a restore that leaves the database untouched and open when the
// chosen file is not a sound database of this program, and a backup of an older version refused
// with the command that brings it up to date.
#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "shell/PTV0017.h"
#include "store/Base.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Texts compared word for word with what the screen shows through the environment's recorded
// dialogues, so any change of wording on the screen must be made here too.
const QString kSauvegardee = "La base de données a été sauvegardée avec succès !";
const QString kEchecSauvegarde = "Echec de la sauvegarde de la base de données !";
const QString kRestauree = "La base de données a été restaurée avec succès !";
const QString kEchecRestauration = "Echec de la restauration de la base de données !";
// kType is the refusal for a path that fails the file type test on the SQLite file; kTypeDump is
// the same refusal when the database is on a server, as surServeurFichiersEtMotsDeLOutil expects.
const QString kType = "Veuillez sélectionner un fichier de type '.mdb' !";
const QString kTypeDump = "Veuillez sélectionner un fichier de type '.dump' !";
// The confirmation asked before a restore; a test that reaches it must queue a reply (Ok or
// Annuler) before pressing Valider.
const QString kQuestion =
    "Etes vous sûr de restaurer votre base,\r\nvos anciennes données seront supprimées ?";

// Names of every residence, sorted by NOM, read on the main connection, so comparisons do not
// depend on the order rows were inserted.
QStringList residences() {
    store::Requete q("SELECT NOM FROM Residence ORDER BY NOM");
    QStringList noms;
    while (q.suivant())
        noms << q.texte("NOM");
    return noms;
}

// Whole contents of a file, or an empty array when it cannot be opened, so an absent file compares
// equal to an empty one; used to prove byte for byte that the database or a backup was left
// untouched.
QByteArray lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSauvegarde : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typeDeFichier_data();
    void typeDeFichier();
    void ouvertureEtActivation();
    void parcourir();
    void sauvegarderPuisRestaurer();
    void sauvegardeRefuseeOuEchouee_data();
    void sauvegardeRefuseeOuEchouee();
    void restaurationRefuseeSansToucherLaBase_data();
    void restaurationRefuseeSansToucherLaBase();
    void restaurationAvantLaQuestion_data();
    void restaurationAvantLaQuestion();
    void restaurationPendantUneEcritureDUnAutrePoste();
    void sauvegardeDUneVersionAncienne();
    void surServeurFichiersEtMotsDeLOutil_data();
    void surServeurFichiersEtMotsDeLOutil();

private:
    // Clicks the action's radio button first, then sets the path: choosing an action puts the
    // default path back (see ouvertureEtActivation), so in the other order the chosen file would
    // be lost.
    void choisir(const char* action, const QString& chemin);
    // Presses Valider and waits for a restore it started to end (it runs on its own thread).
    void valider() {
        QTest::mouseClick(m_ecran->findChild<QPushButton*>("CmdValider"), Qt::LeftButton);
        // After a backup or a refusal restaurationEnCours is already false and this returns at
        // once; only a started restore makes it wait, up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!m_ecran->restaurationEnCours(), 60000);
    }
    QLineEdit* chemin() { return m_ecran->findChild<QLineEdit*>("TxtFichSauvRest"); }
    QRadioButton* option(const char* nom) { return m_ecran->findChild<QRadioButton*>(nom); }
    // A copy of the database holding one residence, made with the screen.
    QString sauvegarde(const QString& nom);

    std::unique_ptr<EnvironnementTest> m_env;
    // A QPointer, so cleanup can wait until the closed screen is really deleted, which sets it to
    // null.
    QPointer<PTV0017> m_ecran;
};

// Each test gets a fresh environment with one manager and one residence, "Les Tilleuls", so any
// backup made in a test holds exactly that residence.
void TestSauvegarde::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    etat().IdGest = m_env->creerGestionnaire("claire", "secret1");
    store::inserer("Residence", {{"IDGEST", etat().IdGest}, {"NOM", "Les Tilleuls"}});
    Navigation::instance().enregistrer("PTV0017", [] { return new PTV0017; });
    m_ecran = qobject_cast<PTV0017*>(Navigation::instance().ouvrir("PTV0017"));
    QVERIFY(m_ecran);
}

// The screen must be closed and its deletion seen before the environment is reset.
void TestSauvegarde::cleanup() {
    if (m_ecran)
        m_ecran->close();
    QTRY_VERIFY(!m_ecran);
    m_env.reset();
}

void TestSauvegarde::choisir(const char* action, const QString& fichier) {
    QTest::mouseClick(option(action), Qt::LeftButton);
    chemin()->setText(fichier);
}

// Makes the backup in the environment's folder; a wrong message only warns, so the caller's own
// checks report the failure, and the recorded dialogues are cleared so those checks see only their
// own messages.
QString TestSauvegarde::sauvegarde(const QString& nom) {
    const QString fichier = m_env->chemin(nom);
    choisir("OptSauvegarder", fichier);
    valider();
    if (m_env->dialogues.textes() != QStringList{kSauvegardee})
        qWarning() << "backup failed:" << m_env->dialogues.textes();
    m_env->dialogues.effacer();
    return fichier;
}

// Each row pairs a path with what EstFichierMdb must return: the extension is matched in any case
// and with Windows separators, while a folder, a file inside a folder named .mdb, a name with a
// second dot and an empty string are refused.
void TestSauvegarde::typeDeFichier_data() {
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<bool>("accepte");
    QTest::newRow("majuscules") << "/home/a/sauvegarde.MDB" << true;
    QTest::newRow("minuscules") << "/home/a/sauvegarde.mdb" << true;
    QTest::newRow("deux points") << "/home/a/sauvegarde.old.mdb" << false;
    QTest::newRow("sans point") << "/home/a/mdb" << true;
    QTest::newRow("séparateur Windows") << R"(C:\Documents\base.Mdb)" << true;
    QTest::newRow("dossier en .mdb") << "/home/a.mdb/base.txt" << false;
    QTest::newRow("dossier") << "/home/a/" << false;
    QTest::newRow("vide") << "" << false;
}

void TestSauvegarde::typeDeFichier() {
    QFETCH(QString, fichier);
    QFETCH(bool, accepte);
    QCOMPARE(EstFichierMdb(fichier), accepte);
}

void TestSauvegarde::ouvertureEtActivation() {
    // The default path is a folder (it ends with the separator), which is why the refusal rows use
    // it as a path that fails the type test.
    const QString parDefaut = PTV0017::cheminParDefaut();
    QVERIFY(parDefaut.endsWith(QDir::separator()));
    QCOMPARE(chemin()->text(), parDefaut);
    QVERIFY(option("OptSauvegarder")->isChecked());
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Sa001"));
    auto* groupe = m_ecran->findChild<QButtonGroup*>("OptActionBase");
    QVERIFY(groupe);
    // Id 0 of the action group is the backup option, checked when the screen opens.
    QCOMPARE(groupe->checkedId(), 0);

    // Choosing an action resets the path; coming back resets the action too.
    chemin()->setText("/tmp/x.mdb");
    QTest::mouseClick(option("OptRestaurer"), Qt::LeftButton);
    QCOMPARE(chemin()->text(), parDefaut);
    chemin()->setText("/tmp/x.mdb");
    // Showing another screen's code and then calling activer is what coming back to this screen
    // looks like: activation puts back the backup option, the default path and this screen's code.
    Navigation::instance().afficherCode("Ecran Au001");
    m_ecran->activer();
    QVERIFY(option("OptSauvegarder")->isChecked());
    QCOMPARE(chemin()->text(), parDefaut);
    QCOMPARE(Navigation::instance().codeAffiche(), QString("Ecran Sa001"));
}

void TestSauvegarde::parcourir() {
    auto* bouton = m_ecran->findChild<QPushButton*>("CmdParcourir");
    QCOMPARE(bouton->toolTip(), QString("Parcourir les fichiers"));
    // Queued as the answer of the next file dialog the screen opens.
    m_env->dialogues.fichiers.enqueue(m_env->chemin("choisie.mdb"));
    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(m_env->dialogues.filtresProposes.value(0),
             (QStringList{"Tous les fichiers (*)", "Fichiers Access (*.mdb)"}));
    // "Tous les fichiers" shows every file, those without an extension too.
    m_env->ecrireFichier("sauvegarde", "x");
    // The patterns are taken from between the parentheses of the first filter, so "Tous les
    // fichiers (*)" gives "*", and QDir must match the extensionless file "sauvegarde" with them.
    const QString filtre = m_env->dialogues.filtresProposes.value(0).value(0);
    const QString motifs = filtre.section('(', 1).section(')', 0, 0);
    QVERIFY(
        QDir(m_env->dossier()).entryList(motifs.split(' '), QDir::Files).contains("sauvegarde"));
    // The dialog is opened with filter 1, the .mdb one, already chosen.
    QCOMPARE(m_env->dialogues.filtresChoisis.value(0), 1);
    QCOMPARE(chemin()->text(), m_env->chemin("choisie.mdb"));
    // Cancelled: the path stays.
    m_env->dialogues.fichiers.enqueue(QString());
    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(chemin()->text(), m_env->chemin("choisie.mdb"));
}

void TestSauvegarde::sauvegarderPuisRestaurer() {
    // Set beforehand so the end of the test can check that the restore leaves this part of the
    // shared state as it was.
    etat().IdRes = 7;
    etat().NomRes = "Les Tilleuls";
    // An older backup at the path is replaced without a question.
    m_env->ecrireFichier("copie.mdb", "ancienne sauvegarde");
    const QString copie = sauvegarde("copie.mdb");
    // Opening the copy under a connection name of its own proves it is a database; it is closed
    // again at once so the restore can use the file.
    QVERIFY(store::ouvrirBase(copie, {}, "verification"));
    store::fermerBase("verification");

    // The main database is changed so that only a real restore can bring "Les Tilleuls" back and
    // remove "Le Parc".
    store::executer("DELETE FROM Residence");
    store::inserer("Residence", {{"NOM", "Le Parc"}});
    QCOMPARE(residences(), QStringList{"Le Parc"});

    choisir("OptRestaurer", copie);
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    valider();
    QCOMPARE(m_env->dialogues.textes(), (QStringList{kQuestion, kRestauree}));
    // messages[0] is the question, messages[1] the success notice.
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Question);
    QCOMPARE(m_env->dialogues.messages[0].boutons, Boutons::OkAnnuler);
    QCOMPARE(m_env->dialogues.messages[1].icone, Icone::Avertissement);
    QVERIFY(store::baseOuverte());
    QCOMPARE(residences(), QStringList{"Les Tilleuls"});
    // The rest of the shared state is as it was, and no copy is left beside the database.
    QCOMPARE(etat().IdRes, 7);
    QCOMPARE(etat().NomRes, QString("Les Tilleuls"));
    // Hidden files are listed too, so a temporary copy left beside the database in any form would
    // show here.
    QCOMPARE(QDir(m_env->dossier()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden),
             QStringList{});
    // The restored database takes changes.
    QVERIFY(store::inserer("Residence", {{"NOM", "Nouvelle"}}) > 0);
}

void TestSauvegarde::sauvegardeRefuseeOuEchouee_data() {
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("message");
    // The first three rows are refused before any copy; the last three pass the type test and fail
    // in the copy itself: a missing folder, the database file itself, and a folder whose name ends
    // in .mdb.
    QTest::newRow("vide") << QString() << "Veuillez saisir un nom pour le fichier de destination !";
    QTest::newRow("chemin par défaut") << PTV0017::cheminParDefaut() << kType;
    QTest::newRow("autre type") << "sauvegarde.old.mdb" << kType;
    QTest::newRow("dossier absent") << "absent/sauvegarde.mdb" << kEchecSauvegarde;
    QTest::newRow("la base elle-même") << "base.mdb" << kEchecSauvegarde;
    QTest::newRow("un dossier en .mdb") << "dossier.mdb" << kEchecSauvegarde;
}

void TestSauvegarde::sauvegardeRefuseeOuEchouee() {
    QFETCH(QString, fichier);
    QFETCH(QString, message);
    // Made for every row, so "dossier.mdb" exists as a directory when its row is run.
    QVERIFY(QDir(m_env->dossier()).mkdir("dossier.mdb"));
    // Relative names are resolved in the environment's folder, so "base.mdb" names the database
    // file there; empty and absolute paths, such as the default path, are used as they are.
    const QString complet =
        fichier.isEmpty() || QDir::isAbsolutePath(fichier) ? fichier : m_env->chemin(fichier);
    // The database's bytes are read before the attempt and compared afterwards.
    const QByteArray avant = lire(etat().CheminBase);
    choisir("OptSauvegarder", complet);
    valider();
    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Avertissement);
    QCOMPARE(lire(etat().CheminBase), avant);
    QVERIFY(store::baseOuverte());
    QCOMPARE(residences(), QStringList{"Les Tilleuls"});
    QCOMPARE(QDir(m_env->dossier()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden),
             QStringList{});
}

void TestSauvegarde::restaurationRefuseeSansToucherLaBase_data() {
    QTest::addColumn<QString>("fichier");
    // A text file with a .mdb name, half of a real backup, a SQLite file of another schema, a
    // missing file, and the default path, which is a folder.
    QTest::newRow("pas une base") << "texte.mdb";
    QTest::newRow("base tronquée") << "tronquee.mdb";
    QTest::newRow("base d'un autre programme") << "etrangere.mdb";
    QTest::newRow("fichier absent") << "absent.mdb";
    QTest::newRow("chemin par défaut (un dossier)") << "";
}

void TestSauvegarde::restaurationRefuseeSansToucherLaBase() {
    QFETCH(QString, fichier);
    m_env->ecrireFichier("texte.mdb", "Ceci n'est pas une base de données.\r\n");
    {
        // A sound backup cut in the middle.
        const QByteArray entiere = lire(sauvegarde("entiere.mdb"));
        // Over 8192 bytes, so the half kept is more than 4096 bytes long and the cut falls inside
        // the file's content.
        QVERIFY(entiere.size() > 8192);
        QFile tronquee(m_env->chemin("tronquee.mdb"));
        QVERIFY(tronquee.open(QIODevice::WriteOnly));
        tronquee.write(entiere.left(entiere.size() / 2));
    }
    {
        // A SQLite file holding only a Residence table; the QSqlDatabase copy goes out of scope
        // with the block before the connection is closed by name.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "etrangere");
        db.setDatabaseName(m_env->chemin("etrangere.mdb"));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec("CREATE TABLE Residence (ID INTEGER, NOM TEXT)"));
    }
    store::fermerBase("etrangere");

    const QByteArray avant = lire(etat().CheminBase);
    const QString connexionAvant = store::base().connectionName();
    // A statement already run on the main connection before the restore; after the refusal it must
    // still be active and give its row, which shows the refused restore did not close that
    // connection.
    QSqlQuery ouverte(store::base()); // the main connection's statements keep working
    QVERIFY(ouverte.exec("SELECT NOM FROM Residence"));

    QTest::mouseClick(option("OptRestaurer"), Qt::LeftButton);
    // For the empty row the path stays the default folder that choosing the restore option put in
    // the field.
    if (!fichier.isEmpty())
        chemin()->setText(m_env->chemin(fichier));
    // Only the failure message is expected, so each of these files is refused before the question;
    // the queued Ok then goes unused.
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    valider();
    QCOMPARE(m_env->dialogues.textes(), QStringList{kEchecRestauration});
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Avertissement);
    QCOMPARE(lire(etat().CheminBase), avant);
    QVERIFY(store::baseOuverte());
    QVERIFY(ouverte.isActive());
    QVERIFY(ouverte.next());
    QCOMPARE(residences(), QStringList{"Les Tilleuls"});
    QCOMPARE(QDir(m_env->dossier()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden),
             QStringList{});
}

void TestSauvegarde::restaurationAvantLaQuestion_data() {
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QStringList>("messages");
    // An empty path, a real backup copied under a .bak name that is refused by its type alone, and
    // a valid backup whose question is cancelled.
    QTest::newRow("vide") << QString() << QStringList{"Veuillez sélectionner un fichier source !"};
    QTest::newRow("autre type") << "copie.bak" << QStringList{kType};
    QTest::newRow("question annulée") << "copie.mdb" << QStringList{kQuestion};
}

void TestSauvegarde::restaurationAvantLaQuestion() {
    QFETCH(QString, fichier);
    QFETCH(QStringList, messages);
    // The copy gives "autre type" a real, sound file, so its refusal can come from the extension
    // alone.
    QVERIFY(QFile::copy(sauvegarde("copie.mdb"), m_env->chemin("copie.bak")));
    // Emptied after the backup: an empty list at the end proves nothing was restored.
    store::executer("DELETE FROM Residence");
    const QByteArray avant = lire(etat().CheminBase);
    choisir("OptRestaurer", fichier.isEmpty() ? QString() : m_env->chemin(fichier));
    // Annuler is queued only for the row that reaches the question.
    if (messages == QStringList{kQuestion})
        m_env->dialogues.reponses.enqueue(Reponse::Annuler);
    valider(); // the question, if asked, is cancelled
    QCOMPARE(m_env->dialogues.textes(), messages);
    QCOMPARE(lire(etat().CheminBase), avant);
    // The main connection was closed and opened again on the same database.
    QVERIFY(store::baseOuverte());
    QCOMPARE(residences(), QStringList{});
}

void TestSauvegarde::restaurationPendantUneEcritureDUnAutrePoste() {
    const QString copie = sauvegarde("copie.mdb");
    // A short lock wait, so the restore gives up quickly; the usual 5000 is put back right after
    // Valider.
    store::definirAttenteVerrou(200);
    // Another desk's program, in the middle of a write transaction on the same file.
    {
        // A second SQLite connection on the same file; BEGIN IMMEDIATE takes the write lock, and
        // the named connection stays open after the block with its transaction pending.
        QSqlDatabase autre = QSqlDatabase::addDatabase("QSQLITE", "autre");
        autre.setDatabaseName(etat().CheminBase);
        QVERIFY(autre.open());
        QVERIFY(QSqlQuery(autre).exec("BEGIN IMMEDIATE"));
        QVERIFY(QSqlQuery(autre).exec("INSERT INTO Residence (NOM) VALUES ('Pendant')"));
    }
    choisir("OptRestaurer", copie);
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    valider();
    store::definirAttenteVerrou(5000);
    QCOMPARE(
        m_env->dialogues.textes(),
        (QStringList{kQuestion, "La base de données est utilisée par un autre poste : elle "
                                "n'a pas été restaurée.\r\nRéessayez quand il aura terminé."}));
    // The other desk finishes its work; the database is sound and open again here.
    QVERIFY(QSqlQuery(QSqlDatabase::database("autre", false)).exec("COMMIT"));
    // The other desk's connection is closed by name after its commit.
    store::fermerBase("autre");
    QVERIFY(store::baseOuverte());
    // Both the original residence and the other desk's row: the restore changed nothing and the
    // commit still went through.
    QCOMPARE(residences(), (QStringList{"Les Tilleuls", "Pendant"}));
    QSqlQuery verification(store::base());
    // integrity_check returns a single row reading "ok" when the file is sound.
    QVERIFY(verification.exec("PRAGMA integrity_check") && verification.next());
    QCOMPARE(verification.value(0).toString(), QString("ok"));
}

void TestSauvegarde::surServeurFichiersEtMotsDeLOutil_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("fichier");
    // The message, and part of what the server's tool said after it (empty: nothing).
    QTest::addColumn<QString>("message");
    // Three cases: a .mdb backup refused by type with no tool output, a backup failing because no
    // server answers, and a restore of a missing file.
    QTest::addColumn<QString>("motsDeLOutil");
    QTest::newRow("sauvegarde en .mdb") << "OptSauvegarder"
                                        << "copie.mdb" << kTypeDump << "";
    QTest::newRow("serveur injoignable") << "OptSauvegarder"
                                         << "copie.dump" << kEchecSauvegarde << "pg_dump: error:";
    QTest::newRow("restauration d'un fichier absent")
        << "OptRestaurer"
        << "absent.dump" << kEchecRestauration << "absent.dump: no such file";
}

void TestSauvegarde::surServeurFichiersEtMotsDeLOutil() {
    QFETCH(QString, action);
    QFETCH(QString, fichier);
    QFETCH(QString, message);
    QFETCH(QString, motsDeLOutil);
    // A server no one listens at: nothing here reaches a database.
    etat().EmplacementBase = store::Emplacement::depuisArgument(
        "postgresql://personne@localhost/aucune?host=" + m_env->chemin("sans-serveur"));
    // The file dialog is cancelled; it is opened only to check the filters offered when the
    // database is on a server.
    m_env->dialogues.fichiers.enqueue(QString());
    QTest::mouseClick(m_ecran->findChild<QPushButton*>("CmdParcourir"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.filtresProposes.value(0),
             (QStringList{"Tous les fichiers (*)",
                          "Sauvegardes PostgreSQL, format personnalisé (*.dump)"}));

    choisir(qPrintable(action), m_env->chemin(fichier));
    valider();
    const QStringList textes = m_env->dialogues.textes();
    // Exactly one message; when the tool's words are expected the message is the screen's text, a
    // blank line, then the tool's output holding that fragment.
    QCOMPARE(textes.size(), 1);
    if (motsDeLOutil.isEmpty())
        QCOMPARE(textes.value(0), message);
    else
        QVERIFY2(textes.value(0).startsWith(message + "\r\n\r\n") &&
                     textes.value(0).contains(motsDeLOutil),
                 qPrintable(textes.value(0)));
    // Nothing is left at the chosen path, neither a partial backup nor a temporary file.
    QVERIFY(!QFile::exists(m_env->chemin(fichier)));
    QCOMPARE(QDir(m_env->dossier()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden),
             QStringList{});
}

// A backup made before the key journal existed is refused with the command that upgrades it,
// nothing touched; once upgraded by that command it is restored.
void TestSauvegarde::sauvegardeDUneVersionAncienne() {
    const QString copie = sauvegarde("ancienne.mdb");
    // The backup is altered directly to look like an older schema: tables and columns dropped, an
    // index removed and user_version set to 1.
    m_env->executerBrut("ancienne.mdb",
                        {"DROP TABLE JournalCles", "DROP TABLE EchecsConnexion",
                         "DROP TABLE JournalModifs", "DROP TABLE ClesPerdues",
                         "ALTER TABLE Cles DROP COLUMN SERIALREMPLACE",
                         "ALTER TABLE Pass DROP COLUMN SERIALREMPLACE",
                         "DROP INDEX idx_Centrale_SERIE", "PRAGMA user_version = 1"});
    store::executer("DELETE FROM Residence");
    // Both the database and the backup are read now, so the end checks that neither was touched.
    const QByteArray avant = lire(etat().CheminBase);
    const QByteArray sauvegardeAvant = lire(copie);

    choisir("OptRestaurer", copie);
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    valider();
    // One message only: an older backup is refused before the question.
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    const QString texte = m_env->dialogues.textes().constFirst();
    QVERIFY2(texte.startsWith("Cette sauvegarde vient d'une version plus ancienne de Portiva : "
                              "elle n'a pas été restaurée."),
             qPrintable(texte));
    // The message ends with the command line, quoting the backup's native path.
    QVERIFY2(texte.endsWith("\r\nportiva-base \"" + QDir::toNativeSeparators(copie) + "\""),
             qPrintable(texte));
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Avertissement);
    QCOMPARE(lire(etat().CheminBase), avant);
    QCOMPARE(lire(copie), sauvegardeAvant);
    QVERIFY(store::baseOuverte());
    QCOMPARE(residences(), QStringList{});

    // What the message says to do, as the command does it.
    QVERIFY(store::schema::creerOuMettreAJourFichier(copie));
    m_env->dialogues.effacer();
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    valider();
    QCOMPARE(m_env->dialogues.textes(), (QStringList{kQuestion, kRestauree}));
    QCOMPARE(residences(), QStringList{"Les Tilleuls"});
    // The table missing from the old backup exists once it has been upgraded and restored.
    QVERIFY(store::executer("SELECT COUNT(*) FROM JournalCles"));
}

QTEST_MAIN(TestSauvegarde)
#include "TestSauvegarde.moc"
