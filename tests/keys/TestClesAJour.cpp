// Keys out of date: what a key holds after its last verified programming against what its
// authorisation or its pass key's doors give now, after each kind of change of the doors; foreign
// codes; the list's order and the doors named; the update's list within the limit of ten.
#include "EnvironnementTest.h"
#include "SiteTest.h"

#include "keys/ClesAJour.h"
#include "keys/RegistreCles.h"
#include "registry/Portes.h"
#include "store/Base.h"
#include "store/Dialecte.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QTest>

#include <algorithm>

using namespace clesAJour;
using journal::Aboutissement;

namespace {
// Codes of the three doors built in init(). kEtranger is no door's code in this base, so it plays
// a code the key holds from elsewhere.
const QString kA = QStringLiteral("11111111");
const QString kB = QStringLiteral("22222222");
const QString kC = QStringLiteral("33333333");
const QString kEtranger = QStringLiteral("77777777");
} // namespace

// Each slot gets a fresh environment from init() and drops it in cleanup(), so no test sees the
// rows of another.
class TestClesAJour : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_env.reset(); }

    void contenuDUneLigne_data();
    void contenuDUneLigne();
    void limiteDeDixSurLeResultat_data();
    void limiteDeDixSurLeResultat();

    void changementsDesPortes_data();
    void changementsDesPortes();
    void ordreDeLaListeEtComptes();
    void cleSansProgrammationVerifieeNonListee();
    void lectureRefusee();
    void miseAJourDUneBaseDeVersion3();

private:
    // Writes key `idCle`'s journal row of programming with the codes authorisation `idAutoris`
    // gives now, over `avant`.
    void programmer(qint32 idCle, const QString& serie, qint32 idAutoris, const QStringList& avant,
                    Aboutissement a = Aboutissement::Programmee, qint32 idAppart = 0);
    // Writes a verified programming row for pass key idPass holding exactly prox. Unlike
    // programmer(), the codes are given as they are and not read from an authorisation.
    void programmerPasse(qint32 idPass, const QString& serie, const QStringList& prox);
    // Turns a list into "serial: summary" lines, so a whole expected list is checked with one
    // QCOMPARE.
    static QStringList nomsDe(const QList<CleAMettreAJour>& cles);

    std::unique_ptr<EnvironnementTest> m_env;
    // m_cage is filled by site::residence through its out-pointer. The other ids come from the
    // rows init() creates.
    qint32 m_gest = 0, m_res = 0, m_cage = 0, m_appart = 0, m_autoris = 0;
    // Hall, Parking and Cave, with codes kA, kB and kC. Only Hall and Parking are in the
    // authorisation at first, so Cave is the door that later changes add.
    site::Porte m_a, m_b, m_c;
};

void TestClesAJour::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    m_res = site::residence(m_gest, "Les Tilleuls", &m_cage);
    m_appart = site::appartement(m_cage, "A1");
    m_a = site::porte(m_gest, m_res, "Hall", true, false, kA);
    m_b = site::porte(m_gest, m_res, "Parking", true, false, kB);
    m_c = site::porte(m_gest, m_res, "Cave", true, false, kC);
    m_autoris = site::autorisation(m_gest, "Hall et parking", m_res, {{m_a, 1, 0}, {m_b, 1, 0}});
}

void TestClesAJour::programmer(qint32 idCle, const QString& serie, qint32 idAutoris,
                               const QStringList& avant, Aboutissement a, qint32 idAppart) {
    // The codes are read from the authorisation at call time, so the row records what it gives
    // now; a later change of its doors is what opens a gap.
    const auto codes = registreCles::codesAutorisation(idAutoris);
    QVERIFY(codes.ok());
    journal::Entree e = journal::nouvelleEntree(a);
    e.idGest = m_gest;
    e.ecran = "PTV0007";
    e.serie = serie;
    e.idCle = idCle;
    // An idAppart of 0 falls back to the fixture's apartment.
    e.idAppart = idAppart != 0 ? idAppart : m_appart;
    e.idAutoris = idAutoris;
    // Codes go into single text columns, joined by spaces.
    e.codesProx = codes.valeur.prox.join(' ');
    e.codesHf = codes.valeur.hf.join(' ');
    // avant is what the key held before this write, which the row keeps beside the codes written.
    e.codesAvant = avant.join(' ');
    QVERIFY(journal::consigner(e));
}

