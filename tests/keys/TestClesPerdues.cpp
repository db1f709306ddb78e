// Lost keys: a key or pass key declared lost, found again or closed by its replacement, each
// step journaled in the transaction of the change; the manager's list with its counts and order;
// what is refused (another manager's key, a key already lost, a database that refuses).
#include "EnvironnementTest.h"
#include "SiteTest.h"

#include "keys/ClesPerdues.h"
#include "keys/RegistreCles.h"
#include "keys/RegistrePass.h"
#include "store/Base.h"
#include "store/JournalModifs.h"
#include "store/Requete.h"

#include <QTest>

using namespace perdues;
using store::Cause;

namespace {

// Counts rows of table matching condition; -1 means the count query returned no row.
int lignes(const QString& table, const QString& condition = QStringLiteral("1 = 1")) {
    store::Requete q(QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE %2").arg(table, condition));
    return q.suivant() ? q.entier("N") : -1;
}

// The change journal's rows about lost keys, oldest first: action and name.
QStringList journalPertes() {
    QStringList rows;
    store::Requete q("SELECT ACTION, NOM FROM JournalModifs WHERE OBJET = ? ORDER BY ID",
                     {store::modifs::objets::kClePerdue});
    while (q.suivant())
        rows << q.texte("ACTION") + " " + q.texte("NOM");
    return rows;
}

// A fixed UTC instant per day number, so declaration times compare exactly and sort by day.
QDateTime le(int jour) {
    return QDateTime(QDate(2026, 3, jour), QTime(9, 30), Qt::UTC);
}

} // namespace

class TestClesPerdues : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_env.reset(); }

    void declareeRetrouveeJournalGardeLesDeux();
    void declarationRefusee_data();
    void declarationRefusee();
    void remplacementFermeLaPerte();
    void enregistrementDuRemplacantFermeLaPerte_data();
    void enregistrementDuRemplacantFermeLaPerte();
    void listeOrdreEtComptes();
    void passesPerduesEnTeteDeLeurListe();
    void listeGardeLesNomsDUneCleSupprimee();
    void refusDeLaBaseNeLaisseRien();

private:
    std::unique_ptr<EnvironnementTest> m_env;
    // m_autreGest owns no key or pass key, and stands for a manager trying to act on this
    // manager's keys.
    qint32 m_gest = 0, m_autreGest = 0, m_cage = 0, m_appart = 0, m_cle = 0, m_passe = 0;
};

void TestClesPerdues::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("gerant", "secret1");
    m_autreGest = m_env->creerGestionnaire("voisin", "secret2");
    // Sets the author of the journal rows written by the changes below.
    store::modifs::definirAuteur(m_gest, "gerant");
    site::residence(m_gest, "Les Tilleuls", &m_cage);
    m_appart = site::appartement(m_cage, "12");
    m_cle = site::cle(m_appart, "0000AAAA", 41, 3);
    // TYPE 2 and COULEUR "1" come back from the list as the integers 2 and 1.
    m_passe = store::inserer("Pass", {{"IDGEST", m_gest},
                                      {"NOM", "Gardien"},
                                      {"SERIALGRAVE", "0000EEEE"},
                                      {"TYPE", 2},
                                      {"COULEUR", "1"}});
}

void TestClesPerdues::declareeRetrouveeJournalGardeLesDeux() {
    // The comment is stored trimmed, as the check on it below shows.
    const auto id = declarer(Cible::cle(m_cle), m_gest, "  perdue au marché ", le(2));
    QVERIFY2(id, qPrintable(id.erreur()));
    const auto perte = perteOuverte(Cible::cle(m_cle));
    QVERIFY(perte && *perte);
    QCOMPARE((*perte)->serie, QString("0000AAAA"));
    QCOMPARE((*perte)->declaree, le(2));
    QCOMPARE((*perte)->declarant, QString("gerant"));
    QCOMPARE((*perte)->commentaire, QString("perdue au marché"));

    // Found again: the loss row is deleted, not marked, so the table is empty afterwards.
    QVERIFY(retrouver(Cible::cle(m_cle)));
    QVERIFY(!perteOuverte(Cible::cle(m_cle))->has_value());
    QCOMPARE(lignes("ClesPerdues"), 0);
    // Journal rows name the loss by serial and apartment, and the deletion is journaled too.
    QCOMPARE(journalPertes(), QStringList({"CREATION 0000AAAA (12)", "SUPPRESSION 0000AAAA (12)"}));
    // The journal's row of the declaration holds what was declared.
    store::Requete q("SELECT VALEURS FROM JournalModifs WHERE OBJET = ? ORDER BY ID",
                     {store::modifs::objets::kClePerdue});
    QVERIFY(q.suivant());
    QVERIFY(q.texte("VALEURS").contains("perdue au marché"));
    // Found twice: the second has nothing to withdraw.
    QCOMPARE(retrouver(Cible::cle(m_cle)).cause(), Cause::Absente);
}

