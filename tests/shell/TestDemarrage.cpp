// The start-up sequence: configuration, language file, help document, database.
#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/Demarrage.h"
#include "shell/Fichiers.h"
#include "store/Base.h"
#include "store/Sauvegarde.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Creates the parent folders first, so that a nested path such as "Aide/images/connexion.png" can
// be written in one call. Truncate makes a second write replace the whole file instead of
// overwriting only its start. A failed open fails the calling test, but QVERIFY returns only from
// this helper.
void ecrire(const QString& chemin, const QByteArray& contenu) {
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenu);
}

// A file that cannot be opened reads as the marker "(absent)". A missing file then shows up in a
// QCOMPARE failure as a readable value rather than as empty bytes.
QByteArray lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(absent)");
}

// An installed program: bin/ with a portiva-base that notes what it was asked to create, and the
// defaults in share/portiva.
struct Installation {
    // The whole tree lives under this temporary folder and is deleted with the object, so each
    // test builds a fresh installation.
    QTemporaryDir racine;
    QString bin() const { return racine.filePath("usr/bin"); }
    QString defauts(const QString& relatif) const {
        return racine.filePath("usr/share/portiva/" + relatif);
    }
    // The user's data folder is only a path here; the constructor never creates it, and
    // dossierDeConstructionGarde checks that it stays absent.
    QString donnees() const { return racine.filePath("home/.local/share/Portiva"); }
    QString donnee(const QString& relatif) const { return donnees() + "/" + relatif; }

    // Writes the executable script and the installed defaults: a Portiva.ini, one language file,
    // the help page and one image in a subfolder. This gives the copy step a nested file to carry
    // over.
    Installation() {
        // The script writes fixed bytes to the path it gets as its first argument. A database it
        // created can therefore be recognised later by its content "base vide".
        ecrire(bin() + "/portiva-base", "#!/bin/sh\nprintf 'base vide' > \"$1\"\n");
        // The owner execute bit is needed so that the script can be run as a program.
        QFile::setPermissions(bin() + "/portiva-base",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The default Base path uses a backslash; the first-start test expects the database to
        // appear at Donnees/parc.mdb all the same.
        ecrire(defauts("Portiva.ini"), "[System]\nLangue=Fr\nBase=Donnees\\parc.mdb\n");
        ecrire(defauts("Lang/French.lng"), "[MsgBox]\nErrBase=installe\n");
        ecrire(defauts("Aide/AidePortiva.htm"), "guide 1");
        ecrire(defauts("Aide/images/connexion.png"), "image");
    }
};
} // namespace

class TestDemarrage : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before every test function and every data row, so each run starts from a
    // new environment.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() {
        // The executable name is reset before the environment goes away, so a row that set the
        // alternate name does not change the look for later tests.
        definirNomBaseExecutable({});
        m_env.reset();
    }

    void sansConfigurationOuvreBaseMdbEnFrancais();
    void langue_data();
    void langue();
    void modeDebug_data();
    void modeDebug();
    void baseDansUnSousDossier();
    void baseAbsenteOuIllisibleUnSeulAvertissement_data();
    void baseAbsenteOuIllisibleUnSeulAvertissement();
    void sectionBaseInvalideOuServeurInjoignable_data();
    void sectionBaseInvalideOuServeurInjoignable();
    void baseInutilisableDitPourquoiSansRienEcrire_data();
    void baseInutilisableDitPourquoiSansRienEcrire();
    void restesDUneSauvegardeInterrompueSupprimes();
    void avertissementDuFichierDeLangue();
    void aspectSelonNomExecutable_data();
    void aspectSelonNomExecutable();
    void aideSelonLangue_data();
    void aideSelonLangue();
    void dossierDeConstructionGarde();
    void programmeInstalleRemplitLeDossierUtilisateur();

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

// Without any Portiva.ini, every path falls back to the environment folder: French language file,
// base.mdb, the HTML guide, timing factor 1.0 and debug off. Start-up must also stay silent.
void TestDemarrage::sansConfigurationOuvreBaseMdbEnFrancais() {
    m_env->creerBase();
    QVERIFY(demarrer());
    QCOMPARE(etat().CheminIni, m_env->chemin("Portiva.ini"));
    QCOMPARE(etat().CheminLangue, m_env->chemin("Lang/French.lng"));
    QCOMPARE(etat().CheminBase, m_env->chemin("base.mdb"));
    QCOMPARE(etat().CheminAide, m_env->chemin("Aide/AidePortiva.htm"));
    QCOMPARE(etat().TimingFactor, 1.0f);
    QVERIFY(!etat().ModeDebug);
    QVERIFY(store::baseOuverte());
    QVERIFY(m_env->dialogues.messages.isEmpty());
}