void TestClesAJour::programmerPasse(qint32 idPass, const QString& serie, const QStringList& prox) {
    journal::Entree e = journal::nouvelleEntree(Aboutissement::Programmee);
    e.idGest = m_gest;
    e.ecran = "PTV0009";
    e.serie = serie;
    e.idPass = idPass;
    e.codesProx = prox.join(' ');
    QVERIFY(journal::consigner(e));
}

QStringList TestClesAJour::nomsDe(const QList<CleAMettreAJour>& cles) {
    QStringList noms;
    for (const CleAMettreAJour& c : cles)
        noms << c.serie + ": " + resumeEcart(c);
    return noms;
}

// --- What a verified row leaves in the key ---

void TestClesAJour::contenuDUneLigne_data() {
    QTest::addColumn<QString>("resultat");
    QTest::addColumn<QString>("avant");
    QTest::addColumn<QString>("ecrits");
    QTest::addColumn<QStringList>("detenus");

    // A programmed row adds the written codes to what the key held: foreign code and A, plus A and
    // C, gives foreign, A, C.
    QTest::newRow("programmée: ajoute aux codes de la clé")
        << "PROGRAMMEE"
        << "77777777 11111111"
        << "11111111 33333333" << QStringList{kEtranger, kA, kC};
    // An update replaces this system's codes and keeps the foreign one after them: B, no longer
    // written, is gone.
    QTest::newRow("mise à jour: ses codes et les étrangers gardés")
        << "MISE_A_JOUR"
        << "77777777 11111111 22222222"
        << "11111111 33333333" << QStringList{kA, kC, kEtranger};
    QTest::newRow("mise à jour d'une clé vierge") << "MISE_A_JOUR"
                                                  << ""
                                                  << "11111111" << QStringList{kA};
}

void TestClesAJour::contenuDUneLigne() {
    QFETCH(QString, resultat);
    QFETCH(QString, avant);
    QFETCH(QString, ecrits);
    QFETCH(QStringList, detenus);
    journal::Entree e;
    e.resultat = resultat;
    e.codesAvant = avant;
    e.codesProx = ecrits;
    QVERIFY(estVerifiee(resultat));
    // The list {kA, kB, kC} stands for this system's codes, and any code outside it is treated as
    // foreign.
    const Contenu c = contenuApres(e, {kA, kB, kC});
    QCOMPARE(c.detenus.prox, detenus);
    // Split with SkipEmptyParts, so the blank-key row gives exactly {kA}.
    QCOMPARE(c.ecrits.prox, ecrits.split(' ', Qt::SkipEmptyParts));
    // The foreign code never counts: only B, which the key held from this system, is removed.
    const Ecart ecartAC = ecart({{kA, kC}, {}}, c, {kA, kB, kC}, false);
    QVERIFY(!ecartAC.aRetirer.prox.contains(kEtranger));
    // A failed write is not verified, so it never sets what a key holds.
    QVERIFY(!estVerifiee("ECHEC_ECRITURE"));
}

void TestClesAJour::limiteDeDixSurLeResultat_data() {
    QTest::addColumn<int>("attendus");
    QTest::addColumn<int>("etrangers");
    QTest::addColumn<bool>("acceptee");
    QTest::newRow("8 + 2 étrangers: dix") << 8 << 2 << true;
    QTest::newRow("8 + 3 étrangers: refusée") << 8 << 3 << false;
    QTest::newRow("10 et aucun étranger") << 10 << 0 << true;
}

