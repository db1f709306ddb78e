// Verified backups in a folder: the copy counted and checked before it takes its place, a copy
// damaged or cut short removed and reported, and the rotation over many days. On the SQLite file
// and, in the `_pg` run, on this run's database of the test server.
#include "EnvironnementTest.h"
#include "SiteTest.h"

#include "store/Base.h"
#include "store/Requete.h"
#include "store/SauvegardesAuto.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace sv = store::sauvegardes;

namespace {

// Every file of `dossier`, hidden ones too, by name.
QStringList contenuDossier(const QString& dossier) {
    return QDir(dossier).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Noon of `jour`, local time, as a backup stamped that day.
QDateTime midi(const QDate& jour) {
    return QDateTime(jour, QTime(12, 0)).toUTC();
}

// Replaces 16 bytes in the middle of `fichier` by other ones, as a bad disk would.
void inverser(QFile& f, qint64 position, int n) {
    QVERIFY(f.seek(position));
    QByteArray octets = f.read(n);
    for (char& c : octets)
        c = static_cast<char>(~c);
    QVERIFY(f.seek(position));
    QCOMPARE(f.write(octets), qint64(n));
}

// Damages the second half of a copy. In an SQLite file the header of each page of that half is
// spoilt: bytes in the middle of the file may fall in the free space of a page, which no check
// reads. A dump is damaged in the middle of its rows, which follow its table of contents (the
// first compressed block starts the rows): the statements' text in the table of contents is
// read by no check short of a restore, and on a small site it fills half the file.
void abimerMilieu(const QString& fichier) {
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray entete = f.read(18);
    if (!entete.startsWith(QByteArray("SQLite format 3", 16))) {
        QVERIFY(f.seek(0));
        const qint64 lignes = f.readAll().indexOf(QByteArray("\x78\x9c", 2));
        QVERIFY(lignes > 0);
        inverser(f, (lignes + f.size()) / 2, 16);
        return;
    }
    const int taillePage = (uchar(entete[16]) << 8) | uchar(entete[17]);
    QVERIFY(taillePage >= 512);
    const qint64 pages = f.size() / taillePage;
    for (qint64 page = std::max<qint64>(pages / 2, 1); page < pages; ++page)
        inverser(f, page * taillePage, 8);
}

// Limits the size of any file this process (and what it starts) writes, as a full disk would;
// the writes past it fail instead of stopping the process.
class DisqueLimite {
public:
    explicit DisqueLimite(rlim_t octets) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_avant);
        rlimit limite = m_avant;
        limite.rlim_cur = octets;
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    ~DisqueLimite() { setrlimit(RLIMIT_FSIZE, &m_avant); }

private:
    rlimit m_avant{};
};

} // namespace

class TestSauvegardesAuto : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sauvegardeVerifieeAvecManifeste();
    void copieAbimeeOuInterrompueRetireeEtSignalee_data();
    void copieAbimeeOuInterrompueRetireeEtSignalee();
    void sauvegardeModifieeApresCoupRefusee();
    void rotationSurQuaranteJours_data();
    void rotationSurQuaranteJours();
    void lectureDeLaConservation_data();
    void lectureDeLaConservation();

private:
    QString dossier() const { return m_env->chemin(QStringLiteral("Sauvegardes")); }
    sv::Compte sauvegarder(const QDateTime& moment, const sv::Sondes& sondes = {}) {
        return sv::sauvegarder(m_env->emplacement(), {}, dossier(), moment, sondes);
    }
    // A site of a few hundred rows, so that a copy spans many pages.
    void remplir();

    std::unique_ptr<EnvironnementTest> m_env;
};

void TestSauvegardesAuto::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    remplir();
}

void TestSauvegardesAuto::cleanup() {
    store::fermerBase();
    m_env.reset();
}

void TestSauvegardesAuto::remplir() {
    const qint32 gest = m_env->creerGestionnaire(QStringLiteral("admin"), QStringLiteral("1234"));
    qint32 cage = 0;
    const qint32 res = site::residence(gest, QStringLiteral("Les Tilleuls"), &cage);
    const qint32 autoris = site::autorisation(gest, QStringLiteral("Tous"));
    // One transaction: a commit per row would make every case wait for the disk.
    store::Transaction transaction(store::base(), store::Transaction::Verrou::Ecriture);
    site::porte(gest, res, QStringLiteral("Entrée"));
    for (int a = 0; a < 40; ++a) {
        const qint32 appart = site::appartement(cage, QStringLiteral("Appartement %1").arg(a));
        for (int c = 0; c < 10; ++c)
            site::cle(appart, QStringLiteral("%1").arg(a * 10 + c, 8, 16, QLatin1Char('0')),
                      autoris);
    }
    QVERIFY(transaction.valider());
}

