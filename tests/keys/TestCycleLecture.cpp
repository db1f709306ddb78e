// The key reading cycle and the writing of door codes, on a link and a screen of the test's own:
// the help line at each step for the three key screens, a key taken up once, refused types, the
// SMUC code read again, the programmer lost, the replacement question, the screen left during a
// wait, the merge, checks and read-back of the write, and the record with its journal rows.
#include "CycleFactice.h"
#include "DialoguesScriptes.h"
#include "EnvironnementTest.h"
#include "PassageCycle.h"
#include "SiteTest.h"

#include "keys/AffichageCle.h"

#include "store/Base.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace {

// Qt Test case for CycleLecture, run against a fake link and a fake screen whose fields script
// what the programmer reports and record what the cycle did: helps, shown keys, keys taken,
// writes, closes, identifications. init creates a database, a manager and apartment A1, then a
// single key cycle; creer swaps in another screen kind or a link that answers by signal. Most
// slots call tick by hand, while others use passer with hooks fired mid-request. Outcomes are read
// from the scripted dialogues, the link counters and the JournalCles and Cles tables.
CleLue cleDeType(int type, const QString& serie = QStringLiteral("0A1B2C3D"), int couleur = 3) {
    return {serie, type, couleur};
}

// Fills slots from 0 in order and stops at kNombreCanons; any unused slot stays an empty QString.
ListeCanons liste(const QStringList& codes) {
    ListeCanons l;
    for (int i = 0; i < codes.size() && i < kNombreCanons; ++i)
        l[i] = codes.at(i);
    return l;
}

// Collects only the non-empty slots below jusqua, in slot order, so gaps in the key's memory
// disappear.
QStringList codes(const ListeCanons& l, int jusqua = kNombreCanons) {
    QStringList textes;
    for (int i = 0; i < jusqua; ++i) {
        if (!l[i].isEmpty())
            textes << l[i];
    }
    return textes;
}

// Consecutive eight-digit codes from 10000000 + premier. For example, suite(6, 3) gives 10000006,
// 10000007 and 10000008.
QStringList suite(int premier, int nombre) {
    QStringList textes;
    for (int i = 0; i < nombre; ++i)
        textes << QString::number(10000000 + premier + i);
    return textes;
}

} // namespace

class TestCycleLecture : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aideAChaqueEtape_data();
    void aideAChaqueEtape();
    void cleLaisseePriseUneFois_data();
    void cleLaisseePriseUneFois();
    void typeRefuseAChaqueTick();
    void smucIllisibleReluAuTickSuivant();
    void programmateurDebrancheEnCours();
    void canonsLusRemplacesAChaqueLecture();
    void remplacement_data();
    void remplacement();
    void retourPendantLaPauseAvantEnregistrement();
    void tickPendantUnTickNeFaitRien();
    void fusion_data();
    void fusion();
    void ecritureRefusee_data();
    void ecritureRefusee();
    void cleRemplaceeEtPartieHf();
    void afficheCle_data();
    void afficheCle();
    void quitteAChaqueEtape_data();
    void quitteAChaqueEtape();
    void reponseTardiveIgnoree();
    void enregistreCeQuiEtaitPrisAuDepart();
    void quitteAvantSonTourDEnregistrer();

private:
    void creer(SorteEcranCle sorte, bool differe = false);
    // Writes the codes into the key shown and records it in the test's apartment.
    bool ecrire(std::function<void(const FinEcriture&)> suite);
    // One tick whose hand-over writes the codes, as the single key screen's save action does.
    IssueEcriture tickEtEcriture();
    // The outcomes of the journal rows, oldest first.
    static QStringList resultatsJournal();

    // A new environment per slot; the database and scripted dialogues live inside it.
    std::unique_ptr<EnvironnementTest> m_env;
    // Points into m_env, so cleanup clears it before m_env is destroyed.
    DialoguesScriptes* m_dialogues = nullptr;
    qint32 m_appart = 0;
    qint32 m_cage = 0;
    // Shared so a slot can watch it through a weak_ptr and check that nothing else keeps it alive.
    std::shared_ptr<CycleLecture> m_cycle;
    // Slots set its fields after creer and read back what the cycle wrote into it.
    EcranFactice m_ecran;
    // Non-owning pointer to the link that the current cycle owns; creer refreshes it whenever the
    // cycle is replaced.
    LienFactice* m_lien = nullptr;
};

void TestCycleLecture::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_dialogues = &m_env->dialogues;
    const qint32 gest = m_env->creerGestionnaire("claire", "secret1");
    m_appart = site::appartement(site::cage(site::residence(gest, "Les Tilleuls", &m_cage)), "A1");
    // Resets the fake screen to its defaults before the first cycle is built on it.
    m_ecran = EcranFactice();
    creer(SorteEcranCle::Unique);
}

void TestCycleLecture::cleanup() {
    // The cycle goes first, while the environment it may still use is alive.
    m_cycle.reset();
    m_dialogues = nullptr;
    m_env.reset();
}

void TestCycleLecture::creer(SorteEcranCle sorte, bool differe) {
    // The raw pointer is taken before the move so slots can keep scripting the link that the cycle
    // now owns.
    auto lien = std::make_unique<LienFactice>();
    lien->differe = differe;
    m_lien = lien.get();
    m_cycle = std::make_shared<CycleLecture>(sorte, m_ecran, std::move(lien));
}

