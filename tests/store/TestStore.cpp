// The database file: every table and column, identifiers, text comparison, statement helpers.
#include "EnvironnementTest.h"

#include "store/Base.h"
#include "store/Dialecte.h"
#include "store/Journaux.h"
#include "store/Requete.h"
#include "store/Sauvegarde.h"
#include "store/Schema.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace store;

class TestStore : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_env = std::make_unique<EnvironnementTest>();
        m_env->demarrerAvecBase();
    }
    void cleanup() { m_env.reset(); }

    void chaqueTableAToutesSesColonnes_data();
    void chaqueTableAToutesSesColonnes();
    void valeursParDefaut();
    void identifiantsCroissantsJamaisReutilises();
    void textesComparesSansCasse();
    void valeursAvecGuillemetsStockeesEtRetrouvees();
    void texteNulLieCommeTexteVide();
    void compteEnreg();
    void transactionAnnuleeSansValidation();
    void connexionDuFil();
    void ouvertureRefuseeHorsBasePortiva();
    void baseAutreVersionOuAutreProgrammeRefusee_data();
    void baseAutreVersionOuAutreProgrammeRefusee();
    void miseAJourIdempotenteEtRefusDesAutresBases();
    void outilBaseSurServeurCreeMetAJourOuRefuse();
    void deuxOutilsBaseEnMemeTempsSurUneBaseNeuve();
    void outilBaseSousLeVerrouDUnAutreDitPourquoi();
    void serveurMuetSignaleApresLeDelai();
    void miseAJourVersion4GardeChaqueLigne();

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

void TestStore::chaqueTableAToutesSesColonnes_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("colonnes");
    const auto row = [](const char* t, const char* cols) {
        QTest::newRow(t) << QString::fromLatin1(t) << QString::fromLatin1(cols).split(',');
    };
    row("Gestionnaire", "ID,USER,PWD,NOM,PRENOM,SOCIETE,SECTEUR,ADRESSE,ADRESSE2,CP,VILLE,PAYS,TEL,"
                        "FAX,EMAIL,SIRET");
    row("Residence", "ID,IDGEST,NOM,ADR,ADR2,CP,VILLE,COMMENTS");
    row("Cage", "ID,IDRES,NOM");
    row("Appart", "ID,IDCAGE,NOM,COMMENTS");
    row("Cles", "ID,IDAPPART,SERIALGRAVE,SERIALFLASH,SERIALTAG,TYPE,COULEUR,HF,APB,IDAUTORIS,"
                "IDPLAGE,SERIALREMPLACE");
    row("Acces", "ID,IDGEST,IDRES,IDBORN,NOM,LECT,HF,IDCAG");
    row("Bornier", "ID,IDCENTRALE,IDACCES,NUM,IDMATOS,LECT,HF");
    row("Centrale", "ID,IDGEST,IDCENTRALE,NOM,SERIE,TYPE,CONTRATGSM,TEL,MAJCLES,MAJFICHES,MAJVIGIK,"
                    "CA,VIGIK,MDP,ETATEVTS,LASTEVTS");
    row("Autorisation", "ID,IDGEST,NOM");
    row("AutoAcces", "IDAUTORIS,IDACCES,LECT,C1,C2");
    row("Pass",
        "ID,IDGEST,NOM,SERIALGRAVE,SERIALFLASH,SERIALTAG,TYPE,COULEUR,HF,IDPLAGE,SERIALREMPLACE");
    row("PassPorte", "IDPASS,IDACCES");
    row("fiches", "IDAPPART");
    row("codeclavier", "IDACCES");
    row("codeouv", "IDACCES");
    row("passres", "IDRES");
    row("passcage", "IDCAGE");
    row("cagebornier", "IDCAGE");
    row("ClesPerdues", "ID,IDGEST,IDCLE,IDPASS,SERIAL,TYPE,COULEUR,DATEPERTE,DECLARANT,COMMENTAIRE,"
                       "RESIDENCE,CAGE,APPART,PASS,SERIALREMPLACANT,DATEREMPLACEMENT");
}

