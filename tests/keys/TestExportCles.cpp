// The CSV export of a residence's keys and journal: read back by a strict RFC 4180 reader, every
// name comes back as it was, separators, quotes, line breaks and accents included; the command
// line writes the same file; a file that cannot be written leaves the older one whole.
#include "EnvironnementTest.h"
#include "SiteTest.h"

#include "keys/ClesPerdues.h"
#include "keys/Csv.h"
#include "keys/ExportCles.h"
#include "keys/Journal.h"
#include "store/Base.h"
#include "store/Journaux.h"
#include "store/Requete.h"

#include <QFile>
#include <QProcess>

#include <QTest>
#include <sys/stat.h>

namespace {

// A strict reader of `;`-separated RFC 4180 text after a UTF-8 byte-order mark: every record ends
// with CRLF; a quote may only open a field, close it (followed by a separator or the end of the
// record) or be doubled inside a quoted field; CR and LF appear bare only inside quotes. Gives
// nothing on any departure. A field that begins with an apostrophe loses it (the neutralisation
// of cells a spreadsheet would read as formulas); one that begins with a formula character
// without it is refused, as a file that a spreadsheet would run.
bool retirerApostrophe(QString* champ) {
    if (champ->startsWith('\'')) {
        champ->remove(0, 1);
        return true;
    }
    static const QString kFormules = QStringLiteral("=+-@\t\r");
    return champ->isEmpty() || !kFormules.contains(champ->front());
}

std::optional<QList<QStringList>> lireCsvStrict(const QByteArray& octets) {
    if (!octets.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    const QString texte = QString::fromUtf8(octets.mid(3));
    QList<QStringList> lignes;
    QStringList ligne;
    QString champ;
    qsizetype i = 0;
    const qsizetype n = texte.size();
    while (i < n) {
        if (texte.at(i) == '"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt; // unterminated quoted field
                if (texte.at(i) == '"') {
                    if (i + 1 < n && texte.at(i + 1) == '"') {
                        champ += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                champ += texte.at(i++);
            }
        } else {
            while (i < n && texte.at(i) != ';' && texte.at(i) != '\r' && texte.at(i) != '\n') {
                if (texte.at(i) == '"')
                    return std::nullopt; // a quote inside an unquoted field
                champ += texte.at(i++);
            }
        }
        if (!retirerApostrophe(&champ))
            return std::nullopt;
        if (i < n && texte.at(i) == ';') {
            ligne << champ;
            champ.clear();
            ++i;
        } else if (texte.mid(i, 2) == "\r\n") {
            ligne << champ;
            champ.clear();
            lignes << ligne;
            ligne.clear();
            i += 2;
        } else {
            return std::nullopt; // text after a closing quote, a bare CR or LF, or no final CRLF
        }
    }
    if (!ligne.isEmpty() || !champ.isEmpty())
        return std::nullopt;
    return lignes;
}

QByteArray lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int mode(const QString& chemin) {
    struct stat s {};
    return ::stat(QFile::encodeName(chemin).constData(), &s) == 0 ? int(s.st_mode & 07777) : -1;
}

} // namespace

class TestExportCles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_env.reset(); }

    void lecteurStrictRefuseLeMalForme_data();
    void lecteurStrictRefuseLeMalForme();
    void allerRetourDesNomsDifficiles();
    void cellulesFormulesNeutralisees_data();
    void cellulesFormulesNeutralisees();
    void nomEnFormuleExporteCommeTexte();
    void fichierLisibleParSonProprietaireSeul();
    void journalDeLaResidence();
    void ligneDeCommandeEcritLeMemeFichier();
    void fichierEcritEntierOuPasDuTout();

private:
    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_res = 0;
    qint32 m_cle = 0;
};

const QString kResidence = QStringLiteral("Résidence « Les Érables »; bât. \"A\"");
const QString kCage = QStringLiteral("Cage\r\nNord; côté \"parc\"");
const QString kAppart = QStringLiteral("12\nbis \"ß€ñ\"");
const QString kAutorisation = QStringLiteral("Résidents; \"jour\"\net nuit");

