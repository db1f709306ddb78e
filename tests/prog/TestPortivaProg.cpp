// portiva-prog run as a technician runs it, against emulated programmers: its outputs, its JSON
// objects and its exit statuses. Each case runs a copy of the command in a folder of its own, with
// its own Portiva.ini and its own per-user settings.
#include "BancSerie.h"

#include "programmer/Programmateur.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using progsim::Panne;

namespace {

// Holds the exit status, standard output and standard error of one run. statut stays -1 until
// filled. json() reads standard output as one JSON object and gives an empty object when that
// output is not JSON.
struct Resultat {
    int statut = -1;
    QByteArray sortie;
    QByteArray erreurs;
    QJsonObject json() const { return QJsonDocument::fromJson(sortie).object(); }
};

// Sets up one temporary folder holding a copy of portiva-prog, its Portiva.ini and a config
// folder. That config folder serves as XDG_CONFIG_HOME, so the command's per-user settings stay
// inside the folder.
class Installation {
public:
    Installation() {
        // lancer starts this copy, not the built command; portSansDroit shows why the difference
        // matters.
        QVERIFY(
            QFile::copy(QStringLiteral(PORTIVA_APP_DIR "/portiva-prog"), chemin("portiva-prog")));
        // The copy ends up readable and executable by its owner only.
        QFile::setPermissions(chemin("portiva-prog"), QFile::ReadOwner | QFile::ExeOwner);
    }
    QString chemin(const QString& nom) const { return m_dossier.filePath(nom); }