bool TestCycleLecture::ecrire(std::function<void(const FinEcriture&)> suite) {
    // A Programmee entry carrying the serial of the cycle's current key; the target is the
    // apartment and cage made in init.
    journal::Entree entree = journal::nouvelleEntree(journal::Aboutissement::Programmee);
    entree.ecran = QStringLiteral("PTV0007");
    entree.serie = m_cycle->cleCourante().serie;
    entree.idAppart = m_appart;
    return m_cycle->ecrire(entree, VersAppartement{0, m_appart, m_cage}, std::move(suite));
}

IssueEcriture TestCycleLecture::tickEtEcriture() {
    std::optional<IssueEcriture> resultat;
    // surEnPlace fires when the cycle takes a key up, so the write starts from inside this tick.
    // The hook is cleared afterwards so later ticks do not write again. If no key was taken, or
    // the suite did not run before tick returned, the result falls back to Refusee.
    m_ecran.surEnPlace = [&] { ecrire([&](const FinEcriture& fin) { resultat = fin.issue; }); };
    m_cycle->tick();
    m_ecran.surEnPlace = {};
    return resultat.value_or(IssueEcriture::Refusee);
}

QStringList TestCycleLecture::resultatsJournal() {
    QStringList resultats;
    QSqlQuery requete(store::base());
    // Ordering by ID gives the rows oldest first.
    requete.exec(QStringLiteral("SELECT RESULTAT FROM JournalCles ORDER BY ID"));
    while (requete.next())
        resultats << requete.value(0).toString();
    return resultats;
}

void TestCycleLecture::aideAChaqueEtape_data() {
    QTest::addColumn<int>("sorte");
    QTest::addColumn<bool>("programmateur");
    // typeCle -1 means no key on the programmer. empechement is the blocking text the screen
    // reports, and prises is the expected count of keys taken up.
    QTest::addColumn<int>("typeCle"); // -1: no key
    QTest::addColumn<bool>("autorisation");
    QTest::addColumn<QString>("empechement");
    QTest::addColumn<bool>("canonsLisibles");
    QTest::addColumn<bool>("smucLisible");
    QTest::addColumn<QString>("texteAide");
    QTest::addColumn<int>("prises");

    // In the rows below, a passe screen shows its empechement as the help. A key taken on a passe
    // screen shows kProgrammerPasse but does not count in enPlace.
    const int u = int(SorteEcranCle::Unique), l = int(SorteEcranCle::Lot),
              p = int(SorteEcranCle::Passe);
    const QString rien;
    QTest::newRow("unique, rien de choisi, pas de clé")
        << u << true << -1 << false << rien << true << true << aide::kChoisirAutorisation << 0;
    QTest::newRow("unique, autorisation, pas de clé")
        << u << true << -1 << true << rien << true << true << aide::kPoserCle << 0;
    QTest::newRow("unique, clé sans autorisation")
        << u << true << 2 << false << rien << true << true << aide::kRetirerCle << 0;
    QTest::newRow("unique, programmateur absent")
        << u << false << 2 << true << rien << true << true << aide::kProgrammateurAbsent << 0;
    QTest::newRow("unique, type refusé")
        << u << true << 61 << true << rien << true << true << aide::kTypeRefuse << 0;
    QTest::newRow("unique, canons illisibles")
        << u << true << 2 << true << rien << false << true << aide::kCanonsIllisibles << 0;
    QTest::newRow("unique, SMUC illisible")
        << u << true << 14 << true << rien << true << false << aide::kSmucIllisible << 0;
    QTest::newRow("unique, clé prise")
        << u << true << 2 << true << rien << true << true << rien << 1;
    QTest::newRow("lot, pas de clé")
        << l << true << -1 << true << rien << true << true << aide::kPoserCle << 0;
    QTest::newRow("lot, type refusé")
        << l << true << 9 << true << rien << true << true << aide::kTypeRefuseLot << 0;
    QTest::newRow("lot, sans autorisation")
        << l << true << 2 << false << rien << true << true << aide::kSelectionnerAutorisation << 0;
    QTest::newRow("lot, canons illisibles: rien")
        << l << true << 2 << true << rien << false << true << rien << 0;
    QTest::newRow("lot, clé prise")
        << l << true << 2 << true << rien << true << true << aide::kEcritureEnCours << 1;
    QTest::newRow("passe, sans nom")
        << p << true << 2 << true << "Veuillez entrer un nom pour cette clé pass" << true << true
        << "Veuillez entrer un nom pour cette clé pass" << 0;
    QTest::newRow("passe, canons illisibles: rien")
        << p << true << 2 << true << rien << false << true << rien << 0;
    QTest::newRow("passe, clé prise")
        << p << true << 2 << true << rien << true << true << aide::kProgrammerPasse << 0;
}