void TestStore::chaqueTableAToutesSesColonnes() {
    QFETCH(QString, table);
    QFETCH(QStringList, colonnes);
    // Table names are matched without regard to case, as the screens spell them variously.
    Requete q(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table.toUpper()));
    QVERIFY2(q.ok(), qPrintable(q.erreur()));
    const QSqlRecord enregistrement = q.sql().record();
    QVERIFY2(!enregistrement.isEmpty(), qPrintable(table));
    for (const QString& c : colonnes)
        QVERIFY2(enregistrement.contains(c.toLower()), qPrintable(table + "." + c));
}

void TestStore::valeursParDefaut() {
    const qint32 id = inserer("Cles", {{"IDAPPART", 7}});
    Requete q("SELECT * FROM cles WHERE ID = ?", {id});
    QVERIFY(q.suivant());
    QCOMPARE(q.valeur("SERIALGRAVE"), QVariant(QString()));
    QCOMPARE(q.valeur("TYPE").toInt(), 0);
    QCOMPARE(q.valeur("IDPLAGE").toInt(), 0);
    QVERIFY(!q.valeur("COULEUR").isNull());
}

void TestStore::identifiantsCroissantsJamaisReutilises() {
    const qint32 a = inserer("Residence", {{"NOM", "A"}});
    const qint32 b = inserer("Residence", {{"NOM", "B"}});
    QVERIFY(a > 0 && b > a);
    QVERIFY(executer("DELETE FROM Residence WHERE ID = ?", {b}));
    const qint32 c = inserer("Residence", {{"NOM", "C"}});
    QVERIFY(c > b);
}

void TestStore::textesComparesSansCasse() {
    inserer("Residence", {{"NOM", "Les Tilleuls"}});
    Requete q("SELECT * FROM Residence WHERE NOM = ?", {"LES tilleuls"});
    QCOMPARE(q.nombre(), 1);
}

void TestStore::valeursAvecGuillemetsStockeesEtRetrouvees() {
    const QStringList noms = {R"(Le "Clos")", "L'Orée", R"(100% _neuf_)", R"(a" OR "1"="1)"};
    for (const QString& nom : noms)
        QVERIFY(inserer("Residence", {{"NOM", nom}}) > 0);
    for (const QString& nom : noms) {
        Requete q("SELECT NOM FROM Residence WHERE NOM = ?", {nom});
        QCOMPARE(q.nombre(), 1);
        QVERIFY(q.suivant());
        QCOMPARE(q.texte("NOM"), nom);
    }
}

void TestStore::texteNulLieCommeTexteVide() {
    // An empty field's text is often a null QString; NOT NULL text columns take it as "".
    const qint32 id = inserer("Residence", {{"NOM", QString()}, {"ADR", QString()}});
    QVERIFY(id > 0);
    QVERIFY(executer("UPDATE Residence SET VILLE = ? WHERE ID = ?", {QString(), id}));
    Requete q("SELECT NOM, VILLE FROM Residence WHERE ID = ? AND NOM = '' AND VILLE = ''", {id});
    QCOMPARE(q.nombre(), 1);
}

void TestStore::compteEnreg() {
    Requete vide("SELECT * FROM Residence");
    QCOMPARE(vide.nombre(), 0);
    QVERIFY(!vide.suivant());
    for (const char* n : {"A", "B", "C"})
        inserer("Residence", {{"NOM", n}});
    Requete q("SELECT NOM FROM Residence ORDER BY NOM");
    QCOMPARE(q.nombre(), 3);
    // Counting leaves the result before its first row.
    QVERIFY(q.suivant());
    QCOMPARE(q.texte("NOM"), QString("A"));
}

// A thread with a connection of its own writes through it, not through the main connection of
// the interface's thread; what it commits is seen by the main connection and counts as a change
// of the database since it was opened.
void TestStore::connexionDuFil() {
    QVERIFY(!modifieeDepuisOuverture(base()) || EnvironnementTest::surServeur());
    QString nomDuFil;
    bool ecrite = false;
    QThread* fil = QThread::create([&] {
        const ConnexionDuFil connexion;
        nomDuFil = base().connectionName();
        Transaction t(Transaction::Verrou::Ecriture);
        ecrite = inserer("Residence", {{"NOM", "Du fil"}}) != 0 && t.valider();
    });
    fil->start();
    QVERIFY(fil->wait(20000));
    delete fil;
    QVERIFY(ecrite);
    QVERIFY(nomDuFil != base().connectionName());
    QCOMPARE(base().connectionName(), QString::fromLatin1(kConnexionPrincipale));
    QCOMPARE(Requete("SELECT * FROM Residence WHERE NOM = 'Du fil'").nombre(), 1);
    QVERIFY(modifieeDepuisOuverture(base()));
    // Gone with its thread.
    QVERIFY(!QSqlDatabase::contains(nomDuFil));
}

