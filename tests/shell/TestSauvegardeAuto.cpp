// The automatic backup as the program runs it (once a day, on its own thread, a failure said once)
// and the restore that start-up offers for a damaged database. The automatic backup runs on the
// SQLite file and, in the `_pg` run, on the test server; the restore at start mends a file.
#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/Demarrage.h"
#include "shell/PTV0017.h"
#include "shell/SauvegardeAuto.h"
#include "store/Base.h"
#include "store/Requete.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace sv = store::sauvegardes;
using Lignes = QMap<QString, qint64>;

class TestSauvegardeAuto : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reglages_data();
    void reglages();
    void premierDemarrageDuJourSeulement();
    void echecDitUneFois();
    void demarrageSurBaseAbimeeOffreLaRestauration_data();
    void demarrageSurBaseAbimeeOffreLaRestauration();
    void demarrageSansSauvegardeDitCommeAvant();
    void ecranDeSauvegardeListeEtRestaureLesAutomatiques();
    void descriptionDUneSauvegarde_data();
    void descriptionDUneSauvegarde();

private:
    // Where backups go when no folder is set, matching the "sans section" row of reglages.
    QString dossierParDefaut() const { return m_env->chemin(QStringLiteral("Sauvegardes")); }
    // Runs the automatic backup for `jour` to its end; whether it started and how it ended.
    bool sauvegarderLe(SauvegardeAutomatique& sauvegarde, const QDate& jour, bool* reussie);
    // Residences in the main database.
    qint64 residences();

    std::unique_ptr<EnvironnementTest> m_env;
};

void TestSauvegardeAuto::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
}

void TestSauvegardeAuto::cleanup() {
    store::fermerBase();
    m_env.reset();
}