void TestClesPerdues::declarationRefusee_data() {
    QTest::addColumn<int>("sorte"); // 0 key, 1 pass key
    QTest::addColumn<bool>("autreGestionnaire");
    QTest::addColumn<bool>("dejaPerdue");
    QTest::addColumn<bool>("inconnue");
    QTest::addColumn<int>("cause");
    QTest::newRow("key of another manager") << 0 << true << false << false << int(Cause::Absente);
    QTest::newRow("pass of another manager") << 1 << true << false << false << int(Cause::Absente);
    QTest::newRow("key already lost") << 0 << false << true << false << int(Cause::Doublon);
    QTest::newRow("pass already lost") << 1 << false << true << false << int(Cause::Doublon);
    QTest::newRow("key row gone") << 0 << false << false << true << int(Cause::Absente);
}

void TestClesPerdues::declarationRefusee() {
    QFETCH(int, sorte);
    QFETCH(bool, autreGestionnaire);
    QFETCH(bool, dejaPerdue);
    QFETCH(bool, inconnue);
    QFETCH(int, cause);
    // Id 999 has no key row, which plays the case of a key that is gone.
    const Cible cible = sorte == 1 ? Cible::passe(m_passe) : Cible::cle(inconnue ? 999 : m_cle);
    // A first declaration, so the second one below hits Doublon.
    if (dejaPerdue)
        QVERIFY(declarer(cible, m_gest, {}));
    const int avant = lignes("ClesPerdues");
    const int journalAvant = lignes("JournalModifs");
    const auto refus = declarer(cible, autreGestionnaire ? m_autreGest : m_gest, "encore");
    QVERIFY(!refus);
    QCOMPARE(int(refus.cause()), cause);
    // A refusal adds no loss row and no journal row.
    QCOMPARE(lignes("ClesPerdues"), avant);
    QCOMPARE(lignes("JournalModifs"), journalAvant);
}

void TestClesPerdues::remplacementFermeLaPerte() {
    QVERIFY(declarer(Cible::cle(m_cle), m_gest, {}, le(2)));
    {
        // cloreParRemplacement runs inside the caller's write transaction; nothing is kept until
        // valider().
        store::Transaction t(store::Transaction::Verrou::Ecriture);
        // Another serial than the one lost closes nothing.
        QCOMPARE(*cloreParRemplacement(Cible::cle(m_cle), "0000FFFF", "0000BBBB"), false);
        // The lowercase serial still matches 0000AAAA, so the match ignores case.
        QCOMPARE(*cloreParRemplacement(Cible::cle(m_cle), "0000aaaa", "0000BBBB"), true);
        QVERIFY(t.valider());
    }
    QVERIFY(!perteOuverte(Cible::cle(m_cle))->has_value());
    QCOMPARE(retrouver(Cible::cle(m_cle)).cause(), Cause::Absente);
    // With true, closed losses are listed and counted as replaced. With false, below, they are
    // left out.
    const auto liste = lister(m_gest, true);
    QVERIFY(liste);
    QCOMPARE(liste->nonRemplacees, 0);
    QCOMPARE(liste->remplacees, 1);
    QCOMPARE(liste->lignes.size(), 1);
    QCOMPARE(liste->lignes[0].serie, QString("0000AAAA"));
    QCOMPARE(liste->lignes[0].serieRemplacante, QString("0000BBBB"));
    QVERIFY(liste->lignes[0].remplacee.isValid());
    QCOMPARE(lister(m_gest, false)->lignes.size(), 0);
    // Closing by replacement is journaled as a change of the loss row, not its deletion.
    QCOMPARE(journalPertes(),
             QStringList({"CREATION 0000AAAA (12)", "MODIFICATION 0000AAAA (12)"}));
    // The replacing key, lost in its turn, is a loss of its own.
    store::executer("UPDATE Cles SET SERIALGRAVE = '0000BBBB' WHERE ID = ?", {m_cle});
    QVERIFY(declarer(Cible::cle(m_cle), m_gest, {}));
    QCOMPARE(lister(m_gest, true)->nonRemplacees, 1);
}

void TestClesPerdues::enregistrementDuRemplacantFermeLaPerte_data() {
    QTest::addColumn<bool>("passe");
    QTest::newRow("clé") << false;
    QTest::newRow("clé pass") << true;
}

