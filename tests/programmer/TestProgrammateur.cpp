// Finding the programmer on its remembered port or by the scan, reading its version, and loading
// a newer firmware into it, against emulated programmers on in-memory lines.
#include "BancSerie.h"
#include "EnvironnementTest.h"

#include "programmer/Centrales.h"
#include "programmer/Cryptages.h"
#include "programmer/Programmateur.h"
#include "programmer/Signalements.h"

#include <QSettings>
#include <QTest>

using progsim::Panne;

namespace {

// Checks how the programmer is found, either on the port remembered in settings or by a scan of
// ports 1 to 16, how its version is read, and when a newer firmware image from the test folder is
// loaded. Emulators are placed on ports of an in-memory bench. SignalementsNotes is the report
// sink while it lives: it keeps port warnings, counts update announcements, ends and failures, and
// flags any progress step that is not one more than the last. Its two optional hooks run inside
// the announcement and each progress report, which lets a test change the link's state in the
// middle of a load. Each test builds its own EnvironnementTest, bench and link.
struct SignalementsNotes : Signalements {
    SignalementsNotes() { installerSignalements(this); }
    ~SignalementsNotes() override { installerSignalements(nullptr); }
    void portIndisponible(const QString& texte) override { avertissements.append(texte); }
    void annoncerMiseAJour() override {
        ++annonces;
        if (pendantAnnonce)
            pendantAnnonce();
    }
    void progressionMiseAJour(int faits, int total) override {
        if (faits != dernierFait + 1)
            progressionDesordonnee = true;
        dernierFait = faits;
        totalAnnonce = total;
        if (pendantProgression)
            pendantProgression(faits);
    }
    void finMiseAJour() override { ++fins; }
    void echecMiseAJour() override { ++echecs; }

    QStringList avertissements;
    int annonces = 0;
    int fins = 0;
    int echecs = 0;
    int dernierFait = 0;
    int totalAnnonce = 0;
    bool progressionDesordonnee = false;
    std::function<void(int)> pendantProgression;
    std::function<void()> pendantAnnonce;
};

// A firmware image with a recognisable pattern and the given model and version bytes.
QByteArray image(int modele, int version, qsizetype taille = kTailleImage) {
    // Byte i is (7i + i/256) mod 256; byte 257 is (1799 + 1) mod 256 = 8, and each 256-byte
    // stretch is the previous one plus 1, so no stretch repeats.
    QByteArray octets(taille, '\0');
    for (qsizetype i = 0; i < taille; ++i)
        octets[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    // A chunk of 0xFF bytes is sent like any other.
    octets.replace(0x200, 32, QByteArray(32, '\xFF'));
    // Model and version bytes are set only when the image reaches past the version offset; an
    // image ending at that offset keeps the pattern there and FirmwareVersionText reports it as
    // unavailable.
    if (taille > kOctetVersionImage) {
        octets[kOctetModeleImage] = static_cast<char>(modele);
        octets[kOctetVersionImage] = static_cast<char>(version);
    }
    return octets;
}

// Reads the stored port as raw text from Configuration/ProgPort, so tests see what was written,
// not PortMemorise's parsing of it.
QString progPort() {
    return QSettings(QStringLiteral("ZezoVud"), QStringLiteral("ZezoVud"))
        .value(QStringLiteral("Configuration/ProgPort"))
        .toString();
}

} // namespace

class TestProgrammateur : public QObject {
    Q_OBJECT

private slots:
    // Every port but 3 is silent, yet only port 3 is opened: a programmer answering on the
    // remembered port needs no scan, and the port is stored again as "3".
    void trouveSurLePortMemorise() {
        EnvironnementTest env;
        BancSerie banc{BancSerie::Ligne::Memoire};
        for (int port = 1; port <= 16; ++port)
            if (port != 3)
                banc.silencieux(port);
        banc.emulateur(3);
        MemoriserPort(3);
        LiaisonSerie liaison;
        QVERIFY(FindProgrammer(liaison, env.dossier()));
        // No other port was opened.
        QVERIFY(!banc.portsEssayes.isEmpty());
        QCOMPARE(QSet<int>(banc.portsEssayes.begin(), banc.portsEssayes.end()), QSet<int>{3});
        QVERIFY(liaison.ouvert());
        QCOMPARE(liaison.port(), qint16(3));
        QCOMPARE(progPort(), QStringLiteral("3"));
    }

