// Backup and restore of the configured database, and the copy of a whole database from one store
// to another. The main database is an SQLite file, or this run's database on the test server
// (the `_pg` run): a copy then goes from a file to the server and back.
#include "EnvironnementTest.h"

#include "store/Base.h"
#include "store/CopieBase.h"
#include "store/Dialecte.h"
#include "store/Journaux.h"
#include "store/Requete.h"
#include "store/Sauvegarde.h"
#include "store/Schema.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

#include <atomic>

using store::Emplacement;

namespace {

const QString kAutre = QStringLiteral("portiva-test-autre");

// Every row of every table, each as "column=value" pairs in column order of name (lower case,
// as both stores name them), the rows of a table sorted: two databases with the same rows and
// identifiers give the same map, whichever store holds them.
QMap<QString, QStringList> contenu(const QSqlDatabase& db) {
    QMap<QString, QStringList> tables;
    for (const QString& table : store::schema::tables()) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table))) {
            tables.insert(table, {q.lastError().text()});
            continue;
        }
        QStringList lignes;
        while (q.next()) {
            QStringList champs;
            for (int i = 0; i < q.record().count(); ++i)
                champs << q.record().fieldName(i).toLower() + QLatin1Char('=') +
                              q.value(i).toString();
            champs.sort();
            lignes << champs.join(QLatin1Char('|'));
        }
        lignes.sort();
        tables.insert(table, lignes);
    }
    return tables;
}

QMap<QString, QStringList> contenu(const Emplacement& e) {
    QMap<QString, QStringList> tables;
    {
        const QSqlDatabase db = store::ouvrirConnexion(e, kAutre, store::Acces::LectureSeule);
        tables = contenu(db);
    }
    store::fermerBase(kAutre);
    return tables;
}

qint32 inserer(const QSqlDatabase& db, const QString& table, const store::Colonnes& colonnes) {
    const qint32 id = store::inserer(table, colonnes, db);
    if (id == 0)
        qWarning() << "row not inserted into" << table << db.lastError().text();
    return id;
}

// A small site in `e`: texts with accents, quotes and the column USER, rows without an
// identifier, and a deleted last row, so that the identifier counter is past the highest ID.
void remplir(const Emplacement& e) {
    {
        const QSqlDatabase db = store::ouvrirConnexion(e, kAutre, store::Acces::LectureEcriture);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        const qint32 gest =
            inserer(db, QStringLiteral("Gestionnaire"),
                    {{QStringLiteral("\"USER\""), QStringLiteral("Élodie")},
                     {QStringLiteral("NOM"), QStringLiteral("O'Brien \"Syndic\"")}});
        const qint32 res =
            inserer(db, QStringLiteral("Residence"),
                    {{QStringLiteral("IDGEST"), gest},
                     {QStringLiteral("NOM"), QStringLiteral("Les Érables")},
                     {QStringLiteral("COMMENTS"), QStringLiteral("ligne 1\nligne 2")}});
        const qint32 cage = inserer(db, QStringLiteral("Cage"),
                                    {{QStringLiteral("IDRES"), res}, {QStringLiteral("NOM"), "A"}});
        const qint32 appart = inserer(
            db, QStringLiteral("Appart"),
            {{QStringLiteral("IDCAGE"), cage}, {QStringLiteral("NOM"), QStringLiteral("12 bis")}});
        inserer(db, QStringLiteral("Cles"),
                {{QStringLiteral("IDAPPART"), appart},
                 {QStringLiteral("SERIALGRAVE"), QStringLiteral("00A1B2")},
                 {QStringLiteral("TYPE"), 2}});
        const qint32 perdue =
            inserer(db, QStringLiteral("Cles"), {{QStringLiteral("IDAPPART"), appart}});
        QVERIFY(store::executer(QStringLiteral("DELETE FROM Cles WHERE ID = ?"), {perdue}, db));
        QVERIFY(store::executer(
            QStringLiteral("INSERT INTO AutoAcces (IDAUTORIS, IDACCES, LECT) VALUES (?, ?, ?)"),
            {7, 8, 1}, db));
    }
    store::fermerBase(kAutre);
}