void TestCycleLecture::aideAChaqueEtape() {
    QFETCH(int, sorte);
    QFETCH(bool, programmateur);
    QFETCH(int, typeCle);
    QFETCH(bool, autorisation);
    QFETCH(QString, empechement);
    QFETCH(bool, canonsLisibles);
    QFETCH(bool, smucLisible);
    QFETCH(QString, texteAide);
    QFETCH(int, prises);
    creer(SorteEcranCle(sorte));
    m_lien->programmateur = programmateur;
    if (typeCle >= 0)
        m_lien->cle = cleDeType(typeCle);
    m_lien->canonsLisibles = canonsLisibles;
    m_lien->smucLisible = smucLisible;
    m_lien->smuc = QStringLiteral("SM01");
    m_ecran.autorisation = autorisation;
    m_ecran.empechement = empechement;
    // Started, then exactly one tick, so every expectation below is the result of one pass.
    m_cycle->demarrer();

    m_cycle->tick();
    QCOMPARE(m_ecran.aide, texteAide);
    QCOMPARE(m_ecran.enPlace, prises);
    // One tick makes one check for the programmer, whatever the outcome.
    QCOMPARE(m_lien->verifications, 1);
    // The light shows whether the programmer was found.
    QCOMPARE(m_ecran.feu, std::optional<bool>(programmateur));
    // The busy pointer stays on only for the single key screen's save, which restores it.
    QCOMPARE(m_ecran.occupe, prises > 0 && sorte == int(SorteEcranCle::Unique));
    QVERIFY(m_dialogues->messages.isEmpty());
    // A key that was taken up is shown; one that was not stays unremembered.
    const bool prise = prises > 0 || texteAide == aide::kProgrammerPasse;
    QCOMPARE(m_ecran.affichages, prise ? 1 : 0);
}

void TestCycleLecture::cleLaisseePriseUneFois_data() {
    QTest::addColumn<int>("sorte");
    // aideEnsuite is the help after the key has stayed in place for more ticks.
    // repriseApresRetrait says whether removing the key and putting it back takes it up again.
    QTest::addColumn<QString>("aideEnsuite");
    QTest::addColumn<bool>("repriseApresRetrait");
    QTest::newRow("unique") << int(SorteEcranCle::Unique) << QString() << true;
    QTest::newRow("lot") << int(SorteEcranCle::Lot) << aide::kPoserAutreCle << true;
    QTest::newRow("passe") << int(SorteEcranCle::Passe) << aide::kProgrammerPasse << false;
}

void TestCycleLecture::cleLaisseePriseUneFois() {
    QFETCH(int, sorte);
    QFETCH(QString, aideEnsuite);
    QFETCH(bool, repriseApresRetrait);
    creer(SorteEcranCle(sorte));
    m_lien->cle = cleDeType(2);
    // Three ticks with the same key: it must be shown once and its codes read once.
    m_cycle->tick();
    m_cycle->tick();
    m_cycle->tick();
    QCOMPARE(m_ecran.affichages, 1);
    QCOMPARE(m_lien->lecturesCanons, 1);
    QCOMPARE(m_ecran.aide, aideEnsuite);
    QCOMPARE(m_cycle->derniereCleLue(), QStringLiteral("0A1B2C3D"));

    // Remove and replace the same key. The single key and lot screens take it again; the passe
    // screen does not.
    m_lien->cle.reset();
    m_cycle->tick();
    m_lien->cle = cleDeType(2);
    m_cycle->tick();
    QCOMPARE(m_ecran.affichages, repriseApresRetrait ? 2 : 1);
}

void TestCycleLecture::typeRefuseAChaqueTick() {
    // Type 16 is refused on every tick: the help is sent again each time, no codes are read and no
    // serial is remembered.
    m_lien->cle = cleDeType(16);
    for (int i = 0; i < 3; ++i)
        m_cycle->tick();
    QCOMPARE(m_ecran.aides.count(aide::kTypeRefuse), 3);
    QCOMPARE(m_lien->lecturesCanons, 0);
    QVERIFY(m_cycle->derniereCleLue().isEmpty());
    QCOMPARE(m_ecran.enPlace, 0);
}

void TestCycleLecture::smucIllisibleReluAuTickSuivant() {
    m_lien->cle = cleDeType(14);
    m_lien->smuc = QStringLiteral("SMUC4711");
    m_lien->smucLisible = false;
    // An unreadable SMUC code keeps the key from being taken; the next tick reads it again.
    m_cycle->tick();
    QCOMPARE(m_ecran.aide, aide::kSmucIllisible);
    QVERIFY(m_cycle->derniereCleLue().isEmpty());
    QCOMPARE(m_ecran.enPlace, 0);

    m_lien->smucLisible = true;
    m_cycle->tick();
    QCOMPARE(m_ecran.enPlace, 1);
    QCOMPARE(m_ecran.montree.smuc, QStringLiteral("SMUC4711"));

    // A type-2 key gets an empty SMUC code.
    m_lien->cle = cleDeType(2, QStringLiteral("11112222"));
    m_cycle->tick();
    QCOMPARE(m_ecran.enPlace, 2);
    QVERIFY(m_ecran.montree.smuc.isEmpty());
}

void TestCycleLecture::programmateurDebrancheEnCours() {
    m_cycle->demarrer();
    m_cycle->tick();
    QCOMPARE(m_ecran.aide, aide::kPoserCle);
    // Cleared so that the true found later proves the cycle re-enabled the choice.
    m_ecran.choix = false;

    // Losing the programmer after the start shows the help once, stops the cycle, closes the port
    // once and turns the light off, without any message box.
    m_lien->programmateur = false;
    m_cycle->tick();
    QCOMPARE(m_ecran.aide, aide::kProgrammateurAbsent);
    QCOMPARE(m_ecran.aides.count(aide::kProgrammateurAbsent), 1);
    QVERIFY(!m_cycle->actif());
    QVERIFY(!m_cycle->programmateurTrouve());
    QCOMPARE(m_lien->fermetures, 1);
    QCOMPARE(m_ecran.choix, std::optional<bool>(true));
    QCOMPARE(m_ecran.feu, std::optional<bool>(false));
    QVERIFY(m_dialogues->messages.isEmpty());
}

