// The change journal screen: newest first, the filters by period, residence, kind of object and
// manager, and the CSV export (every row of the filters, a name beginning with "=" as text, the
// last row's hash, readable by its owner only).
#include "EnvironnementTest.h"

#include "registry/Residences.h"
#include "reports/PTV0019.h"
#include "shell/Declaration.h"
#include "store/JournalModifs.h"
#include "store/Journaux.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <sys/stat.h>

// Each test gets a fresh environment from init and drops it in cleanup, so the journal always
// starts with the same three entries. Claire creates "=Les Tilleuls" and then changes its city,
// and Paul creates "Le Parc". The screen is then built with Paul as the current manager. The tests
// only set filter widgets, found by their object names, and read the screen's model, or press the
// export button and check the written file.
class TestPTV0019 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lignesRecentesDAbord();
    void filtres_data();
    void filtres();
    void exportCsv();

private:
    template <typename T> T* widget(const char* nom) const { return m_ecran->findChild<T*>(nom); }
    // Items are matched by their data, not by their text. If findData finds no match it returns
    // -1, and setCurrentIndex(-1) leaves the list with no selection.
    void choisir(const char* liste, const QVariant& valeur) {
        auto* cmb = widget<QComboBox>(liste);
        cmb->setCurrentIndex(cmb->findData(valeur));
    }
    int lignes() const { return m_ecran->modele().rowCount(); }
    QString cellule(int ligne, int colonne) const {
        return m_ecran->modele().index(ligne, colonne).data().toString();
    }

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<PTV0019> m_ecran;
    // These ids exist only after init runs, so filtres_data refers to them by the words "paul" and
    // "tilleuls".
    qint32 m_claire = 0;
    qint32 m_paul = 0;
    qint32 m_tilleuls = 0;
};

void TestPTV0019::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_claire = m_env->creerGestionnaire("claire", "secret1");
    m_paul = m_env->creerGestionnaire("paul", "secret2");
    // The author is set before each change so that it is stored in the journal. Claire's changes
    // come before Paul's, which is why Paul's "Le Parc" is the newest row.
    store::modifs::definirAuteur(m_claire, "claire");
    m_tilleuls = registre::creerResidence(m_claire, {0, "=Les Tilleuls", "", "", "", "", ""})->id;
    // This adds the second Tilleuls row, whose detail shows the city going from empty to Paris.
    QVERIFY(registre::modifierResidence({m_tilleuls, "=Les Tilleuls", "", "", "", "Paris", ""}));
    store::modifs::definirAuteur(m_paul, "paul");
    QVERIFY(registre::creerResidence(m_paul, {0, "Le Parc", "", "", "", "", ""}));
    // The current manager is set before the screen is built, in case the screen reads it when it
    // is constructed.
    etat().IdGest = m_paul;
    m_ecran = std::make_unique<PTV0019>();
    m_ecran->show();
}

void TestPTV0019::cleanup() {
    m_ecran.reset();
    m_env.reset();
}

void TestPTV0019::lignesRecentesDAbord() {
    // Rows run from newest to oldest: Le Parc created, Tilleuls modified, Tilleuls created.
    // Columns 1, 3, 4, 5 and 6 hold the manager, action, object, name and detail.
    QCOMPARE(lignes(), 3);
    QCOMPARE(cellule(0, 5), QString("Le Parc"));
    QCOMPARE(cellule(0, 1), QString("paul"));
    QCOMPARE(cellule(0, 3), QString("Création"));
    QCOMPARE(cellule(0, 4), QString("Résidence"));
    QCOMPARE(cellule(1, 3), QString("Modification"));
    QCOMPARE(cellule(1, 6), QString("VILLE : (vide) → Paris"));
    QCOMPARE(cellule(2, 5), QString("=Les Tilleuls"));
    QVERIFY(widget<QTableView>("GrdJournal")->model() == &m_ecran->modele());
}