// "ENG" and "eng" both give English, so the value is compared without regard to case. Surrounding
// quotes are stripped, as "\"Eng\"" shows. "EN" and "DE" fall back to French, which shows that
// only the listed codes are recognised.
void TestDemarrage::langue_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QString>("fichier");
    QTest::newRow("Fr") << "Fr"
                        << "French.lng";
    QTest::newRow("ENG") << "ENG"
                         << "English.lng";
    QTest::newRow("eng") << "eng"
                         << "English.lng";
    QTest::newRow("EN") << "EN"
                        << "French.lng";
    QTest::newRow("dk") << "dk"
                        << "Danemark.lng";
    QTest::newRow("No") << "No"
                        << "Norwegian.lng";
    QTest::newRow("DE") << "DE"
                        << "French.lng";
    QTest::newRow("quoted") << "\"Eng\""
                            << "English.lng";
}

void TestDemarrage::langue() {
    QFETCH(QString, valeur);
    QFETCH(QString, fichier);
    m_env->creerBase();
    // Section and key are written in lower case; the English and Danish rows can only pass if
    // "[system]" and "langue" are still read.
    m_env->ecrireFichier("Portiva.ini", "[system]\nlangue=" + valeur + "\n");
    QVERIFY(demarrer());
    QCOMPARE(etat().CheminLangue, m_env->chemin("Lang/" + fichier));
}

// Only "yes", in any case, turns debug mode on; "1" and "No" leave it off.
void TestDemarrage::modeDebug_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<bool>("attendu");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("YES") << "YES" << true;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("1") << "1" << false;
}

void TestDemarrage::modeDebug() {
    QFETCH(QString, valeur);
    QFETCH(bool, attendu);
    m_env->creerBase();
    m_env->ecrireFichier("Portiva.ini", "[System]\nModeDebug=" + valeur + "\n");
    QVERIFY(demarrer());
    QCOMPARE(etat().ModeDebug, attendu);
}

void TestDemarrage::baseDansUnSousDossier() {
    m_env->creerBase("Donnees/parc.mdb");
    m_env->ecrireFichier("Portiva.ini", "[System]\nBase=Donnees\\parc.mdb\n");
    QVERIFY(demarrer());
    // cleanPath on both sides makes the backslash form from the ini and the slash form of the
    // expected path compare as one path.
    QCOMPARE(QDir::cleanPath(etat().CheminBase),
             QDir::cleanPath(m_env->chemin("Donnees/parc.mdb")));
    QVERIFY(store::baseOuverte());
}

void TestDemarrage::baseAbsenteOuIllisibleUnSeulAvertissement_data() {
    QTest::addColumn<QString>("contenu"); // empty: no file at all
    QTest::newRow("missing") << "";
    QTest::newRow("not a database") << "ceci n'est pas une base de données";
}

// A missing file and a file that is not a database lead to the same outcome: start-up fails,
// nothing stays open, and exactly one warning is shown with a single OK button.
void TestDemarrage::baseAbsenteOuIllisibleUnSeulAvertissement() {
    QFETCH(QString, contenu);
    // With empty content no file is written at all.
    if (!contenu.isEmpty())
        m_env->ecrireFichier("base.mdb", contenu);
    QVERIFY(!demarrer());
    QVERIFY(!store::baseOuverte());
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    const MessageAffiche& m = m_env->dialogues.messages.first();
    QCOMPARE(m.texte, QString("Aucune base de donnée détectée !"));
    QCOMPARE(m.icone, Icone::Avertissement);
    QCOMPARE(m.boutons, Boutons::Ok);
}

void TestDemarrage::sectionBaseInvalideOuServeurInjoignable_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("attendus");
    // No server listens in an empty folder: the connection fails at once.
    QTest::newRow("server not reachable")
        << "Type=PostgreSQL\nServeur=%1\nPort=5999\nNomBase=parc\nUtilisateur=accueil\n"
        << QStringList{"Portiva n'a pas pu se connecter à la base de données %1:5999/parc sur le "
                       "serveur avec l'utilisateur accueil.\r\n",
                       "Vérifiez la section Base de Portiva.ini"};
    QTest::newRow("unknown type") << "Type=Access\n"
                                  << QStringList{"La section Base de Portiva.ini est invalide"};
    QTest::newRow("port not a number")
        << "Type=PostgreSQL\nPort=cinq\n"
        << QStringList{"La section Base de Portiva.ini est invalide"};
}