void TestExportCles::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    const qint32 gest = m_env->creerGestionnaire("gérant;1", "secret1");
    qint32 cage = 0;
    m_res = site::residence(gest, kResidence, &cage);
    QVERIFY(store::executer("UPDATE Cage SET NOM = ? WHERE ID = ?", {kCage, cage}));
    const qint32 appart = site::appartement(cage, kAppart);
    const qint32 autoris = site::autorisation(gest, kAutorisation);
    m_cle = site::cle(appart, "00A1B2C3", QVariant(13), QVariant("14"));
    QVERIFY(store::executer("UPDATE Cles SET IDAUTORIS = ?, SERIALREMPLACE = ? WHERE ID = ?",
                            {autoris, "0000AAAA", m_cle}));
    // Lost, not yet replaced.
    QVERIFY(perdues::declarer(perdues::Cible::cle(m_cle), gest, "au parc",
                              QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC)));
    // Lost and replaced: no longer lost.
    const qint32 remplacee = site::cle(appart, "00000002", QVariant(), QVariant());
    QVERIFY(perdues::declarer(perdues::Cible::cle(remplacee), gest, {}));
    store::Transaction t(store::Transaction::Verrou::Ecriture);
    QVERIFY(*perdues::cloreParRemplacement(perdues::Cible::cle(remplacee), "00000002", "00000003"));
    QVERIFY(t.valider());
    for (journal::Aboutissement a :
         {journal::Aboutissement::Programmee, journal::Aboutissement::EcartVerification}) {
        journal::Entree e = journal::nouvelleEntree(a);
        e.dateHeure = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        e.idGest = gest;
        e.ecran = "PTV0007";
        e.serie = "00A1B2C3";
        e.idCle = m_cle;
        e.idAppart = appart;
        e.idAutoris = autoris;
        e.codesProx = "01 0A0B0C0D; 02 \"x\"";
        QVERIFY(journal::ajouter(e));
    }
}

void TestExportCles::lecteurStrictRefuseLeMalForme_data() {
    QTest::addColumn<QByteArray>("texte");
    QTest::addColumn<bool>("lisible");
    QTest::newRow("correct") << QByteArray("\xEF\xBB\xBF"
                                           "a;\"b;\"\"c\"\"\r\nd\"\r\n")
                             << true;
    QTest::newRow("sans BOM") << QByteArray("a;b\r\n") << false;
    QTest::newRow("guillemet nu") << QByteArray("\xEF\xBB\xBF"
                                                "a\"b\r\n")
                                  << false;
    QTest::newRow("LF seul") << QByteArray("\xEF\xBB\xBF"
                                           "a;b\n")
                             << false;
    QTest::newRow("sans fin") << QByteArray("\xEF\xBB\xBF"
                                            "a;b")
                              << false;
    QTest::newRow("non fermé") << QByteArray("\xEF\xBB\xBF"
                                             "\"a;b\r\n")
                               << false;
    QTest::newRow("formule nue") << QByteArray("\xEF\xBB\xBF"
                                               "a;=1+1\r\n")
                                 << false;
    QTest::newRow("formule neutralisée") << QByteArray("\xEF\xBB\xBF"
                                                       "a;'=1+1\r\n")
                                         << true;
}

void TestExportCles::lecteurStrictRefuseLeMalForme() {
    QFETCH(QByteArray, texte);
    QFETCH(bool, lisible);
    QCOMPARE(lireCsvStrict(texte).has_value(), lisible);
}