// The codes read replace those of the previous key instead of adding to them: 7, then 3.
void TestCycleLecture::canonsLusRemplacesAChaqueLecture() {
    m_lien->cle = cleDeType(2, QStringLiteral("00000007"));
    m_lien->memoire = liste(suite(1, 7));
    m_cycle->tick();
    QCOMPARE(nombreCanons(m_cycle->canonsLus()), 7);

    m_lien->cle = cleDeType(2, QStringLiteral("00000003"));
    // Codes held apart in the key come packed.
    m_lien->memoire = {};
    // Slots 1, 4 and 9 come back packed into slots 0 to 2, so index 2 holds the third code.
    m_lien->memoire[1] = QStringLiteral("20000001");
    m_lien->memoire[4] = QStringLiteral("20000002");
    m_lien->memoire[9] = QStringLiteral("20000003");
    m_cycle->tick();
    QCOMPARE(nombreCanons(m_cycle->canonsLus()), 3);
    QCOMPARE(m_cycle->canonsLus()[2], QStringLiteral("20000003"));
}

void TestCycleLecture::remplacement_data() {
    QTest::addColumn<QString>("lue");
    // The screen already has 0000AAAA recorded. The same serial is taken without a question.
    // Another serial asks yes or no: Oui takes it and remembers the old serial, Non takes nothing
    // and counts one quit.
    QTest::addColumn<int>("reponse"); // -1: no question expected
    QTest::addColumn<QString>("remplacee");
    QTest::addColumn<int>("prises");
    QTest::addColumn<int>("quitte");
    QTest::newRow("la même clé: sans question") << "0000AAAA" << -1 << QString() << 1 << 0;
    QTest::newRow("une autre clé, oui") << "0000BBBB" << int(Reponse::Oui) << "0000AAAA" << 1 << 0;
    QTest::newRow("une autre clé, non") << "0000BBBB" << int(Reponse::Non) << QString() << 0 << 1;
}

void TestCycleLecture::remplacement() {
    QFETCH(QString, lue);
    QFETCH(int, reponse);
    QFETCH(QString, remplacee);
    QFETCH(int, prises);
    QFETCH(int, quitte);
    m_ecran.enregistree = QStringLiteral("0000AAAA");
    m_lien->cle = cleDeType(2, lue);
    // Queued before the tick so the scripted dialogue answers the question the tick asks.
    if (reponse >= 0)
        m_dialogues->reponses.enqueue(Reponse(reponse));
    m_cycle->tick();
    if (reponse >= 0) {
        QCOMPARE(m_dialogues->messages.size(), 1);
        const MessageAffiche& question = m_dialogues->messages.constFirst();
        QCOMPARE(question.texte, "Voulez-vous remplacer la clé '0000AAAA' actuellement en "
                                 "service, \r\nPar la clé '0000BBBB' ?");
        QCOMPARE(question.boutons, Boutons::OuiNon);
    } else {
        QVERIFY(m_dialogues->messages.isEmpty());
    }
    QCOMPARE(m_cycle->cleRemplacee(), remplacee);
    QCOMPARE(m_ecran.enPlace, prises);
    QCOMPARE(m_ecran.quitte, quitte);
    // The busy pointer is on exactly when the key was taken up.
    QCOMPARE(m_ecran.occupe, prises > 0);
}

void TestCycleLecture::retourPendantLaPauseAvantEnregistrement() {
    m_lien->cle = cleDeType(2);
    m_cycle->demarrer();
    // "Retour" is pressed during the one-second pause: the screen drops its cycle.
    std::weak_ptr<CycleLecture> suivi = m_cycle;
    // Called with each pause length. At the one-second pause, it abandons and drops the test's
    // owner while the tick is still running.
    m_lien->pendantPause = [&](double secondes) {
        if (secondes >= 1.0) {
            m_cycle->abandonner();
            QCOMPARE(m_lien->fermetures, 0); // not under the tick that still runs
            m_cycle.reset();
        }
    };
    LienFactice* lien = m_lien;
    // This local owner keeps the cycle and its link alive through the tick.
    std::shared_ptr<CycleLecture> cycle = suivi.lock();
    cycle->tick();
    QCOMPARE(m_ecran.enPlace, 0);
    QVERIFY(lien->ecritures.isEmpty());
    // The port is closed once, after the tick unwinds, and a later tick performs no
    // identification.
    QCOMPARE(lien->fermetures, 1);
    QVERIFY(!cycle->actif());
    const int identifications = lien->identifications;
    cycle->tick();
    QCOMPARE(lien->identifications, identifications);
    cycle.reset();
    // Once the local owner is gone, the weak_ptr expires, so nothing else holds the cycle.
    QVERIFY(suivi.expired());
}

void TestCycleLecture::tickPendantUnTickNeFaitRien() {
    m_lien->cle = cleDeType(2);
    int identificationsPendantPause = -1;
    // A tick entered from inside a running tick must return without identifying; the outer tick
    // then finishes and takes the key.
    m_lien->pendantPause = [&](double) {
        const int avant = m_lien->identifications;
        m_cycle->tick();
        identificationsPendantPause = m_lien->identifications - avant;
    };
    m_cycle->tick();
    QCOMPARE(identificationsPendantPause, 0);
    QCOMPARE(m_ecran.enPlace, 1);
}