    // Port 3 is remembered but silent, with the programmer on 5 and ports 2 and 9 silent too, so
    // the scan finds 5, which replaces 3 both in the settings and in PortMemorise.
    void trouveParLeBalayage() {
        EnvironnementTest env;
        BancSerie banc{BancSerie::Ligne::Memoire};
        banc.silencieux(2);
        banc.silencieux(3);
        progsim::Emulateur& emulateur = banc.emulateur(5);
        banc.silencieux(9);
        MemoriserPort(3);
        LiaisonSerie liaison;
        QVERIFY(FindProgrammer(liaison, env.dossier()));
        QCOMPARE(progPort(), QStringLiteral("5"));
        QCOMPARE(PortMemorise(), 5);
        // The remembered port first, then every port from 1 to 16 in order, then the probes.
        QList<int> attendus{3};
        for (int port = 1; port <= 16; ++port)
            attendus.append(port);
        // After opening all sixteen, the scan probes 2, 3 and 5 in turn; every later attempt is on
        // port 5.
        attendus.append({2, 3, 5});
        QCOMPARE(banc.portsEssayes.mid(0, attendus.size()), attendus);
        // Port 9 opens but is never probed: the scan stopped at the programmer.
        for (int port : banc.portsEssayes.mid(attendus.size()))
            QCOMPARE(port, 5);
        QVERIFY(liaison.ouvert());
        QCOMPARE(liaison.port(), qint16(5));
        QVERIFY(emulateur.nombreRequetes(1) >= 1);
    }

    void appareilBavardPasPrisPourLeProgrammateur() {
        // Any device may send 21 bytes to a Ping; only a whole Ping answer is the programmer.
        EnvironnementTest env;
        BancSerie banc{BancSerie::Ligne::Memoire};
        // Port 1 sends twenty-one 0xFF bytes and port 2 another twenty-one-byte answer; neither is
        // taken, the scan settles on 5, and a direct probe of port 1 returns 1.
        banc.bavard(1, QByteArray(21, '\xFF'));
        banc.bavard(2, QByteArray::fromHex("FF0015") + QByteArray(18, '\0'));
        banc.emulateur(5);
        LiaisonSerie liaison;
        QVERIFY(FindProgrammer(liaison, env.dossier()));
        QCOMPARE(liaison.port(), qint16(5));
        QCOMPARE(PortMemorise(), 5);
        QCOMPARE(ProbePort(liaison, 1), 1);
    }

    void versionInchangeeJusquALaFinDuChargement() {
        EnvironnementTest env;
        BancSerie banc{BancSerie::Ligne::Memoire};
        progsim::Emulateur& emulateur = banc.emulateur(1, 81, 7);
        LiaisonSerie liaison;
        QCOMPARE(ProbePort(liaison, 1), 0);
        // Interrupted in the first region, after its erase: the programmer still runs 81.07, so
        // the next check loads the image again.
        emulateur.ajouterPanne({Panne::Perdre, 3, 10, 0, {}});
        QCOMPARE(ChargerFirmware(liaison, image(81, 8)), 1);
        QCOMPARE(ReadProgrammerVersion(liaison), QStringLiteral("81.07"));
        // The second region alone does not make the new version run either.
        emulateur.effacerPannes();
        // The link's state is set to the same kEtatMiseAJour passed to LoadFirmwareRegion;
        // chargementArretePendantLaCharge shows a load stops once the two differ.
        OperationState(liaison) = kEtatMiseAJour;
        QCOMPARE(LoadFirmwareRegion(liaison, 255, kTextePing, kEtatMiseAJour, 2, image(81, 8)), 0);
        QCOMPARE(ReadProgrammerVersion(liaison), QStringLiteral("81.07"));
        // Only a whole load through ChargerFirmware makes the programmer report 81.08.
        QCOMPARE(ChargerFirmware(liaison, image(81, 8)), 0);
        QCOMPARE(ReadProgrammerVersion(liaison), QStringLiteral("81.08"));
    }

