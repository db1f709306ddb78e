// Key memory through the programmer: transfers and their refusals, door-code lists written and
// read back on Mifare and Ultralight keys, the radio record.
#include "BancSerie.h"
#include "SortesCles.h"

#include "programmer/Centrales.h"
#include "programmer/CodesCanons.h"
#include "programmer/Cryptages.h"
#include "programmer/IdentificationCle.h"
#include "programmer/MemoireCle.h"
#include "programmer/Signalements.h"

#include <QTest>

using namespace progsim;

namespace {

// Checks the programmer's key-memory calls against one emulated programmer on port 3 of an
// in-memory line, opened once for the whole case. init gives every test a wide timing factor, no
// faults, no pace, an empty request journal and a fresh Mifare key. poser places another key and
// returns it, so a test can read or damage its memory directly. Tests drive TransferBlock,
// TransferPage, ReadCodeArea, GetCanons, SetCanons and WriteHfCodes. They compare the return
// codes, the key's bytes and the requests the emulator logged, and use faults added to the
// emulator to spoil chosen answers.
const QString kSerie = QStringLiteral("7F3A9C21");
// Same serial as kSerie with its four bytes in reverse order; the expected block contents start
// with these bytes, and the byte-level helpers such as BlockIsEmpty, BlockSeed and Crypt take this
// form rather than the text.
const QByteArray kOctetsSerie = QByteArray::fromHex("219C3A7F");

// Indexes not named stay empty QStrings, which the code-list calls treat as absent entries, as the
// isEmpty checks in canonsMifare and canonsType5 rely on.
ListeCanons liste(std::initializer_list<std::pair<int, QString>> entrees) {
    ListeCanons l;
    for (const auto& [i, texte] : entrees)
        l[i] = texte;
    return l;
}

// Installed as the report sink while it lives and removed on destruction, so a test sees only the
// unsupported-medium texts raised inside its own scope.
class SignalementsNotes : public Signalements {
public:
    SignalementsNotes() { installerSignalements(this); }
    ~SignalementsNotes() override { installerSignalements(nullptr); }
    void supportNonTraite(const QString& texte) override { textes << texte; }
    QStringList textes;
};

} // namespace

class TestMemoireCle : public QObject {
    Q_OBJECT

    std::unique_ptr<BancSerie> m_banc;
    // Non-owning: the emulator belongs to m_banc and is valid only while the bench lives.
    Emulateur* m_emulateur = nullptr;
    std::unique_ptr<LiaisonSerie> m_lien;
    LiaisonSerie& liaison() { return *m_lien; }

    // A description fabriquerCle rejects stops the whole run through qFatal with its error text.
    // The returned pointer shares the key with the emulator, so tests can inspect or alter its
    // memory after the programmer acts on it.
    std::shared_ptr<CleMemoire> poser(const QString& sorte, const QStringList& canons = {}) {
        DescriptionCle description;
        description.sorte = sorte;
        description.serie = kSerie;
        description.canons = canons;
        QString erreur;
        auto cle = fabriquerCle(description, &erreur);
        if (!cle)
            qFatal("%s", qPrintable(erreur));
        m_emulateur->poserCle(cle);
        return cle;
    }
    // Counts only block reads, block writes and radio-record writes, so identification exchanges
    // around a transfer stay out of the expected figures.
    int requetesMemoire() const {
        return m_emulateur->nombreRequetes(int(Commande::ReadBlock)) +
               m_emulateur->nombreRequetes(int(Commande::WriteBlock)) +
               m_emulateur->nombreRequetes(int(Commande::WriteHfRecord));
    }
    // The list is filled with a marker first: an entry GetCanons left untouched would then differ
    // from an expected empty string, so the comparisons prove absent entries are cleared. A failed
    // read only warns, and the marker entries then make the test fail.
    ListeCanons relire(int type) {
        QByteArray zone;
        ListeCanons lue;
        lue.fill(QStringLiteral("avant"));
        if (ReadCodeArea(liaison(), kSerie, type, zone) != 0 ||
            GetCanons(liaison(), kSerie, type, zone, lue) != 0)
            qWarning("reading the door codes failed");
        return lue;
    }

private slots:
    // OpenPort returns 0 on success; the same open link serves every test of the case.
    void initTestCase() {
        m_banc = std::make_unique<BancSerie>(BancSerie::Ligne::Memoire);
        m_lien = std::make_unique<LiaisonSerie>();
        m_emulateur = &m_banc->emulateur(3);
        QCOMPARE(OpenPort(liaison(), 3), qint16(0));
    }
    // The link is closed and released before the bench that holds the emulated port.
    void cleanupTestCase() {
        ClosePort(liaison());
        m_lien.reset();
        m_banc.reset();
    }
    void init() {
        // Every answer comes, except where a test says otherwise.
        definirTimingFactor(liaison(), kFacteurLarge);
        // Faults, pace and journal left by the previous test are cleared first, so request counts
        // in each test start from zero.
        m_emulateur->effacerPannes();
        m_emulateur->definirCadence(false);
        m_emulateur->effacerJournal();
        poser(QStringLiteral("mifare"));
    }