void TestCycleLecture::fusion_data() {
    QTest::addColumn<QStringList>("dansCle");
    QTest::addColumn<QStringList>("aAjouter");
    // dansCle is what the key already holds and aAjouter is what definirCanons receives. Examples:
    // 9 in the key plus 3 already present and one new code gives 10. 8 plus 3 new codes gives 11,
    // which is refused. 10 plus 2, one of them present, is refused, and the message counts 2.
    QTest::addColumn<QStringList>("ecrits"); // empty: refused
    QTest::addColumn<QString>("message");
    const QStringList a{"10000001"}, b{"10000002"}, c{"10000003"};
    QTest::newRow("clé vierge, trois canons")
        << QStringList{} << a + b + c << a + b + c << QString();
    QTest::newRow("les canons de la clé restent") << a + b << b + c << a + b + c << QString();
    QTest::newRow("deux portes sur une centrale: une fois")
        << QStringList{} << a + a << a << QString();
    QTest::newRow("9 dans la clé, 4 dont 3 déjà là: 10")
        << suite(0, 9) << suite(6, 3) + QStringList{"30000000"}
        << suite(0, 9) + QStringList{"30000000"} << QString();
    QTest::newRow("8 dans la clé, 3 de plus: refusé")
        << suite(0, 8) << suite(20, 3) << QStringList{}
        << "Cette clé contient déjà 8 canons.\r\nVous cherchez à lui rajouter 3 canons.\r\n"
           "On ne peut écrire que maximum 10 canons sur une clé.\r\nProgrammation refusée.\r\n";
    QTest::newRow("10 dans la clé, 2 dont 1 déjà là: refusé, M compte les deux")
        << suite(0, 10) << suite(9, 2) << QStringList{}
        << "Cette clé contient déjà 10 canons.\r\nVous cherchez à lui rajouter 2 canons.\r\n"
           "On ne peut écrire que maximum 10 canons sur une clé.\r\nProgrammation refusée.\r\n";
}

void TestCycleLecture::fusion() {
    QFETCH(QStringList, dansCle);
    QFETCH(QStringList, aAjouter);
    QFETCH(QStringList, ecrits);
    QFETCH(QString, message);
    m_lien->cle = cleDeType(2);
    m_lien->memoire = liste(dansCle);
    // The second list is for the HF part, left empty here.
    m_cycle->definirCanons(aAjouter, {});
    const IssueEcriture resultat = tickEtEcriture();
    if (message.isEmpty()) {
        QCOMPARE(resultat, IssueEcriture::Enregistree);
        QCOMPARE(m_lien->ecritures.size(), 1);
        QCOMPARE(codes(m_lien->ecritures.constFirst()), ecrits);
        // The replaced-key slot stays empty when no key is being replaced.
        QVERIFY(m_lien->ecritures.constFirst()[kEntreeCleRemplacee].isEmpty());
        QVERIFY(m_dialogues->messages.isEmpty());
    } else {
        QCOMPARE(resultat, IssueEcriture::Refusee);
        // A refusal over the 10-code limit leaves exactly one LimiteDix row in the journal.
        QCOMPARE(resultatsJournal(),
                 QStringList{journal::codeAboutissement(journal::Aboutissement::LimiteDix)});
        // Refused before the key is touched: no second identification, no write.
        QCOMPARE(m_lien->identifications, 1);
        QVERIFY(m_lien->ecritures.isEmpty());
        QCOMPARE(m_dialogues->textes(), QStringList{message});
        QCOMPARE(m_dialogues->messages.constFirst().icone, Icone::Aucune);
        QCOMPARE(m_dialogues->messages.constFirst().boutons, Boutons::Ok);
    }
}

void TestCycleLecture::ecritureRefusee_data() {
    // panne selects the fault the fake link injects. ecritures counts the block writes that
    // reached the link. A swapped or removed key fails before any write with the present-key text;
    // the other faults add the sentence asking to put the key back.
    QTest::addColumn<QString>("panne");
    QTest::addColumn<int>("typeCle");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("ecritures");
    QTest::newRow("clé échangée avant l'écriture")
        << "echange" << 2 << TextePresenterCle("0A1B2C3D") << 0;
    QTest::newRow("clé retirée avant l'écriture")
        << "retrait" << 2 << TextePresenterCle("0A1B2C3D") << 0;
    // Once a write went out, the key may already open doors: the message says so.
    const QString aReposer = QStringLiteral(
        "\rLa clé peut déjà ouvrir certaines portes : reposez-la sur le programmateur jusqu'à ce "
        "qu'elle soit enregistrée.");
    QTest::newRow("partie HF non écrite")
        << "hf" << 41 << TexteErreurEcritureHf("0A1B2C3D") + aReposer << 0;
    QTest::newRow("bloc non écrit")
        << "bloc" << 2 << TexteErreurEcriture("0A1B2C3D") + aReposer << 1;
    QTest::newRow("relecture différente")
        << "relecture" << 2 << TexteErreurEcriture("0A1B2C3D") + aReposer << 1;
}

