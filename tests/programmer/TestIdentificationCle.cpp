// Identification of every kind of key from its type byte and memory, and its colour.
#include "BancSerie.h"
#include "SortesCles.h"

#include "programmer/Centrales.h"
#include "programmer/CodesCanons.h"
#include "programmer/IdentificationCle.h"

using namespace progsim;

#include <QTest>

namespace {

// The serial given to every key placed here. Identification must return it whenever the key is
// usable.
const QString kSerie = QStringLiteral("7F3A9C21");

} // namespace

// One bench, one emulator on port 3 and one link are shared by every slot. The reset in init keeps
// the rows apart.
class TestIdentificationCle : public QObject {
    Q_OBJECT

    std::unique_ptr<BancSerie> m_banc;
    // Points into m_banc and is valid only while m_banc is alive.
    progsim::Emulateur* m_emulateur = nullptr;
    std::unique_ptr<LiaisonSerie> m_lien;
    LiaisonSerie& liaison() { return *m_lien; }

    // Builds a key from its description. If that fails, fabriquerCle's error text is shown;
    // otherwise the key is placed on the emulator.
    void poser(const DescriptionCle& description) {
        QString erreur;
        auto cle = fabriquerCle(description, &erreur);
        QVERIFY2(cle, qPrintable(erreur));
        m_emulateur->poserCle(cle);
    }

private slots:
    // The port is opened once for the whole class, not once per test.
    void initTestCase() {
        m_banc = std::make_unique<BancSerie>(BancSerie::Ligne::Memoire);
        m_lien = std::make_unique<LiaisonSerie>();
        m_emulateur = &m_banc->emulateur(3);
        QCOMPARE(OpenPort(liaison(), 3), qint16(0));
    }
    void cleanupTestCase() {
        // The port is closed before the link and the bench are destroyed.
        ClosePort(liaison());
        m_lien.reset();
        m_banc.reset();
    }
    void init() {
        // Every answer comes, except in the test that says otherwise.
        definirTimingFactor(liaison(), kFacteurLarge);
        // The faults, the request journal behind nombreRequetes and the key are all cleared before
        // every row, so counts and faults never carry over.
        m_emulateur->effacerPannes();
        m_emulateur->effacerJournal();
        m_emulateur->retirerCle();
    }

    // The six top bits of the 32-bit number, shifted by 26, decide the colour and the kind; the
    // low bits are fixed at 0x02ABCDEF. Values 0 to 15 give kind 18, 16 to 20 give 19, and 21 up
    // give 0. For example, hauts 9 gives 0x26ABCDEF, colour 8, kind 18.
    void couleurGravee_data() {
        QTest::addColumn<int>("hauts");
        QTest::addColumn<int>("couleur");
        QTest::addColumn<int>("sorte");
        const QList<std::array<int, 3>> table{
            {0, 0, 18},   {4, 10, 18},  {5, 5, 18},  {6, 4, 18},   {7, 6, 18},  {8, 7, 18},
            {9, 8, 18},   {10, 13, 18}, {11, 9, 18}, {15, 15, 18}, {16, 0, 19}, {19, 3, 19},
            {20, 10, 19}, {21, 0, 0},   {22, 0, 0},  {23, 1, 0},   {26, 2, 0},  {27, 3, 0},
            {30, 10, 0},  {31, 0, 0},   {63, 0, 0}};
        for (const auto& [hauts, couleur, sorte] : table)
            QTest::addRow("v=%d", hauts) << hauts << couleur << sorte;
    }
    void couleurGravee() {
        QFETCH(int, hauts);
        QFETCH(int, couleur);
        QFETCH(int, sorte);
        const quint32 numero = (quint32(hauts) << 26) | 0x02ABCDEF;
        QCOMPARE(EngravedColour(numero), couleur);
        QCOMPARE(EngravedKind(numero), sorte);
    }

