// Requests and answers against the emulated programmer on an in-memory line: every command of
// the catalogue answered, and each misbehaviour of the device caught by its check.
#include "BancSerie.h"

#include "programmer/Centrales.h"
#include "programmer/Cryptages.h"

#include <QTest>

using progsim::Panne;
using progsim::ReglePanne;

class TestCentrales : public QObject {
    Q_OBJECT

    // One emulator on port 1 and a link open on it.
    struct Poste {
        BancSerie banc{BancSerie::Ligne::Memoire};
        progsim::Emulateur& emulateur = banc.emulateur(1);
        LiaisonSerie liaison;
        Poste() { QCOMPARE(OpenPort(liaison, 1), qint16(0)); }
    };

private slots:
    void ping() {
        Poste poste;
        QCOMPARE(
            SendAndWaitPing(poste.liaison, LinkKey(poste.liaison), 255, kTextePing, kDelaiLarge),
            0);
        QCOMPARE(RecevoirReponse(poste.liaison, LinkKey(poste.liaison), 21), 0);
        QCOMPARE(LastAnswerLength(poste.liaison), qint16(16));
        QCOMPARE(DecodeDeviceIdentity(LastAnswerData(poste.liaison)), QStringLiteral("0000"));
        QCOMPARE(poste.emulateur.nombreRequetes(0), 1);
    }

    void catalogueEntier_data() {
        QTest::addColumn<int>("commande");
        QTest::addColumn<QByteArray>("donnees");
        QTest::addColumn<QByteArray>("reponse");
        QTest::newRow("ReadVersion") << 1 << QByteArray(1, 4) << QByteArray::fromHex("510703");
        QTest::newRow("EraseRegion") << 2 << QByteArray::fromHex("0000FE00") << QByteArray(1, 1);
        QTest::newRow("EraseRegion inconnue")
            << 2 << QByteArray::fromHex("00001200") << QByteArray(1, 0);
        QTest::newRow("LoadChunk") << 3 << QByteArray(32, '\x55') << QByteArray();
        QTest::newRow("FinishLoad incomplet") << 4 << QByteArray() << QByteArray(1, 0);
        QTest::newRow("KeyIdentity sans cle") << 7 << QByteArray(1, 1) << QByteArray(5, '\0');
        // Without a key the requested serial comes back with a refusal, as on the device.
        const QByteArray serieDemandee = QByteArray::fromHex("01020304");
        QTest::newRow("ReadBlock sans cle")
            << 8 << QByteArray::fromHex("0102030438") << serieDemandee + QByteArray(17, '\0');
        QTest::newRow("WriteBlock sans cle")
            << 9 << QByteArray::fromHex("0102030438") + QByteArray(16, 'd')
            << serieDemandee + QByteArray(1, 0);
        QTest::newRow("WriteHfRecord sans cle")
            << 12 << serieDemandee + QByteArray(29, '\xFF') << serieDemandee + QByteArray(1, 0);
    }
    void catalogueEntier() {
        QFETCH(int, commande);
        QFETCH(QByteArray, donnees);
        QFETCH(QByteArray, reponse);
        Poste poste;
        DerniereReponse(poste.liaison).donnees = "avant";
        const ResultatEssai essai =
            EssaiEchange(poste.liaison, static_cast<Commande>(commande), donnees, kDelaiLarge);
        QVERIFY(essai.reussi());
        QCOMPARE(DerniereReponse(poste.liaison).commande, static_cast<quint8>(commande));
        QCOMPARE(LastAnswerLength(poste.liaison), static_cast<qint16>(reponse.size()));
        QCOMPARE(LastAnswerData(poste.liaison), reponse.isEmpty() ? QByteArray("avant") : reponse);
    }

    void cleSurLeProgrammateur() {
        Poste poste;
        const QByteArray serie = QByteArray::fromHex("A1B2C3D4");
        auto cle = std::make_shared<progsim::CleMemoire>(2, serie);
        cle->definirUnite(60, "0123456789abcdef");
        cle->definirIllisible(61);
        poste.emulateur.poserCle(cle);

        QVERIFY(EssaiEchange(poste.liaison, Commande::KeyIdentity, QByteArray(1, 1), kDelaiLarge)
                    .reussi());
        QCOMPARE(LastAnswerData(poste.liaison), QByteArray(1, 2) + serie);

        QVERIFY(
            EssaiEchange(poste.liaison, Commande::ReadBlock, serie + QByteArray(1, 60), kDelaiLarge)
                .reussi());
        QCOMPARE(LastAnswerData(poste.liaison), serie + QByteArray(1, 1) + "0123456789abcdef");
        // A block the key refuses: status 0.
        QVERIFY(
            EssaiEchange(poste.liaison, Commande::ReadBlock, serie + QByteArray(1, 61), kDelaiLarge)
                .reussi());
        QCOMPARE(LastAnswerData(poste.liaison).mid(4, 1), QByteArray(1, 0));
        // A request for another key: the key on the programmer answers with its own serial.
        QVERIFY(EssaiEchange(poste.liaison, Commande::WriteBlock,
                             QByteArray::fromHex("0000000038") + QByteArray(16, 'z'), kDelaiLarge)
                    .reussi());
        QCOMPARE(LastAnswerData(poste.liaison), serie + QByteArray(1, 0));

        QVERIFY(EssaiEchange(poste.liaison, Commande::WriteBlock,
                             serie + QByteArray(1, 57) + QByteArray(16, 'w'), kDelaiLarge)
                    .reussi());
        QCOMPARE(LastAnswerData(poste.liaison), serie + QByteArray(1, 1));
        auto verrou = poste.emulateur.verrouiller();
        QCOMPARE(cle->unite(57), QByteArray(16, 'w'));
    }