// A server that cannot be reached is named with the user tried; a section Base the program does
// not read stops it before anything is opened or made.
void TestDemarrage::sectionBaseInvalideOuServeurInjoignable() {
    QFETCH(QString, base);
    QFETCH(QStringList, attendus);
    // The empty folder is used as the server name, and the same path fills the %1 in the expected
    // texts.
    const QString dossierVide = m_env->chemin("vide");
    QVERIFY(QDir().mkpath(dossierVide));
    // Only a [Base] section is written; arg puts the folder path into Serveur=%1, and rows without
    // %1 are left as they are.
    m_env->ecrireFichier("Portiva.ini", "[Base]\n" + base.arg(dossierVide));
    QVERIFY(!demarrer());
    QVERIFY(!store::baseOuverte());
    // A failed server connection or an invalid section must not fall back to creating a local
    // base.mdb.
    QVERIFY(!QFile::exists(m_env->chemin("base.mdb")));
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    const MessageAffiche& m = m_env->dialogues.messages.first();
    // Each expected fragment must appear in the single message; on failure, the actual text is
    // printed.
    for (const QString& attendu : attendus)
        QVERIFY2(m.texte.contains(attendu.arg(dossierVide)), qPrintable(m.texte));
    QCOMPARE(m.icone, Icone::Avertissement);
}

void TestDemarrage::baseInutilisableDitPourquoiSansRienEcrire_data() {
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("langue");
    QTest::addColumn<QString>("message");
    QTest::newRow("page de Residence abîmée")
        << "abimee"
        << "FR"
        << "La base de données est endommagée !\r\nRemplacez-la par votre dernière sauvegarde, "
           "puis relancez Portiva.";
    QTest::newRow("damaged, in English")
        << "abimee"
        << "ENG"
        << "The database is damaged!\r\nReplace it with your latest backup, then start Portiva "
           "again.";
    QTest::newRow("version plus récente")
        << "future"
        << "FR"
        << "Cette base de données vient d'une version plus récente de Portiva.\r\nInstallez "
           "cette version pour l'ouvrir.";
    QTest::newRow("version plus ancienne")
        << "ancienne"
        << "FR"
        << "Cette base de données vient d'une version plus ancienne de Portiva : elle n'a pas "
           "été modifiée.\r\nMettez-la à jour avec la commande portiva-base suivie du nom du "
           "fichier, puis relancez Portiva :";
    QTest::newRow("verrouillée")
        << "verrouillee"
        << "FR"
        << "La base de données est verrouillée par un autre programme.\r\nFermez-le, puis "
           "relancez Portiva.";
}

void TestDemarrage::baseInutilisableDitPourquoiSansRienEcrire() {
    QFETCH(QString, cas);
    QFETCH(QString, langue);
    QFETCH(QString, message);
    // The language files are copied so that the ENG row finds its English messages.
    m_env->copierLangues();
    m_env->ecrireFichier("Portiva.ini", "[System]\nLangue=" + langue + "\n");
    m_env->creerBase();
    // "abimee" damages the Residence table, "future" sets user_version above what the program
    // reads, and "ancienne" drops three tables and sets user_version to 1, giving an older schema.
    if (cas == "abimee")
        m_env->abimerTable("base.mdb", "Residence");
    if (cas == "future")
        m_env->executerBrut("base.mdb", {"PRAGMA user_version = 99"});
    if (cas == "ancienne")
        m_env->executerBrut("base.mdb", {"DROP TABLE JournalCles", "DROP TABLE EchecsConnexion",
                                         "DROP TABLE JournalModifs", "PRAGMA user_version = 1"});
    // Read before the lock is taken: closing any handle on the file would drop this process's
    // locks on it.
    QFile fichier(m_env->chemin("base.mdb"));
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    // A byte snapshot taken before start-up, later compared to prove that start-up wrote nothing
    // into a file it refused.
    const QByteArray avant = fichier.readAll();
    fichier.close();

    QSqlDatabase autre;
    if (cas == "verrouillee") {
        // The lock wait is shortened to 100 so that start-up gives up quickly on the exclusive
        // transaction held by the second connection "autre".
        store::definirAttenteVerrou(100);
        autre = QSqlDatabase::addDatabase("QSQLITE", "autre");
        autre.setDatabaseName(m_env->chemin("base.mdb"));
        QVERIFY(autre.open());
        QVERIFY(QSqlQuery(autre).exec("BEGIN EXCLUSIVE"));
    }
    QVERIFY(!demarrer());
    // The wait is restored to 5000 for every row, not only the locked one, so later tests run with
    // the usual value.
    store::definirAttenteVerrou(5000);
    if (autre.isOpen())
        QSqlQuery(autre).exec("ROLLBACK");
    // The handle is dropped before removeDatabase, because Qt warns when a connection is removed
    // while a QSqlDatabase still refers to it.
    autre = QSqlDatabase();
    QSqlDatabase::removeDatabase("autre");

    QVERIFY(!store::baseOuverte());
    // The message of an older version names the command that upgrades the file.
    const QString fichierNomme = QDir::toNativeSeparators(m_env->chemin("base.mdb"));
    // Exactly one text is expected: the message, CRLF, then the native path of the file. For an
    // older base, that path is quoted after the upgrade command instead.
    QCOMPARE(
        m_env->dialogues.textes(),
        QStringList{message + "\r\n" +
                    (cas == "ancienne" ? "portiva-base \"" + fichierNomme + "\"" : fichierNomme)});
    QCOMPARE(m_env->dialogues.messages[0].icone, Icone::Avertissement);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QCOMPARE(fichier.readAll(), avant);
    // Only base.mdb itself matches, so no journal, WAL or copy was left beside it.
    QCOMPARE(QDir(m_env->dossier()).entryList({"base.mdb*"}), QStringList{"base.mdb"});
}

