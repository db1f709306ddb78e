// Every text the program looks up has its section and key in both language files.
#include "shell/Fichiers.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Collects every section/key lookup written in the program's sources, then checks that each one
// resolves in each language file.
class TestLangues : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void chaqueCleExisteDansLesDeuxFichiers_data();
    void chaqueCleExisteDansLesDeuxFichiers();

private:
    // "section/key" pairs written in the sources, section in lower case.
    QSet<QString> m_cles;
};

// Runs once before the data rows. The pattern takes the section literal, in any of the three
// spellings, and the key literal after the comma. The section is lowercased so MsgBox and Msgbox
// become one entry, which still matches because section lookups ignore case.
void TestLangues::initTestCase() {
    // Lookups write their section and key as literals: "MsgBox", "ErrBase".
    const QRegularExpression appel(R"re("(MsgBox|Msgbox|TitreMsg)"\s*,\s*"([A-Za-z0-9_]+)")re");
    // PORTIVA_SOURCE_DIR comes from the build. The walk goes through every subdirectory of src,
    // but only files ending in .cpp or .h.
    QDirIterator it(QStringLiteral(PORTIVA_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(f.readAll());
        for (const QRegularExpressionMatch& m : appel.globalMatch(source))
            m_cles.insert(m.captured(1).toLower() + "/" + m.captured(2));
    }
    // Without this check, a broken pattern or a wrong path would find nothing, and the per-file
    // test would pass with nothing checked.
    QVERIFY2(m_cles.contains("msgbox/ErrBase"), "the scan finds the lookups");
}

void TestLangues::chaqueCleExisteDansLesDeuxFichiers_data() {
    QTest::addColumn<QString>("fichier");
    QTest::newRow("French") << "French.lng";
    QTest::newRow("English") << "English.lng";
}

void TestLangues::chaqueCleExisteDansLesDeuxFichiers() {
    QFETCH(QString, fichier);
    const QString chemin = QStringLiteral(PORTIVA_APP_DIR "/Lang/") + fichier;
    QVERIFY2(QFile::exists(chemin), qPrintable(chemin));
    // The default starts with a control character, so no real value equals it. Getting it back
    // means the key is missing, while an empty value still counts as present.
    const QString absent = QStringLiteral("\x01absent");
    QStringList manquantes;
    for (const QString& cle : std::as_const(m_cles)) {
        const QString section = cle.section('/', 0, 0);
        const QString nom = cle.section('/', 1);
        if (LireIni(chemin, section, nom, absent, false) == absent)
            manquantes << cle;
    }
    // Sorting keeps the failure message in the same order from run to run, whatever order the set
    // iterates in.
    manquantes.sort();
    QVERIFY2(manquantes.isEmpty(), qPrintable(fichier + " lacks: " + manquantes.join(", ")));
}

QTEST_GUILESS_MAIN(TestLangues)
#include "TestLangues.moc"