void TestCycleLecture::ecritureRefusee() {
    QFETCH(QString, panne);
    QFETCH(int, typeCle);
    QFETCH(QString, message);
    QFETCH(int, ecritures);
    m_lien->cle = cleDeType(typeCle);
    // One door code and one HF code, so a type 41 key has an HF part to write.
    m_cycle->definirCanons({"10000001"}, {"10000009"});
    if (panne == "echange")
        m_lien->cleApresLecture = cleDeType(2, "99998888");
    else if (panne == "hf")
        m_lien->hfEcrit = false;
    else if (panne == "bloc")
        m_lien->canonsEcrits = false;
    else if (panne == "relecture")
        m_lien->ecritureGardee = false;
    // The key is removed just as it is taken up, before the write starts, so the write finds no
    // key.
    if (panne == "retrait") {
        std::optional<IssueEcriture> resultat;
        m_ecran.surEnPlace = [&] {
            m_lien->cle.reset();
            ecrire([&](const FinEcriture& fin) { resultat = fin.issue; });
        };
        m_cycle->tick();
        QCOMPARE(resultat, std::optional(IssueEcriture::Refusee));
    } else {
        QCOMPARE(tickEtEcriture(), IssueEcriture::Refusee);
    }
    // The refusal's journal row, and no key row.
    const auto echec = panne == "relecture" ? journal::Aboutissement::EcartVerification
                                            : journal::Aboutissement::EchecEcriture;
    QCOMPARE(resultatsJournal(), QStringList{journal::codeAboutissement(echec)});
    QSqlQuery cles(QStringLiteral("SELECT COUNT(*) FROM Cles"), store::base());
    QVERIFY(cles.next());
    QCOMPARE(cles.value(0).toInt(), 0);
    QCOMPARE(m_dialogues->textes(), QStringList{message});
    QCOMPARE(m_dialogues->messages.constFirst().icone, Icone::Aucune);
    QCOMPARE(m_lien->ecritures.size(), ecritures);
}

void TestCycleLecture::cleRemplaceeEtPartieHf() {
    // The Oui answers the replacement question. The type 41 key gets its HF part written once,
    // with both HF codes and the replaced serial. The block holds the key's 10000001 followed by
    // the new 10000002, with 0000AAAA in the replaced-key slot.
    m_ecran.enregistree = QStringLiteral("0000AAAA");
    m_dialogues->reponses.enqueue(Reponse::Oui);
    m_lien->cle = cleDeType(41, QStringLiteral("0000BBBB"));
    m_lien->memoire = liste({"10000001"});
    m_cycle->definirCanons({"10000002"}, {"10000008", "10000009"});
    QCOMPARE(tickEtEcriture(), IssueEcriture::Enregistree);
    QCOMPARE(m_lien->ecrituresHf, 1);
    QCOMPARE(m_lien->codesHfEcrits, (QStringList{"10000008", "10000009"}));
    QCOMPARE(m_lien->remplaceeHf, QStringLiteral("0000AAAA"));
    const ListeCanons& ecrite = m_lien->ecritures.constFirst();
    QCOMPARE(codes(ecrite), (QStringList{"10000001", "10000002"}));
    QCOMPARE(ecrite[kEntreeCleRemplacee], QStringLiteral("0000AAAA"));
    QCOMPARE(m_cycle->cleCourante().hf, 1);
    QCOMPARE(m_cycle->cleCourante().type, 41);
}

void TestCycleLecture::afficheCle_data() {
    QTest::addColumn<int>("typeCle");
    QTest::addColumn<int>("couleur");
    QTest::addColumn<QString>("smuc");
    QTest::addColumn<QStringList>("bandes"); // names shown, one or two
    QTest::addColumn<QStringList>("textes"); // their text colours
    QTest::addColumn<int>("image");          // the type shown by the picture
    QTest::addColumn<int>("hf");
    // The last row lies outside both tables, so the picture and bands keep what the earlier blue
    // fob set. hf is 1 only for type 41.
    const QStringList rien;
    QTest::newRow("une bande") << 2 << 3 << QString() << QStringList{"Rouge"}
                               << QStringList{"#ffffff"} << 2 << 0;
    QTest::newRow("jaune seule, en noir")
        << 5 << 10 << QString() << QStringList{"Jaune"} << QStringList{"#000000"} << 5 << 0;
    QTest::newRow("grise et verte") << 14 << 15 << "SM01" << QStringList{"Grise", "Verte"}
                                    << QStringList{"#ffffff", "#ffffff"} << 14 << 0;
    QTest::newRow("noire et jaune, radio") << 41 << 13 << QString() << QStringList{"Noire", "Jaune"}
                                           << QStringList{"#ffffff", "#000000"} << 41 << 1;
    // Outside the tables: the picture and the bands stay as they were.
    QTest::newRow("code 18, type 7")
        << 7 << 18 << QString() << QStringList{"Bleue"} << QStringList{"#ffffff"} << 2 << 0;
}