// The identifier the next row of Cles gets in `e`.
qint32 prochaineCle(const Emplacement& e) {
    qint32 id = 0;
    {
        const QSqlDatabase db = store::ouvrirConnexion(e, kAutre, store::Acces::LectureEcriture);
        id = inserer(db, QStringLiteral("Cles"), {{QStringLiteral("IDAPPART"), 1}});
    }
    store::fermerBase(kAutre);
    return id;
}

void executerSur(const Emplacement& e, const QStringList& sql) {
    {
        const QSqlDatabase db = store::ouvrirConnexion(e, kAutre, store::Acces::LectureEcriture);
        for (const QString& s : sql)
            QVERIFY2(store::executer(s, {}, db), qPrintable(s));
    }
    store::fermerBase(kAutre);
}

// Whether the server holds statistics of the keys' table (only ANALYZE gathers them); true on a
// file, which has no such thing to gather.
bool statistiquesDesCles(const Emplacement& e) {
    if (!e.estServeur())
        return true;
    qint64 colonnes = 0;
    {
        const QSqlDatabase db = store::ouvrirConnexion(e, kAutre, store::Acces::LectureSeule);
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT count(*) FROM pg_stats WHERE tablename = 'cles'")) &&
            q.next())
            colonnes = q.value(0).toLongLong();
    }
    store::fermerBase(kAutre);
    return colonnes > 0;
}

void marquer(const Emplacement& e, int application, int version) {
    {
        const QSqlDatabase db = store::ouvrirConnexion(e, kAutre, store::Acces::LectureEcriture);
        QVERIFY(store::dialecte::ecrireMarque(db, application, version));
    }
    store::fermerBase(kAutre);
}

} // namespace

class TestCopieSauvegarde : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sauvegarderPuisRestaurer();
    void restaurationRefuseeLaisseLaBase_data();
    void restaurationRefuseeLaisseLaBase();
    void restaurationAttendUnAutrePostePuisRenonce_data();
    void restaurationAttendUnAutrePostePuisRenonce();
    void restaurationsPendantLesSuppressionsDUnAutrePoste();
    void copieAllerRetourGardeLignesEtIdentifiants();
    void copieRefuseeSansRienEcrire_data();
    void copieRefuseeSansRienEcrire();
    void copieDontLesLignesDifferentNeGardeRien();
    void outilCopie();

private:
    // The main database: the file base.mdb, or this run's database on the test server.
    Emplacement principale() const { return m_env->emplacement(); }
    QString fichier(const QString& nom) const { return m_env->chemin(nom); }
    // The type of the backups of the main database.
    QString typeSauvegarde() const {
        return principale().estServeur() ? QStringLiteral(".dump") : QStringLiteral(".mdb");
    }
    // A backup of the main database, as it is now, at `nom` + the store's type.
    QString sauvegarder(const QString& nom);

    std::unique_ptr<EnvironnementTest> m_env;
};

void TestCopieSauvegarde::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->creerBase();
}

void TestCopieSauvegarde::cleanup() {
    store::fermerBase();
    m_env.reset();
}

QString TestCopieSauvegarde::sauvegarder(const QString& nom) {
    const QString cible = fichier(nom + typeSauvegarde());
    QString detail;
    bool ok = false;
    {
        const QSqlDatabase db =
            store::ouvrirConnexion(principale(), kAutre, store::Acces::LectureSeule);
        ok = store::sauvegarderBase(db, principale(), cible, &detail);
    }
    store::fermerBase(kAutre);
    if (!ok)
        qWarning() << "backup failed:" << detail;
    return ok ? cible : QString();
}