    // Nothing answers on ports 1 and 4 with 4 remembered. CheckProgrammer fails, calls the light
    // callback once with false, leaves the link closed and the state at kEtatVerifie, and keeps 4
    // as the remembered port.
    void introuvable() {
        EnvironnementTest env;
        BancSerie banc{BancSerie::Ligne::Memoire};
        banc.silencieux(1);
        banc.silencieux(4);
        MemoriserPort(4);
        LiaisonSerie liaison;
        QList<bool> feux;
        QVERIFY(!CheckProgrammer(liaison, env.dossier(), [&](bool vert) { feux.append(vert); }));
        QCOMPARE(feux, QList<bool>{false});
        QVERIFY(!ProgrammerFound(liaison));
        QCOMPARE(OperationState(liaison), kEtatVerifie);
        QVERIFY(!liaison.ouvert());
        QCOMPARE(PortMemorise(), 4);
        // Every port the scan tried is free again.
        LiaisonSerie autre;
        QCOMPARE(OpenPort(autre, 1), qint16(0));
    }

    // An absent setting and one that is not a number both give 0.
    void portMemoriseAbsent() {
        EnvironnementTest env;
        QCOMPARE(PortMemorise(), 0);
        QSettings(QStringLiteral("ZezoVud"), QStringLiteral("ZezoVud"))
            .setValue(QStringLiteral("Configuration/ProgPort"), QStringLiteral("abc"));
        QCOMPARE(PortMemorise(), 0);
    }

    // With no remembered port the scan finds the programmer on 7, and the light callback runs
    // once, with true.
    void verificationAllumeLeFeuVert() {
        EnvironnementTest env;
        BancSerie banc{BancSerie::Ligne::Memoire};
        banc.emulateur(7);
        LiaisonSerie liaison;
        QList<bool> feux;
        QVERIFY(CheckProgrammer(liaison, env.dossier(), [&](bool vert) { feux.append(vert); }));
        QCOMPARE(feux, QList<bool>{true});
        QVERIFY(ProgrammerFound(liaison));
        QCOMPARE(OperationState(liaison), kEtatVerifie);
    }

    // The text is V plus model and version, each on two digits, "V05.03" for 5 and 3. A 255 in
    // either byte gives an empty text, and an image ending at the version offset gives "(non
    // disponible)".
    void textesDeVersion_data() {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("texte");
        QTest::newRow("81.08") << image(81, 8) << "V81.08";
        QTest::newRow("un chiffre") << image(5, 3) << "V05.03";
        QTest::newRow("modele 255") << image(255, 8) << "";
        QTest::newRow("version 255") << image(81, 255) << "";
        QTest::newRow("trop courte") << image(81, 8, kOctetVersionImage) << "(non disponible)";
        QTest::newRow("juste assez") << image(81, 8, kOctetVersionImage + 1) << "V81.08";
    }
    void textesDeVersion() {
        QFETCH(QByteArray, octets);
        QFETCH(QString, texte);
        QCOMPARE(FirmwareVersionText(octets), texte);
    }