    // Crosses each of the four answer faults with each of the three commands, twelve rows, the
    // enums stored as ints.
    void repriseApresReponseDerangee_data() {
        QTest::addColumn<int>("panne");
        QTest::addColumn<int>("commande");
        const QList<std::pair<const char*, Panne>> pannes{
            {"en retard de 300 ms", Panne::Retarder},
            {"envoyée deux fois", Panne::Doubler},
            {"d'un octet trop longue", Panne::Allonger},
            {"précédée d'un octet", Panne::Parasite}};
        const QList<std::pair<const char*, Commande>> commandes{
            {"identification", Commande::KeyIdentity},
            {"lecture", Commande::ReadBlock},
            {"écriture", Commande::WriteBlock}};
        for (const auto& [nomCommande, commande] : commandes)
            for (const auto& [nomPanne, panne] : pannes)
                QTest::addRow("%s, réponse %s", nomCommande, nomPanne)
                    << int(panne) << int(commande);
    }
    void repriseApresReponseDerangee() {
        // At the line's pace, with the device's own limits: one answer spoilt, then every
        // operation succeeds, that one on a later try and the next ones too.
        QFETCH(int, panne);
        QFETCH(int, commande);
        m_emulateur->definirCadence(true);
        definirTimingFactor(liaison(), 1.0);
        // The fault hits a single answer of the chosen command, delayed by 300 ms for the
        // late-answer row; pace on and factor 1.0 make that delay count against the real time
        // limit.
        m_emulateur->ajouterPanne({Panne(panne), commande, 0, 1, std::chrono::milliseconds(300)});
        const QByteArray ecrit = QByteArray(16, '\x5A');
        // Each round identifies the key, writes sixteen 0x5A bytes to block 4 and reads them back,
        // so the spoilt answer falls in the first round and the second round shows the link
        // recovered.
        for (int tour = 0; tour < 2; ++tour) {
            QString serie;
            int type = 0, couleur = 0;
            QCOMPARE(IdentifyKey(liaison(), serie, type, couleur), 0);
            QCOMPARE(serie, kSerie);
            QByteArray tampon = ecrit;
            QCOMPARE(
                TransferBlock(QStringLiteral("Write"), kSerie, liaison(), 4, GuardWord, tampon), 0);
            QByteArray lu;
            QCOMPARE(TransferBlock(QStringLiteral("Read"), kSerie, liaison(), 4, GuardWord, lu), 0);
            QCOMPARE(lu, ecrit);
        }
        // A late answer or one behind a stray byte fails its try: the operation took another.
        if (Panne(panne) == Panne::Retarder || Panne(panne) == Panne::Parasite)
            QVERIFY(m_emulateur->nombreRequetes(commande) > 2);
    }