void TestClesAJour::limiteDeDixSurLeResultat() {
    QFETCH(int, attendus);
    QFETCH(int, etrangers);
    QFETCH(bool, acceptee);
    QStringList codes;
    for (int i = 0; i < attendus; ++i)
        codes << QString::number(10000000 + i);
    QStringList gardes;
    for (int i = 0; i < etrangers; ++i)
        gardes << QString::number(90000000 + i);
    // Eight codes with two foreign ones fill the ten places. Eight with three would need eleven,
    // so the update is refused.
    const Fusion f = listeMiseAJour(codes, gardes);
    QCOMPARE(f.acceptee, acceptee);
    if (!acceptee) {
        // The limit's message counts the codes kept and the codes the key should hold.
        QCOMPARE(f.dansCle, etrangers);
        QCOMPARE(f.aEcrire, attendus);
        return;
    }
    // Every expected and foreign code takes a place in the accepted list, up to the ten of the
    // first and third rows.
    QCOMPARE(nombreCanons(tasserCanons(f.liste)), attendus + etrangers);
    // The entry kEntreeCleRemplacee stays empty in each accepted case, even when ten codes are
    // written.
    QVERIFY(f.liste[kEntreeCleRemplacee].isEmpty());
}

// --- Each kind of change of the doors ---

enum class Changement {
    Aucun,
    PorteRetireeAjoutee, // B removed from the authorisation, C added
    PorteSupprimee,      // B removed from the authorisation, then deleted
    PorteDeplacee,       // B wired to C's central unit
    CodeChange,          // B's central unit gets another code
    PortePasseRetiree,   // a pass key's door removed
    DerniereEchouee,     // B removed, C added, then a failed write with the new codes
    MiseAJourFaite,      // B removed, then the key brought up to date
    // Programmed again over a key holding B, the foreign code and A in that order: order alone is
    // no gap.
    CodesDansUnAutreOrdre,
};

void TestClesAJour::changementsDesPortes_data() {
    QTest::addColumn<Changement>("changement");
    QTest::addColumn<QStringList>("attendu");

    QTest::newRow("aucun changement") << Changement::Aucun << QStringList{};
    QTest::newRow("porte retirée, porte ajoutée")
        << Changement::PorteRetireeAjoutee << QStringList{"0000000A: +Cave −Parking"};
    QTest::newRow("porte retirée puis supprimée")
        << Changement::PorteSupprimee << QStringList{"0000000A: −canon 22222222"};
    QTest::newRow("porte déplacée vers une autre centrale")
        << Changement::PorteDeplacee
        << QStringList{"0000000A: +Cave/Parking −canon 22222222",
                       "0000000P: +Cave/Parking −canon 22222222"};
    QTest::newRow("code de la centrale changé")
        << Changement::CodeChange
        << QStringList{"0000000A: +Parking −canon 22222222", "0000000P: +Parking −canon 22222222"};
    QTest::newRow("porte retirée d'une clé pass")
        << Changement::PortePasseRetiree << QStringList{"0000000P: −Parking"};
    QTest::newRow("dernière programmation échouée: la vérifiée compte")
        << Changement::DerniereEchouee << QStringList{"0000000A: +Cave −Parking"};
    QTest::newRow("mise à jour faite") << Changement::MiseAJourFaite << QStringList{};
    QTest::newRow("mêmes codes dans un autre ordre")
        << Changement::CodesDansUnAutreOrdre << QStringList{};
}