    // 81.07 under V81.08 and 82.03 under V82.05 are due. An equal or newer programmer is not, nor
    // is 80.50 under V80.99, nor an empty or unavailable image text.
    void decision_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("programmateur");
        QTest::addColumn<bool>("due");
        QTest::newRow("81.07 / V81.08") << "V81.08"
                                        << "81.07" << true;
        QTest::newRow("81.08 / V81.08") << "V81.08"
                                        << "81.08" << false;
        QTest::newRow("81.09 / V81.08") << "V81.08"
                                        << "81.09" << false;
        QTest::newRow("82.03 / V82.05") << "V82.05"
                                        << "82.03" << true;
        QTest::newRow("80.50 / V80.99") << "V80.99"
                                        << "80.50" << false;
        QTest::newRow("image vide") << ""
                                    << "81.07" << false;
        QTest::newRow("non disponible") << "(non disponible)"
                                        << "81.07" << false;
    }
    void decision() {
        QFETCH(QString, image);
        QFETCH(QString, programmateur);
        QFETCH(bool, due);
        QCOMPARE(MiseAJourDue(image, programmateur), due);
    }

    // The model picks the file name: 81 gives prog.prg, 82 progusb1.prg and 83 progusb2.prg.
    // 255.255, 84.01 and an empty version give an empty path.
    void fichiers() {
        QCOMPARE(QFileInfo(FichierFirmware("/a", "81.07")).fileName(), QStringLiteral("prog.prg"));
        QCOMPARE(QFileInfo(FichierFirmware("/a", "82.03")).fileName(),
                 QStringLiteral("progusb1.prg"));
        QCOMPARE(QFileInfo(FichierFirmware("/a", "83.01")).fileName(),
                 QStringLiteral("progusb2.prg"));
        QCOMPARE(FichierFirmware("/a", "255.255"), QString());
        QCOMPARE(FichierFirmware("/a", "84.01"), QString());
        QCOMPARE(FichierFirmware("/a", ""), QString());
    }

    // Each row writes an image under the given name and states the version the programmer must
    // report after CheckProgrammer. Rows that end on their starting version must load nothing,
    // such as 81.07 with only progusb1.prg present or with an image of 0x1000 bytes.
    void miseAJour_data() {
        QTest::addColumn<int>("modele");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("fichier");
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("versionFinale");
        QTest::newRow("81.07 avec V81.08") << 81 << 7 << "prog.prg" << image(81, 8) << "81.08";
        QTest::newRow("81.08 avec V81.08") << 81 << 8 << "prog.prg" << image(81, 8) << "81.08";
        QTest::newRow("81.09 avec V81.08") << 81 << 9 << "prog.prg" << image(81, 8) << "81.09";
        QTest::newRow("82.03 avec V82.05") << 82 << 3 << "progusb1.prg" << image(82, 5) << "82.05";
        QTest::newRow("80.50 avec V80.99") << 80 << 50 << "prog.prg" << image(80, 99) << "80.50";
        QTest::newRow("255.255") << 255 << 255 << "prog.prg" << image(81, 8) << "255.255";
        QTest::newRow("autre modele") << 84 << 1 << "prog.prg" << image(84, 9) << "84.01";
        QTest::newRow("image d'un autre nom")
            << 81 << 7 << "progusb1.prg" << image(81, 8) << "81.07";
        QTest::newRow("image trop courte")
            << 81 << 7 << "prog.prg" << image(81, 8, 0x1000) << "81.07";
    }
    void miseAJour() {
        QFETCH(int, modele);
        QFETCH(int, version);
        QFETCH(QString, fichier);
        QFETCH(QByteArray, octets);
        QFETCH(QString, versionFinale);
        EnvironnementTest env;
        SignalementsNotes notes;
        BancSerie banc{BancSerie::Ligne::Memoire};
        progsim::Emulateur& emulateur = banc.emulateur(1, modele, version);
        QFile f(env.chemin(fichier));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(octets);
        f.close();

        LiaisonSerie liaison;
        QVERIFY(CheckProgrammer(liaison, env.dossier()));
        // Whether a load ran is read from the request log, command 3 being the one that carries
        // image chunks.
        const bool chargee = emulateur.nombreRequetes(3) > 0;
        QCOMPARE(emulateur.versionRapportee(), versionFinale);
        QCOMPARE(ReadProgrammerVersion(liaison), versionFinale);
        QCOMPARE(notes.echecs, 0);
        // Without a load nothing is announced and no command 2 is sent.
        if (!chargee) {
            QCOMPARE(notes.annonces, 0);
            QCOMPARE(emulateur.nombreRequetes(2), 0);
            return;
        }
        QCOMPARE(notes.annonces, 1);
        QCOMPARE(notes.fins, 1);
        // A full load sends 3584 chunks and reports progress from 1 to 3584 one step at a time. It
        // leaves the emulator holding exactly the image and returns the link to kEtatVerifie.
        QCOMPARE(emulateur.nombreRequetes(3), 3584);
        QCOMPARE(notes.totalAnnonce, 3584);
        QCOMPARE(notes.dernierFait, 3584);
        QVERIFY(!notes.progressionDesordonnee);
        QCOMPARE(emulateur.memoireFirmware(), octets);
        QCOMPARE(OperationState(liaison), kEtatVerifie);
    }

