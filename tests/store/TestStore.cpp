// The database file: every table and column, identifiers, text comparison, statement helpers.
#include "EnvironnementTest.h"

#include "store/Base.h"
#include "store/Dialecte.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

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
    row("Cles",
        "ID,IDAPPART,SERIALGRAVE,SERIALFLASH,SERIALTAG,TYPE,COULEUR,HF,APB,IDAUTORIS,IDPLAGE");
    row("Acces", "ID,IDGEST,IDRES,IDBORN,NOM,LECT,HF,IDCAG");
    row("Bornier", "ID,IDCENTRALE,IDACCES,NUM,IDMATOS,LECT,HF");
    row("Centrale", "ID,IDGEST,IDCENTRALE,NOM,SERIE,TYPE,CONTRATGSM,TEL,MAJCLES,MAJFICHES,MAJVIGIK,"
                    "CA,VIGIK,MDP,ETATEVTS,LASTEVTS");
    row("Autorisation", "ID,IDGEST,NOM");
    row("AutoAcces", "IDAUTORIS,IDACCES,LECT,C1,C2");
    row("Pass", "ID,IDGEST,NOM,SERIALGRAVE,SERIALFLASH,SERIALTAG,TYPE,COULEUR,HF,IDPLAGE");
    row("PassPorte", "IDPASS,IDACCES");
    row("fiches", "IDAPPART");
    row("codeclavier", "IDACCES");
    row("codeouv", "IDACCES");
    row("passres", "IDRES");
    row("passcage", "IDCAGE");
    row("cagebornier", "IDCAGE");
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
    // Version 1 had no key journal, no count of wrong passwords, no change journal, no index of
    // the door codes.
    QTest::newRow("older version")
        << schema::kApplicationId << 1 << int(EtatBase::VersionAncienne)
        << QStringList{"DROP TABLE JournalCles", "DROP TABLE EchecsConnexion",
                       "DROP TABLE JournalModifs", "DROP INDEX idx_Centrale_SERIE"};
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
void TestStore::outilBaseSurServeurCreeMetAJourOuRefuse() {
    if (!EnvironnementTest::surServeur())
        QSKIP("needs the PostgreSQL test server (the _pg run)");
    const auto lancer = [](const QString& base, QString* sortie) {
        QProcess outil;
        outil.setProcessChannelMode(QProcess::MergedChannels);
        outil.start(QStringLiteral(PORTIVA_APP_DIR "/portiva-base"), {base});
        if (!outil.waitForFinished(60000))
            return -1;
        *sortie = QString::fromUtf8(outil.readAll());
        return outil.exitStatus() == QProcess::NormalExit ? outil.exitCode() : -1;
    };
    const auto uri = [](const Emplacement& e, const QString& serveur) {
        return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
            .arg(e.nomBase, serveur)
            .arg(e.port)
            .arg(e.utilisateur);
    };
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

QTEST_GUILESS_MAIN(TestStore)
#include "TestStore.moc"
