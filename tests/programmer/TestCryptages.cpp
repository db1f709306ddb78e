// The cipher, the identity text, the check byte, the challenge answer and the frame layout.
#include "programmer/Centrales.h"
#include "programmer/Cryptages.h"
#include "programmer/EmiRecep.h"

#include <QTest>

class TestCryptages : public QObject {
    Q_OBJECT

private slots:
    void cleNulleGraineNulleDonneIdentite() {
        const QByteArray donnees = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF01");
        // 17 bytes, so the identity holds past any whole number of 16- or 32-byte pieces.
        QCOMPARE(Crypt(QByteArray(4, '\0'), 0, donnees), donnees);
    }

    void cryptEstSonPropreInverse_data() {
        QTest::addColumn<int>("numeroCle");
        QTest::addColumn<int>("graine");
        // Six keys times five seeds gives 30 rows, with both ends of the seed range included.
        for (int cle = 1; cle <= 6; ++cle)
            for (int graine : {0, 1, 0x5A, 0xFE, 0xFF})
                QTest::addRow("cle %d graine %d", cle, graine) << cle << graine;
    }
    void cryptEstSonPropreInverse() {
        QFETCH(int, numeroCle);
        QFETCH(int, graine);
        // 33 bytes of varied data cross the 32-byte period of the stream.
        QByteArray donnees(33, '\0');
        for (int i = 0; i < donnees.size(); ++i)
            donnees[i] = static_cast<char>(i * 37 + 11);
        const QByteArray cle = FixedKey(numeroCle);
        const QByteArray chiffre = Crypt(cle, static_cast<quint8>(graine), donnees);
        // Checked first, so a key stream of zeros cannot pass the inverse test by leaving the data
        // unchanged.
        QVERIFY(chiffre != donnees);
        QCOMPARE(Crypt(cle, static_cast<quint8>(graine), chiffre), donnees);
    }

    void fluxSeRepeteTousLes32Octets() {
        // Enciphering zeros yields the key stream itself: its second and third 32 bytes match the
        // first, while its two 16-byte halves differ.
        const QByteArray flux = Crypt(FixedKey(1), 0x3C, QByteArray(96, '\0'));
        QCOMPARE(flux.mid(32, 32), flux.left(32));
        QCOMPARE(flux.mid(64, 32), flux.left(32));
        QVERIFY(flux.left(16) != flux.mid(16, 16));
    }

    void graineNulleChoisitToujoursS0() {
        // With seed 0 every output byte is s0 after the rotations: a key whose only set bit is
        // bit 6 of s0 gives 0x80 (that bit moved up into the top of s0), then nothing while the
        // bit travels through s3, s2 and s1.
        const QByteArray flux = Crypt(QByteArray::fromHex("40000000"), 0, QByteArray(8, '\0'));
        QCOMPARE(flux, QByteArray::fromHex("8000000000000000"));
    }

    void clesFixes() {
        QCOMPARE(FixedKey(1), QByteArray::fromHex("A73E51C4"));
        QCOMPARE(FixedKey(2), QByteArray::fromHex("2B9D64F0"));
        QCOMPARE(FixedKey(6), QByteArray::fromHex("C802DA46"));
        // Numbers outside 1 to 6, such as 0 and 7, give four zero bytes.
        QCOMPARE(FixedKey(0), QByteArray(4, '\0'));
        QCOMPARE(FixedKey(7), QByteArray(4, '\0'));
    }

    void graineDeBloc() {
        const QByteArray serie = QByteArray::fromHex("1A2B3C4D");
        // The seed is the serial's four bytes XORed with the block number, as the 0 and 255 cases
        // show. 56 and 57 differ only in bit 0, so their seeds differ by 1.
        QCOMPARE(BlockSeed(serie, 56) ^ BlockSeed(serie, 57), 1);
        QCOMPARE(BlockSeed(serie, 0), static_cast<quint8>(0x1A ^ 0x2B ^ 0x3C ^ 0x4D));
        QCOMPARE(BlockSeed(serie, 255), static_cast<quint8>(0x1A ^ 0x2B ^ 0x3C ^ 0x4D ^ 0xFF));
    }

    void blocVide() {
        const QByteArray serie = QByteArray::fromHex("01020304");
        const quint8 graine = BlockSeed(serie, 57);
        // The key stream itself (zeros enciphered) and enciphered 0xFF are empty markers.
        QVERIFY(BlockIsEmpty(serie, 57, Crypt(serie, graine, QByteArray(16, '\0'))));
        QVERIFY(BlockIsEmpty(serie, 57, Crypt(serie, graine, QByteArray(16, '\xFF'))));
        // Zeros as read are plain data unless the key stream is zero.
        QVERIFY(!BlockIsEmpty(serie, 57, QByteArray(16, '\0')));
        // The same bytes are not empty under block 56, because that block's seed differs by 1 and
        // so does its key stream.
        QVERIFY(!BlockIsEmpty(serie, 56, Crypt(serie, graine, QByteArray(16, '\0'))));
        const QByteArray serieNulle(4, '\0');
        // With a zero serial the key stream is zero, so raw zeros count as empty.
        QVERIFY(BlockIsEmpty(serieNulle, 0, QByteArray(16, '\0')));
    }

    void texteIdentite_data() {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("graine");
        QTest::newRow("0000") << "0000" << 0x00;
        QTest::newRow("0000 graine FF") << "0000" << 0xFF;
        QTest::newRow("huit chiffres") << "12345678" << 0x42;
        QTest::newRow("impair") << "975" << 0x99;
        QTest::newRow("vide") << "" << 0x10;
    }
    void texteIdentite() {
        QFETCH(QString, texte);
        QFETCH(int, graine);
        // Always 16 upper-case hex characters whose first two give the seed. The text round-trips
        // even when it is odd-length or empty.
        const QByteArray code = EncodeDeviceIdentity(texte, static_cast<quint8>(graine));
        QCOMPARE(code.size(), 16);
        QCOMPARE(code, code.toUpper());
        QCOMPARE(code.left(2).toInt(nullptr, 16), graine);
        QCOMPARE(DecodeDeviceIdentity(code), texte);
    }