    void chargementInterrompu() {
        EnvironnementTest env;
        SignalementsNotes notes;
        BancSerie banc{BancSerie::Ligne::Memoire};
        progsim::Emulateur& emulateur = banc.emulateur(1);
        // The programmer falls silent after 100 chunks of the first region.
        emulateur.ajouterPanne({Panne::Perdre, 3, 100, 0, {}});
        QFile f(env.chemin("prog.prg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image(81, 8));
        f.close();
        LiaisonSerie liaison;
        QList<bool> feux;
        QVERIFY(!CheckProgrammer(liaison, env.dossier(), [&](bool vert) { feux.append(vert); }));
        QCOMPARE(notes.annonces, 1);
        QCOMPARE(notes.echecs, 1);
        QCOMPARE(notes.dernierFait, 100);
        QCOMPARE(emulateur.nombreRequetes(3), 101);
        QCOMPARE(emulateur.nombreRequetes(4), 0);
        QCOMPARE(feux, QList<bool>{false});
    }

    void chargementArretePendantLaCharge() {
        EnvironnementTest env;
        SignalementsNotes notes;
        BancSerie banc{BancSerie::Ligne::Memoire};
        progsim::Emulateur& emulateur = banc.emulateur(1);
        LiaisonSerie liaison;
        QCOMPARE(ProbePort(liaison, 1), 0);
        // Another check starting during the load changes the state: the load stops.
        notes.pendantProgression = [&liaison](int faits) {
            if (faits == 10)
                OperationState(liaison) = kEtatVerification;
        };
        const int resultat = ChargerFirmware(liaison, image(81, 8), [&](int faits, int total) {
            notes.progressionMiseAJour(faits, total);
        });
        QCOMPARE(resultat, -1);
        QCOMPARE(emulateur.nombreRequetes(3), 10);
    }

    void chargementRefuseSiLeProgrammateurNeSeReconnaitPas() {
        EnvironnementTest env;
        BancSerie banc{BancSerie::Ligne::Memoire};
        progsim::Emulateur& emulateur = banc.emulateur(1);
        LiaisonSerie liaison;
        QCOMPARE(ProbePort(liaison, 1), 0);
        // Key and state are set by hand so that LoadFirmwareRegion can run outside
        // ChargerFirmware.
        LinkKey(liaison) = FixedKey(1);
        OperationState(liaison) = kEtatMiseAJour;
        QCOMPARE(LoadFirmwareRegion(liaison, 255, QStringLiteral("1234"), kEtatMiseAJour, 1,
                                    image(81, 8)),
                 0);
        // Answers carry address 255: a load addressed elsewhere fails before erasing.
        QCOMPARE(LoadFirmwareRegion(liaison, 12, QStringLiteral("0000"), kEtatMiseAJour, 2,
                                    image(81, 8)),
                 1);
        QCOMPARE(emulateur.nombreRequetes(2), 1);
        // A region the image cannot fill sends nothing.
        emulateur.effacerJournal();
        QCOMPARE(LoadFirmwareRegion(liaison, 255, QStringLiteral("0000"), kEtatMiseAJour, 1,
                                    image(81, 8, 0x8000)),
                 1);
        QVERIFY(emulateur.requetes().isEmpty());
    }

    void versionAvecPannes_data() {
        QTest::addColumn<int>("panne");
        QTest::addColumn<int>("demandes");
        // A wrong challenge answer with the right fields is accepted at once.
        QTest::newRow("autre defi") << int(Panne::AutreDefi) << 1;
        // Corrupted, replayed or lost answers each cost one more version request.
        QTest::newRow("corrompue") << int(Panne::Corrompre) << 2;
        QTest::newRow("rejouee") << int(Panne::Rejouer) << 2;
        QTest::newRow("perdue") << int(Panne::Perdre) << 2;
    }
    void versionAvecPannes() {
        QFETCH(int, panne);
        QFETCH(int, demandes);
        EnvironnementTest env;
        BancSerie banc{BancSerie::Ligne::Memoire};
        progsim::Emulateur& emulateur = banc.emulateur(1, 81, 7);
        LiaisonSerie liaison;
        QCOMPARE(ProbePort(liaison, 1), 0);
        // Leave an older answer behind that a damaged one must not pass for.
        emulateur.definirVersion(83, 2);
        QCOMPARE(ReadProgrammerVersion(liaison), QStringLiteral("83.02"));
        emulateur.definirVersion(81, 7);
        emulateur.effacerJournal();
        // The fault spoils one answer to command 1. A replayed answer would carry the earlier
        // 83.02, and the read must still give 81.07.
        emulateur.ajouterPanne({static_cast<Panne>(panne), 1, 0, 1, {}});
        QCOMPARE(ReadProgrammerVersion(liaison), QStringLiteral("81.07"));
        QCOMPARE(emulateur.nombreRequetes(1), demandes);
    }

    void versionMuetteAucuneMiseAJour() {
        EnvironnementTest env;
        SignalementsNotes notes;
        BancSerie banc{BancSerie::Ligne::Memoire};
        progsim::Emulateur& emulateur = banc.emulateur(1);
        // Every answer to command 1 is lost, yet FindProgrammer succeeds. The version request is
        // sent 3 * TryLimit times, and with no version known no update is announced and no command
        // 2 is sent.
        emulateur.ajouterPanne({Panne::Perdre, 1, 0, 0, {}});
        QFile f(env.chemin("prog.prg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image(81, 8));
        f.close();
        LiaisonSerie liaison;
        QVERIFY(FindProgrammer(liaison, env.dossier()));
        QCOMPARE(emulateur.nombreRequetes(1), 3 * TryLimit);
        QCOMPARE(notes.annonces, 0);
        QCOMPARE(emulateur.nombreRequetes(2), 0);
    }

    void portPerduAvantLaVersion() {
        EnvironnementTest env;
        SignalementsNotes notes;
        // A bench of the default line kind, with port 1 mute.
        BancSerie banc;
        banc.muet(1);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 1), qint16(0));
        ClosePort(liaison);
        // Port 1 is rebound to a path that does not exist, so the version read gives an empty text
        // and raises one port warning whose text contains "COM1)".
        banc.brancher(1, QStringLiteral("/nonexistent/port"));
        QCOMPARE(ReadProgrammerVersion(liaison), QString());
        QCOMPARE(notes.avertissements.size(), 1);
        QVERIFY(notes.avertissements.first().contains(QStringLiteral("COM1)")));
    }
};

QTEST_GUILESS_MAIN(TestProgrammateur)
#include "TestProgrammateur.moc"