void TestSauvegardesAuto::sauvegardeVerifieeAvecManifeste() {
    const QDateTime moment = midi(QDate(2026, 3, 14));
    const sv::Compte compte = sauvegarder(moment);
    QVERIFY2(compte, qPrintable(compte.detail));
    QVERIFY(QFileInfo(compte.chemin).isFile());

    sv::Manifeste m;
    QString detail;
    QVERIFY2(sv::verifier(compte.chemin, &detail, &m), qPrintable(detail));
    QCOMPARE(m.moment, moment);
    QCOMPARE(m.lignes.value(QStringLiteral("Cles")), qint64(400));
    QCOMPARE(m.lignes.value(QStringLiteral("Appart")), qint64(40));
    QCOMPARE(m.lignes.value(QStringLiteral("Residence")), qint64(1));
    QVERIFY(m.journaux.contains(QStringLiteral("JournalCles")));
    QCOMPARE(m.sha256.size(), 64);
    QCOMPARE(m.genre, m_env->emplacement().estServeur() ? QStringLiteral("PostgreSQL")
                                                        : QStringLiteral("SQLite"));

    // Listed, for that day, and nothing else left in the folder.
    const QList<sv::Sauvegarde> liste = sv::lister(dossier());
    QCOMPARE(liste.size(), 1);
    QCOMPARE(liste.first().chemin, compte.chemin);
    QVERIFY(sv::sauvegardeDuJour(dossier(), QDate(2026, 3, 14)));
    QVERIFY(!sv::sauvegardeDuJour(dossier(), QDate(2026, 3, 15)));
    const QString nom = QFileInfo(compte.chemin).fileName();
    QCOMPARE(contenuDossier(dossier()), QStringList({nom, nom + QStringLiteral(".json")}));
}

void TestSauvegardesAuto::copieAbimeeOuInterrompueRetireeEtSignalee_data() {
    QTest::addColumn<QString>("faute");
    QTest::addColumn<int>("issue");
    QTest::newRow("copie abimee au milieu") << "abimee" << int(sv::Issue::VerificationEchouee);
    QTest::newRow("disque plein") << "disque plein" << int(sv::Issue::CopieEchouee);
    if (!EnvironnementTest::surServeur())
        QTest::newRow("copie arretee au milieu") << "arretee" << int(sv::Issue::CopieEchouee);
}

void TestSauvegardesAuto::copieAbimeeOuInterrompueRetireeEtSignalee() {
    QFETCH(QString, faute);
    QFETCH(int, issue);
    const sv::Compte precedente = sauvegarder(midi(QDate(2026, 3, 13)));
    QVERIFY2(precedente, qPrintable(precedente.detail));
    const QStringList avant = contenuDossier(dossier());

    sv::Sondes sondes;
    if (faute == QLatin1String("abimee"))
        sondes.apresCopie = abimerMilieu;
    if (faute == QLatin1String("arretee"))
        sondes.pendantCopie = [](int) { return false; };
    sv::Compte compte;
    if (faute == QLatin1String("disque plein")) {
        // Room for a small part of the copy only.
        const qint64 taille = QFileInfo(precedente.chemin).size();
        DisqueLimite disque(static_cast<rlim_t>(taille / 3));
        compte = sauvegarder(midi(QDate(2026, 3, 14)), sondes);
    } else {
        compte = sauvegarder(midi(QDate(2026, 3, 14)), sondes);
    }
    QCOMPARE(int(compte.issue), issue);
    QVERIFY(!compte.detail.isEmpty());
    // No partial file, no manifest; the previous backup is still whole and verified.
    QCOMPARE(contenuDossier(dossier()), avant);
    QString detail;
    QVERIFY2(sv::verifier(precedente.chemin, &detail), qPrintable(detail));
}