    void identiteClaireConnue() {
        // d3 = 00, d2 = 00, d1 = FF, d0 = FF for "0000", as the device builds it.
        const QByteArray code = EncodeDeviceIdentity(QStringLiteral("0000"), 0x21);
        QByteArray b(7, '\0');
        for (int i = 0; i < 7; ++i)
            b[i] = static_cast<char>(code.mid(2 + 2 * (6 - i), 2).toInt(nullptr, 16));
        QCOMPARE(Crypt(FixedKey(2), 0x21, b), QByteArray::fromHex("FFFF0000000000"));
    }

    void identiteMalFormee() {
        // First half-byte above 9: empty text.
        QByteArray d(7, '\0');
        d[3] = static_cast<char>(0xA1);
        const QByteArray b = Crypt(FixedKey(2), 0x07, d);
        // Builds a code in the same layout by hand: the seed byte, then the cipher bytes from last
        // to first, as upper-case hex.
        QByteArray code = QByteArray(1, 0x07);
        for (int i = 6; i >= 0; --i)
            code += b[i];
        QCOMPARE(DecodeDeviceIdentity(code.toHex().toUpper()), QString());
        // Garbage characters decode to whatever they give, never to the expected text.
        QVERIFY(DecodeDeviceIdentity("ZZZZZZZZZZZZZZZZ") != QStringLiteral("0000"));
        QVERIFY(DecodeDeviceIdentity("") != QStringLiteral("0000"));
    }

    void crc8() {
        QCOMPARE(Crc8("123456789"), static_cast<quint8>(0xDF));
        // An empty input gives 0.
        QCOMPARE(Crc8(QByteArray()), static_cast<quint8>(0));
    }

    void reponseDefi() {
        QCOMPARE(ReponseDefi(0x00), static_cast<quint8>(0xB7));
        QCOMPARE(ReponseDefi(0x01), static_cast<quint8>(0xBF));
        QCOMPARE(ReponseDefi(0x20), static_cast<quint8>(0xB6));
        QCOMPARE(ReponseDefi(0xFE), static_cast<quint8>(0x40));
    }

    void defiTireEntre0Et254() {
        // With 20000 draws every value from 0 to 254 must appear and 255 never.
        QSet<int> vus;
        for (int i = 0; i < 20000; ++i) {
            const int defi = TirerDefi();
            QVERIFY(defi != 255);
            vus.insert(defi);
        }
        QCOMPARE(vus.size(), 255);
    }

    void disposition_data() {
        QTest::addColumn<int>("taille");
        QTest::newRow("sans donnees") << 0;
        QTest::newRow("ping") << 4;
        QTest::newRow("enregistrement HF") << 33;
    }
    void disposition() {
        QFETCH(int, taille);
        QByteArray donnees(taille, '\0');
        for (int i = 0; i < taille; ++i)
            donnees[i] = static_cast<char>(i + 1);
        // The first and second arguments fill bytes 0 and 1, byte 2 is the whole frame length
        // (data + 5), and byte 3 is the seed. The data is enciphered with that seed, and a closing
        // check byte covers everything before it.
        const QByteArray trame = ConstruireTrame(FixedKey(1), 255, 12, 0x33, donnees);
        QCOMPARE(trame.size(), taille + 5);
        QCOMPARE(static_cast<quint8>(trame[0]), static_cast<quint8>(255));
        QCOMPARE(static_cast<quint8>(trame[1]), static_cast<quint8>(12));
        QCOMPARE(static_cast<quint8>(trame[2]), static_cast<quint8>(taille + 5));
        QCOMPARE(static_cast<quint8>(trame[3]), static_cast<quint8>(0x33));
        QCOMPARE(Crypt(FixedKey(1), 0x33, trame.mid(4, taille)), donnees);
        QCOMPARE(Crc8(trame.left(trame.size() - 1)), static_cast<quint8>(trame.back()));
        // Because the last byte is the check of the rest, the check over the full frame comes out
        // 0.
        QCOMPARE(Crc8(trame), static_cast<quint8>(0));
    }

    void catalogue() {
        QCOMPARE(longueurReponse(Commande::Ping), 21);
        QCOMPARE(longueurReponse(Commande::ReadVersion), 8);
        QCOMPARE(longueurReponse(Commande::LoadChunk), 5);
        QCOMPARE(longueurReponse(Commande::ReadBlock), 26);
        QCOMPARE(longueurReponse(Commande::WriteBlock), 10);
        QCOMPARE(longueurReponse(Commande::WriteHfRecord), 10);
        QCOMPARE(descriptionCommande(Commande::WriteHfRecord).donneesRequete, 33);
        // Number 5 has no entry in the catalogue.
        QVERIFY(descriptionCommande(quint8{5}) == nullptr);
        LiaisonSerie liaison(2.0);
        // A link built with factor 2.0 gets limits scaled by it. A link built without a factor
        // gets half of this 0.5 for `KeyIdentity`.
        QCOMPARE(DelaiCommande(liaison, Commande::EraseRegion), 30.0);
        QCOMPARE(DelaiCommande(liaison, Commande::KeyIdentity), 0.5);
        // Each link has its own factor.
        LiaisonSerie autre;
        QCOMPARE(DelaiCommande(autre, Commande::KeyIdentity), 0.25);
    }
};

QTEST_GUILESS_MAIN(TestCryptages)
#include "TestCryptages.moc"