    // The byte can be accepted or refused, and it can replace the type. For example, type 41 with
    // byte 119 becomes 13, type 2 with byte 132 becomes 14 and with 137 becomes 15, while byte 123
    // gives 13 refused with colour 0.
    void couleurDepuisOctet_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("octet");
        QTest::addColumn<bool>("acceptee");
        QTest::addColumn<int>("typeFinal");
        QTest::addColumn<int>("couleur");
        QTest::newRow("2 noir") << 2 << 46 << true << 2 << 0;
        QTest::newRow("2 octet 60 refusé") << 2 << 60 << false << 2 << 0;
        QTest::newRow("2 octet 38 sans couleur") << 2 << 38 << false << 2 << 0;
        QTest::newRow("4 octet 67") << 4 << 67 << true << 4 << 0;
        QTest::newRow("4 octet 68") << 4 << 68 << true << 4 << 10;
        QTest::newRow("17 octet 109") << 17 << 109 << true << 17 << 0;
        QTest::newRow("41 octet 51") << 41 << 51 << true << 41 << 3;
        QTest::newRow("41 octet 119") << 41 << 119 << true << 13 << 3;
        QTest::newRow("41 octet 120") << 41 << 120 << true << 13 << 10;
        QTest::newRow("2 octet 132") << 2 << 132 << true << 14 << 12;
        QTest::newRow("2 octet 137") << 2 << 137 << true << 15 << 1;
        QTest::newRow("2 octet 123 rang 7") << 2 << 123 << false << 13 << 0;
        QTest::newRow("6 octet 32") << 6 << 32 << true << 6 << 0;
        QTest::newRow("6 octet 147") << 6 << 147 << true << 6 << 0;
    }
    void couleurDepuisOctet() {
        QFETCH(int, type);
        QFETCH(int, octet);
        QFETCH(bool, acceptee);
        QFETCH(int, typeFinal);
        QFETCH(int, couleur);
        const CouleurIdentifiee lue = CouleurDepuisOctet(type, octet);
        QCOMPARE(lue.acceptee, acceptee);
        QCOMPARE(lue.type, typeFinal);
        QCOMPARE(lue.couleur, couleur);
    }

    void identification_data() {
        QTest::addColumn<QString>("sorte");
        QTest::addColumn<int>("couleurVoulue");
        QTest::addColumn<int>("octet");
        QTest::addColumn<QString>("defaut");
        QTest::addColumn<int>("resultat");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("couleur");
        // Each row gives a key kind, its colour and byte, a named fault and the expected
        // IdentifyKey code with the type and colour it reports. Every row with a nonzero code
        // expects colour 0.
        const auto cas = [](const char* nom, const char* sorte, int couleurVoulue, int octet,
                            const char* defaut, int resultat, int type, int couleur) {
            QTest::newRow(nom) << QString::fromLatin1(sorte) << couleurVoulue << octet
                               << QString::fromLatin1(defaut) << resultat << type << couleur;
        };
        cas("mifare bleu", "mifare", 3, -1, "aucun", 0, 2, 3);
        cas("mifare octet 60", "mifare", 0, 60, "aucun", 1, 2, 0);
        cas("mifare signature fausse", "mifare", 0, -1, "signature", 1, 2, 0);
        cas("mifare bloc 62 illisible", "mifare", 0, -1, "illisible", 1, 2, 0);
        cas("mifare autre clé", "mifare", 0, -1, "autre-cle", 1, 2, 0);
        cas("mifare-hf433 rouge", "mifare-hf433", 1, -1, "aucun", 0, 4, 1);
        cas("mifare-hf433 octet 67", "mifare-hf433", 0, 67, "aucun", 0, 4, 0);
        cas("mifare-hf433 octet 68", "mifare-hf433", 0, 68, "aucun", 0, 4, 10);
        cas("ultralight", "ultralight", 0, -1, "aucun", 0, 5, 0);
        cas("ultralight simple vert", "ultralight-simple", 2, -1, "aucun", 0, 6, 2);
        cas("ultralight simple illisible", "ultralight-simple", 2, -1, "illisible", 1, 6, 0);
        cas("ultralight tiers", "ultralight-tiers", 7, -1, "aucun", 0, 61, 7);
        cas("export", "export", 9, -1, "aucun", 0, 9, 9);
        cas("export signature fausse", "export", 9, -1, "signature", 1, 9, 0);
        cas("export octet 60", "export", 0, 60, "aucun", 1, 9, 0);
        cas("export hf868", "export-hf868", 5, -1, "aucun", 0, 17, 5);
        cas("export hf868 octet hors plage", "export-hf868", 5, -1, "octet", 1, 17, 0);
        cas("hf868 jaune", "hf868", 10, -1, "aucun", 0, 41, 10);
        cas("hf868 octet 119", "hf868", 0, 119, "aucun", 0, 13, 3);
        cas("hf868 octet 120", "hf868", 0, 120, "aucun", 0, 13, 10);
        cas("hf868 décalé de 63", "hf868", 0, 109, "aucun", 0, 41, 0);
        cas("gravée mifare", "gravee-mifare", 13, -1, "aucun", 0, 18, 13);
        cas("gravée mifare 22", "gravee-mifare", 0, 22, "aucun", 0, 0, 0);
        cas("gravée mifare signature", "gravee-mifare", 0, -1, "signature", 1, 18, 0);
        cas("gravée mifare b", "gravee-mifare-b", 10, -1, "aucun", 0, 19, 10);
        cas("gravée ultralight", "gravee-ultralight", 4, -1, "aucun", 0, 11, 4);
        cas("gravée ultralight b", "gravee-ultralight-b", 15, -1, "aucun", 0, 12, 15);
        cas("gravée ultralight signature", "gravee-ultralight", 4, -1, "signature", 2, 11, 0);
        cas("badge tiers a", "badge-tiers-a", 1, -1, "aucun", 0, 13, 1);
        cas("badge tiers b", "badge-tiers-b", 11, -1, "aucun", 0, 14, 11);
        cas("badge tiers c", "badge-tiers-c", 12, -1, "aucun", 0, 15, 12);
        cas("badge tiers rang 7", "badge-tiers-a", 1, -1, "octet", 1, 13, 0);
        cas("concurrente", "concurrente", 0, -1, "aucun", 0, 16, 0);
        cas("concurrente autre clé", "concurrente", 0, -1, "autre-cle", 1, 9, 0);
        cas("octet de type 7", "octet7", 0, -1, "aucun", 2, 7, 0);
        cas("sorte inconnue", "inconnue", 0, -1, "aucun", 0, 20, 0);
    }
    void identification() {
        QFETCH(QString, sorte);
        QFETCH(int, couleurVoulue);
        QFETCH(int, octet);
        QFETCH(QString, defaut);
        QFETCH(int, resultat);
        QFETCH(int, type);
        QFETCH(int, couleur);
        DescriptionCle description;
        description.sorte = sorte;
        description.serie = kSerie;
        description.couleur = couleurVoulue;
        description.octetIdentification = octet;
        description.defaut = *defautNomme(defaut);
        poser(description);
        QString serie;
        int typeLu = -1, couleurLue = -1;
        // typeLu and couleurLue start at -1, so every row checks that both are always written,
        // even when identification fails.
        QCOMPARE(IdentifyKey(liaison(), serie, typeLu, couleurLue), resultat);
        QCOMPARE(typeLu, type);
        QCOMPARE(couleurLue, couleur);
        // The serial is known once the programmer reports a usable key.
        QCOMPARE(serie, sorte == QLatin1String("octet7") ? QString() : kSerie);
    }

    // After init no key is on the emulator. The result is 2, and all three outputs are reset,
    // including the "X" in serie.
    void sansCle() {
        QString serie = QStringLiteral("X");
        int type = -1, couleur = -1;
        QCOMPARE(IdentifyKey(liaison(), serie, type, couleur), 2);
        QVERIFY(serie.isEmpty());
        QCOMPARE(type, 0);
        QCOMPARE(couleur, 0);
    }

    void programmateurMuet() {
        DescriptionCle description;
        description.serie = kSerie;
        poser(description);
        // The answers are lost, so the ping is tried exactly TryLimit times and then
        // identification gives 1.
        m_emulateur->ajouterPanne({progsim::Panne::Perdre, -1, 0, 0, {}});
        // Nothing answers: the limits only cost time.
        definirTimingFactor(liaison(), 1.0);
        QString serie = QStringLiteral("X");
        int type = -1, couleur = -1;
        QCOMPARE(IdentifyKey(liaison(), serie, type, couleur), 1);
        QVERIFY(serie.isEmpty());
        QCOMPARE(type, 0);
        QCOMPARE(m_emulateur->nombreRequetes(int(Commande::Ping)), int(TryLimit));
    }

    void liaisonMuettePasUnBadgeConcurrent_data() {
        QTest::addColumn<QString>("sorte");
        QTest::newRow("export") << "export";
        QTest::newRow("hf868") << "hf868";
    }
    // The block read is lost TryLimit times. The first call gives 2 and must not fall back to type
    // 16. The fault is then used up, so the second call gives 9 for export or 41 for hf868.
    void liaisonMuettePasUnBadgeConcurrent() {
        // Every try of the block 60 read goes unanswered: no usable key this time, and the next
        // tick identifies the key.
        QFETCH(QString, sorte);
        DescriptionCle description;
        description.sorte = sorte;
        description.serie = kSerie;
        poser(description);
        m_emulateur->ajouterPanne(
            {progsim::Panne::Perdre, int(Commande::ReadBlock), 0, TryLimit, {}});
        QString serie;
        int type = -1, couleur = -1;
        QCOMPARE(IdentifyKey(liaison(), serie, type, couleur), 2);
        QVERIFY(type != 16);
        QCOMPARE(IdentifyKey(liaison(), serie, type, couleur), 0);
        QCOMPARE(type, sorte == QLatin1String("export") ? 9 : 41);
    }

    void identiteEndommageePuisBonne() {
        DescriptionCle description;
        description.serie = kSerie;
        description.couleur = 2;
        poser(description);
        // The identity answer is damaged twice. The third request succeeds, which is why 3
        // KeyIdentity requests are counted and the result is still 0 with the right serial and
        // colour.
        m_emulateur->ajouterPanne(
            {progsim::Panne::Corrompre, int(Commande::KeyIdentity), 0, 2, {}});
        QString serie;
        int type = -1, couleur = -1;
        QCOMPARE(IdentifyKey(liaison(), serie, type, couleur), 0);
        QCOMPARE(serie, kSerie);
        QCOMPARE(couleur, 2);
        QCOMPARE(m_emulateur->nombreRequetes(int(Commande::KeyIdentity)), 3);
    }

    void codeSmucLu_data() {
        QTest::addColumn<QString>("sorte");
        QTest::addColumn<QString>("smuc");
        QTest::addColumn<int>("resultat");
        QTest::addColumn<QString>("lu");
        QTest::newRow("mifare") << "mifare"
                                << "SM12345" << 0 << "SM12345";
        QTest::newRow("mifare sans code") << "mifare"
                                          << "" << 0 << "";
        QTest::newRow("badge tiers b") << "badge-tiers-b"
                                       << "AB" << 0 << "AB";
        QTest::newRow("export refusée") << "export"
                                        << "AB" << 1 << "";
    }
    void codeSmucLu() {
        QFETCH(QString, sorte);
        QFETCH(QString, smuc);
        QFETCH(int, resultat);
        QFETCH(QString, lu);
        DescriptionCle description;
        description.sorte = sorte;
        description.serie = kSerie;
        description.couleur = sorte == QLatin1String("badge-tiers-b") ? 1 : 0;
        description.smuc = smuc;
        poser(description);
        QString serie;
        int type = 0, couleur = 0;
        QCOMPARE(IdentifyKey(liaison(), serie, type, couleur), 0);
        // The journal is cleared after identification, so the ReadBlock count below covers only
        // ReadSmucCode.
        m_emulateur->effacerJournal();
        CodeSmuc code;
        code.code = QStringLiteral("avant");
        // code starts as "avant", so the test also proves that the code is reset, even on refusal,
        // and the number set to 0.
        QCOMPARE(ReadSmucCode(liaison(), serie, type, code), resultat);
        QCOMPARE(code.code, lu);
        QCOMPARE(code.numero, 0);
        // A kind without a SMUC code is refused without asking the programmer.
        QCOMPARE(m_emulateur->nombreRequetes(int(Commande::ReadBlock)), resultat == 0 ? 1 : 0);
    }

    // A 16-byte block: the 8-byte code, the number byte at position 8, then the 7-byte text. Space
    // padding is trimmed from both strings. Byte 255 reads as number 0, while 42 reads as 42.
    void codeSmuc() {
        const QByteArray serie = OctetsSerie(QStringLiteral("01020304"));
        QByteArray bloc = QByteArrayLiteral("SM123   ") + char(255) + QByteArrayLiteral("TEXTE  ");
        CodeSmuc smuc = DecodeCodeSmuc(serie, bloc);
        QCOMPARE(smuc.code, QStringLiteral("SM123"));
        QCOMPARE(smuc.numero, 0);
        QCOMPARE(smuc.texte, QStringLiteral("TEXTE"));
        bloc[8] = char(42);
        QCOMPARE(DecodeCodeSmuc(serie, bloc).numero, 42);
        // The key stream of zeros is an empty block: no code, number 0.
        smuc = DecodeCodeSmuc(serie, MarqueVide(serie, 50));
        QVERIFY(smuc.code.isEmpty());
        QCOMPARE(smuc.numero, 0);
    }
};

// Same GUI-less main as the other test, so the link's waits have an event loop.
QTEST_GUILESS_MAIN(TestIdentificationCle)
#include "TestIdentificationCle.moc"