void TestSauvegardesAuto::sauvegardeModifieeApresCoupRefusee() {
    const sv::Compte compte = sauvegarder(midi(QDate(2026, 3, 14)));
    QVERIFY2(compte, qPrintable(compte.detail));
    abimerMilieu(compte.chemin);
    QString detail;
    QVERIFY(!sv::verifier(compte.chemin, &detail));
    QVERIFY2(detail.contains(QLatin1String("changed")), qPrintable(detail));
    // A file without its manifest is not a verified backup at all.
    QFile::remove(sv::cheminManifeste(compte.chemin));
    QVERIFY(!sv::verifier(compte.chemin, &detail));
    QVERIFY(sv::lister(dossier()).isEmpty());
}

void TestSauvegardesAuto::rotationSurQuaranteJours_data() {
    QTest::addColumn<QString>("garder");
    QTest::addColumn<QStringList>("restants");
    // One backup a day from 1 January to 9 February 2026 (a Monday).
    QTest::newRow("7 jours, 4 semaines, 12 mois")
        << "7,4,12" << QStringList{"20260209", "20260208", "20260207", "20260206", "20260205",
                                   "20260204", "20260203", "20260201", "20260131", "20260125"};
    // On the server each backup runs the dump tool four times: the other settings, which the
    // store does not change, run on the file only.
    if (EnvironnementTest::surServeur())
        return;
    QTest::newRow("2 jours, 1 semaine, 1 mois") << "2,1,1" << QStringList{"20260209", "20260208"};
    QTest::newRow("mois seulement") << "0 0 3" << QStringList{"20260209", "20260131"};
    QTest::newRow("semaines seulement")
        << "0;3;0" << QStringList{"20260209", "20260208", "20260201"};
}

void TestSauvegardesAuto::rotationSurQuaranteJours() {
    QFETCH(QString, garder);
    QFETCH(QStringList, restants);
    const std::optional<sv::Conservation> conservation = sv::lireConservation(garder);
    QVERIFY(conservation);
    // Files that are not verified backups of the rotation's naming stay whatever their age.
    QVERIFY(QDir().mkpath(dossier()));
    const QStringList etrangers = {QStringLiteral("portiva-20251201-120000.mdb"),
                                   QStringLiteral("notes.txt")};
    for (const QString& nom : etrangers) {
        QFile f(QDir(dossier()).filePath(nom));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QDate premier(2026, 1, 1);
    for (int jour = 0; jour < 40; ++jour) {
        const sv::Compte compte = sauvegarder(midi(premier.addDays(jour)));
        QVERIFY2(compte, qPrintable(compte.detail));
        sv::tourner(dossier(), *conservation);
    }
    QStringList jours;
    for (const sv::Sauvegarde& s : sv::lister(dossier()))
        jours << s.manifeste.moment.toLocalTime().toString(QStringLiteral("yyyyMMdd"));
    QCOMPARE(jours, restants);
    for (const QString& nom : etrangers)
        QVERIFY2(QFileInfo::exists(QDir(dossier()).filePath(nom)), qPrintable(nom));
    // Every kept backup has its manifest, and no manifest is left without its backup.
    QCOMPARE(contenuDossier(dossier()).size(), etrangers.size() + 2 * restants.size());
}

void TestSauvegardesAuto::lectureDeLaConservation_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("valide");
    QTest::addColumn<int>("jours");
    QTest::addColumn<int>("semaines");
    QTest::addColumn<int>("mois");
    QTest::newRow("vide: defauts") << "" << true << 7 << 4 << 12;
    QTest::newRow("virgules") << "3,2,1" << true << 3 << 2 << 1;
    QTest::newRow("barres et blancs") << " 14 / 8 / 24 " << true << 14 << 8 << 24;
    QTest::newRow("deux valeurs") << "7,4" << false << 0 << 0 << 0;
    QTest::newRow("negatif") << "7,-1,12" << false << 0 << 0 << 0;
    QTest::newRow("mot") << "sept,4,12" << false << 0 << 0 << 0;
    QTest::newRow("rien garder") << "0,0,0" << false << 0 << 0 << 0;
}

void TestSauvegardesAuto::lectureDeLaConservation() {
    QFETCH(QString, texte);
    QFETCH(bool, valide);
    const std::optional<sv::Conservation> c = sv::lireConservation(texte);
    QCOMPARE(c.has_value(), valide);
    if (!valide)
        return;
    QFETCH(int, jours);
    QFETCH(int, semaines);
    QFETCH(int, mois);
    QCOMPARE(*c, (sv::Conservation{jours, semaines, mois}));
}

QTEST_GUILESS_MAIN(TestSauvegardesAuto)
#include "TestSauvegardesAuto.moc"