    void pannes_data() {
        QTest::addColumn<int>("panne");
        QTest::addColumn<int>("essai");
        QTest::addColumn<int>("reception");
        QTest::newRow("perdre") << int(Panne::Perdre) << int(Essai::SansReponse) << 0;
        QTest::newRow("corrompre") << int(Panne::Corrompre) << int(Essai::Endommagee) << 4;
        QTest::newRow("autre defi") << int(Panne::AutreDefi) << int(Essai::Endommagee) << 2;
        QTest::newRow("rejouer") << int(Panne::Rejouer) << int(Essai::Endommagee) << 2;
    }
    void pannes() {
        QFETCH(int, panne);
        QFETCH(int, essai);
        QFETCH(int, reception);
        const auto sorte = static_cast<Panne>(panne);
        // A lost answer costs its whole limit; every other harmed answer does come.
        const double delaiRate = sorte == Panne::Perdre ? 0.3 : kDelaiLarge;
        Poste poste;
        ResultatEssai rate;
        // Two requests that draw the same challenge get the very same answer bytes: a replay can
        // only be caught when the draws differ (254 times in 255), so a same draw is made again.
        for (int tirage = 0; tirage < 5; ++tirage) {
            // The first version answer is good, the second harmed, the third good again.
            poste.emulateur.effacerPannes();
            poste.emulateur.ajouterPanne({sorte, 1, 1, 1, {}});
            QVERIFY(
                EssaiEchange(poste.liaison, Commande::ReadVersion, QByteArray(1, 4), kDelaiLarge)
                    .reussi());
            rate = EssaiEchange(poste.liaison, Commande::ReadVersion, QByteArray(1, 4), delaiRate);
            if (sorte != Panne::Rejouer || !rate.reussi())
                break;
        }
        QCOMPARE(int(rate.essai), essai);
        QCOMPARE(rate.codeReception, reception);
        QVERIFY(EssaiEchange(poste.liaison, Commande::ReadVersion, QByteArray(1, 4), kDelaiLarge)
                    .reussi());
        QCOMPARE(LastAnswerData(poste.liaison), QByteArray::fromHex("510703"));
    }

    void reponseEnRetardJeteeAvantLaRequeteSuivante() {
        Poste poste;
        poste.emulateur.ajouterPanne({Panne::Retarder, 1, 0, 1, std::chrono::milliseconds(150)});
        QCOMPARE(SendAndWaitVersion(poste.liaison, LinkKey(poste.liaison), 255, 4, 0.05),
                 kReponseAbsente);
        // Let the late answer arrive; the next request discards it before it is sent.
        Pause(poste.liaison, 0.2);
        QCOMPARE(poste.liaison.octetsEnAttente(), qint64(8));
        QCOMPARE(
            SendAndWaitPing(poste.liaison, LinkKey(poste.liaison), 255, kTextePing, kDelaiLarge),
            0);
        QCOMPARE(RecevoirReponse(poste.liaison, LinkKey(poste.liaison), 21), 0);
        QCOMPARE(DerniereReponse(poste.liaison).commande, quint8(0));
    }

    void requeteEtReponseCadencees() {
        // At 19200 baud a 37-byte chunk and its 5-byte answer take 42 byte times on the wire.
        Poste poste;
        poste.emulateur.definirCadence(true);
        QVERIFY(EssaiEchange(poste.liaison, Commande::EraseRegion, QByteArray::fromHex("0000FE00"),
                             kDelaiLarge)
                    .reussi());
        const qint64 debut = poste.liaison.transport().horlogeNs();
        for (int i = 0; i < 10; ++i)
            QVERIFY(EssaiEchange(poste.liaison, Commande::LoadChunk, QByteArray(32, char(i)),
                                 kDelaiLarge)
                        .reussi());
        QCOMPARE(poste.liaison.transport().horlogeNs() - debut, 10LL * 42 * 520'833);
        QCOMPARE(poste.emulateur.memoireFirmware().mid(9 * 32, 32), QByteArray(32, char(9)));
    }

    void envoiSansLiaison() {
        LiaisonSerie liaison;
        QCOMPARE(SendAndWaitPing(liaison, LinkKey(liaison), 255, kTextePing, 0.1), 1);
        QCOMPARE(int(EssaiEchange(liaison, Commande::Ping, "0000", 0.1).essai),
                 int(Essai::NonEnvoye));
    }
};

QTEST_GUILESS_MAIN(TestCentrales)
#include "TestCentrales.moc"