// The record of the replacing key, in its own transaction, closes the loss and keeps the serial
// written in entry 10; programmed again later without a replacement, both stay.
void TestClesPerdues::enregistrementDuRemplacantFermeLaPerte() {
    QFETCH(bool, passe);
    const Cible cible = passe ? Cible::passe(m_passe) : Cible::cle(m_cle);
    const QString perdue = passe ? "0000EEEE" : "0000AAAA";
    QVERIFY(declarer(cible, m_gest, {}));
    // Records the replacing serial 0000BBBB over the lost key or pass key. entreeDix, when given,
    // is the serial written in entry 10.
    const auto enregistrer = [&](const QString& remplacee, std::optional<QString> entreeDix) {
        journal::Entree e = journal::nouvelleEntree(journal::Aboutissement::Programmee);
        e.idGest = m_gest;
        e.serie = "0000BBBB";
        e.serieRemplacee = remplacee;
        if (passe) {
            registrePass::PasseAEnregistrer p{"Gardien", "0000BBBB", {}, 2, 1, 0};
            return registrePass::enregistrerPasse(p, m_passe, m_gest, {}, e, entreeDix).issue ==
                   registrePass::Issue::Enregistree;
        }
        e.idAppart = m_appart;
        registreCles::CleAEnregistrer c{"0000BBBB", {}, 2, 1, 0, 0};
        return registreCles::enregistrerCle(c, m_cle, m_appart, m_cage, e, entreeDix).issue ==
               registreCles::Issue::Enregistree;
    };
    const QString table = passe ? "Pass" : "Cles";
    const auto entreeDixEnregistree = [&] {
        store::Requete q(QStringLiteral("SELECT SERIALREMPLACE FROM %1 WHERE ID = ?").arg(table),
                         {cible.id});
        // A "?" marks a missing row, so it can never equal a serial.
        return q.suivant() ? q.texte("SERIALREMPLACE") : QString("?");
    };
    // The lost serial, given both as the replaced one and in entry 10, closes the loss and is
    // stored in SERIALREMPLACE.
    QVERIFY(enregistrer(perdue, perdue));
    QVERIFY(!perteOuverte(cible)->has_value());
    QCOMPARE(entreeDixEnregistree(), perdue);
    QCOMPARE(lister(m_gest, true)->lignes.constFirst().serieRemplacante, QString("0000BBBB"));
    // Programmed again without a replacement: the stored serial stays, and the loss still counts
    // as replaced once.
    QVERIFY(enregistrer({}, std::nullopt));
    QCOMPARE(entreeDixEnregistree(), perdue);
    QCOMPARE(lister(m_gest, true)->remplacees, 1);
}

void TestClesPerdues::listeOrdreEtComptes() {
    qint32 cage = 0;
    site::residence(m_gest, "Le Parc", &cage);
    const qint32 appart = site::appartement(cage, "3B");
    const qint32 recente = site::cle(appart, "0000CCCC", 2, 5);
    const qint32 remplacee = site::cle(appart, "0000DDDD", 2, 5);
    qint32 cageVoisin = 0;
    site::residence(m_autreGest, "Ailleurs", &cageVoisin);
    // The other manager's key, declared below, must not appear in this manager's counts or lines.
    const qint32 duVoisin = site::cle(site::appartement(cageVoisin, "1"), "0000FFFF", 2, 5);

    QVERIFY(declarer(Cible::cle(m_cle), m_gest, "sac volé", le(2)));
    QVERIFY(declarer(Cible::cle(recente), m_gest, {}, le(5)));
    QVERIFY(declarer(Cible::passe(m_passe), m_gest, {}, le(1)));
    QVERIFY(declarer(Cible::cle(remplacee), m_gest, {}, le(4)));
    QVERIFY(declarer(Cible::cle(duVoisin), m_autreGest, {}, le(6)));
    {
        store::Transaction t(store::Transaction::Verrou::Ecriture);
        // Closes the loss of 0000DDDD, so it is counted as replaced and dropped from the open
        // list.
        QVERIFY(*cloreParRemplacement(Cible::cle(remplacee), "0000DDDD", "0000ABCD"));
        QVERIFY(t.valider());
    }

    const auto ouvertes = lister(m_gest, false);
    QVERIFY2(ouvertes, qPrintable(ouvertes.erreur()));
    // m_cle, recente and the pass key are open; the other manager's loss is not counted.
    QCOMPARE(ouvertes->nonRemplacees, 3);
    QCOMPARE(ouvertes->remplacees, 1);
    QStringList series;
    for (const PerteListee& p : ouvertes->lignes)
        series << p.serie;
    // A lost pass key opens many doors: first; then the newest declaration first.
    QCOMPARE(series, QStringList({"0000EEEE", "0000CCCC", "0000AAAA"}));
    const PerteListee& passe = ouvertes->lignes[0];
    QVERIFY(passe.cible.estPasse());
    QCOMPARE(passe.passe, QString("Gardien"));
    QCOMPARE(passe.type, std::optional<int>(2));
    QCOMPARE(passe.couleur, std::optional<int>(1));
    // The last line is m_cle, the oldest key declaration, after the pass key and recente.
    const PerteListee& cle = ouvertes->lignes[2];
    QCOMPARE(cle.residence, QString("Les Tilleuls"));
    QCOMPARE(cle.appart, QString("12"));
    QCOMPARE(cle.idAppart, m_appart);
    QCOMPARE(cle.commentaire, QString("sac volé"));
    QCOMPARE(cle.declaree, le(2));
    QVERIFY(cle.cleExiste);

    const auto toutes = lister(m_gest, true);
    QCOMPARE(toutes->lignes.size(), 4);
    // With replaced losses included, the replaced one comes after the open ones.
    QCOMPARE(toutes->lignes.last().serie, QString("0000DDDD"));
    QCOMPARE(toutes->lignes.last().serieRemplacante, QString("0000ABCD"));
}