void TestStore::transactionAnnuleeSansValidation() {
    {
        Transaction t;
        inserer("Residence", {{"NOM", "Provisoire"}});
    }
    QCOMPARE(Requete("SELECT * FROM Residence").nombre(), 0);
    {
        Transaction t;
        inserer("Residence", {{"NOM", "Gardée"}});
        QVERIFY(t.valider());
    }
    QCOMPARE(Requete("SELECT * FROM Residence").nombre(), 1);
}

void TestStore::ouvertureRefuseeHorsBasePortiva() {
    // Missing file: refused, and no file is created.
    QVERIFY(!ouvrirBase(m_env->chemin("absente.mdb"), {}, "autre"));
    QVERIFY(!QFile::exists(m_env->chemin("absente.mdb")));
    // A text file, and a SQLite database of another program.
    m_env->ecrireFichier("texte.mdb", "ceci n'est pas une base");
    QVERIFY(!ouvrirBase(m_env->chemin("texte.mdb"), {}, "autre"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "etrangere");
        db.setDatabaseName(m_env->chemin("etrangere.mdb"));
        QVERIFY(db.open());
        QSqlQuery(db).exec("CREATE TABLE t (x)");
    }
    fermerBase("etrangere");
    QVERIFY(!ouvrirBase(m_env->chemin("etrangere.mdb"), {}, "autre"));
    QVERIFY(!QSqlDatabase::contains("autre"));
    // Ours opens.
    QVERIFY(ouvrirBase(m_env->emplacement(), {}, "autre"));
    fermerBase("autre");
}

void TestStore::baseAutreVersionOuAutreProgrammeRefusee_data() {
    QTest::addColumn<int>("application");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("etat");
    QTest::addColumn<QStringList>("sql");
    QTest::newRow("newer version") << schema::kApplicationId << schema::kVersion + 1
                                   << int(EtatBase::VersionPlusRecente) << QStringList();
    // Version 3 had no lost keys, nor the replaced key's serial of a key, nor the indexes that
    // find keys out of date.
    QTest::newRow("older version")
        << schema::kApplicationId << 3 << int(EtatBase::VersionAncienne)
        << QStringList{"DROP TABLE ClesPerdues", "ALTER TABLE Cles DROP COLUMN SERIALREMPLACE",
                       "ALTER TABLE Pass DROP COLUMN SERIALREMPLACE",
                       "DROP INDEX idx_JournalCles_ajour", "DROP INDEX idx_Centrale_SERIE"};
    QTest::newRow("another program")
        << 0x12345678 << schema::kVersion << int(EtatBase::Etrangere) << QStringList();
}

// The mark of the database (the file's header, or the server's table) decides, on either store.
void TestStore::baseAutreVersionOuAutreProgrammeRefusee() {
    QFETCH(int, application);
    QFETCH(int, version);
    QFETCH(int, etat);
    QFETCH(QStringList, sql);
    {
        Transaction t;
        for (const QString& instruction : sql)
            QVERIFY(executer(instruction));
        QVERIFY(dialecte::ecrireMarque(base(), application, version));
        QVERIFY(t.valider());
    }
    fermerBase();
    const Diagnostic d = ouvrirBase(m_env->emplacement(), {});
    QCOMPARE(int(d.etat), etat);
    QVERIFY(!baseOuverte());
    // The schema tool changes nothing in a newer or a foreign database.
    const bool miseAJour = bool(schema::creerOuMettreAJour(m_env->emplacement()));
    QCOMPARE(miseAJour, d.etat == EtatBase::VersionAncienne);
}