    // Each row breaks one argument: block 64 or -1, a guard word in lower case or empty, an
    // unknown operation name, page 16, or a wrong word on a page transfer.
    void transfertRefuseSansTrafic_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("unite");
        QTest::addColumn<QString>("motDeGarde");
        QTest::addColumn<bool>("page");
        QTest::newRow("bloc 64") << "Read" << 64 << GuardWord << false;
        QTest::newRow("bloc -1") << "Write" << -1 << GuardWord << false;
        QTest::newRow("mot de garde en minuscules") << "Read" << 1 << GuardWord.toLower() << false;
        QTest::newRow("mot de garde vide") << "Read" << 1 << "" << false;
        QTest::newRow("opération inconnue") << "Erase" << 1 << GuardWord << false;
        QTest::newRow("page 16") << "Read" << 16 << GuardWord << true;
        QTest::newRow("page, mauvais mot") << "Write" << 8 << "SERRUR" << true;
    }
    // Every refusal returns 4 before any traffic: the buffer keeps its sixteen 'x' bytes and the
    // emulator logs no request at all.
    void transfertRefuseSansTrafic() {
        QFETCH(QString, operation);
        QFETCH(int, unite);
        QFETCH(QString, motDeGarde);
        QFETCH(bool, page);
        QByteArray tampon(16, 'x');
        const int resultat =
            page ? TransferPage(operation, kSerie, liaison(), unite, motDeGarde, tampon)
                 : TransferBlock(operation, kSerie, liaison(), unite, motDeGarde, tampon);
        QCOMPARE(resultat, 4);
        QCOMPARE(tampon, QByteArray(16, 'x'));
        QCOMPARE(m_emulateur->requetes(), QList<int>());
    }

    // Operation names match whatever their case ("read", "WRITE"), unlike the guard word, which is
    // refused in lower case. Block 50 reads back what the key holds, block 33 ends holding the
    // written bytes, and the two transfers cost exactly two memory requests.
    void transfertBloc() {
        auto cle = poser(QStringLiteral("mifare"));
        QByteArray lu;
        QCOMPARE(TransferBlock(QStringLiteral("read"), kSerie, liaison(), 50, GuardWord, lu), 0);
        QCOMPARE(lu, cle->unite(50));
        QByteArray ecrit = QByteArrayLiteral("0123456789ABCDEF");
        QCOMPARE(TransferBlock(QStringLiteral("WRITE"), kSerie, liaison(), 33, GuardWord, ecrit),
                 0);
        QCOMPARE(cle->unite(33), ecrit);
        QCOMPARE(requetesMemoire(), 2);
    }

    // Rows pair a failure with its return code and memory-request count. With no answer at all, a
    // block read sends 5 requests and returns 2, while a page read sends 1 and returns 4.
    void transfertEchoue_data() {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<bool>("page");
        QTest::addColumn<int>("resultat");
        QTest::addColumn<int>("requetes");
        QTest::newRow("bloc: clé qui refuse") << "refus" << false << 2 << 1;
        QTest::newRow("bloc: autre clé") << "autre" << false << 5 << 1;
        QTest::newRow("bloc: pas de réponse") << "muet" << false << 2 << 5;
        QTest::newRow("bloc: deux réponses perdues") << "deux" << false << 0 << 3;
        QTest::newRow("page: clé qui refuse") << "refus" << true << 2 << 1;
        QTest::newRow("page: autre clé") << "autre" << true << 5 << 1;
        QTest::newRow("page: pas de réponse") << "muet" << true << 4 << 1;
        QTest::newRow("page: réponse endommagée") << "abime" << true << 4 << 1;
    }
    void transfertEchoue() {
        QFETCH(QString, cas);
        QFETCH(bool, page);
        QFETCH(int, resultat);
        QFETCH(int, requetes);
        DescriptionCle description;
        description.sorte = page ? QStringLiteral("ultralight") : QStringLiteral("mifare");
        description.serie = kSerie;
        // The 'autre' case makes the key answer as another key, which yields 5 for both transfer
        // kinds after a single request.
        description.defaut = cas == QLatin1String("autre") ? DefautCle::AutreCle : DefautCle::Aucun;
        auto cle = fabriquerCle(description, nullptr);
        const int unite = 8;
        // The 'refus' case makes unit 8 unreadable on the key: one request, result 2.
        if (cas == QLatin1String("refus"))
            cle->definirIllisible(unite);
        m_emulateur->poserCle(cle);
        // A lost answer costs its whole limit: the device's own limits when nothing answers, and
        // half a second for each try when an answer comes after two lost ones.
        if (cas == QLatin1String("muet")) {
            m_emulateur->ajouterPanne({Panne::Perdre, -1, 0, 0, {}});
            definirTimingFactor(liaison(), 1.0);
        }
        if (cas == QLatin1String("deux")) {
            m_emulateur->ajouterPanne({Panne::Perdre, -1, 0, 2, {}});
            definirTimingFactor(liaison(), 2.0);
        }
        if (cas == QLatin1String("abime"))
            m_emulateur->ajouterPanne({Panne::Corrompre, -1, 0, 1, {}});
        // Cleared after the key and faults are set, so only the transfer's own requests are
        // counted.
        m_emulateur->effacerJournal();
        QByteArray lu;
        const int obtenu =
            page ? TransferPage(QStringLiteral("Read"), kSerie, liaison(), unite, GuardWord, lu)
                 : TransferBlock(QStringLiteral("Read"), kSerie, liaison(), unite, GuardWord, lu);
        QCOMPARE(obtenu, resultat);
        QCOMPARE(requetesMemoire(), requetes);
        // The read buffer is filled only on success; every failing row leaves it empty.
        QCOMPARE(lu.isEmpty(), resultat != 0);
    }

    // Rows show the layout. Block 56 holds the four serial bytes then entries 0 to 2, block 57
    // entries 3 to 6, block 58 entries 7 to 10, four bytes each. A code is left-padded to eight
    // digits and stored byte-reversed, so "1234" becomes 00001234, stored 34 12 00 00. An empty
    // expected block skips that check.
    void canonsMifare_data() {
        QTest::addColumn<ListeCanons>("ecrite");
        QTest::addColumn<ListeCanons>("relue");
        QTest::addColumn<QByteArray>("bloc56");
        QTest::addColumn<QByteArray>("bloc58");
        const QByteArray vide;
        const QByteArray serie = kOctetsSerie.toHex();
        QTest::newRow("1234") << liste({{0, "1234"}}) << liste({{0, "00001234"}})
                              << serie + "34120000" + QByteArray(16, '0') << vide;
        // A code of eight zeros is written as such, 00000000 in its slot, but reads back as
        // absent.
        QTest::newRow("00000000 relu absent")
            << liste({{0, "00000000"}, {1, "12345678"}}) << liste({{1, "12345678"}})
            << serie + "00000000" + "78563412" + "00000000" << vide;
        // "1234ABCD" is stored 00 00 34 12 and reads back as "12340000".
        QTest::newRow("1234ABCD") << liste({{0, "1234ABCD"}}) << liste({{0, "12340000"}})
                                  << serie + "00003412" + QByteArray(16, '0') << vide;
        // Entries 0 and 2 fill the first two slots of block 56 and read back as entries 0 and 1.
        QTest::newRow("trou dans les entrées")
            << liste({{0, "11111111"}, {2, "22222222"}})
            << liste({{0, "11111111"}, {1, "22222222"}})
            << serie + "11111111" + "22222222" + "00000000" << vide;
        // Entries 0 and 8 leave block 57 with no entry, and entry 8 reads back at index 7.
        QTest::newRow("bloc 57 vide")
            << liste({{0, "11111111"}, {8, "33333333"}})
            << liste({{0, "11111111"}, {7, "33333333"}}) << QByteArray() << vide;
        // Entry 10 alone keeps the last slot of block 58: twelve zero bytes, then 0d 0c 0b 0a,
        // read back at index 10.
        QTest::newRow("bloc 58 avec la seule entrée 10")
            << liste({{10, "0A0B0C0D"}}) << liste({{10, "0A0B0C0D"}}) << vide
            << QByteArray("000000000000000000000000") + "0d0c0b0a";
        QTest::newRow("dix canons") << liste({{0, "1"},
                                              {1, "2"},
                                              {2, "3"},
                                              {3, "4"},
                                              {4, "5"},
                                              {5, "6"},
                                              {6, "7"},
                                              {7, "8"},
                                              {8, "9"},
                                              {9, "10"},
                                              {10, "7F3A9C20"}})
                                    << liste({{0, "00000001"},
                                              {1, "00000002"},
                                              {2, "00000003"},
                                              {3, "00000004"},
                                              {4, "00000005"},
                                              {5, "00000006"},
                                              {6, "00000007"},
                                              {7, "00000008"},
                                              {8, "00000009"},
                                              {9, "00000010"},
                                              {10, "7F3A9C20"}})
                                    << vide << vide;
    }
    void canonsMifare() {
        QFETCH(ListeCanons, ecrite);
        QFETCH(ListeCanons, relue);
        QFETCH(QByteArray, bloc56);
        QFETCH(QByteArray, bloc58);
        // The same rows run on a mifare key with type 2 and an hf868 key with type 41; both keys
        // start with two codes, so each entry the row leaves out must be overwritten.
        for (const QString& sorte : {QStringLiteral("mifare"), QStringLiteral("hf868")}) {
            auto cle = poser(sorte, {QStringLiteral("99999999"), QStringLiteral("88888888")});
            const int type = sorte == QLatin1String("mifare") ? 2 : 41;
            QCOMPARE(SetCanons(liaison(), kSerie, type, ecrite), 0);
            if (!bloc56.isEmpty())
                QCOMPARE(cle->unite(56).toHex(), bloc56);
            if (!bloc58.isEmpty())
                QCOMPARE(cle->unite(58).toHex(), bloc58);
            // A block with no entry holds the empty marker.
            for (int bloc = 56; bloc <= 58; ++bloc) {
                // Block 56 covers written entries 0 to 2, block 57 entries 3 to 6 and block 58
                // entries 7 to 10. BlockIsEmpty must be true exactly when none of those written
                // entries has text; row "bloc 57 vide" gives false, true, false.
                const int premiere = bloc == 56 ? 0 : (bloc == 57 ? 3 : 7);
                const int derniere = bloc == 56 ? 2 : (bloc == 57 ? 6 : 10);
                bool aucune = true;
                for (int i = premiere; i <= derniere; ++i)
                    aucune = aucune && ecrite[i].isEmpty();
                QCOMPARE(BlockIsEmpty(kOctetsSerie, bloc, cle->unite(bloc)), aucune);
            }
            // All eleven entries are compared, so a leftover starting code or relire's marker
            // fails the row.
            const ListeCanons lue = relire(type);
            for (int i = 0; i <= 10; ++i)
                QCOMPARE(lue[i], relue[i]);
        }
    }

    // Type 5 keeps gaps where they were written and ignores entry 10, and the eight-zero code and
    // the padding work as on Mifare.
    void canonsType5_data() {
        QTest::addColumn<ListeCanons>("ecrite");
        QTest::addColumn<ListeCanons>("relue");
        QTest::newRow("vide") << ListeCanons{} << ListeCanons{};
        QTest::newRow("1234") << liste({{0, "1234"}}) << liste({{0, "00001234"}});
        QTest::newRow("00000000 relu absent") << liste({{3, "00000000"}}) << ListeCanons{};
        QTest::newRow("1234ABCD") << liste({{5, "1234ABCD"}}) << liste({{5, "12340000"}});
        QTest::newRow("trou dans les entrées")
            << liste({{0, "11111111"}, {2, "22222222"}, {9, "99999999"}})
            << liste({{0, "11111111"}, {2, "22222222"}, {9, "99999999"}});
        QTest::newRow("entrée 10 ignorée") << liste({{10, "0A0B0C0D"}}) << ListeCanons{};
    }
    void canonsType5() {
        QFETCH(ListeCanons, ecrite);
        QFETCH(ListeCanons, relue);
        // Starting codes sit in pages 6 and 8 with page 7 empty, so rows that leave those entries
        // out show them replaced.
        auto cle = poser(QStringLiteral("ultralight"),
                         {QStringLiteral("12121212"), {}, QStringLiteral("34343434")});
        QCOMPARE(SetCanons(liaison(), kSerie, 5, ecrite), 0);
        // Each absent code is its page's key stream: never zeros, never a code.
        for (int j = 0; j < 10; ++j) {
            // Entry j lives in page 6+j, four bytes at offset 4*(6+j) of the key memory: entry 0
            // at bytes 24 to 27, entry 9 at bytes 60 to 63.
            const QByteArray page = cle->memoire().mid(4 * (6 + j), 4);
            if (ecrite[j].isEmpty())
                QCOMPARE(page,
                         Crypt(kOctetsSerie, BlockSeed(kOctetsSerie, 6 + j), QByteArray(4, '\0')));
            else
                QCOMPARE(page, EncodeCanon(ecrite[j]));
        }
        const ListeCanons lue = relire(5);
        for (int i = 0; i <= 10; ++i)
            QCOMPARE(lue[i], relue[i]);
        // Writing the ten pages takes three block-write requests in every row, the empty list
        // included.
        QCOMPARE(m_emulateur->nombreRequetes(int(Commande::WriteBlock)), 3);
    }

    void ecritureInterrompue() {
        // Block 57 is read-only, so writing entries 0, 3 and 7 breaks at the second block and
        // SetCanons returns 1.
        auto cle = poser(QStringLiteral("mifare"), {QStringLiteral("99999999")});
        const QByteArray avant58 = cle->unite(58);
        cle->definirLectureSeule(57);
        QCOMPARE(SetCanons(liaison(), kSerie, 2, liste({{0, "1"}, {3, "2"}, {7, "3"}})), 1);
        // Block 56 was written before the failure, block 58 never.
        QCOMPARE(DecodeCanon(cle->unite(56).mid(4, 4)), QStringLiteral("00000001"));
        QCOMPARE(cle->unite(58), avant58);
    }

    // Three failure points. Block 2 unreadable makes ReadCodeArea return 1 on a Mifare key. Block
    // 57 unreadable lets ReadCodeArea succeed but makes GetCanons return 1. Unit 13 unreadable
    // makes ReadCodeArea with type 5 fail on an Ultralight key.
    void lectureImpossible() {
        auto cle = poser(QStringLiteral("mifare"));
        cle->definirIllisible(2);
        QByteArray zone;
        QCOMPARE(ReadCodeArea(liaison(), kSerie, 2, zone), 1);
        cle->definirIllisible(2, false);
        cle->definirIllisible(57);
        ListeCanons lue;
        QCOMPARE(ReadCodeArea(liaison(), kSerie, 2, zone), 0);
        QCOMPARE(GetCanons(liaison(), kSerie, 2, zone, lue), 1);
        auto ultralight = poser(QStringLiteral("ultralight"));
        ultralight->definirIllisible(13);
        QCOMPARE(ReadCodeArea(liaison(), kSerie, 5, zone), 1);
    }

    // Types 18, 6 and 16 have no code-list handling.
    void sorteNonTraitee_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("gravée") << 18;
        QTest::newRow("ultralight") << 6;
        QTest::newRow("concurrente") << 16;
    }
    // Each of the three calls returns 1 without a request. GetCanons and SetCanons each report the
    // type once, and ReadCodeArea reports nothing.
    void sorteNonTraitee() {
        QFETCH(int, type);
        SignalementsNotes notes;
        QByteArray zone;
        QCOMPARE(ReadCodeArea(liaison(), kSerie, type, zone), 1);
        ListeCanons lue;
        QCOMPARE(GetCanons(liaison(), kSerie, type, zone, lue), 1);
        QCOMPARE(SetCanons(liaison(), kSerie, type, liste({{0, "1"}})), 1);
        QCOMPARE(
            notes.textes,
            QStringList({QStringLiteral("GetCanons : Support '%1' non encore traité").arg(type),
                         QStringLiteral("SetCanons : Support '%1' non encore traité").arg(type)}));
        QCOMPARE(m_emulateur->requetes(), QList<int>());
    }

    // The radio record takes type 4 on a mifare-hf433 key and type 41 on an hf868 key.
    void enregistrementHf_data() {
        QTest::addColumn<QString>("sorte");
        QTest::addColumn<int>("type");
        QTest::newRow("433 MHz") << "mifare-hf433" << 4;
        QTest::newRow("868 MHz") << "hf868" << 41;
    }
    void enregistrementHf() {
        QFETCH(QString, sorte);
        QFETCH(int, type);
        auto cle = poser(sorte);
        const QStringList codes{QStringLiteral("1234567"), QStringLiteral("12345678"),
                                QStringLiteral("123456789"), QStringLiteral("87654321")};
        // False means success here. Only the two eight-digit codes are stored: the six four-byte
        // slots read FF, 12345678, 87654321 and then three FF slots, each code byte-reversed. The
        // last argument follows byte-reversed, then one FF byte, 29 bytes in all.
        QCOMPARE(WriteHfCodes(liaison(), kSerie, type, codes, QStringLiteral("0A0B0C0D")), false);
        QCOMPARE(cle->enregistrementHf().toHex(), QByteArray("ffffffff"
                                                             "78563412"
                                                             "21436587"
                                                             "ffffffffffffffffffffffff"
                                                             "0d0c0b0a"
                                                             "ff"));
        // An empty list and empty last argument write the blank record, all 29 bytes 0xFF.
        QCOMPARE(WriteHfCodes(liaison(), kSerie, type, {}, {}), false);
        QCOMPARE(cle->enregistrementHf(), QByteArray(29, char(0xFF)));
    }

    // Type 2 has no radio record, so the call returns true and no request is sent. Type 41 on a
    // Mifare key is refused too, and the raw record transfer returns 2 for Write and 4 for Read,
    // the same 4 the refused transfers above return.
    void enregistrementHfRefuse() {
        poser(QStringLiteral("mifare"));
        QCOMPARE(WriteHfCodes(liaison(), kSerie, 2, {QStringLiteral("12345678")}, {}), true);
        QCOMPARE(m_emulateur->requetes(), QList<int>());
        // A key that claims a radio part it has not: the programmer refuses the record.
        QCOMPARE(WriteHfCodes(liaison(), kSerie, 41, {QStringLiteral("12345678")}, {}), true);
        QCOMPARE(TransferHfRecord(QStringLiteral("Write"), kSerie, liaison(), QByteArray(29, 'x')),
                 2);
        QCOMPARE(TransferHfRecord(QStringLiteral("Read"), kSerie, liaison(), QByteArray(29, 'x')),
                 4);
    }
};

QTEST_GUILESS_MAIN(TestMemoireCle)
#include "TestMemoireCle.moc"