bool TestSauvegardeAuto::sauvegarderLe(SauvegardeAutomatique& sauvegarde, const QDate& jour,
                                       bool* reussie) {
    // The spy is made before lancerSiDue, so an end signalled during that call is not missed.
    QSignalSpy fin(&sauvegarde, &SauvegardeAutomatique::terminee);
    // When the backup is not due, false is returned and *reussie is left as it was.
    if (!sauvegarde.lancerSiDue(jour))
        return false;
    // The screens go on meanwhile: the end comes back through the event loop.
    if (fin.isEmpty() && !fin.wait(120'000))
        qWarning("the backup did not end");
    *reussie = !fin.isEmpty() && fin.first().first().toBool();
    return true;
}

qint64 TestSauvegardeAuto::residences() {
    store::Requete q(QStringLiteral("SELECT COUNT(*) AS N FROM Residence"));
    // -1 when the query fails, which tells an unreadable table from an empty one.
    return q.ok() && q.suivant() ? q.valeur(QStringLiteral("N")).toLongLong() : -1;
}

void TestSauvegardeAuto::reglages_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("automatique");
    QTest::addColumn<QString>("dossier");
    QTest::addColumn<bool>("garderValide");
    // With no section the backup is on, goes to "Sauvegardes" and keeps a valid count; section and
    // key names are matched in any case, and a Garder that is not a number gives no value.
    QTest::newRow("sans section") << "" << true << "Sauvegardes" << true;
    QTest::newRow("Auto=Non") << "[Sauvegarde]\nAuto=Non\n" << false << "Sauvegardes" << true;
    QTest::newRow("auto=non, casse") << "[sauvegarde]\nauto=NON\n"
                                     << false << "Sauvegardes" << true;
    QTest::newRow("Auto=Oui") << "[Sauvegarde]\nAuto=Oui\n" << true << "Sauvegardes" << true;
    QTest::newRow("dossier relatif") << "[Sauvegarde]\nDossier=Copies\\Jour\n"
                                     << true << "Copies/Jour" << true;
    QTest::newRow("Garder invalide") << "[Sauvegarde]\nGarder=beaucoup\n"
                                     << true << "Sauvegardes" << false;
}

void TestSauvegardeAuto::reglages() {
    QFETCH(QString, ini);
    QFETCH(bool, automatique);
    QFETCH(QString, dossier);
    QFETCH(bool, garderValide);
    m_env->ecrireFichier(QStringLiteral("Portiva.ini"), ini);
    const ReglagesSauvegarde r = lireReglagesSauvegarde();
    QCOMPARE(r.automatique, automatique);
    // The expected folder is the environment's folder joined with the row's folder, through
    // QDir::cleanPath, so the backslash in Dossier=Copies\Jour must come out as "/".
    QCOMPARE(r.dossier, QDir::cleanPath(m_env->chemin(dossier)));
    QCOMPARE(r.garder.has_value(), garderValide);
}

void TestSauvegardeAuto::premierDemarrageDuJourSeulement() {
    const QDate jour = QDate::currentDate();
    bool reussie = false;
    {
        // The first object is destroyed before the second is made, so what marks the day as done
        // outlives it.
        SauvegardeAutomatique premier;
        QVERIFY(sauvegarderLe(premier, jour, &reussie));
        QVERIFY(reussie);
    }
    QCOMPARE(sv::lister(dossierParDefaut()).size(), 1);
    // A second start the same day makes none; the next day's first start makes one.
    SauvegardeAutomatique second;
    // Not due again the same day even for a new object; no message is shown either.
    QVERIFY(!sauvegarderLe(second, jour, &reussie));
    QCOMPARE(sv::lister(dossierParDefaut()).size(), 1);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    // Switched off: nothing, even on a day without one.
    m_env->ecrireFichier(QStringLiteral("Portiva.ini"), QStringLiteral("[Sauvegarde]\nAuto=Non\n"));
    // The next day would be due, so only the setting stops it.
    QVERIFY(!sauvegarderLe(second, jour.addDays(1), &reussie));
    QCOMPARE(sv::lister(dossierParDefaut()).size(), 1);
}

void TestSauvegardeAuto::echecDitUneFois() {
    // A folder that cannot be made: its parent is a file.
    m_env->ecrireFichier(QStringLiteral("fichier"), QStringLiteral("x"));
    m_env->ecrireFichier(QStringLiteral("Portiva.ini"),
                         QStringLiteral("[Sauvegarde]\nDossier=fichier\\Sauvegardes\n"));
    SauvegardeAutomatique sauvegarde;
    bool reussie = true;
    // The run starts, so true is returned, yet it ends failed.
    QVERIFY(sauvegarderLe(sauvegarde, QDate::currentDate(), &reussie));
    QVERIFY(!reussie);
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    const MessageAffiche message = m_env->dialogues.messages.first();
    QCOMPARE(message.icone, Icone::Avertissement);
    QVERIFY2(message.texte.startsWith(
                 QStringLiteral("La sauvegarde automatique de la base de données a échoué")),
             qPrintable(message.texte));
    // The message names the path that could not be made, with native separators.
    QVERIFY(message.texte.contains(QDir::toNativeSeparators(m_env->chemin("fichier"))));
    // The end of a run that changed the database tries again, and says nothing more.
    QVERIFY(store::executer(QStringLiteral("INSERT INTO Residence (NOM) VALUES (?)"), {"R"}));
    sauvegarde.terminer(QDate::currentDate());
    QCOMPARE(m_env->dialogues.messages.size(), 1);
}

void TestSauvegardeAuto::demarrageSurBaseAbimeeOffreLaRestauration_data() {
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("raison");
    // A damaged table, a file that is not a database, and a missing file; the first two give the
    // same reason.
    QTest::newRow("page abimee") << "abimee"
                                 << "La base de données est endommagée.";
    QTest::newRow("pas une base") << "illisible"
                                  << "La base de données est endommagée.";
    QTest::newRow("absente") << "absente"
                             << "La base de données est introuvable.";
}

void TestSauvegardeAuto::demarrageSurBaseAbimeeOffreLaRestauration() {
    if (EnvironnementTest::surServeur())
        QSKIP("start-up mends a database file");
    QFETCH(QString, cas);
    QFETCH(QString, raison);
    // Two backups: one residence in the older, two in the newer.
    QVERIFY(store::executer(QStringLiteral("INSERT INTO Residence (NOM) VALUES (?)"), {"A"}));
    const QDateTime maintenant = QDateTime::currentDateTimeUtc();
    QVERIFY(sv::sauvegarder(m_env->emplacement(), {}, dossierParDefaut(), maintenant.addDays(-2)));
    QVERIFY(store::executer(QStringLiteral("INSERT INTO Residence (NOM) VALUES (?)"), {"B"}));
    QVERIFY(sv::sauvegarder(m_env->emplacement(), {}, dossierParDefaut(), maintenant.addDays(-1)));
    QVERIFY(store::executer(QStringLiteral("INSERT INTO Residence (NOM) VALUES (?)"), {"C"}));
    // The main database is closed before its file is damaged or removed.
    store::fermerBase();

    const QString base = m_env->chemin(QStringLiteral("base.mdb"));
    QByteArray avant;
    if (cas == QLatin1String("abimee"))
        m_env->abimerTable(QStringLiteral("base.mdb"), QStringLiteral("Residence"));
    else if (cas == QLatin1String("illisible"))
        m_env->ecrireFichier(QStringLiteral("base.mdb"), QStringLiteral("pas une base"));
    else
        QVERIFY(QFile::remove(base));
    // Read after the damage, for the check that it is kept aside byte for byte; when the file is
    // missing this stays empty.
    if (QFile f(base); f.open(QIODevice::ReadOnly))
        avant = f.readAll();

    // The first offered is the newest; the person takes it.
    m_env->dialogues.choix.enqueue(0);
    // demarrer returns true once it has restored a backup and opened the database.
    QVERIFY(demarrer());
    QCOMPARE(m_env->dialogues.listes.size(), 1);
    QVERIFY2(m_env->dialogues.textesListes.first().startsWith(raison),
             qPrintable(m_env->dialogues.textesListes.first()));
    QCOMPARE(
        m_env->dialogues.boutonsListes.first(),
        QStringList({QStringLiteral("Restaurer une sauvegarde..."), QStringLiteral("Quitter")}));
    const QStringList entrees = m_env->dialogues.listes.first();
    QCOMPARE(entrees.size(), 2);
    // The list shows dates in local time as dd/MM/yyyy, newest first.
    const QString jourRecent =
        maintenant.addDays(-1).toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    QVERIFY2(entrees.first().startsWith(jourRecent), qPrintable(entrees.first()));
    QVERIFY(m_env->dialogues.messages.isEmpty());

    // The program runs on the newest backup's content.
    QVERIFY(store::baseOuverte());
    // 2: A and B from the newest backup; C, made after it, is lost.
    QCOMPARE(residences(), qint64(2));
    // The unusable file is kept aside, byte for byte.
    const QStringList cote =
        QDir(m_env->dossier()).entryList({QStringLiteral("base.mdb.endommagee-*")}, QDir::Files);
    if (cas == QLatin1String("absente")) {
        QVERIFY(cote.isEmpty());
    } else {
        QCOMPARE(cote.size(), 1);
        QFile garde(m_env->chemin(cote.first()));
        QVERIFY(garde.open(QIODevice::ReadOnly));
        QCOMPARE(garde.readAll(), avant);
    }
}

void TestSauvegardeAuto::demarrageSansSauvegardeDitCommeAvant() {
    if (EnvironnementTest::surServeur())
        QSKIP("start-up mends a database file");
    // With no backup at all start-up fails, offers no list and shows the message with the file's
    // path.
    store::fermerBase();
    m_env->abimerTable(QStringLiteral("base.mdb"), QStringLiteral("Residence"));
    QVERIFY(!demarrer());
    QVERIFY(m_env->dialogues.listes.isEmpty());
    QCOMPARE(m_env->dialogues.textes(),
             QStringList({QStringLiteral("La base de données est endommagée !\r\nRemplacez-la par "
                                         "votre dernière sauvegarde, puis relancez Portiva.\r\n") +
                          QDir::toNativeSeparators(m_env->chemin("base.mdb"))}));

    // With a backup, the person may still quit: the file stays as it was.
    QVERIFY(QFile::copy(m_env->chemin("base.mdb"), m_env->chemin("garde.mdb")));
    // A sound database is backed up into the default folder so start-up has one to offer.
    m_env->creerBase(QStringLiteral("saine.mdb"));
    QVERIFY(sv::sauvegarder(store::Emplacement::fichier(m_env->chemin("saine.mdb")), {},
                            dossierParDefaut()));
    m_env->dialogues.effacer();
    // No choice, as when the person presses Quitter.
    m_env->dialogues.choix.enqueue(std::nullopt);
    QVERIFY(!demarrer());
    QCOMPARE(m_env->dialogues.listes.size(), 1);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QFile base(m_env->chemin("base.mdb"));
    QFile garde(m_env->chemin("garde.mdb"));
    QVERIFY(base.open(QIODevice::ReadOnly) && garde.open(QIODevice::ReadOnly));
    // The damaged file is byte for byte what it was.
    QCOMPARE(base.readAll(), garde.readAll());
}

void TestSauvegardeAuto::ecranDeSauvegardeListeEtRestaureLesAutomatiques() {
    // Two backups, three days and one day old, holding 1 and 2 residences; then every residence is
    // deleted.
    QVERIFY(store::executer(QStringLiteral("INSERT INTO Residence (NOM) VALUES (?)"), {"A"}));
    const QDateTime maintenant = QDateTime::currentDateTimeUtc();
    QVERIFY(sv::sauvegarder(m_env->emplacement(), {}, dossierParDefaut(), maintenant.addDays(-3)));
    QVERIFY(store::executer(QStringLiteral("INSERT INTO Residence (NOM) VALUES (?)"), {"B"}));
    QVERIFY(sv::sauvegarder(m_env->emplacement(), {}, dossierParDefaut(), maintenant.addDays(-1)));
    QVERIFY(store::executer(QStringLiteral("DELETE FROM Residence")));

    PTV0017 ecran;
    // Activation fills the list of automatic backups.
    ecran.activer();
    auto* liste = ecran.findChild<QListWidget*>(QStringLiteral("LstSauvegardesAuto"));
    QVERIFY(liste);
    QCOMPARE(liste->count(), 2);
    const QString jourRecent =
        maintenant.addDays(-1).toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    QVERIFY2(liste->item(0)->text().startsWith(jourRecent), qPrintable(liste->item(0)->text()));

    // Choosing the newest one prepares its restore; Valider asks, then restores it.
    liste->setCurrentRow(0);
    // Emitted by hand: setCurrentRow alone does not emit itemClicked.
    emit liste->itemClicked(liste->item(0));
    QVERIFY(ecran.findChild<QRadioButton*>(QStringLiteral("OptRestaurer"))->isChecked());
    QCOMPARE(ecran.findChild<QLineEdit*>(QStringLiteral("TxtFichSauvRest"))->text(),
             liste->item(0)->data(Qt::UserRole).toString());
    m_env->dialogues.reponses.enqueue(Reponse::Ok);
    QTest::mouseClick(ecran.findChild<QPushButton*>(QStringLiteral("CmdValider")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!ecran.restaurationEnCours(), 60000);
    QCOMPARE(m_env->dialogues.textes().last(),
             QStringLiteral("La base de données a été restaurée avec succès !"));
    // 2: the newest backup's residences, A and B.
    QCOMPARE(residences(), qint64(2));
}

void TestSauvegardeAuto::descriptionDUneSauvegarde_data() {
    QTest::addColumn<Lignes>("lignes");
    QTest::addColumn<QString>("texte");
    // The count is summed across tables: 93000 + 412 gives 93412, written with a narrow no-break
    // space between thousands, and 1 takes the singular "ligne".
    QTest::newRow("une ligne") << Lignes{{"portivabase", 1}} << " - 1 ligne - ";
    QTest::newRow("deux lignes dans deux tables")
        << Lignes{{"portivabase", 1}, {"residence", 1}} << " - 2 lignes - ";
    QTest::newRow("milliers") << Lignes{{"cles", 93000}, {"residence", 412}}
                              << QString::fromUtf8(" - 93\u202f412 lignes - ");
}

void TestSauvegardeAuto::descriptionDUneSauvegarde() {
    QFETCH(Lignes, lignes);
    QFETCH(QString, texte);
    sv::Sauvegarde s;
    // A fixed UTC moment; the description must start with it in local time as dd/MM/yyyy HH:mm.
    s.manifeste.moment = QDateTime(QDate(2026, 12, 13), QTime(9, 14), QTimeZone::utc());
    s.manifeste.lignes = lignes;
    s.manifeste.taille = 18'200'000;
    const QString description = decrireSauvegarde(s);
    QVERIFY2(description.startsWith(s.manifeste.moment.toLocalTime().toString("dd/MM/yyyy HH:mm")),
             qPrintable(description));
    QVERIFY2(description.contains(texte), qPrintable(description));
}

QTEST_MAIN(TestSauvegardeAuto)
#include "TestSauvegardeAuto.moc"
