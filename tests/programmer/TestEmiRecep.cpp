// The serial link on pseudo-terminals: opening ports by number, waiting and collecting bytes,
// and the checks made on answer frames, through the real Qt serial port.
#include "BancSerie.h"

#include "programmer/Centrales.h"
#include "programmer/Cryptages.h"
#include "programmer/EmiRecep.h"
#include "programmer/Signalements.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <thread>

namespace {

// Reporter for the whole test: it installs itself on construction and uninstalls on destruction,
// so it must outlive every link call it is meant to catch. Of the reports, only portIndisponible
// is kept, in arrival order, in avertissements.
struct SignalementsNotes : Signalements {
    SignalementsNotes() { installerSignalements(this); }
    ~SignalementsNotes() override { installerSignalements(nullptr); }
    void portIndisponible(const QString& texte) override { avertissements.append(texte); }
    QStringList avertissements;
};

// An answer frame as the programmer would send it to challenge answer `defi`.
QByteArray reponse(quint8 commande, quint8 defi, const QByteArray& donnees) {
    // The frame uses key FixedKey(1) and address 255. The tests read these frames back with the
    // same FixedKey(1) so they decrypt, and trameRecue checks that the address comes back as 255.
    return ConstruireTrame(FixedKey(1), 255, commande, defi, donnees);
}

} // namespace