void TestClesAJour::changementsDesPortes() {
    QFETCH(Changement, changement);
    QFETCH(QStringList, attendu);

    // Key A holds a foreign code beside the authorisation's; the pass key opens A and B.
    const qint32 cle = site::cle(m_appart, "0000000A", m_autoris);
    // Key A now holds the foreign code, A and B.
    programmer(cle, "0000000A", m_autoris, {kEtranger});
    const qint32 passe = store::inserer(
        "Pass", {{"IDGEST", m_gest}, {"NOM", "Gardien"}, {"SERIALGRAVE", "0000000P"}});
    for (const qint32 porte : {m_a.acces, m_b.acces})
        QVERIFY(store::executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)",
                                {passe, porte}));
    // The pass key starts in step with its two doors.
    programmerPasse(passe, "0000000P", {kA, kB});

    // Takes B out of the authorisation only; the door itself remains.
    const auto retirerB = [&] {
        QVERIFY(store::executer("DELETE FROM AutoAcces WHERE IDAUTORIS = ? AND IDACCES = ?",
                                {m_autoris, m_b.acces}));
    };
    switch (changement) {
    case Changement::Aucun:
        break;
    case Changement::PorteRetireeAjoutee:
        retirerB();
        site::autoriser(m_autoris, m_c, m_res);
        break;
    case Changement::PorteSupprimee:
        retirerB();
        QVERIFY(store::executer("DELETE FROM PassPorte WHERE IDACCES = ?", {m_b.acces}));
        // The pass key is brought in line first, so when the door goes only key A still holds
        // 22222222.
        programmerPasse(passe, "0000000P", {kA});
        QVERIFY(registre::supprimerPorte(m_b.acces, m_b.centrale));
        break;
    case Changement::PorteDeplacee:
        // Rewires B's terminal to the central unit that serves C.
        QVERIFY(store::executer("UPDATE Bornier SET IDCENTRALE = ? WHERE ID = ?",
                                {m_c.centrale, m_b.bornier}));
        break;
    case Changement::CodeChange: {
        registre::Porte p = registre::lirePorte(m_b.acces).valeur();
        p.code = "99999999";
        QVERIFY(registre::modifierPorte(m_res, p));
        break;
    }
    case Changement::PortePasseRetiree:
        QVERIFY(store::executer("DELETE FROM PassPorte WHERE IDACCES = ?", {m_b.acces}));
        break;
    case Changement::DerniereEchouee:
        retirerB();
        site::autoriser(m_autoris, m_c, m_res);
        // This failed row is ignored: the verified row above still decides, so the gap equals that
        // of PorteRetireeAjoutee.
        programmer(cle, "0000000A", m_autoris, {kEtranger, kA, kB}, Aboutissement::EchecEcriture);
        break;
    case Changement::MiseAJourFaite:
        retirerB();
        // An update over foreign, A, B with only A authorised leaves foreign and A, which is what
        // is due.
        programmer(cle, "0000000A", m_autoris, {kEtranger, kA, kB}, Aboutissement::MiseAJour);
        break;
    case Changement::CodesDansUnAutreOrdre:
        // Programmed over B, foreign, A: held and written codes match as sets.
        programmer(cle, "0000000A", m_autoris, {kB, kEtranger, kA});
        break;
    }

    const auto liste = clesAMettreAJour(m_gest);
    QVERIFY2(liste, qPrintable(liste.erreur()));
    QCOMPARE(nomsDe(*liste), attendu);

    // The residence's count and the key's own state say the same.
    const auto enRetard = [&](const QString& serie) {
        return std::any_of(attendu.cbegin(), attendu.cend(),
                           [&](const QString& ligne) { return ligne.startsWith(serie); });
    };
    const bool cleEnRetard = enRetard("0000000A");
    // Counts keys but not pass keys: in PortePasseRetiree the list has one line and this count is
    // 0.
    QCOMPARE(nombreDansResidence(m_res).valeur(), cleEnRetard ? 1 : 0);
    QCOMPARE(etatCle(cle).valeur().has_value(), cleEnRetard);
    const bool passeEnRetard = enRetard("0000000P");
    QCOMPARE(etatPasse(passe).valeur().has_value(), passeEnRetard);
    // Counts keys and pass keys together, e.g. 2 for PorteDeplacee where the per-residence key
    // count is 1.
    QCOMPARE(nombreTouchesParResidence(m_gest, m_res).valeur(), int(attendu.size()));
    if (cleEnRetard) {
        const CleAMettreAJour c = etatCle(cle).valeur().value();
        QCOMPARE(c.residence, QString("Les Tilleuls"));
        QCOMPARE(c.appart, QString("A1"));
        QVERIFY(c.derniereProgrammation.isValid());
        // The update keeps the foreign code and writes what the authorisation gives now.
        const auto base = codesDeLaBase({kEtranger, kA, kB, kC});
        QVERIFY(base);
        // Slots as read from the key: the foreign code, then A, then B.
        CanonsLus lus;
        lus[0] = kEtranger;
        lus[1] = kA;
        lus[2] = kB;
        // Only the foreign code is carried into the update; A and B are this system's and follow
        // the authorisation.
        QCOMPARE(etrangers(lus, *base, c.ecrits), QStringList{kEtranger});
    }
}