void TestCopieSauvegarde::sauvegarderPuisRestaurer() {
    remplir(principale());
    const auto avant = contenu(principale());
    const QString copie = sauvegarder(QStringLiteral("sauvegarde"));
    QVERIFY(!copie.isEmpty());
    // Nothing is left beside the backup but the backup.
    QCOMPARE(QDir(m_env->chemin({}))
                 .entryList({QStringLiteral(".portiva-*")}, QDir::Files | QDir::Hidden),
             QStringList());
    executerSur(principale(), {QStringLiteral("DELETE FROM Residence"),
                               QStringLiteral("UPDATE Cles SET SERIALGRAVE = 'FFFFFF'")});
    QVERIFY(contenu(principale()) != avant);

    QString detail;
    QCOMPARE(store::restaurerBase(copie, principale(), {}, &detail), store::Restauration::Reussie);
    QCOMPARE(contenu(principale()), avant);
    // The server's plans fit the restored rows at once.
    QVERIFY(statistiquesDesCles(principale()));
    // The restored database is one the program opens, and its counters were restored with it.
    QVERIFY(store::ouvrirBase(principale(), {}));
    QCOMPARE(prochaineCle(principale()), 3);
    // The journals still refuse the deletion of their rows after the restore.
    for (const QString& journal : store::schema::journaux()) {
        {
            store::Transaction t(store::Transaction::Verrou::Ecriture);
            QVERIFY(store::journaux::inserer(journal, {{QStringLiteral("DATEHEURE"), "x"}}));
            QVERIFY(t.valider());
        }
        QVERIFY(!store::executer(QStringLiteral("DELETE FROM %1").arg(journal)));
    }
}

void TestCopieSauvegarde::restaurationRefuseeLaisseLaBase_data() {
    QTest::addColumn<QString>("genre");
    // Whether the backup reads as one of this program's before the restore begins.
    QTest::addColumn<bool>("lisible");
    QTest::newRow("pas une sauvegarde") << "texte" << false;
    QTest::newRow("fichier absent") << "absent" << false;
    QTest::newRow("sauvegarde coupée en deux") << "moitie" << false;
    QTest::newRow("marque d'un autre programme") << "etrangere" << false;
    QTest::newRow("version plus ancienne") << "ancienne" << false;
    // A dump whose contents and marks read well, spoilt in its last rows: it fails half-way
    // through the restore itself, once the tables have been dropped and made again.
    if (EnvironnementTest::surServeur()) {
        QTest::newRow("sauvegarde abîmée à la fin") << "fin" << true;
        QTest::newRow("objet qui n'est pas du programme") << "fonction" << false;
    }
}

void TestCopieSauvegarde::restaurationAttendUnAutrePostePuisRenonce_data() {
    QTest::addColumn<bool>("ecriture");
    QTest::newRow("un poste lit dans une transaction") << false;
    QTest::newRow("un poste ecrit dans une transaction") << true;
}

void TestCopieSauvegarde::restaurationAttendUnAutrePostePuisRenonce() {
    QFETCH(bool, ecriture);
    remplir(principale());
    const QString saine = sauvegarder(QStringLiteral("saine"));
    QVERIFY(!saine.isEmpty());
    executerSur(principale(), {QStringLiteral("DELETE FROM Residence")});
    const auto avant = contenu(principale());
    const int attente = store::attenteVerrou();
    store::definirAttenteVerrou(300);
    {
        // Another desk's transaction, left open while the restore runs.
        QSqlDatabase poste = store::ouvrirConnexion(principale(), QStringLiteral("poste"),
                                                    store::Acces::LectureEcriture);
        QVERIFY(poste.isOpen());
        QString erreur;
        QVERIFY(ecriture ? store::dialecte::commencerEcriture(poste, &erreur)
                         : poste.transaction());
        QSqlQuery lecture(poste);
        QVERIFY(lecture.exec(QStringLiteral("SELECT COUNT(*) FROM Cles")) && lecture.next());
        lecture.finish();
        QString detail;
        QCOMPARE(store::restaurerBase(saine, principale(), {}, &detail),
                 store::Restauration::BaseOccupee);
        poste.rollback();
    }
    store::fermerBase(QStringLiteral("poste"));
    QCOMPARE(contenu(principale()), avant);
    // Once that desk is done, the same restore goes through.
    QString detail;
    QCOMPARE(store::restaurerBase(saine, principale(), {}, &detail), store::Restauration::Reussie);
    store::definirAttenteVerrou(attente);
    QVERIFY(contenu(principale()) != avant);
}