// A lost pass key opens many doors: the pass key list shows it first, with its date.
void TestClesPerdues::passesPerduesEnTeteDeLeurListe() {
    store::inserer("Pass", {{"IDGEST", m_gest}, {"NOM", "Agence"}, {"SERIALGRAVE", "0000F001"}});
    store::inserer("Pass", {{"IDGEST", m_gest}, {"NOM", "Zélie"}, {"SERIALGRAVE", "0000F002"}});
    QVERIFY(declarer(Cible::passe(m_passe), m_gest, {}, le(2)));
    const auto passes = registrePass::listePasses(m_gest);
    QVERIFY(passes.ok());
    QStringList noms;
    for (const registrePass::PasseListee& p : passes.valeur)
        noms << p.nom + (p.perdue.isValid() ? " perdue" : "");
    // The lost pass key comes first, and only it carries a loss date.
    QCOMPARE(noms, QStringList({"Gardien perdue", "Agence", "Zélie"}));
    QCOMPARE(passes.valeur.first().perdue, le(2));
}

// A lost key whose row is deleted still opens doors: it stays listed, with its place as it was.
void TestClesPerdues::listeGardeLesNomsDUneCleSupprimee() {
    QVERIFY(declarer(Cible::cle(m_cle), m_gest, {}, le(2)));
    QVERIFY(store::executer("DELETE FROM Cles WHERE ID = ?", {m_cle}));
    // Both the key and its apartment rows are removed, yet the list below still names them.
    QVERIFY(store::executer("DELETE FROM Appart WHERE ID = ?", {m_appart}));
    const auto liste = lister(m_gest, false);
    QVERIFY(liste);
    QCOMPARE(liste->lignes.size(), 1);
    QCOMPARE(liste->lignes[0].residence, QString("Les Tilleuls"));
    QCOMPARE(liste->lignes[0].appart, QString("12"));
    QVERIFY(!liste->lignes[0].cleExiste);
}

void TestClesPerdues::refusDeLaBaseNeLaisseRien() {
    // The journal refuses: the declaration is not kept either.
    QVERIFY(EnvironnementTest::refuserDansLaBase("JournalModifs", "INSERT", "disque plein"));
    const auto refus = declarer(Cible::cle(m_cle), m_gest, {});
    QVERIFY(!refus);
    QCOMPARE(refus.cause(), Cause::Base);
    QVERIFY2(refus.erreur().contains("disque plein"), qPrintable(refus.erreur()));
    QCOMPARE(lignes("ClesPerdues"), 0);
    // Lifts the refusal, so the same declaration can now succeed.
    QVERIFY(EnvironnementTest::accepterDansLaBase("JournalModifs"));

    QVERIFY(declarer(Cible::cle(m_cle), m_gest, {}));
    // The deletion of the loss row is refused, so finding the key again must fail and leave
    // everything in place.
    QVERIFY(EnvironnementTest::refuserDansLaBase("ClesPerdues", "DELETE", "disque plein"));
    QCOMPARE(retrouver(Cible::cle(m_cle)).cause(), Cause::Base);
    QVERIFY(perteOuverte(Cible::cle(m_cle))->has_value());
    // Only the journal's CREATION row is there; the refused withdrawal left no journal row.
    QCOMPARE(journalPertes().size(), 1);
}

QTEST_MAIN(TestClesPerdues)
#include "TestClesPerdues.moc"