void TestCycleLecture::afficheCle() {
    QFETCH(int, typeCle);
    QFETCH(int, couleur);
    QFETCH(QString, smuc);
    QFETCH(QStringList, bandes);
    QFETCH(QStringList, textes);
    QFETCH(int, image);
    QFETCH(int, hf);
    // Children of a widget that is never shown, so visibility is checked with isVisibleTo.
    QWidget ecran;
    ElementsCle e{new QLineEdit(&ecran), new QLabel(&ecran),    new QLabel(&ecran),
                  new QLabel(&ecran),    new QLineEdit(&ecran), new QLabel(&ecran)};
    CleCourante cle;
    // A key shown before: a blue fob.
    AfficheCle(e, cle, QString(), "00000001", 2, 1);
    AfficheCle(e, cle, smuc, "0A1B2C3D", typeCle, couleur);
    QCOMPARE(e.serie->text(), QString("0A1B2C3D"));
    QCOMPARE(e.smuc->isVisibleTo(&ecran), !smuc.isEmpty());
    QCOMPARE(e.legendeSmuc->isVisibleTo(&ecran), !smuc.isEmpty());
    QCOMPARE(e.smuc->text(), smuc);
    QCOMPARE(e.image->property("typeCle").toInt(), image);
    QCOMPARE(e.couleur1->text(), bandes.at(0));
    QCOMPARE(e.couleur1->palette().color(QPalette::WindowText).name(), textes.at(0));
    QCOMPARE(e.couleur2->isVisibleTo(&ecran), bandes.size() == 2);
    if (bandes.size() == 2) {
        QCOMPARE(e.couleur2->text(), bandes.at(1));
        QCOMPARE(e.couleur2->palette().color(QPalette::WindowText).name(), textes.at(1));
    }
    QCOMPARE(cle.serie, QString("0A1B2C3D"));
    QCOMPARE(cle.type, typeCle);
    QCOMPARE(cle.couleur, couleur);
    QCOMPARE(cle.hf, hf);
    // After AfficheCle, plage is -1.
    QCOMPARE(cle.plage, -1);
}

void TestCycleLecture::quitteAChaqueEtape_data() {
    QTest::addColumn<QString>("demande");
    // demande names the link request at which the screen is left, and fois says which occurrence
    // of it. For example, the second identification happens during Ecriture, and the second
    // lecture is the read-back.
    QTest::addColumn<int>("fois"); // the request's how-many-th time
    QTest::addColumn<int>("etape");
    QTest::addColumn<int>("typeCle");
    QTest::addColumn<bool>("interrompue"); // the write had reached the key
    using E = CycleLecture::Etape;
    QTest::newRow("vérification") << "verification" << 1 << int(E::Verification) << 2 << false;
    QTest::newRow("identification")
        << "identification" << 1 << int(E::Identification) << 2 << false;
    QTest::newRow("lecture") << "lecture" << 1 << int(E::Lecture) << 2 << false;
    QTest::newRow("code SMUC") << "smuc" << 1 << int(E::Smuc) << 14 << false;
    QTest::newRow("pause avant l'écriture") << "pause" << 2 << int(E::Pause) << 2 << false;
    QTest::newRow("seconde identification")
        << "identification" << 2 << int(E::Ecriture) << 2 << false;
    QTest::newRow("partie HF") << "hf" << 1 << int(E::Ecriture) << 41 << true;
    QTest::newRow("écriture") << "ecriture" << 1 << int(E::Ecriture) << 2 << true;
    QTest::newRow("relecture") << "lecture" << 2 << int(E::Relecture) << 2 << true;
}

// With a link that answers by signal, the screen is left while the machine waits for the answer
// of each step: the answer comes after, and nothing reaches the screen, nothing more is written,
// the port is closed once, a tick does nothing. A write cut off once it reached the key leaves
// the journal row "interrupted", and no key row.
void TestCycleLecture::quitteAChaqueEtape() {
    QFETCH(QString, demande);
    QFETCH(int, fois);
    QFETCH(int, etape);
    QFETCH(int, typeCle);
    QFETCH(bool, interrompue);
    // The link answers by signal, so the hook can abandon between a request and its answer.
    creer(SorteEcranCle::Unique, true);
    m_lien->cle = cleDeType(typeCle);
    m_lien->smuc = QStringLiteral("SM01");
    m_cycle->definirCanons({"10000001"}, {});
    m_ecran.surEnPlace = [this] { ecrire([](const FinEcriture&) {}); };
    int vues = 0;
    std::optional<int> etapeVue;
    int ecritures = -1;
    QStringList aides;
    int affichages = -1;
    // Takes a snapshot of the step, writes, helps and displays at that request, then abandons. The
    // comparisons after the run prove none of them moved afterwards.
    m_lien->surDemande = [&](const QString& nom) {
        if (nom != demande || ++vues != fois)
            return;
        etapeVue = int(m_cycle->etape());
        ecritures = m_lien->ecritures.size();
        aides = m_ecran.aides;
        affichages = m_ecran.affichages;
        m_cycle->abandonner();
    };
    QVERIFY(passer(*m_cycle, 5000));
    // Gives late answers time to arrive before the checks.
    QTest::qWait(10);
    QCOMPARE(etapeVue, std::optional(etape));
    QCOMPARE(m_ecran.aides, aides);
    QCOMPARE(m_ecran.affichages, affichages);
    QCOMPARE(m_lien->fermetures, 1);
    QVERIFY(!m_cycle->actif());
    // The block write under way when the screen was left still ends; none follows it.
    QCOMPARE(m_lien->ecritures.size(), demande == "ecriture" ? ecritures + 1 : ecritures);
    // After leaving, a tick must not reach the link.
    const int identifications = m_lien->identifications;
    m_cycle->tick();
    QTest::qWait(5);
    QCOMPARE(m_lien->identifications, identifications);
    QCOMPARE(resultatsJournal(),
             interrompue
                 ? QStringList{journal::codeAboutissement(journal::Aboutissement::Interrompue)}
                 : QStringList{});
    QSqlQuery cles(QStringLiteral("SELECT COUNT(*) FROM Cles"), store::base());
    QVERIFY(cles.next());
    QCOMPARE(cles.value(0).toInt(), 0);
}