void TestPTV0019::filtres_data() {
    QTest::addColumn<QString>("liste");
    QTest::addColumn<QString>("valeur"); // "tilleuls", "paul", or a kind of object
    QTest::addColumn<int>("lignes");
    // The expected counts follow from init: Tilleuls has two rows, Paul one, the residence kind
    // all three, and doors none because no door was created.
    QTest::newRow("résidence") << "CmbResidence"
                               << "tilleuls" << 2;
    QTest::newRow("gestionnaire") << "CmbGestionnaire"
                                  << "paul" << 1;
    QTest::newRow("objet résidence") << "CmbObjet" << store::modifs::objets::kResidence << 3;
    QTest::newRow("objet porte") << "CmbObjet" << store::modifs::objets::kPorte << 0;
}

void TestPTV0019::filtres() {
    QFETCH(QString, liste);
    QFETCH(QString, valeur);
    QFETCH(int, lignes);
    // Each test row's word is mapped here to the id created in init, and a kind of object is
    // passed on as the string itself.
    const QVariant donnee = valeur == "tilleuls" ? QVariant(m_tilleuls)
                            : valeur == "paul"   ? QVariant(m_paul)
                                                 : QVariant(valeur);
    choisir(qPrintable(liste), donnee);
    QCOMPARE(this->lignes(), lignes);
    // The period: today holds every row, last month's days none.
    widget<QCheckBox>("ChkPeriode")->setChecked(true);
    QCOMPARE(this->lignes(), lignes);
    // All rows were written today, so an end date two days back leaves none.
    widget<QDateEdit>("DtpFin")->setDate(QDate::currentDate().addDays(-2));
    QCOMPARE(this->lignes(), 0);
    widget<QCheckBox>("ChkPeriode")->setChecked(false);
    QCOMPARE(this->lignes(), lignes);
    // No message box may have been raised while filtering.
    QVERIFY(m_env->dialogues.messages.isEmpty());
}

void TestPTV0019::exportCsv() {
    choisir("CmbResidence", m_tilleuls);
    const QString chemin = m_env->chemin("journal");
    // The queued path answers the save dialog, and the export adds ".csv" to it.
    m_env->dialogues.fichiers.enqueue(chemin);
    QTest::mouseClick(widget<QPushButton>("CmdExporter"), Qt::LeftButton);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QFile f(chemin + ".csv");
    QVERIFY(f.open(QIODevice::ReadOnly));
    // mid(3) skips the three-byte UTF-8 byte order mark. The CRLF after the last row leaves an
    // empty final piece, so the count is 4.
    const QStringList lignesLues = QString::fromUtf8(f.readAll().mid(3)).split("\r\n");
    QCOMPARE(lignesLues.size(), 4); // heading, two rows, the end
    QVERIFY(lignesLues.at(0).startsWith("Date (UTC);Gestionnaire;Poste;Action;Objet;"));
    // The name that would be a formula opens as text.
    QVERIFY2(lignesLues.at(1).contains(";'=Les Tilleuls;"), qPrintable(lignesLues.at(1)));
    // Newest first, each with its hash: the first row's is the newest of the residence's rows.
    const auto entrees = store::modifs::lire(store::modifs::Filtre{});
    QVERIFY(entrees);
    QString derniereDesTilleuls;
    // lire returns entries newest first, so the first Tilleuls entry found is the newest one.
    for (const auto& e : *entrees) {
        if (e.idRes == m_tilleuls && derniereDesTilleuls.isEmpty())
            derniereDesTilleuls = e.empreinte;
    }
    QCOMPARE(lignesLues.at(1).section(';', -1), derniereDesTilleuls);
    struct stat s {};
    QCOMPARE(::stat(QFile::encodeName(chemin + ".csv").constData(), &s), 0);
    // The mask keeps only the permission bits, and 0600 means read and write for the owner alone.
    QCOMPARE(int(s.st_mode & 07777), 0600);
}

QTEST_MAIN(TestPTV0019)
#include "TestPTV0019.moc"
