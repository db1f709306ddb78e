// Door codes in key memory: packing, the code blocks, the Ultralight slots and the radio record.
#include "programmer/CodesCanons.h"
#include "programmer/Cryptages.h"

#include <QTest>

namespace {

// The serial's bytes are stored in reverse of its text: "7F3A9C21" gives 21 9C 3A 7F.
const QByteArray kSerie = OctetsSerie(QStringLiteral("7F3A9C21"));

// Builds a `ListeCanons` from index/text pairs. A repeated index keeps the last text given.
ListeCanons liste(std::initializer_list<std::pair<int, QString>> entrees) {
    ListeCanons l;
    for (const auto& [i, texte] : entrees)
        l[i] = texte;
    return l;
}

// The workspace that the reader builds from the three code blocks, empty blocks left as zeros.
QByteArray espaceDepuisBlocs(const QByteArray& serie, const QList<QByteArray>& blocs) {
    QByteArray espace;
    // List element i is checked as block 56+i. A block judged empty adds 16 zero bytes, so three
    // blocks always make a 48-byte workspace.
    for (int i = 0; i < blocs.size(); ++i)
        espace += BlockIsEmpty(serie, 56 + i, blocs[i]) ? QByteArray(16, '\0') : blocs[i];
    return espace;
}

} // namespace

class TestCodesCanons : public QObject {
    Q_OBJECT

private slots:
    // Lower-case text comes back upper-case. A pair of characters that is not hex becomes a zero
    // byte: "ZZ", the first pair, lands in the last byte as 00.
    void serieEnOctets() {
        QCOMPARE(kSerie, QByteArray::fromHex("219C3A7F"));
        QCOMPARE(TexteSerie(kSerie), QStringLiteral("7F3A9C21"));
        QCOMPARE(TexteSerie(OctetsSerie(QStringLiteral("00ab00cd"))), QStringLiteral("00AB00CD"));
        QCOMPARE(OctetsSerie(QStringLiteral("ZZ3A9C21")), QByteArray::fromHex("219C3A00"));
    }