void TestClesAJour::ordreDeLaListeEtComptes() {
    // Two residences, keys in apartments out of order: the list goes by residence, stairwell,
    // apartment; a key of another manager never shows.
    qint32 cage2 = 0;
    const qint32 res2 = site::residence(m_gest, "Acacias", &cage2);
    const site::Porte p2 = site::porte(m_gest, res2, "Grille", true, false, "55555555");
    const site::Porte p3 = site::porte(m_gest, res2, "Local", true, false, "66666666");
    const qint32 aut2 = site::autorisation(m_gest, "Grille", res2, {{p2, 1, 0}, {p3, 1, 0}});
    // B2 is created before B1, so the expected order can only come from sorting by apartment.
    const qint32 b2 = site::appartement(cage2, "B2");
    const qint32 b1 = site::appartement(cage2, "B1");
    // Paul's key uses the first manager's authorisation, but the list filters by the key's manager
    // and leaves it out.
    const qint32 autre = m_env->creerGestionnaire("paul", "secret2");
    qint32 cageAutre = 0;
    const qint32 resAutre = site::residence(autre, "Autre", &cageAutre);
    const qint32 appAutre = site::appartement(cageAutre, "Z9");
    for (const auto& [appart, serie, aut] :
         {std::tuple{b2, QString("000000B2"), aut2}, std::tuple{b1, QString("000000B1"), aut2},
          std::tuple{m_appart, QString("000000A1"), m_autoris},
          std::tuple{appAutre, QString("000000Z9"), m_autoris}}) {
        const qint32 id = site::cle(appart, serie, aut);
        // Each key is programmed with what its authorisation gives while all doors are still in
        // it.
        programmer(id, serie, aut, {}, Aboutissement::Programmee, appart);
    }
    QVERIFY(
        store::executer("DELETE FROM AutoAcces WHERE IDACCES IN (?, ?)", {m_b.acces, p3.acces}));
    Q_UNUSED(resAutre);

    const auto liste = clesAMettreAJour(m_gest);
    QVERIFY(liste);
    QCOMPARE(nomsDe(*liste),
             (QStringList{"000000B1: −Local", "000000B2: −Local", "000000A1: −Parking"}));
    QCOMPARE(nombreDansResidence(res2).valeur(), 2);
    QCOMPARE(nombreDansResidence(m_res).valeur(), 1);
}

void TestClesAJour::cleSansProgrammationVerifieeNonListee() {
    // Recorded from an import, never written and read back here: what it holds is not known.
    const qint32 cle = site::cle(m_appart, "0000000I", m_autoris);
    // An imported row is not verified, so the key has no known content to compare.
    programmer(cle, "0000000I", m_autoris, {}, Aboutissement::Importee);
    // For a verified key this removal would make a gap; here it must still list nothing.
    QVERIFY(store::executer("DELETE FROM AutoAcces WHERE IDACCES = ?", {m_b.acces}));
    QCOMPARE(clesAMettreAJour(m_gest).valeur().size(), 0);
    QVERIFY(!etatCle(cle).valeur().has_value());
}