// The key is recorded as it was when the write started, with its journal row naming its new
// row: what changes on the machine's current key during the write reaches neither.
void TestCycleLecture::enregistreCeQuiEtaitPrisAuDepart() {
    creer(SorteEcranCle::Unique, true);
    m_lien->cle = cleDeType(2, QStringLiteral("7F3A0042"), 5);
    m_cycle->definirCanons({"10000001"}, {});
    m_ecran.surEnPlace = [this] {
        // Set before the write starts, so it belongs to the state that gets recorded.
        m_cycle->cleCourante().autorisation = 12;
        ecrire([](const FinEcriture&) {});
    };
    m_lien->surDemande = [this](const QString& nom) {
        if (nom == QLatin1String("ecriture")) {
            // The current key is replaced wholesale while the write request is out. The Cles row
            // must still show 7F3A0042, type 2, colour 5 and authorisation 12.
            m_cycle->cleCourante() = CleCourante{QStringLiteral("99999999"), {}, 3, 1, 0, 77, -1};
        }
    };
    QVERIFY(passer(*m_cycle, 5000));
    QSqlQuery cle(QStringLiteral("SELECT ID, IDAPPART, SERIALGRAVE, TYPE, COULEUR, IDAUTORIS "
                                 "FROM Cles"),
                  store::base());
    QVERIFY(cle.next());
    QCOMPARE(cle.value(1).toInt(), m_appart);
    QCOMPARE(cle.value(2).toString(), QString("7F3A0042"));
    QCOMPARE(cle.value(3).toInt(), 2);
    QCOMPARE(cle.value(4).toInt(), 5);
    QCOMPARE(cle.value(5).toInt(), 12);
    // The journal row must point at this new key row.
    const qint32 idCle = cle.value(0).toInt();
    QVERIFY(!cle.next());
    QSqlQuery ligne(QStringLiteral("SELECT IDCLE, RESULTAT, SERIAL FROM JournalCles"),
                    store::base());
    QVERIFY(ligne.next());
    QCOMPARE(ligne.value(0).toInt(), idCle);
    QCOMPARE(ligne.value(1).toString(),
             journal::codeAboutissement(journal::Aboutissement::Programmee));
    QCOMPARE(ligne.value(2).toString(), QString("7F3A0042"));
    QVERIFY(!ligne.next());
}

// An answer that comes for a request the machine no longer waits for finds no one.
void TestCycleLecture::reponseTardiveIgnoree() {
    auto lienPropre = std::make_unique<LienFactice>();
    lienPropre->differe = true;
    LienFactice* fac = lienPropre.get();
    const std::unique_ptr<LienAsynchrone> lien = lienAsynchrone(std::move(lienPropre));
    int suites = 0;
    // The request closes the port and its suite counts how many times it is resumed.
    lien->demander([](LienCles& l) { l.fermer(); }, [&] { ++suites; });
    QVERIFY(lien->occupe());
    // The answer to request 1 arrives twice, and one to a request never sent: only the first
    // resumes anyone.
    QTRY_COMPARE(suites, 1);
    // A repeated answer to request 1 and an answer to request 7, which was never sent, must not
    // run any suite.
    emit lien->repondu(1);
    emit lien->repondu(7);
    QCOMPARE(suites, 1);
    // Left before its answer: the request's suite never runs.
    lien->demander([](LienCles&) {}, [&] { ++suites; });
    lien->abandonner();
    QTest::qWait(10);
    QCOMPARE(suites, 1);
    // Two closes in all: the first request's own and one after the abandon.
    QCOMPARE(fac->fermetures, 2);
}

// Generates main, which runs every private slot of TestCycleLecture, including the one defined
// below.
QTEST_MAIN(TestCycleLecture)
// The key was written and read back, and its record waits for its turn on the link when the
// screen is left: the record is made all the same, once, and the attempt is not "interrupted".
void TestCycleLecture::quitteAvantSonTourDEnregistrer() {
    creer(SorteEcranCle::Unique, true);
    m_lien->cle = cleDeType(2, QStringLiteral("7F3A0043"));
    m_cycle->definirCanons({"10000001"}, {});
    // Every key taken starts a write, with an empty suite.
    m_ecran.surEnPlace = [this] { ecrire([](const FinEcriture&) {}); };
    int lectures = 0;
    std::optional<int> etapeAuDepart;
    m_lien->surDemande = [&](const QString& nom) {
        // Posted during the read-back, it runs after the read-back's answer has queued the record.
        if (nom == QLatin1String("lecture") && ++lectures == 2)
            QTimer::singleShot(0, [&] {
                etapeAuDepart = int(m_cycle->etape());
                m_cycle->abandonner();
            });
    };
    QVERIFY(passer(*m_cycle, 5000));
    QTest::qWait(10);
    // The abandon lands in the Enregistrement step, so the key row is made once and the journal
    // shows Programmee, not Interrompue.
    QCOMPARE(etapeAuDepart, std::optional(int(CycleLecture::Etape::Enregistrement)));
    QSqlQuery cles(QStringLiteral("SELECT SERIALGRAVE FROM Cles"), store::base());
    QVERIFY(cles.next());
    QCOMPARE(cles.value(0).toString(), QString("7F3A0043"));
    QVERIFY(!cles.next());
    QCOMPARE(resultatsJournal(),
             QStringList{journal::codeAboutissement(journal::Aboutissement::Programmee)});
}

#include "TestCycleLecture.moc"