// Each slot builds its own BancSerie, so the pseudo-terminals and emulators it plugs in under port
// numbers last only for that slot and never leak into the next one.
class TestEmiRecep : public QObject {
    Q_OBJECT

private slots:
    // The emulator reports the settings it found on the line after OpenPort. The expected text is
    // 19200 baud, 8 data bits, no parity and 1 stop bit.
    void reglagesDeLigne() {
        // The program sets the line; the emulator only reads what it was given.
        BancSerie banc;
        progsim::Emulateur& emulateur = banc.emulateur(2);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 2), qint16(0));
        QCOMPARE(emulateur.reglagesLigne(), QStringLiteral("19200 8N1"));
    }

    // One row runs each waiting path. With true the test blocks in WaitForBytes; with false it
    // blocks inside a full EssaiEchange ping exchange, which collects the answer itself.
    void portDebrancheEnCoursDEchange_data() {
        QTest::addColumn<bool>("evenements");
        QTest::newRow("attente de la réponse") << true;
        QTest::newRow("collecte de la réponse") << false;
    }
    void portDebrancheEnCoursDEchange() {
        // The adapter is pulled out while the link waits: the wait ends, the port is closed,
        // and the processor is not kept busy until the limit.
        QFETCH(bool, evenements);
        BancSerie banc;
        // A silent port: nothing ever answers, so only the unplugging can end the 3-second wait
        // early.
        PseudoTerminal& pty = banc.muet(1);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 1), qint16(0));
        // The thread holds pty by reference. It pulls the device out 100 ms in, while the main
        // thread is already blocked in the wait.
        std::thread debranchement([&pty] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pty.debrancher();
        });
        // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time, so the sleeping unplug
        // thread adds nothing. The figure is only logged, never asserted.
        timespec avant{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &avant);
        const bool recu = evenements ? WaitForBytes(liaison, 21, 3.0)
                                     : EssaiEchange(liaison, Commande::Ping, "0000", 3.0).reussi();
        timespec apres{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &apres);
        // Joining before any QVERIFY matters: a failed check returns from the slot, and destroying
        // a joinable std::thread would terminate the program.
        debranchement.join();
        QVERIFY(!recu);
        QVERIFY(!liaison.ouvert());
        // Once the unplugging has closed the link, a ping fails with 1 within its 0.1 s limit.
        // This is the same code SendFrame gives on a link that was never opened.
        QCOMPARE(SendAndWaitPing(liaison, LinkKey(liaison), 255, kTextePing, 0.1), 1);
        const double cpu =
            double(apres.tv_sec - avant.tv_sec) + double(apres.tv_nsec - avant.tv_nsec) / 1e9;
        qInfo("processeur pendant l'attente : %.1f ms", cpu * 1000);
    }

    // Return codes of OpenPort: 0 is success, -1 is a number outside the accepted range, and a
    // positive value is an error from the serial layer. The remembered port number moves only when
    // the device itself is tried.
    void ouverture() {
        BancSerie banc;
        PseudoTerminal& pty = banc.muet(3);
        banc.muet(4);
        LiaisonSerie liaison;

        QCOMPARE(OpenPort(liaison, 3), qint16(0));
        QVERIFY(liaison.ouvert());
        QCOMPARE(liaison.port(), qint16(3));
        // The port the link holds: nothing happens.
        QCOMPARE(OpenPort(liaison, 3), qint16(0));
        QVERIFY(liaison.ouvert());
        // Bad numbers change nothing.
        QCOMPARE(OpenPort(liaison, 256), qint16(-1));
        QCOMPARE(OpenPort(liaison, -1), qint16(-1));
        QCOMPARE(liaison.port(), qint16(3));
        QVERIFY(liaison.ouvert());
        // Another port while open: the serial layer's error, the link as it was.
        QVERIFY(OpenPort(liaison, 4) > 0);
        QCOMPARE(liaison.port(), qint16(3));
        QVERIFY(liaison.ouvert());
        // The line carries bytes both ways.
        WriteBytes(liaison, "abc");
        QByteArray recu;
        // QTRY_COMPARE re-runs the expression until it matches or times out. The += keeps what
        // earlier reads returned, because the pseudo-terminal may hand the bytes over in pieces.
        QTRY_COMPARE(recu += pty.lireTout(), QByteArray("abc"));

        ClosePort(liaison);
        // Closing an already closed link must be harmless. The port number 3 is kept after
        // closing.
        ClosePort(liaison);
        QVERIFY(!liaison.ouvert());
        QCOMPARE(liaison.port(), qint16(3));
        // A missing device: an error number, and the port number stays set.
        QVERIFY(OpenPort(liaison, 9) > 0);
        QCOMPARE(liaison.port(), qint16(9));
        QVERIFY(!liaison.ouvert());
    }

    // The bench maps port 7 to a symbolic link in a temporary directory that points at a
    // pseudo-terminal the bench does not own, and OpenPort still opens it.
    void ouvertureParLienSymbolique() {
        BancSerie banc;
        PseudoTerminal pty;
        QTemporaryDir dossier;
        const QString lien = dossier.filePath(QStringLiteral("COM7"));
        QVERIFY(QFile::link(pty.chemin(), lien));
        banc.brancher(7, lien);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 7), qint16(0));
    }

    // Only one link may hold a port. The second link gets a positive error and stays closed until
    // the first link releases the port.
    void unSeulDetenteurParPort() {
        BancSerie banc;
        banc.muet(2);
        LiaisonSerie premiere;
        LiaisonSerie seconde;
        QCOMPARE(OpenPort(premiere, 2), qint16(0));
        QVERIFY(OpenPort(seconde, 2) > 0);
        QVERIFY(!seconde.ouvert());
        ClosePort(premiere);
        QCOMPARE(OpenPort(seconde, 2), qint16(0));
    }

    // Ports 2, 16 and 17 exist, but only 2 and 16 are listed. portsEssayes shows the scan tries
    // exactly 16 numbers, 1 to 16, so 17 is never probed.
    void listePorts() {
        BancSerie banc;
        banc.muet(2);
        banc.muet(16);
        banc.muet(17);
        LiaisonSerie liaison;
        QCOMPARE(ListPorts(liaison), (QList<int>{2, 16}));
        QVERIFY(!liaison.ouvert());
        QCOMPARE(banc.portsEssayes.size(), 16);
        QCOMPARE(banc.portsEssayes.first(), 1);
        QCOMPARE(banc.portsEssayes.last(), 16);
        // Every port left closed: another link can take them.
        LiaisonSerie autre;
        QCOMPARE(OpenPort(autre, 2), qint16(0));
    }

    void listePortsSansPort() {
        BancSerie banc;
        LiaisonSerie liaison;
        // With no port plugged in at all, the scan finds nothing and the list is empty.
        QVERIFY(ListPorts(liaison).isEmpty());
    }

    void attenteReveilleeParLesOctets() {
        BancSerie banc;
        PseudoTerminal& pty = banc.muet(1);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 1), qint16(0));
        bool evenementTraite = false;
        // This timer fires at 20 ms, before the bytes are written at 60 ms. evenementTraite proves
        // the event loop keeps running during the 30-second wait.
        QTimer::singleShot(20, [&] { evenementTraite = true; });
        QTimer::singleShot(60, [&] { pty.ecrire("12345"); });
        QElapsedTimer horloge;
        horloge.start();
        QVERIFY(WaitForBytes(liaison, 5, 30.0));
        QVERIFY2(horloge.elapsed() < 10'000, "the wait went on after the bytes came");
        QVERIFY(evenementTraite);
        // Waiting takes nothing out.
        QCOMPARE(liaison.octetsEnAttente(), qint64(5));
        // Waiting leaves the 5 bytes queued, so a zero limit succeeds at once.
        QVERIFY(WaitForBytes(liaison, 5, 0.0));
    }

    // With a limit of 0 the port is checked once and the call returns at once. A wait for 4 bytes
    // when only 3 are there fails after 0.05 s.
    void attenteLimiteZeroRegardeUneFois() {
        BancSerie banc;
        PseudoTerminal& pty = banc.muet(1);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 1), qint16(0));
        QVERIFY(!WaitForBytes(liaison, 1, 0.0));
        pty.ecrire("xyz");
        QTRY_COMPARE(liaison.octetsEnAttente(), qint64(3));
        QVERIFY(WaitForBytes(liaison, 3, 0.0));
        QVERIFY(!WaitForBytes(liaison, 4, 0.05));
    }

    void attenteSurLiaisonFermee() {
        LiaisonSerie liaison;
        // A link that was never opened makes any wait fail.
        QVERIFY(!WaitForBytes(liaison, 1, 0.01));
    }

    void lectureGardeLeCompteDemande() {
        BancSerie banc;
        PseudoTerminal& pty = banc.muet(1);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 1), qint16(0));
        pty.ecrire("ABCDEFGHIJKL");
        QVERIFY(WaitForBytes(liaison, 12, kDelaiLarge));
        QByteArray octets;
        // Asking for 10 of the 12 queued bytes returns 0 and the first ten, and the check below
        // shows the whole input was consumed.
        QCOMPARE(ReadBytes(liaison, 10, octets), 0);
        QCOMPARE(octets, QByteArray("ABCDEFGHIJ"));
        // The two others were taken with them and dropped.
        QCOMPARE(liaison.octetsEnAttente(), qint64(0));
    }

    void lectureSurLiaisonFermee() {
        LiaisonSerie liaison;
        QByteArray octets("x");
        // A closed link gives 1 and empties the output, even though it held "x" beforehand.
        QCOMPARE(ReadBytes(liaison, 3, octets), 1);
        QVERIFY(octets.isEmpty());
    }

    void lectureTropLongue() {
        // The last bytes come 6 seconds after the collection started: too late. Their clock starts
        // a moment before the collection's; a whole second past the limit keeps them late on a
        // loaded machine.
        BancSerie banc;
        PseudoTerminal& pty = banc.muet(1);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 1), qint16(0));
        // Only 5 of the 10 asked bytes are there at first.
        pty.ecrire("12345");
        std::thread retardataire([&] {
            std::this_thread::sleep_for(std::chrono::seconds(6));
            pty.ecrire("67890");
        });
        QByteArray octets;
        // The result is 5 with an empty output. This is the same 5 that ReceiveFrame gives for an
        // incomplete frame in trameRecue.
        const int resultat = ReadBytes(liaison, 10, octets);
        // Joined before the checks so the writer thread, which captures pty by reference, cannot
        // outlive it.
        retardataire.join();
        QCOMPARE(resultat, 5);
        QVERIFY(octets.isEmpty());
    }

    void viderEntree() {
        BancSerie banc;
        PseudoTerminal& pty = banc.muet(1);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 1), qint16(0));
        pty.ecrire("old");
        QVERIFY(WaitForBytes(liaison, 3, kDelaiLarge));
        // FlushInput drops the queued bytes. FlushPort does the same to the new ones below.
        FlushInput(liaison);
        QCOMPARE(liaison.octetsEnAttente(), qint64(0));
        pty.ecrire("new");
        QVERIFY(WaitForBytes(liaison, 3, kDelaiLarge));
        FlushPort(liaison);
        QCOMPARE(liaison.octetsEnAttente(), qint64(0));
    }

    // A 10 ms timer counts ticks while Pause runs on a link that is not even open. At least two
    // ticks prove Pause processes events instead of blocking for the full 0.5 s.
    void pauseLaisseTournerLesEvenements() {
        int ticks = 0;
        QTimer minuterie;
        QObject::connect(&minuterie, &QTimer::timeout, [&] { ++ticks; });
        minuterie.start(10);
        QElapsedTimer horloge;
        horloge.start();
        // Long enough for a loaded machine to turn the event loop more than once meanwhile.
        LiaisonSerie liaison;
        Pause(liaison, 0.5);
        QVERIFY(horloge.elapsed() >= 500);
        QVERIFY(ticks >= 2);
    }

    // Port 12 is not plugged in. EnsurePortOpen fails and reports exactly one warning, naming
    // COM12 and the device path the bench gave it. After plugging the port in, the retry succeeds
    // and adds no second warning.
    void avertissementPort() {
        BancSerie banc;
        SignalementsNotes notes;
        LiaisonSerie liaison;
        QVERIFY(OpenPort(liaison, 12) > 0);
        QVERIFY(!EnsurePortOpen(liaison));
        QCOMPARE(notes.avertissements,
                 QStringList(QStringLiteral(
                     "Le programmateur (branché sur le port série COM12) n'est pas (plus) "
                     "disponible ! \rVérifiez qu'aucun autre logiciel n'utilise ce port série "
                     "ou\rraccordez le programmateur sur un autre port série disponible\r\r"
                     "/nonexistent/COM12 n'existe pas ou plus : le programmateur est débranché "
                     "ou le port n'est pas celui-là (voir la section [Ports] de Portiva.ini).")));
        banc.muet(12);
        QVERIFY(EnsurePortOpen(liaison));
        QCOMPARE(notes.avertissements.size(), 1);
    }

    // On a closed link, both sending and receiving a frame fail with 1.
    void envoiSurLiaisonFermee() {
        LiaisonSerie liaison;
        quint8 attendu = 0;
        QCOMPARE(SendFrame(liaison, FixedKey(1), 255, 0, "0000", attendu), 1);
        TrameRecue recue;
        QCOMPARE(ReceiveFrame(liaison, 21, FixedKey(1), attendu, recue), 1);
    }

    void trameEnvoyee() {
        BancSerie banc;
        PseudoTerminal& pty = banc.muet(1);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 1), qint16(0));
        // These stale bytes are queued on purpose, to show that SendFrame clears the input before
        // sending.
        pty.ecrire("stale bytes");
        QVERIFY(WaitForBytes(liaison, 11, kDelaiLarge));
        quint8 attendu = 0;
        // 21 data bytes make a 26-byte frame: 4 header bytes, then 21 data bytes, then 1 CRC byte.
        QCOMPARE(SendFrame(liaison, FixedKey(1), 255, 9, QByteArray(21, 'k'), attendu), 0);
        // Bytes waiting from before are gone.
        QCOMPARE(liaison.octetsEnAttente(), qint64(0));
        QByteArray trame;
        QTRY_COMPARE((trame = trame + pty.lireTout()).size(), 26);
        // Byte 2 holds the whole frame length, 26. Byte 3 holds the challenge, which must not be
        // 255.
        QCOMPARE(static_cast<quint8>(trame[2]), quint8(26));
        const auto defi = static_cast<quint8>(trame[3]);
        QVERIFY(defi != 255);
        // SendFrame stores in attendu the answer expected for the challenge it picked.
        QCOMPARE(attendu, ReponseDefi(defi));
        // Running Crc8 over the whole frame, CRC byte included, gives 0.
        QCOMPARE(Crc8(trame), quint8(0));
        // Bytes 4 to 24 decrypt, using the key and the challenge, back to the data that was sent.
        QCOMPARE(Crypt(FixedKey(1), defi, trame.mid(4, 21)), QByteArray(21, 'k'));
    }

    void trameRecue_data() {
        QTest::addColumn<QByteArray>("recu");
        QTest::addColumn<int>("longueur");
        QTest::addColumn<int>("resultat");
        // The good frame is 8 bytes: 4 header, 3 data, 1 CRC. It answers challenge 0x40, which
        // trameRecue passes in.
        const QByteArray bonne = reponse(1, 0x40, QByteArray::fromHex("510703"));
        QTest::newRow("bonne") << bonne << 8 << 0;
        QByteArray autreDefi = reponse(1, 0x41, QByteArray::fromHex("510703"));
        // Challenge 0x41 instead of 0x40 gives 2, yet the fields are still filled in, as
        // trameRecue checks.
        QTest::newRow("autre defi") << autreDefi << 8 << 2;
        // A correct frame whose length byte says 10 while 26 bytes are collected.
        QByteArray courte = reponse(7, 0x40, QByteArray(5, 'x')) + QByteArray(16, 'y');
        // The 10-byte frame plus 16 bytes of 'y' makes 26 bytes. left(25) drops the last 'y', and
        // a CRC over those 25 bytes is added, so the CRC holds while the length byte still says
        // 10.
        courte = courte.left(25);
        courte += static_cast<char>(Crc8(courte));
        QTest::newRow("longueur") << courte << 26 << 3;
        // Only 6 of the 8 bytes arrive, which gives 5.
        QTest::newRow("incomplete") << bonne.left(6) << 8 << 5;
        // Flipping each of the 64 bits of the good frame, one row per bit, always gives 4. This
        // holds even when the flip lands in the length or challenge byte.
        for (int bit = 0; bit < 8 * bonne.size(); ++bit) {
            QByteArray abimee = bonne;
            abimee[bit / 8] = static_cast<char>(abimee[bit / 8] ^ (1 << (bit % 8)));
            QTest::addRow("bit %d", bit) << abimee << 8 << 4;
        }
    }
    void trameRecue() {
        QFETCH(QByteArray, recu);
        QFETCH(int, longueur);
        QFETCH(int, resultat);
        BancSerie banc;
        PseudoTerminal& pty = banc.muet(1);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 1), qint16(0));
        pty.ecrire(recu);
        // The result is ignored: the incomplete row never reaches its length. The 1 s limit only
        // gives the other rows time to arrive.
        WaitForBytes(liaison, longueur, 1.0);
        quint8 defi = 0x40;
        TrameRecue recue;
        QCOMPARE(ReceiveFrame(liaison, longueur, FixedKey(1), defi, recue), resultat);
        if (resultat == 0 || resultat == 2) {
            // For results 0 and 2, defi comes back as byte 3 of the received frame, so 0x40 or
            // 0x41.
            QCOMPARE(defi, static_cast<quint8>(recu[3]));
            QCOMPARE(recue.adresse, quint8(255));
            QCOMPARE(recue.commande, quint8(1));
            QCOMPARE(recue.longueur, qint16(3));
            QCOMPARE(recue.donnees, QByteArray::fromHex("510703"));
        }
        if (resultat == 3)
            QCOMPARE(recue.longueur, qint16(5));
    }

    void reponseSansDonneesGardeLesPrecedentes() {
        BancSerie banc;
        PseudoTerminal& pty = banc.muet(1);
        LiaisonSerie liaison;
        QCOMPARE(OpenPort(liaison, 1), qint16(0));
        TrameRecue recue;
        quint8 defi = 0x10;
        pty.ecrire(reponse(1, 0x10, "abc"));
        QCOMPARE(ReceiveFrame(liaison, 8, FixedKey(1), defi, recue), 0);
        // An answer with no data is 5 bytes: 4 header and 1 CRC. The same challenge 0x10 is used
        // again for it.
        pty.ecrire(reponse(3, 0x10, {}));
        QCOMPARE(ReceiveFrame(liaison, 5, FixedKey(1), defi, recue), 0);
        QCOMPARE(recue.commande, quint8(3));
        QCOMPARE(recue.longueur, qint16(0));
        // The command and length fields are updated, but the data from the earlier answer stays.
        QCOMPARE(recue.donnees, QByteArray("abc"));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which the event-driven waits and timers above
// rely on.
QTEST_GUILESS_MAIN(TestEmiRecep)
#include "TestEmiRecep.moc"