    // Codes are padded on the left to eight digits and packed two digits per byte, last pair
    // first: "1234" gives 34 12 00 00 and reads back as "00001234". All zeros reads back as no
    // code, a letter pair packs as 00, and a ninth digit is dropped.
    void encodage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("relu");
        QTest::newRow("quatre chiffres") << "1234" << QByteArray::fromHex("34120000") << "00001234";
        QTest::newRow("huit chiffres")
            << "12345678" << QByteArray::fromHex("78563412") << "12345678";
        QTest::newRow("zéros = pas de code") << "00000000" << QByteArray(4, '\0') << "";
        QTest::newRow("lettres comptent 0")
            << "1234ABCD" << QByteArray::fromHex("00003412") << "12340000";
        QTest::newRow("neuf chiffres")
            << "123456789" << QByteArray::fromHex("78563412") << "12345678";
    }
    void encodage() {
        QFETCH(QString, code);
        QFETCH(QByteArray, octets);
        QFETCH(QString, relu);
        QCOMPARE(EncodeCanon(code).toHex(), octets.toHex());
        QCOMPARE(DecodeCanon(EncodeCanon(code)), relu);
    }

    // Slots are read last byte first. F3 there gives "00", and a low half-byte of F reads as 0
    // ("1F" ends the code as "10"). A-E stay letters, and all FF gives eight zeros rather than an
    // empty code.
    void decodage_data() {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("code");
        QTest::newRow("octet 3 à F3") << QByteArray::fromHex("785634F3") << "00345678";
        QTest::newRow("demi-octet bas F") << QByteArray::fromHex("1F000012") << "12000010";
        QTest::newRow("chiffres hexadécimaux") << QByteArray::fromHex("0000C0AB") << "ABC00000";
        QTest::newRow("FF partout") << QByteArray::fromHex("FFFFFFFF") << "00000000";
    }
    void decodage() {
        QFETCH(QByteArray, slot);
        QFETCH(QString, code);
        QCOMPARE(DecodeCanon(slot), code);
    }

    void blocsMifareRelus_data() {
        QTest::addColumn<ListeCanons>("ecrite");
        QTest::addColumn<ListeCanons>("relue");
        const QString a = QStringLiteral("12345678"), b = QStringLiteral("00001234"),
                      c = QStringLiteral("87654321");
        // In these blocks the entries close up: entry 2, written with no entry 1 before it, reads
        // back as entry 1. The zeros code is dropped entirely.
        QTest::newRow("liste vide") << ListeCanons{} << ListeCanons{};
        QTest::newRow("un trou se referme dans le bloc")
            << liste({{0, a}, {2, b}}) << liste({{0, a}, {1, b}});
        QTest::newRow("bloc 57 vide") << liste({{0, a}, {7, c}}) << liste({{0, a}, {7, c}});
        QTest::newRow("dix canons et clé remplacée") << liste({{0, a},
                                                               {1, b},
                                                               {2, c},
                                                               {3, a},
                                                               {4, b},
                                                               {5, c},
                                                               {6, a},
                                                               {7, b},
                                                               {8, c},
                                                               {9, a},
                                                               {10, QStringLiteral("0A0B0C0D")}})
                                                     << liste({{0, a},
                                                               {1, b},
                                                               {2, c},
                                                               {3, a},
                                                               {4, b},
                                                               {5, c},
                                                               {6, a},
                                                               {7, b},
                                                               {8, c},
                                                               {9, a},
                                                               {10, QStringLiteral("0A0B0C0D")}});
        QTest::newRow("zéros écrits, relus absents")
            << liste({{0, QStringLiteral("00000000")}, {1, a}}) << liste({{1, a}});
    }
    // Each of the three blocks is built on its own from the whole list. The serial check at the
    // head of block 56 applies only when that block is not empty, since an empty list gives an
    // empty-marked block.
    void blocsMifareRelus() {
        QFETCH(ListeCanons, ecrite);
        QFETCH(ListeCanons, relue);
        QList<QByteArray> blocs;
        for (int bloc = 56; bloc <= 58; ++bloc)
            blocs << ContenuBlocCanons(kSerie, bloc, ecrite);
        if (!BlockIsEmpty(kSerie, 56, blocs[0]))
            QCOMPARE(blocs[0].left(4), kSerie);
        const ListeCanons lue = DecodeEspaceCanons(espaceDepuisBlocs(kSerie, blocs));
        // Entry 10 is compared too, so the replaced key must survive the trip.
        for (int i = 0; i <= 10; ++i)
            QCOMPARE(lue[i], relue[i]);
    }

    void blocsSansEntreeSontMarquesVides() {
        // Entry 0's code is padded to "00000001" and none of the entries falls in block 57, so
        // that block is exactly the empty marker.
        const ListeCanons l = liste({{0, QStringLiteral("1")}, {10, QStringLiteral("0A0B0C0D")}});
        const QByteArray bloc57 = ContenuBlocCanons(kSerie, 57, l);
        QCOMPARE(bloc57, MarqueVide(kSerie, 57));
        QVERIFY(BlockIsEmpty(kSerie, 57, bloc57));
        // Block 58 with entry 10 alone: no code, the replaced key in its last four bytes.
        const QByteArray bloc58 = ContenuBlocCanons(kSerie, 58, l);
        QCOMPARE(bloc58.left(12), QByteArray(12, '\0'));
        QCOMPARE(bloc58.mid(12).toHex(), QByteArray("0d0c0b0a"));
        QVERIFY(!BlockIsEmpty(kSerie, 58, bloc58));
    }

    void zoneType5_data() {
        QTest::addColumn<ListeCanons>("ecrite");
        QTest::addColumn<ListeCanons>("relue");
        // A type 5 zone is 40 bytes of ten four-byte slots. Unlike the blocks, a gap stays a gap,
        // and entry 10 is not stored.
        const QString a = QStringLiteral("12345678"), b = QStringLiteral("1234");
        QTest::newRow("vide") << ListeCanons{} << ListeCanons{};
        QTest::newRow("un trou reste un trou")
            << liste({{0, a}, {2, b}}) << liste({{0, a}, {2, QStringLiteral("00001234")}});
        QTest::newRow("dernier emplacement") << liste({{9, a}}) << liste({{9, a}});
        QTest::newRow("clé remplacée ignorée")
            << liste({{1, a}, {10, QStringLiteral("0A0B0C0D")}}) << liste({{1, a}});
    }
    void zoneType5() {
        QFETCH(ListeCanons, ecrite);
        QFETCH(ListeCanons, relue);
        const QByteArray zone = ZoneCanonsType5(kSerie, ecrite);
        QCOMPARE(zone.size(), 40);
        for (int j = 0; j < 10; ++j) {
            // Slot j of an absent entry holds four zeros enciphered with the seed for page 6+j.
            if (ecrite[j].isEmpty())
                QCOMPARE(zone.mid(4 * j, 4),
                         Crypt(kSerie, BlockSeed(kSerie, 6 + j), QByteArray(4, '\0')));
        }
        // Four zero bytes on each side widen the 40-byte zone to the same 48-byte workspace the
        // block reader builds, so the slots land at entries 0–9 and entry 10 reads empty.
        const ListeCanons lue = DecodeEspaceCanons(
            QByteArray(4, '\0') + SansRemplissageType5(kSerie, zone) + QByteArray(4, '\0'));
        for (int i = 0; i <= 10; ++i)
            QCOMPARE(lue[i], relue[i]);
    }

    void remplissageReconnuPageParPage() {
        // A slot holding the filler of another page is a code, not an absent one.
        QByteArray zone = ZoneCanonsType5(kSerie, {});
        // Slot 0 gets the filler made for index 1. `SansRemplissageType5` keeps it as data and
        // turns the nine genuine fillers into 36 zero bytes.
        zone.replace(0, 4, RemplissageType5(kSerie, 1));
        const QByteArray nette = SansRemplissageType5(kSerie, zone);
        QCOMPARE(nette.left(4), RemplissageType5(kSerie, 1));
        QCOMPARE(nette.mid(4), QByteArray(36, '\0'));
    }

    void enregistrementHf() {
        const QByteArray enr =
            EnregistrementHf({QStringLiteral("1234567"), QStringLiteral("12345678"),
                              QStringLiteral("123456789"), QStringLiteral("00004321")},
                             QStringLiteral("7F3A9C21"));
        QCOMPARE(enr.size(), 29);
        // The record is 29 bytes: unused slots are FF, the serial sits in the same reversed byte
        // order that `OctetsSerie` gives, and a single FF byte closes it.
        QCOMPARE(enr.toHex(), QByteArray("ffffffff"
                                         "78563412"
                                         "21430000"
                                         "ffffffffffffffffffffffff"
                                         "219c3a7f"
                                         "ff"));
        // Only the first five entries count, and a replaced serial must have eight characters.
        const QByteArray cinq =
            EnregistrementHf({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("11111111")},
                             QStringLiteral("ABC"));
        // One-character codes, a sixth entry and a three-character serial write nothing, so every
        // byte stays FF.
        QCOMPARE(cinq, QByteArray(29, char(0xFF)));
    }
};

QTEST_GUILESS_MAIN(TestCodesCanons)
#include "TestCodesCanons.moc"