    // Portiva.ini with the given ports.
    void ports(const QMap<int, QString>& ports) {
        QFile ini(chemin("Portiva.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[System]\r\nLangue=Fr\r\n[Ports]\r\n");
        // The given ports are written first, then every free number up to 16. For {{2, x}} the
        // file holds COM2=x, then COM1, COM3 to COM16 each pointing at <folder>/absentN, a path
        // that does not exist.
        for (auto it = ports.begin(); it != ports.end(); ++it)
            ini.write(QStringLiteral("COM%1=%2\r\n").arg(it.key()).arg(it.value()).toUtf8());
        // Every other port of the scan leads nowhere.
        for (int n = 1; n <= 16; ++n)
            if (!ports.contains(n))
                ini.write(
                    QStringLiteral("COM%1=%2/absent%1\r\n").arg(n).arg(m_dossier.path()).toUtf8());
    }

    // Reads the programmer port the command remembers in its settings under the folder's config.
    // The result is an empty string when nothing was stored.
    QString progPort() const {
        QSettings reglages(chemin("config/ZezoVud/ZezoVud.conf"), QSettings::IniFormat);
        return reglages.value(QStringLiteral("Configuration/ProgPort")).toString();
    }
    // Seeds the remembered port the way the command stores it, as a decimal string such as "2".
    void memoriser(int port) {
        QSettings reglages(chemin("config/ZezoVud/ZezoVud.conf"), QSettings::IniFormat);
        reglages.setValue(QStringLiteral("Configuration/ProgPort"), QString::number(port));
    }

    Resultat lancer(const QStringList& arguments) {
        QProcess processus;
        QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
        // Pointing XDG_CONFIG_HOME here makes the command's settings file the one that progPort
        // and memoriser open.
        environnement.insert(QStringLiteral("XDG_CONFIG_HOME"), chemin("config"));
        processus.setProcessEnvironment(environnement);
        processus.start(chemin("portiva-prog"), arguments);
        // The emulators answer on their own threads while the command runs.
        if (!processus.waitForFinished(120'000))
            qWarning("portiva-prog did not finish");
        // After a timeout only a warning is printed. The status and output are still read, so the
        // test's comparisons are what fail.
        return {processus.exitCode(), processus.readAllStandardOutput(),
                processus.readAllStandardError()};
    }

private:
    // QTemporaryDir deletes the folder and everything in it when the Installation is destroyed.
    QTemporaryDir m_dossier;
};

// Builds a firmware image of kTailleImage bytes filled with 0x5A, with the model and version bytes
// set. image(81, 9) is reported as version "81.09" once it is flashed.
QByteArray image(int modele, int version) {
    QByteArray octets(kTailleImage, '\x5A');
    octets[kOctetModeleImage] = static_cast<char>(modele);
    octets[kOctetVersionImage] = static_cast<char>(version);
    return octets;
}

} // namespace

class TestPortivaProg : public QObject {
    Q_OBJECT

private slots:
    // Only COM1 and COM3 lead to existing terminals. The JSON form lists exactly those two
    // numbers, and the text form names each port with its device path.
    void ports() {
        Installation installation;
        BancSerie banc;
        PseudoTerminal a;
        PseudoTerminal b;
        installation.ports({{1, a.chemin()}, {3, b.chemin()}});
        const Resultat r = installation.lancer({"--json", "ports"});
        QCOMPARE(r.statut, 0);
        QCOMPARE(r.sortie.trimmed(), QByteArray(R"({"ports":[1,3]})"));
        const Resultat texte = installation.lancer({"ports"});
        QVERIFY(texte.sortie.contains("COM3 (" + b.chemin().toUtf8() + ")"));
    }

    // The remembered port 2 is silent, so the command scans, finds the emulator on 5 and replaces
    // the remembered 2 with 5.
    void trouveParBalayageEtMemorise() {
        Installation installation;
        BancSerie banc;
        PseudoTerminal muet;
        progsim::Emulateur& emulateur = banc.emulateur(99);
        installation.ports({{2, muet.chemin()}, {5, emulateur.cheminPeripherique()}});
        installation.memoriser(2);
        const Resultat r = installation.lancer({"--json", "find"});
        QCOMPARE(r.statut, 0);
        QCOMPARE(r.json(), QJsonObject({{"port", 5}, {"version", "81.07"}}));
        QCOMPARE(installation.progPort(), QStringLiteral("5"));
        // Then the version on the remembered port, in plain text.
        const Resultat version = installation.lancer({"version"});
        // With no port given, version uses the port the find above remembered.
        QCOMPARE(version.statut, 0);
        QCOMPARE(version.sortie.trimmed(), QByteArray("81.07"));
    }

    // There are three ways to end up with no programmer: a scan of only silent or absent ports,
    // version with nothing remembered, and an explicit silent port.
    void introuvable_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("find") << QStringList{"--json", "find"};
        QTest::newRow("version sans port memorise") << QStringList{"version"};
        QTest::newRow("port muet") << QStringList{"--port", "2", "version"};
    }
    void introuvable() {
        QFETCH(QStringList, arguments);
        Installation installation;
        PseudoTerminal muet;
        installation.ports({{2, muet.chemin()}});
        const Resultat r = installation.lancer(arguments);
        // Status 3 comes with a message on standard error. A JSON object carrying status 3 appears
        // only when --json is given. The remembered port stays empty because nothing was found.
        QCOMPARE(r.statut, 3);
        QVERIFY(!r.erreurs.isEmpty());
        if (arguments.contains("--json"))
            QCOMPARE(r.json().value("status").toInt(), 3);
        QCOMPARE(installation.progPort(), QString());
    }

    // A device nobody but root may open: the reason on standard error and status 6. As root,
    // the command runs as the unprivileged user 65534, for whom the permissions count.
    void portSansDroit() {
        Installation installation;
        // An empty map makes COM1 to COM16 all absent paths, so only --device names a real
        // terminal.
        installation.ports({});
        PseudoTerminal terminal;
        // Mode 0 removes every permission bit, so only a privileged user could open the terminal.
        QCOMPARE(::chmod(QFile::encodeName(terminal.chemin()).constData(), 0), 0);
        // A device given with --device is reported as COM1 in the message checked below.
        const QStringList arguments{"--device", terminal.chemin(), "--json", "version"};
        Resultat r;
        if (::geteuid() != 0) {
            r = installation.lancer(arguments);
        } else {
            // As root the open would succeed despite mode 0, so the command is run as user 65534
            // instead.
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("running as root without setpriv to become an unprivileged user");
            QProcess processus;
            QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
            environnement.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
            processus.setProcessEnvironment(environnement);
            // The built command is run rather than the folder's copy. That copy is readable and
            // executable by its owner only, so user 65534 could not start it.
            processus.start(setpriv, QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                                 QStringLiteral(PORTIVA_APP_DIR "/portiva-prog")} +
                                         arguments);
            QVERIFY(processus.waitForFinished(120'000));
            r = {processus.exitCode(), processus.readAllStandardOutput(),
                 processus.readAllStandardError()};
            // Status 127, or an error line printed by setpriv itself, means the switch of user
            // failed. The test is then skipped rather than failed.
            if (r.statut == 127 || r.erreurs.startsWith("setpriv"))
                QSKIP(qPrintable("cannot become user 65534: " + r.erreurs));
        }
        QCOMPARE(r.statut, 6);
        const QString erreurs = QString::fromUtf8(r.erreurs);
        QVERIFY2(erreurs.contains(QStringLiteral("Le port COM1 (") + terminal.chemin() +
                                  QStringLiteral(") ne s'ouvre pas. Vous n'avez pas le droit "
                                                 "d'ouvrir ")),
                 qPrintable(erreurs));
        QVERIFY2(erreurs.contains(QStringLiteral("sudo adduser")), qPrintable(erreurs));
        // The status also appears in the JSON object on standard output.
        QCOMPARE(r.json().value("status").toInt(), 6);
    }

    // Each row is a bad command line: nothing at all, an unknown command, a port that is not a
    // number or is 256, firmware with no file or with a missing file, and an extra argument.
    void usage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("rien") << QStringList{};
        QTest::newRow("commande inconnue") << QStringList{"erase"};
        QTest::newRow("port invalide") << QStringList{"--port", "abc", "find"};
        QTest::newRow("port trop grand") << QStringList{"--port", "256", "find"};
        QTest::newRow("firmware sans fichier") << QStringList{"firmware"};
        QTest::newRow("firmware fichier absent") << QStringList{"firmware", "/nonexistent.prg"};
        QTest::newRow("argument en trop") << QStringList{"ports", "5"};
    }
    void usage() {
        QFETCH(QStringList, arguments);
        Installation installation;
        installation.ports({});
        // Every one of these ends with status 2.
        QCOMPARE(installation.lancer(arguments).statut, 2);
    }

    void firmware() {
        Installation installation;
        BancSerie banc;
        // The emulator starts at version 81.07, and the image written is 81.09.
        progsim::Emulateur& emulateur = banc.emulateur(99, 81, 7);
        QFile fichier(installation.chemin("prog.prg"));
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write(image(81, 9));
        fichier.close();
        const Resultat r = installation.lancer(
            {"--device", emulateur.cheminPeripherique(), "--json", "firmware", fichier.fileName()});
        QCOMPARE(r.statut, 0);
        // A device given with --device is reported as port 1.
        QCOMPARE(r.json(), QJsonObject({{"port", 1}, {"version", "81.09"}}));
        // Progress is written to standard error and ends at "3584/3584".
        QVERIFY(r.erreurs.contains("3584/3584"));
        // The emulator's firmware memory must match the image byte for byte.
        QCOMPARE(emulateur.memoireFirmware(), image(81, 9));
        // --device leaves the remembered port alone.
        QCOMPARE(installation.progPort(), QString());
    }

    // An image for model 82 and a file of only 1000 bytes are both refused with status 2. The
    // emulator's count for request 2 stays 0, so neither refusal got as far as it.
    void firmwareRefuse() {
        Installation installation;
        BancSerie banc;
        progsim::Emulateur& emulateur = banc.emulateur(99, 81, 7);
        const QString peripherique = emulateur.cheminPeripherique();
        QFile autreModele(installation.chemin("progusb1.prg"));
        QVERIFY(autreModele.open(QIODevice::WriteOnly));
        autreModele.write(image(82, 5));
        autreModele.close();
        QCOMPARE(installation.lancer({"--device", peripherique, "firmware", autreModele.fileName()})
                     .statut,
                 2);
        QFile courte(installation.chemin("court.prg"));
        QVERIFY(courte.open(QIODevice::WriteOnly));
        courte.write(QByteArray(1000, '\0'));
        courte.close();
        QCOMPARE(
            installation.lancer({"--device", peripherique, "firmware", courte.fileName()}).statut,
            2);
        QCOMPARE(emulateur.nombreRequetes(2), 0);
    }

    void firmwareEnEchec() {
        Installation installation;
        BancSerie banc;
        progsim::Emulateur& emulateur = banc.emulateur(99, 81, 7);
        // The fault's values are passed to ajouterPanne as they stand. The write then fails with
        // status 5 and a communication error on standard error.
        emulateur.ajouterPanne({Panne::Corrompre, 3, 500, 0, {}});
        QFile fichier(installation.chemin("prog.prg"));
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write(image(81, 9));
        fichier.close();
        const Resultat r = installation.lancer(
            {"--device", emulateur.cheminPeripherique(), "firmware", fichier.fileName()});
        QCOMPARE(r.statut, 5);
        QVERIFY(r.erreurs.contains("Erreur de communication !"));
    }
};

QTEST_GUILESS_MAIN(TestPortivaProg)
#include "TestPortivaProg.moc"