void TestStore::miseAJourIdempotenteEtRefusDesAutresBases() {
    inserer("Residence", {{"NOM", "Gardée"}});
    fermerBase();
    QVERIFY(schema::creerOuMettreAJour(m_env->emplacement()));
    QVERIFY(ouvrirBase(m_env->emplacement(), {}));
    QCOMPARE(Requete("SELECT * FROM Residence").nombre(), 1);

    m_env->ecrireFichier("texte.mdb", "ceci n'est pas une base");
    QVERIFY(!schema::creerOuMettreAJourFichier(m_env->chemin("texte.mdb")));
}

// portiva-base on a server: the database is its owner's to make; the tool makes the tables in it,
// then finds it up to date, and refuses one of a newer version or a server it cannot reach.
namespace {
// Runs portiva-base on `base`; its exit status, and its standard output and error together.
int lancerOutilBase(const QString& base, QString* sortie) {
    QProcess outil;
    outil.setProcessChannelMode(QProcess::MergedChannels);
    outil.start(QStringLiteral(PORTIVA_APP_DIR "/portiva-base"), {base});
    if (!outil.waitForFinished(60000))
        return -1;
    *sortie = QString::fromUtf8(outil.readAll());
    return outil.exitStatus() == QProcess::NormalExit ? outil.exitCode() : -1;
}

// The database `e` as portiva-base takes it on its command line, on the server `serveur`.
QString uri(const Emplacement& e, const QString& serveur) {
    return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
        .arg(e.nomBase, serveur)
        .arg(e.port)
        .arg(e.utilisateur);
}
} // namespace

void TestStore::outilBaseSurServeurCreeMetAJourOuRefuse() {
    if (!EnvironnementTest::surServeur())
        QSKIP("needs the PostgreSQL test server (the _pg run)");
    const auto lancer = lancerOutilBase;
    const Emplacement e = EnvironnementTest::baseServeurVide();
    QString sortie;
    QCOMPARE(lancer(uri(e, e.serveur), &sortie), 0);
    QVERIFY2(sortie.startsWith("Base créée"), qPrintable(sortie));
    QCOMPARE(lancer(uri(e, e.serveur), &sortie), 0);
    QVERIFY2(sortie.startsWith("Base à jour"), qPrintable(sortie));
    QVERIFY(ouvrirBase(e, {}));
    QVERIFY(executer("UPDATE PortivaBase SET VERSION = VERSION + 1"));
    fermerBase();
    QCOMPARE(lancer(uri(e, e.serveur), &sortie), 1);
    QVERIFY2(sortie.contains("made by a newer version of the program"), qPrintable(sortie));
    // No server listens in the test's own folder.
    QCOMPARE(lancer(uri(e, m_env->dossier()), &sortie), 1);
    QVERIFY2(sortie.contains("cannot connect to the server"), qPrintable(sortie));
}

// Two portiva-base started at once on one new server database: the second waits for the first's
// lock, then finds the schema it made. Several rounds, so that they meet at different moments.
void TestStore::deuxOutilsBaseEnMemeTempsSurUneBaseNeuve() {
    if (!EnvironnementTest::surServeur())
        QSKIP(
            "needs the PostgreSQL test server (the _pg run); the file's case is test_outil_base's");
    for (int tour = 0; tour < 4; ++tour) {
        const Emplacement e = EnvironnementTest::baseServeurVide();
        QProcess premier;
        QProcess second;
        for (QProcess* outil : {&premier, &second}) {
            outil->setProcessChannelMode(QProcess::MergedChannels);
            outil->start(QStringLiteral(PORTIVA_APP_DIR "/portiva-base"), {uri(e, e.serveur)});
        }
        for (QProcess* outil : {&premier, &second}) {
            QVERIFY(outil->waitForFinished(60000));
            const QString sortie = QString::fromUtf8(outil->readAll());
            QVERIFY2(outil->exitCode() == 0, qPrintable(sortie));
        }
        QVERIFY(ouvrirBase(e, {}));
        fermerBase();
    }
}