void TestExportCles::allerRetourDesNomsDifficiles() {
    const QString chemin = m_env->chemin("cles.csv");
    QString erreur;
    QVERIFY2(exportcles::exporterCles(m_res, chemin, &erreur), qPrintable(erreur));
    const auto lignes = lireCsvStrict(lire(chemin));
    QVERIFY(lignes);
    QCOMPARE(lignes->size(), 3);
    QCOMPARE(lignes->at(0).first(), QString("Cage"));
    QCOMPARE(lignes->at(0).mid(6), QStringList({"Dernière programmation (UTC)", "Gestionnaire",
                                                "Perdue le", "Remplace"}));
    QCOMPARE(lignes->at(1), QStringList({kCage, kAppart, "00A1B2C3", "13", "Grise/Bleue",
                                         kAutorisation, "2026-03-04T05:06:07.000Z", "gérant;1",
                                         "2026-03-05T08:00:00.000Z", "0000AAAA"}));
    // A key never programmed through the journal: no date, no manager, no colour; its loss was
    // closed by its replacement.
    QCOMPARE(lignes->at(2), QStringList({kCage, kAppart, "00000002", "0", "", "", "", "", "", ""}));
}

void TestExportCles::cellulesFormulesNeutralisees_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QByteArray>("ecrit");
    QTest::newRow("égal") << "=HYPERLINK(\"x\")" << QByteArray("\"'=HYPERLINK(\"\"x\"\")\"");
    QTest::newRow("plus") << "+33 1 23" << QByteArray("'+33 1 23");
    QTest::newRow("moins") << "-2+3" << QByteArray("'-2+3");
    QTest::newRow("arobase") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
    QTest::newRow("tabulation") << "\t=1" << QByteArray("'\t=1");
    QTest::newRow("retour chariot") << "\r=1" << QByteArray("\"'\r=1\"");
    QTest::newRow("apostrophe") << "'=1" << QByteArray("''=1");
    QTest::newRow("apostrophe seule") << "'" << QByteArray("''");
    QTest::newRow("au milieu") << "A=1-2" << QByteArray("A=1-2");
    QTest::newRow("vide") << "" << QByteArray("");
    QTest::newRow("espace d'abord") << " =1" << QByteArray(" =1");
}

void TestExportCles::cellulesFormulesNeutralisees() {
    QFETCH(QString, valeur);
    QFETCH(QByteArray, ecrit);
    QCOMPARE(csv::champ(valeur), ecrit);
    // Read back as the value it was, between two other cells.
    const auto lignes = lireCsvStrict(csv::document({{"a", valeur, "b"}}));
    QVERIFY(lignes);
    QCOMPARE(*lignes, QList<QStringList>({{"a", valeur, "b"}}));
}

void TestExportCles::nomEnFormuleExporteCommeTexte() {
    const QString nom = QStringLiteral("=cmd|' /C calc'!A0");
    QVERIFY(store::executer("UPDATE Cage SET NOM = ?", {nom}));
    QVERIFY(store::executer("UPDATE Autorisation SET NOM = ?", {"@Résidents"}));
    const QString chemin = m_env->chemin("cles.csv");
    QString erreur;
    QVERIFY2(exportcles::exporterCles(m_res, chemin, &erreur), qPrintable(erreur));
    const QByteArray octets = lire(chemin);
    QVERIFY(octets.contains("\r\n'=cmd|' /C calc'!A0;"));
    QVERIFY(octets.contains(";'@Résidents;"));
    const auto lignes = lireCsvStrict(octets);
    QVERIFY(lignes);
    QCOMPARE(lignes->at(1).at(0), nom);
    QCOMPARE(lignes->at(1).at(5), QString("@Résidents"));
}

void TestExportCles::fichierLisibleParSonProprietaireSeul() {
    // A new file, and an older one open to all that the export replaces.
    const QString chemin = m_env->chemin("cles.csv");
    for (int fois = 0; fois < 2; ++fois) {
        QVERIFY(exportcles::exporterJournal(m_res, chemin, nullptr));
        QCOMPARE(mode(chemin), 0600);
        QVERIFY(::chmod(QFile::encodeName(chemin).constData(), 0644) == 0);
    }
}