// Another desk deletes residences with their stairwells, apartments and keys, one writing
// transaction after another, while the database is restored several times: each of its
// transactions waits for the restore that holds the site lock, and none meets the restore's
// table locks half-way (a deadlock that the server would end by failing one of them).
void TestCopieSauvegarde::restaurationsPendantLesSuppressionsDUnAutrePoste() {
    remplir(principale());
    const QString saine = sauvegarder(QStringLiteral("saine"));
    QVERIFY(!saine.isEmpty());
    std::atomic<bool> fin{false};
    std::atomic<int> suppressions{0};
    QStringList erreurs;
    const Emplacement lieu = principale();
    QThread* poste = QThread::create([&] {
        const QString nom = QStringLiteral("poste-suppressions");
        {
            QSqlDatabase db = store::ouvrirConnexion(lieu, nom, store::Acces::LectureEcriture);
            const auto executer = [&db](const QString& sql, const QVariantList& valeurs) {
                QSqlQuery q(db);
                q.prepare(sql);
                for (const QVariant& v : valeurs)
                    q.addBindValue(v);
                return q.exec() ? QString() : q.lastError().text();
            };
            while (!fin) {
                QString erreur;
                if (store::dialecte::commencerEcriture(db, &erreur)) {
                    const qint32 res = store::inserer(QStringLiteral("Residence"),
                                                      {{QStringLiteral("NOM"), "R"}}, db);
                    const qint32 cage = store::inserer(QStringLiteral("Cage"),
                                                       {{QStringLiteral("IDRES"), res}}, db);
                    const qint32 appart = store::inserer(QStringLiteral("Appart"),
                                                         {{QStringLiteral("IDCAGE"), cage}}, db);
                    store::inserer(QStringLiteral("Cles"), {{QStringLiteral("IDAPPART"), appart}},
                                   db);
                    // The order of the residence deletion: keys, apartments, stairwells, the
                    // residence itself, each as long as on a large site, then its journal row.
                    for (const QString& sql :
                         {QStringLiteral("DELETE FROM Cles WHERE IDAPPART IN (SELECT ID FROM "
                                         "Appart WHERE IDCAGE IN (SELECT ID FROM Cage WHERE "
                                         "IDRES = ?))"),
                          QStringLiteral("DELETE FROM Appart WHERE IDCAGE IN (SELECT ID FROM "
                                         "Cage WHERE IDRES = ?)"),
                          QStringLiteral("DELETE FROM Cage WHERE IDRES = ?"),
                          QStringLiteral("DELETE FROM Residence WHERE ID = ?"),
                          QStringLiteral("INSERT INTO JournalModifs (ACTION, IDRES) VALUES "
                                         "('SUPPRESSION', ?)")}) {
                        if (erreur.isEmpty())
                            erreur = executer(sql, {res});
                        QThread::msleep(20);
                    }
                    if (erreur.isEmpty() && !db.commit())
                        erreur = db.lastError().text();
                    if (!erreur.isEmpty())
                        db.rollback();
                }
                if (erreur.isEmpty())
                    ++suppressions;
                else
                    erreurs << erreur;
                // A person's pace, leaving the file's write lock free between two deletions.
                QThread::msleep(5);
            }
        }
        store::fermerBase(nom);
    });
    poste->start();
    QTRY_VERIFY(suppressions > 0);
    for (int tour = 0; tour < 3; ++tour) {
        QString detail;
        QVERIFY2(store::restaurerBase(saine, principale(), {}, &detail) ==
                     store::Restauration::Reussie,
                 qPrintable(detail));
        const int avant = suppressions;
        QTRY_VERIFY(suppressions > avant);
    }
    fin = true;
    poste->wait();
    delete poste;
    QVERIFY2(erreurs.isEmpty(), qPrintable(erreurs.join(QLatin1Char('\n'))));
}