void TestDemarrage::restesDUneSauvegardeInterrompueSupprimes() {
    m_env->creerBase();
    // Left by a copy of this computer whose process has ended (its number is beyond any
    // process number the system gives).
    const QString nom =
        QFileInfo(store::modeleCopieTemporaire(m_env->chemin("base.mdb"))).fileName();
    const QString reste = nom.section('-', 0, 1) + "-4194399-a1B2c3.tmp";
    m_env->ecrireFichier(reste, "copie interrompue");
    m_env->ecrireFichier(reste + "-journal", "journal");
    QVERIFY(demarrer());
    // After start-up, no hidden ".portiva-*" file remains: both the leftover copy and its journal
    // were removed.
    QCOMPARE(QDir(m_env->dossier()).entryList({".portiva-*"}, QDir::Files | QDir::Hidden),
             QStringList{});
}

void TestDemarrage::avertissementDuFichierDeLangue() {
    m_env->copierLangues();
    m_env->ecrireFichier("Portiva.ini", "[System]\nLangue=ENG\n");
    QVERIFY(!demarrer());
    QCOMPARE(m_env->dialogues.textes(), QStringList{"No database found!"});
}

// Only the exact mixed-case name of the first row selects the alternate look; the all-lower and
// all-upper forms do not.
void TestDemarrage::aspectSelonNomExecutable_data() {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("alternatif");
    QTest::newRow("BravenaSoft") << "BravenaSoft" << true;
    QTest::newRow("bravenasoft") << "bravenasoft" << false;
    QTest::newRow("BRAVENASOFT") << "BRAVENASOFT" << false;
    QTest::newRow("portiva") << "portiva" << false;
}

void TestDemarrage::aspectSelonNomExecutable() {
    QFETCH(QString, nom);
    QFETCH(bool, alternatif);
    QCOMPARE(estAspectBravena(nom), alternatif);
    definirNomBaseExecutable(nom);
    m_env->creerBase();
    QVERIFY(demarrer());
    // With the alternate look, the help is the .hlp file beside the ini instead of the HTML guide
    // under Aide.
    QCOMPARE(etat().CheminAide,
             m_env->chemin(alternatif ? "Aide BravenaSoft.hlp" : "Aide/AidePortiva.htm"));
}

void TestDemarrage::aideSelonLangue_data() {
    QTest::addColumn<QString>("langue");
    QTest::addColumn<bool>("guideAnglais"); // whether Aide/en holds the English guide
    QTest::addColumn<QString>("attendu");
    QTest::newRow("French") << "Fr" << true << "Aide/AidePortiva.htm";
    QTest::newRow("English") << "ENG" << true << "Aide/en/AidePortiva.htm";
    QTest::newRow("English, no English guide") << "eng" << false << "Aide/AidePortiva.htm";
}

// The English guide under Aide/en is chosen only when that file exists; otherwise English also
// uses the French guide.
void TestDemarrage::aideSelonLangue() {
    QFETCH(QString, langue);
    QFETCH(bool, guideAnglais);
    QFETCH(QString, attendu);
    m_env->creerBase();
    m_env->ecrireFichier("Portiva.ini", "[System]\nLangue=" + langue + "\n");
    m_env->ecrireFichier("Aide/AidePortiva.htm", "guide");
    if (guideAnglais)
        m_env->ecrireFichier("Aide/en/AidePortiva.htm", "guide");
    QVERIFY(demarrer());
    QCOMPARE(etat().CheminAide, m_env->chemin(attendu));
}