// Another program holds the write lock (a desk's transaction, another portiva-base) for the
// whole wait: the tool says so and changes nothing, and succeeds once the lock is free.
void TestStore::outilBaseSousLeVerrouDUnAutreDitPourquoi() {
    const bool serveur = EnvironnementTest::surServeur();
    const Emplacement e = serveur ? EnvironnementTest::baseServeurVide()
                                  : Emplacement::fichier(m_env->chemin("neuve.mdb"));
    const QString argument = serveur ? uri(e, e.serveur) : e.chemin;
    const QString autre = QStringLiteral("autre-programme");
    {
        QSqlDatabase db;
        if (serveur) {
            db = ouvrirConnexion(e, autre, Acces::LectureEcriture);
        } else {
            // A plain connection of another program, on an empty file of its own making.
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), autre);
            db.setDatabaseName(e.chemin);
            QVERIFY(db.open());
        }
        QString erreur;
        QVERIFY2(dialecte::commencerEcriture(db, &erreur), qPrintable(erreur));
        QString sortie;
        QCOMPARE(lancerOutilBase(argument, &sortie), 1);
        QVERIFY2(sortie.contains("locked by another program for the whole wait") &&
                     !sortie.contains("not a database of this program"),
                 qPrintable(sortie));
        QVERIFY(db.rollback());
    }
    fermerBase(autre);
    QVERIFY(!ouvrirBase(e, {}));
    QString sortie;
    QCOMPARE(lancerOutilBase(argument, &sortie), 0);
    QVERIFY(ouvrirBase(e, {}));
}