void TestCopieSauvegarde::restaurationRefuseeLaisseLaBase() {
    QFETCH(QString, genre);
    QFETCH(bool, lisible);
    remplir(principale());
    const QString saine = sauvegarder(QStringLiteral("saine"));
    QVERIFY(!saine.isEmpty());
    QString source = fichier(QStringLiteral("source") + typeSauvegarde());
    if (genre == QLatin1String("texte")) {
        m_env->ecrireFichier(QFileInfo(source).fileName(), QStringLiteral("pas une sauvegarde\n"));
    } else if (genre == QLatin1String("moitie") || genre == QLatin1String("fin")) {
        QFile entier(saine);
        QVERIFY(entier.open(QIODevice::ReadOnly));
        const QByteArray octets = entier.readAll();
        QFile coupe(source);
        QVERIFY(coupe.open(QIODevice::WriteOnly));
        if (genre == QLatin1String("moitie"))
            coupe.write(octets.left(octets.size() / 2));
        else // the last rows' compressed block spoilt, its check sum with them
            coupe.write(octets.left(octets.size() - 8) + QByteArray(8, '\x55'));
    } else if (genre != QLatin1String("absent")) {
        // A backup of a database changed just for it, then put back as it was.
        const QString copie = sauvegarder(QStringLiteral("avant"));
        if (genre == QLatin1String("etrangere"))
            marquer(principale(), 0x12345678, store::schema::kVersion);
        else if (genre == QLatin1String("ancienne"))
            marquer(principale(), store::schema::kApplicationId, 1);
        else
            executerSur(principale(), {QStringLiteral("CREATE FUNCTION portiva_essai() RETURNS "
                                                      "integer AS 'SELECT 1' LANGUAGE sql")});
        source = sauvegarder(QStringLiteral("source"));
        QVERIFY(!source.isEmpty());
        QString pourquoi;
        QVERIFY2(store::restaurerBase(copie, principale(), {}, &pourquoi) ==
                     store::Restauration::Reussie,
                 qPrintable(pourquoi));
        if (genre == QLatin1String("fonction"))
            executerSur(principale(), {QStringLiteral("DROP FUNCTION portiva_essai()")});
    }
    const auto avant = contenu(principale());

    QString detail;
    QCOMPARE(store::baseRestaurable(source, principale(), {}, &detail), lisible);
    QVERIFY(store::restaurerBase(source, principale(), {}, &detail) !=
            store::Restauration::Reussie);
    if (principale().estServeur())
        QVERIFY2(!detail.isEmpty(), "the server's refusal says why");
    QCOMPARE(contenu(principale()), avant);
    QVERIFY(store::ouvrirBase(principale(), {}));
}

void TestCopieSauvegarde::copieAllerRetourGardeLignesEtIdentifiants() {
    // From a file to the main database (the server in the _pg run) and back to a new file.
    const Emplacement depart = Emplacement::fichier(fichier(QStringLiteral("depart.mdb")));
    m_env->creerBase(QStringLiteral("depart.mdb"));
    remplir(depart);
    const auto lignes = contenu(depart);
    QCOMPARE(lignes.value(QStringLiteral("Cles")).size(), 1);

    QString erreur;
    QVERIFY(!principale().estServeur() || !statistiquesDesCles(principale()));
    QVERIFY2(store::copierBase(depart, principale(), &erreur) == store::IssueCopie::Reussie,
             qPrintable(erreur));
    QCOMPARE(contenu(principale()), lignes);
    QVERIFY(statistiquesDesCles(principale()));
    const Emplacement retour = Emplacement::fichier(fichier(QStringLiteral("retour.mdb")));
    QVERIFY2(store::copierBase(principale(), retour, &erreur) == store::IssueCopie::Reussie,
             qPrintable(erreur));
    QCOMPARE(contenu(retour), lignes);

    // Identifiers only grow: the deleted key's identifier (2) is given on none of them.
    QVERIFY(store::ouvrirBase(retour, {}));
    store::fermerBase();
    QCOMPARE(prochaineCle(principale()), 3);
    QCOMPARE(prochaineCle(retour), 3);
}

void TestCopieSauvegarde::copieRefuseeSansRienEcrire_data() {
    QTest::addColumn<QString>("cas");
    QTest::addColumn<bool>("sourceRefusee");
    QTest::newRow("cible avec des lignes") << "lignes" << false;
    QTest::newRow("cible d'un autre programme") << "etrangere" << false;
    QTest::newRow("source d'une autre version") << "ancienne" << true;
    QTest::newRow("source absente") << "absente" << true;
}

