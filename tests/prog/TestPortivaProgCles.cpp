// portiva-prog's key commands run as a technician runs them, against the emulator command: a key
// laid at the emulator's prompt, identified, read and written from the command line.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Standard error is decoded and trimmed, so messages compare exactly with the expected French
// text.
struct Resultat {
    int statut = -1;
    QByteArray sortie;
    QString erreurs;
};

// portiva-progsim in a folder of its own, its port behind a symbolic link, driven at its prompt.
class Emulateur {
public:
    Emulateur() {
        // Merging the channels lets the prompt and any message be read from one stream.
        m_processus.setProcessChannelMode(QProcess::MergedChannels);
        m_processus.start(QStringLiteral(PORTIVA_APP_DIR "/portiva-progsim"),
                          {QStringLiteral("--link"), lien()});
        if (!m_processus.waitForStarted())
            qFatal("portiva-progsim did not start");
        // The first prompt is awaited so that each later taper starts in step with the emulator.
        attendre("progsim> ");
    }
    ~Emulateur() {
        // The emulator is asked to quit, and killed only if it has not finished after 10 seconds.
        m_processus.write("quitter\n");
        m_processus.closeWriteChannel();
        if (!m_processus.waitForFinished(10'000))
            m_processus.kill();
    }
    // This link is the path handed to portiva-prog with --device.
    QString lien() const { return m_dossier.filePath(QStringLiteral("prog")); }

    // Types a line at the prompt; returns what the emulator printed in answer.
    QString taper(const QString& ligne) {
        // Each line ends with a newline. The answer is whatever comes before the next prompt,
        // trimmed.
        m_processus.write(ligne.toUtf8() + '\n');
        return attendre("progsim> ").trimmed();
    }

    Resultat prog(const QStringList& arguments) {
        QProcess processus;
        QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
        environnement.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dossier.filePath("config"));
        processus.setProcessEnvironment(environnement);
        processus.setWorkingDirectory(m_dossier.path());
        // "--device" and the link come first, so every run talks to this emulator and never scans
        // ports.
        processus.start(QStringLiteral(PORTIVA_APP_DIR "/portiva-prog"),
                        QStringList{QStringLiteral("--device"), lien()} + arguments);
        if (!processus.waitForFinished(120'000))
            qWarning("portiva-prog did not finish");
        return {processus.exitCode(), processus.readAllStandardOutput(),
                QString::fromUtf8(processus.readAllStandardError()).trimmed()};
    }

private:
    // Accumulates output until it ends with the prompt. A prompt seen in the middle of a chunk
    // does not end the wait.
    QString attendre(const QByteArray& invite) {
        QByteArray lu;
        while (!lu.endsWith(invite)) {
            // Waits on the output; the wide limit only matters when the emulator hangs.
            if (!m_processus.waitForReadyRead(60'000))
                qFatal("portiva-progsim went silent: %s", lu.constData());
            lu += m_processus.readAll();
        }
        // Returns everything before the final prompt, with the prompt cut off.
        return QString::fromUtf8(lu.chopped(invite.size()));
    }

    QTemporaryDir m_dossier;
    QProcess m_processus;
};

// Gives an empty object when the text is not a JSON object.
QJsonObject json(const QByteArray& texte) {
    return QJsonDocument::fromJson(texte).object();
}

} // namespace

// One emulator serves every slot and every data row, so the key state carries over. Each case
// starts by laying or removing a key at the prompt.
class TestPortivaProgCles : public QObject {
    Q_OBJECT

    std::unique_ptr<Emulateur> m_emulateur;

private slots:
    void initTestCase() { m_emulateur = std::make_unique<Emulateur>(); }
    void cleanupTestCase() { m_emulateur.reset(); }

    // cle is the argument of "poser", ecriture the arguments of write, lue the JSON that write and
    // read print afterwards, and contenu the emulator's own view of the key. For example, "1234"
    // is written as "00001234", the key's earlier codes are replaced, and "0a0b0c0d" comes back in
    // upper case.
    void allerRetour_data() {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QStringList>("ecriture");
        QTest::addColumn<QByteArray>("lue");
        QTest::addColumn<QString>("contenu");
        QTest::newRow("mifare")
            << "mifare 7F3A9C21 couleur=3 canons=12345678 smuc=SM1234"
            << QStringList{"1234", "87654321", "--replaces", "0a0b0c0d"}
            << QByteArray(R"({"serial": "7F3A9C21", "type": 2, "colour": 3, "smuc": "SM1234", )"
                          R"("codes": ["00001234", "87654321"], "replaces": "0A0B0C0D"})")
            << "canons : 0:00001234 1:87654321; code SMUC : SM1234; remplace la clé 0A0B0C0D";
        QTest::newRow("radio 868 MHz")
            << "hf868 01020304 couleur=10 hf=44444444"
            << QStringList{"11111111", "--hf", "22222222", "33", "--replaces", "0A0B0C0D"}
            << QByteArray(R"({"serial": "01020304", "type": 41, "colour": 10, "smuc": "", )"
                          R"("codes": ["11111111"], "replaces": "0A0B0C0D"})")
            << "canons : 0:11111111; remplace la clé 0A0B0C0D; radio : 22222222 00000033, "
               "remplace 0A0B0C0D";
        // An ultralight laid with two codes keeps only the one code written, 99, shown as
        // "00000099".
        QTest::newRow("ultralight")
            << "ultralight 0A0B0C0D canons=5,6" << QStringList{"99"}
            << QByteArray(R"({"serial": "0A0B0C0D", "type": 5, "colour": 0, "smuc": "", )"
                          R"("codes": ["00000099"], "replaces": ""})")
            << "canons : 0:00000099";
        // write with no codes clears all ten, which is shown as "canons : aucun".
        QTest::newRow("tout effacer")
            << "mifare 0A0B0C0D canons=1,2,3,4,5,6,7,8,9,10" << QStringList{}
            << QByteArray(R"({"serial": "0A0B0C0D", "type": 2, )"
                          R"("colour": 0, "smuc": "", "codes": [], )"
                          R"("replaces": ""})")
            << "canons : aucun";
    }
    // The key is laid, then read before writing so its serial can be compared afterwards.
    void allerRetour() {
        QFETCH(QString, cle);
        QFETCH(QStringList, ecriture);
        QFETCH(QByteArray, lue);
        QFETCH(QString, contenu);
        QVERIFY(m_emulateur->taper(QStringLiteral("poser ") + cle).startsWith("Clé posée"));
        const Resultat avant =
            m_emulateur->prog({QStringLiteral("--json"), QStringLiteral("read")});
        QCOMPARE(avant.statut, 0);

        const Resultat ecrite = m_emulateur->prog(
            QStringList{QStringLiteral("--json"), QStringLiteral("write")} + ecriture);
        QCOMPARE(ecrite.erreurs, QString());
        QCOMPARE(ecrite.statut, 0);
        // write prints the key as a read made right after would show it.
        QCOMPARE(ecrite.sortie.trimmed(), lue);
        const Resultat relue =
            m_emulateur->prog({QStringLiteral("--json"), QStringLiteral("read")});
        QCOMPARE(relue.statut, 0);
        QCOMPARE(relue.sortie.trimmed(), lue);
        QCOMPARE(json(relue.sortie).value("serial"), json(avant.sortie).value("serial"));
        // What the key holds now, as the emulator sees it.
        QCOMPARE(m_emulateur->taper(QStringLiteral("cle")), contenu);
    }

    // Identifying needs no codes. In plain text the output is four lines, and in JSON it is an
    // object without "codes".
    void identifier() {
        m_emulateur->taper(QStringLiteral("poser badge-tiers-b 0A0B0C0D couleur=11 smuc=XY"));
        Resultat resultat = m_emulateur->prog({QStringLiteral("identify")});
        QCOMPARE(resultat.statut, 0);
        QCOMPARE(resultat.sortie,
                 QByteArray("Série : 0A0B0C0D\nType : 14\nCouleur : 11\nCode SMUC : XY\n"));
        m_emulateur->taper(QStringLiteral("poser gravee-mifare 0A0B0C0D couleur=13"));
        resultat = m_emulateur->prog({QStringLiteral("--json"), QStringLiteral("identify")});
        QCOMPARE(resultat.sortie.trimmed(),
                 QByteArray(R"({"serial": "0A0B0C0D", "type": 18, "colour": 13, "smuc": ""})"));
    }

    // Status 4 means the key cannot do what was asked, 2 means bad arguments, and 5 means the key
    // could not be identified. The defaut= options make the emulator misbehave.
    void refus_data() {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("statut");
        QTest::addColumn<QString>("message");
        const QString aucune = QStringLiteral("Aucune clé utilisable sur le programmateur.");
        QTest::newRow("pas de clé") << "retirer" << QStringList{"read"} << 4 << aucune;
        QTest::newRow("octet de type 7")
            << "poser octet7" << QStringList{"identify"} << 4 << aucune;
        QTest::newRow("clé gravée sans canons")
            << "poser gravee-mifare 0A0B0C0D" << QStringList{"read"} << 4
            << "La clé 0A0B0C0D (type 18) ne garde pas de canons que Portiva sache lire ou écrire.";
        QTest::newRow("ultralight sans clé remplacée")
            << "poser ultralight 0A0B0C0D canons=5"
            << QStringList{"write", "1", "--replaces", "01020304"} << 4
            << "La clé 0A0B0C0D (type 5) ne garde pas de clé remplacée.";
        QTest::newRow("radio sur une mifare")
            << "poser mifare 0A0B0C0D" << QStringList{"write", "1", "--hf", "2"} << 4
            << "La clé 0A0B0C0D (type 2) ne prend pas d'enregistrement radio.";
        QTest::newRow("onze canons")
            << "poser mifare 0A0B0C0D"
            << QStringList{"write", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"} << 2
            << "Une clé garde au plus 10 canons.";
        QTest::newRow("canon de neuf chiffres")
            << "poser mifare 0A0B0C0D" << QStringList{"write", "123456789"} << 2
            << "Canon invalide : 123456789 (de 1 à 8 chiffres, pas seulement des zéros).";
        QTest::newRow("canon de zéros")
            << "poser mifare 0A0B0C0D" << QStringList{"write", "0000"} << 2
            << "Canon invalide : 0000 (de 1 à 8 chiffres, pas seulement des zéros).";
        QTest::newRow("clé remplacée mal écrite")
            << "poser mifare 0A0B0C0D" << QStringList{"write", "1", "--replaces", "XYZ"} << 2
            << "--replaces attend le numéro de série de la clé remplacée (8 chiffres "
               "hexadécimaux).";
        QTest::newRow("signature fausse")
            << "poser mifare 0A0B0C0D defaut=signature" << QStringList{"read"} << 5
            << "La clé 0A0B0C0D n'a pas pu être identifiée (mémoire illisible ou non reconnue).";
        QTest::newRow("une autre clé répond")
            << "poser mifare 0A0B0C0D defaut=autre-cle" << QStringList{"write", "1"} << 5
            << "La clé 0A0B0C0D n'a pas pu être identifiée (mémoire illisible ou non reconnue).";
    }
    void refus() {
        QFETCH(QString, cle);
        QFETCH(QStringList, arguments);
        QFETCH(int, statut);
        QFETCH(QString, message);
        // The emulator's answer is ignored here; the "retirer" row removes the key instead of
        // laying one.
        m_emulateur->taper(cle);
        const QString avant = m_emulateur->taper(QStringLiteral("cle"));
        const Resultat resultat = m_emulateur->prog(arguments);
        QCOMPARE(resultat.erreurs, message);
        QCOMPARE(resultat.statut, statut);
        // A refused command prints nothing on standard output, even when --json is absent.
        QVERIFY(resultat.sortie.isEmpty());
        // A refused command leaves the key as it was.
        QCOMPARE(m_emulateur->taper(QStringLiteral("cle")), avant);
    }
};

QTEST_GUILESS_MAIN(TestPortivaProgCles)
#include "TestPortivaProgCles.moc"