void TestClesAJour::lectureRefusee() {
    // A read that fails is a refusal with the database's words, never an empty list.
    QVERIFY(store::executer("DROP TABLE PassPorte"));
    const auto passe = store::inserer(
        "Pass", {{"IDGEST", m_gest}, {"NOM", "Gardien"}, {"SERIALGRAVE", "0000000P"}});
    // Gives the base a pass key with a verified row, so the list has a pass key to check against
    // PassPorte.
    programmerPasse(passe, "0000000P", {kA});
    const auto apres = clesAMettreAJour(m_gest);
    QVERIFY(!apres);
    // The error text carries the database's message, which names the missing table.
    QVERIFY(apres.erreur().contains("PassPorte", Qt::CaseInsensitive));
}

void TestClesAJour::miseAJourDUneBaseDeVersion3() {
    // A database of the previous version holding keys and their journal keeps every row, and
    // gets the indexes that find keys out of date.
    const store::Emplacement e = m_env->emplacement();
    // Closes the test's main base, so the old-version database can be opened on its own named
    // connection.
    store::fermerBase();
    const QString connexion = "ancienne";
    {
        const store::Emplacement ancienne =
            e.estServeur() ? EnvironnementTest::baseServeurVide()
                           : store::Emplacement::fichier(m_env->chemin("ancienne.mdb"));
        QSqlDatabase db = store::ouvrirConnexion(ancienne, connexion, store::Acces::Creation);
        // Builds the schema only up to version 3, i.e. the database as the previous version left
        // it.
        QVERIFY(store::schema::mettreAJour(db, 3));
        QVERIFY(store::executer("INSERT INTO Centrale (SERIE) VALUES ('11111111')", {}, db));
        QVERIFY(store::executer("INSERT INTO Cles (IDAPPART, SERIALGRAVE, IDAUTORIS) "
                                "VALUES (1, '0000000A', 1)",
                                {}, db));
        // One verified and one failed row, so the index check below can tell them apart.
        for (const char* resultat : {"PROGRAMMEE", "ECHEC_ECRITURE"})
            QVERIFY(store::executer("INSERT INTO JournalCles (IDCLE, IDAUTORIS, CODESPROX, "
                                    "RESULTAT) VALUES (1, 1, '11111111', ?)",
                                    {QString(resultat)}, db));
        // With no version given, the schema is brought to the current one.
        QVERIFY(store::schema::mettreAJour(db));
        QVERIFY(store::schema::estBasePortiva(db));
        QCOMPARE(store::Requete("SELECT ID FROM JournalCles", {}, db).nombre(), 2);
        QCOMPARE(store::Requete("SELECT ID FROM Cles", {}, db).nombre(), 1);
        const bool serveur = store::dialecte::estServeur(db);
        // Index names are matched in lower case on the server dialect and as written in SQLite.
        store::Requete index(
            serveur ? "SELECT indexname FROM pg_indexes WHERE lower(indexname) IN "
                      "('idx_journalcles_ajour', 'idx_centrale_serie')"
                    : "SELECT name FROM sqlite_master WHERE type = 'index' AND name IN "
                      "('idx_JournalCles_ajour', 'idx_Centrale_SERIE')",
            {}, db);
        QCOMPARE(index.nombre(), 2);
        // The verified row is found through the new index.
        store::Requete verifiees("SELECT ID FROM JournalCles WHERE IDAUTORIS = 1 AND "
                                 "RESULTAT IN ('PROGRAMMEE', 'MISE_A_JOUR')",
                                 {}, db);
        // Only the PROGRAMMEE row matches; the failed one is left out.
        QCOMPARE(verifiees.nombre(), 1);
    }
    // Closed after the block, so no QSqlDatabase handle on this connection is still alive.
    store::fermerBase(connexion);
}

QTEST_MAIN(TestClesAJour)
#include "TestClesAJour.moc"