// A server that takes the connection but never answers: the program's connection and the
// backup tool's are given up after the connect timeout, with the client library's words, instead
// of waiting for ever.
void TestStore::serveurMuetSignaleApresLeDelai() {
    if (!EnvironnementTest::surServeur())
        QSKIP("needs the server's client tools and driver (the _pg run)");
    // A socket that listens but never accepts: the system completes the connection, nothing more.
    const int muet = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(muet >= 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t longueur = sizeof adresse;
    QVERIFY(::bind(muet, reinterpret_cast<sockaddr*>(&adresse), longueur) == 0);
    QVERIFY(::listen(muet, 8) == 0);
    QVERIFY(::getsockname(muet, reinterpret_cast<sockaddr*>(&adresse), &longueur) == 0);
    Emplacement e;
    e.type = Emplacement::Type::PostgreSQL;
    e.serveur = QStringLiteral("127.0.0.1");
    e.port = ntohs(adresse.sin_port);
    e.nomBase = QStringLiteral("aucune");
    e.utilisateur = QStringLiteral("personne");

    // The backup tool, on a thread of its own, meets the same silence at the same time.
    QString detailSauvegarde;
    bool sauvegardee = true;
    QThread* sauvegarde = QThread::create([&] {
        sauvegardee =
            sauvegarderBase(QSqlDatabase(), e, m_env->chemin("muet.dump"), &detailSauvegarde);
    });
    sauvegarde->start();
    const Diagnostic d = ouvrirBase(e, {}, QStringLiteral("muet"));
    sauvegarde->wait();
    delete sauvegarde;
    ::close(muet);
    QCOMPARE(d.etat, EtatBase::Injoignable);
    QVERIFY2(d.detail.contains("timeout expired"), qPrintable(d.detail));
    QVERIFY(!sauvegardee);
    QVERIFY2(detailSauvegarde.contains("timeout expired"), qPrintable(detailSauvegarde));
    QVERIFY(!QFile::exists(m_env->chemin("muet.dump")));
}

// A version-3 database holding keys, pass keys and their journal rows is brought to version 4 by
// the command's own routine: every row of every table is kept, the journal's chain still holds,
// and each key gets the serial its last programming wrote into entry 10 (none when that
// programming named no replaced key, as it then emptied the entry).
void TestStore::miseAJourVersion4GardeChaqueLigne() {
    fermerBase();
    const Emplacement ancienne = EnvironnementTest::surServeur()
                                     ? EnvironnementTest::baseServeurVide()
                                     : Emplacement::fichier(m_env->chemin("version3.mdb"));
    const QString connexion = QStringLiteral("version3");
    QHash<QString, int> lignesAvant;
    {
        QSqlDatabase db = ouvrirConnexion(ancienne, connexion, Acces::Creation);
        QVERIFY(schema::mettreAJour(db, 3));
        const auto ligne = [&db](const QString& table, const Colonnes& colonnes) {
            return insererLigne(table, colonnes, db).valeur();
        };
        const qint32 res = ligne("Residence", {{"IDGEST", 1}, {"NOM", "Les Tilleuls"}});
        const qint32 cage = ligne("Cage", {{"IDRES", res}, {"NOM", "A"}});
        const qint32 appart = ligne("Appart", {{"IDCAGE", cage}, {"NOM", "12"}});
        const qint32 remplacante =
            ligne("Cles", {{"IDAPPART", appart}, {"SERIALGRAVE", "0000BBBB"}, {"TYPE", 41}});
        const qint32 reprogrammee =
            ligne("Cles", {{"IDAPPART", appart}, {"SERIALGRAVE", "0000CCCC"}, {"TYPE", 2}});
        const qint32 passe = ligne(
            "Pass", {{"IDGEST", 1}, {"NOM", "Gardien"}, {"SERIALGRAVE", "0000EEEE"}, {"TYPE", 2}});
        executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, 3)", {passe}, db);
        const struct {
            qint32 idCle, idPass;
            const char *serie, *remplacee, *resultat;
        } journal[] = {
            {remplacante, 0, "0000AAAA", "", "PROGRAMMEE"},
            {remplacante, 0, "0000BBBB", "0000AAAA", "PROGRAMMEE"},
            {remplacante, 0, "0000BBBB", "", "ECHEC_ECRITURE"},
            {reprogrammee, 0, "0000CCCC", "0000DDDD", "PROGRAMMEE"},
            {reprogrammee, 0, "0000CCCC", "", "PROGRAMMEE"},
            {0, passe, "0000EEEE", "0000FFFF", "PROGRAMMEE"},
        };
        for (const auto& j : journal) {
            Transaction t(db, Transaction::Verrou::Ecriture);
            QVERIFY(journaux::inserer("JournalCles",
                                      {{"IDCLE", j.idCle},
                                       {"IDPASS", j.idPass},
                                       {"SERIAL", QString::fromLatin1(j.serie)},
                                       {"SERIALREMPLACE", QString::fromLatin1(j.remplacee)},
                                       {"RESULTAT", QString::fromLatin1(j.resultat)}},
                                      db));
            QVERIFY(t.valider());
        }
        for (const QString& table : schema::tables()) {
            Requete q(QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(table), {}, db);
            if (q.ok() && q.suivant())
                lignesAvant.insert(table, q.entier("N"));
        }
        QCOMPARE(lignesAvant.value("JournalCles"), 6);
        QCOMPARE(lignesAvant.value("PassPorte"), 1);
    }
    fermerBase(connexion);

    QVERIFY(schema::creerOuMettreAJour(ancienne));
    {
        QSqlDatabase db = ouvrirConnexion(ancienne, connexion, Acces::LectureEcriture);
        QVERIFY(schema::estBasePortiva(db));
        for (auto it = lignesAvant.cbegin(); it != lignesAvant.cend(); ++it) {
            Requete q(QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(it.key()), {}, db);
            QVERIFY2(q.suivant(), qPrintable(it.key()));
            QCOMPARE(q.entier("N"), it.value());
        }
        Requete pertes("SELECT COUNT(*) AS N FROM ClesPerdues", {}, db);
        QVERIFY(pertes.suivant());
        QCOMPARE(pertes.entier("N"), 0);
        Requete cles("SELECT SERIALGRAVE, SERIALREMPLACE FROM Cles ORDER BY ID", {}, db);
        QVERIFY(cles.suivant());
        QCOMPARE(cles.texte("SERIALREMPLACE"), QString("0000AAAA"));
        QVERIFY(cles.suivant());
        QCOMPARE(cles.texte("SERIALREMPLACE"), QString());
        Requete passe("SELECT SERIALREMPLACE FROM Pass", {}, db);
        QVERIFY(passe.suivant());
        QCOMPARE(passe.texte("SERIALREMPLACE"), QString("0000FFFF"));
        const auto chaine = journaux::verifier("JournalCles", 0, db);
        QVERIFY(chaine && *chaine);
        QCOMPARE(chaine->lignes, qint64(6));
    }
    fermerBase(connexion);
}

QTEST_GUILESS_MAIN(TestStore)
#include "TestStore.moc"