void TestCopieSauvegarde::copieRefuseeSansRienEcrire() {
    QFETCH(QString, cas);
    QFETCH(bool, sourceRefusee);
    Emplacement depart = Emplacement::fichier(fichier(QStringLiteral("depart.mdb")));
    m_env->creerBase(QStringLiteral("depart.mdb"));
    remplir(depart);
    if (cas == QLatin1String("lignes"))
        executerSur(principale(),
                    {QStringLiteral("INSERT INTO Cage (IDRES, NOM) VALUES (9, 'B')")});
    else if (cas == QLatin1String("etrangere"))
        marquer(principale(), 0x12345678, store::schema::kVersion);
    else if (cas == QLatin1String("ancienne"))
        marquer(depart, store::schema::kApplicationId, 1);
    else
        depart = Emplacement::fichier(fichier(QStringLiteral("absente.mdb")));
    const auto avant = contenu(principale());

    QString erreur;
    QCOMPARE(store::copierBase(depart, principale(), &erreur),
             sourceRefusee ? store::IssueCopie::SourceRefusee : store::IssueCopie::CibleRefusee);
    QVERIFY(erreur.contains(sourceRefusee ? depart.description() : principale().description()));
    if (cas == QLatin1String("lignes"))
        QVERIFY2(erreur.contains(QLatin1String("Cage")), qPrintable(erreur));
    QCOMPARE(contenu(principale()), avant);
    QVERIFY(!QFile::exists(fichier(QStringLiteral("absente.mdb"))));
}

void TestCopieSauvegarde::copieDontLesLignesDifferentNeGardeRien() {
    // A target that loses rows as they arrive (a trigger of its own): the counts differ, the
    // copy says which table and keeps none of its rows.
    const Emplacement cible = Emplacement::fichier(fichier(QStringLiteral("cible.mdb")));
    m_env->creerBase(QStringLiteral("cible.mdb"));
    m_env->executerBrut(QStringLiteral("cible.mdb"),
                        {QStringLiteral("CREATE TRIGGER perte AFTER INSERT ON Appart BEGIN "
                                        "DELETE FROM Appart WHERE ID = NEW.ID; END")});
    remplir(principale());

    QString erreur;
    QVERIFY2(store::copierBase(principale(), cible, &erreur) == store::IssueCopie::Echec,
             qPrintable(erreur));
    QVERIFY2(erreur.contains(QLatin1String("table Appart: 1 rows in the source, 0 in the target")),
             qPrintable(erreur));
    for (const QStringList& lignes : contenu(cible))
        QCOMPARE(lignes, QStringList());
}

void TestCopieSauvegarde::outilCopie() {
    remplir(principale());
    const auto lancer = [](const QStringList& arguments, QString* sortie) {
        QProcess outil;
        outil.setProcessChannelMode(QProcess::MergedChannels);
        outil.start(QStringLiteral(PORTIVA_APP_DIR "/portiva-base"), arguments);
        outil.waitForFinished(60000);
        *sortie = QString::fromUtf8(outil.readAll());
        return outil.exitStatus() == QProcess::NormalExit ? outil.exitCode() : -1;
    };
    // The main database named as the command line names it: the file, or the server's URI.
    const Emplacement e = principale();
    const QString nom = e.estServeur() ? QStringLiteral("postgresql://%1@/%2?host=%3&port=%4")
                                             .arg(e.utilisateur, e.nomBase, e.serveur)
                                             .arg(e.port)
                                       : e.chemin;
    QString sortie;
    const QString copie = fichier(QStringLiteral("copie.mdb"));
    QVERIFY2(lancer({QStringLiteral("--copy"), nom, copie}, &sortie) == 0, qPrintable(sortie));
    QCOMPARE(contenu(Emplacement::fichier(copie)), contenu(e));
    // Once more onto the copy, which holds rows now: refused, with the reason.
    QCOMPARE(lancer({QStringLiteral("--copy"), nom, copie}, &sortie), 1);
    QVERIFY2(sortie.contains(QLatin1String("holds data")), qPrintable(sortie));
    QCOMPARE(lancer({QStringLiteral("--copy"), nom}, &sortie), 2);
}

QTEST_GUILESS_MAIN(TestCopieSauvegarde)
#include "TestCopieSauvegarde.moc"