void TestExportCles::journalDeLaResidence() {
    const QString chemin = m_env->chemin("journal.csv");
    QString erreur;
    QVERIFY2(exportcles::exporterJournal(m_res, chemin, &erreur), qPrintable(erreur));
    const auto lignes = lireCsvStrict(lire(chemin));
    QVERIFY(lignes);
    QCOMPARE(lignes->size(), 3);
    for (const QStringList& ligne : *lignes)
        QCOMPARE(ligne.size(), lignes->first().size());
    const QStringList& premiere = lignes->at(1);
    QCOMPARE(premiere.at(3), kResidence);
    QCOMPARE(premiere.at(4), kCage);
    QCOMPARE(premiere.at(5), kAppart);
    QCOMPARE(premiere.at(11), QString("01 0A0B0C0D; 02 \"x\""));
    QCOMPARE(premiere.at(15), journal::libelleAboutissement(journal::Aboutissement::Programmee));
    QCOMPARE(lignes->at(2).at(15),
             journal::libelleAboutissement(journal::Aboutissement::EcartVerification));
    // Oldest first: the last row's hash is the end of the chain when the file was written.
    QCOMPARE(lignes->first().last(), QString("Empreinte"));
    QCOMPARE(lignes->at(2).last(), *store::journaux::derniereEmpreinte("JournalCles"));
}

void TestExportCles::ligneDeCommandeEcritLeMemeFichier() {
    const QString ecran = m_env->chemin("ecran.csv");
    const QString commande = m_env->chemin("commande.csv");
    QVERIFY(exportcles::exporterCles(m_res, ecran, nullptr));
    store::fermerBase();
    auto lancer = [&](const QStringList& args, QString* sortie) {
        QProcess outil;
        outil.setProcessChannelMode(QProcess::MergedChannels);
        outil.start(QStringLiteral(PORTIVA_APP_DIR "/portiva-base"), args);
        if (!outil.waitForFinished(60000))
            return -1;
        *sortie = QString::fromUtf8(outil.readAll());
        return outil.exitCode();
    };
    QString sortie;
    const QString base = m_env->chemin("base.mdb");
    QCOMPARE(lancer({"--export-keys", QString::number(m_res), commande, base}, &sortie), 0);
    QCOMPARE(lire(commande), lire(ecran));
    QCOMPARE(lancer({"--export-keys", "9999", m_env->chemin("rien.csv"), base}, &sortie), 1);
    QVERIFY2(sortie.contains("no residence 9999"), qPrintable(sortie));
    QVERIFY(!QFile::exists(m_env->chemin("rien.csv")));
    QCOMPARE(lancer({"--export-keys", "abc", commande, base}, &sortie), 2);
}

void TestExportCles::fichierEcritEntierOuPasDuTout() {
    const QString chemin = m_env->chemin("cles.csv");
    QVERIFY(exportcles::exporterCles(m_res, chemin, nullptr));
    const QByteArray avant = lire(chemin);
    // The database refuses the read: the older file stays whole.
    QVERIFY(store::executer("UPDATE Cles SET SERIALGRAVE = 'CHANGE'"));
    QVERIFY(store::executer("DROP TABLE JournalCles"));
    QString erreur;
    QVERIFY(!exportcles::exporterCles(m_res, chemin, &erreur));
    QVERIFY2(erreur.contains("JournalCles"), qPrintable(erreur));
    QCOMPARE(lire(chemin), avant);
    // A place where no file can be made: the system's reason, nothing left behind.
    m_env->ecrireFichier("fichier", "x");
    erreur.clear();
    QVERIFY(!csv::ecrire(m_env->chemin("fichier/cles.csv"), {{"a"}}, &erreur));
    QVERIFY(!erreur.isEmpty());
    QCOMPARE(QDir(m_env->dossier()).entryList({"*.csv"}), QStringList{"cles.csv"});
}

QTEST_MAIN(TestExportCles)
#include "TestExportCles.moc"