// A folder holding its Portiva.ini that may be written to stays the application folder, even
// with installed defaults beside it; without defaults the executable's folder stays too.
void TestDemarrage::dossierDeConstructionGarde() {
    Installation installation;
    ecrire(installation.bin() + "/Portiva.ini", "[System]\n");
    // bin holds a Portiva.ini that can be written, so it stays the application folder and nothing
    // is copied into the user folder.
    QCOMPARE(preparerDossierApplication(installation.bin(), installation.donnees(), true),
             installation.bin());
    QVERIFY(!QFileInfo::exists(installation.donnees()));
    QTemporaryDir nu;
    // A folder with neither an ini nor defaults is returned unchanged as well.
    QCOMPARE(preparerDossierApplication(nu.path(), installation.donnees(), true), nu.path());
}

// First start: the user's folder gets the defaults and a database from portiva-base. Later
// starts keep the user's Portiva.ini and database; language files and help come again only
// when the installed ones change.
void TestDemarrage::programmeInstalleRemplitLeDossierUtilisateur() {
    Installation installation;
    const QString donnees = installation.donnees();
    // The first call copies every default into the data folder and runs the script on
    // Donnees/parc.mdb, which leaves "base vide" there.
    QCOMPARE(preparerDossierApplication(installation.bin(), donnees, true), donnees);
    QCOMPARE(lire(installation.donnee("Portiva.ini")), lire(installation.defauts("Portiva.ini")));
    QCOMPARE(lire(installation.donnee("Lang/French.lng")),
             QByteArray("[MsgBox]\nErrBase=installe\n"));
    QCOMPARE(lire(installation.donnee("Aide/AidePortiva.htm")), QByteArray("guide 1"));
    QCOMPARE(lire(installation.donnee("Aide/images/connexion.png")), QByteArray("image"));
    QCOMPARE(lire(installation.donnee("Donnees/parc.mdb")), QByteArray("base vide"));

    ecrire(installation.donnee("Portiva.ini"), "[System]\nLangue=ENG\nBase=Donnees\\parc.mdb\n");
    ecrire(installation.donnee("Lang/French.lng"), "modifie");
    ecrire(installation.donnee("Donnees/parc.mdb"), "mes donnees");
    QCOMPARE(preparerDossierApplication(installation.bin(), donnees, true), donnees);
    // With the installed files unchanged, the edited language file is kept.
    QCOMPARE(lire(installation.donnee("Lang/French.lng")), QByteArray("modifie"));

    // A new package brings another guide.
    ecrire(installation.defauts("Aide/AidePortiva.htm"), "guide 2, plus long");
    // Once the installed guide has changed, the next call copies the new guide. It also rewrites
    // the language file with the installed content, over the user's edit, while the ini and the
    // database stay as the user left them.
    QCOMPARE(preparerDossierApplication(installation.bin(), donnees, true), donnees);
    QCOMPARE(lire(installation.donnee("Aide/AidePortiva.htm")), QByteArray("guide 2, plus long"));
    QCOMPARE(lire(installation.donnee("Lang/French.lng")),
             QByteArray("[MsgBox]\nErrBase=installe\n"));
    QCOMPARE(lire(installation.donnee("Portiva.ini")),
             QByteArray("[System]\nLangue=ENG\nBase=Donnees\\parc.mdb\n"));
    QCOMPARE(lire(installation.donnee("Donnees/parc.mdb")), QByteArray("mes donnees"));
    // No "*.nouveau" file is left in Aide after the refresh.
    QVERIFY(QDir(donnees + "/Aide").entryList({"*.nouveau"}, QDir::Files).isEmpty());

    // Start-up then reads everything from the user's folder.
    definirDossierApplication(donnees);
    m_env->dialogues.messages.clear();
    // Start-up fails on the database, yet the ini and help paths have already been set from the
    // data folder, in native separators.
    QVERIFY(!demarrer()); // "mes donnees" is no database
    QCOMPARE(etat().CheminIni, QDir::toNativeSeparators(donnees + "/Portiva.ini"));
    QCOMPARE(etat().CheminAide, QDir::toNativeSeparators(donnees + "/Aide/AidePortiva.htm"));
}

QTEST_MAIN(TestDemarrage)
#include "TestDemarrage.moc"
