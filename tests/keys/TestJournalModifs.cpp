// The journal of changes: one row per creation, change and deletion of a residence, door (with its
// central unit and terminal), apartment, authorisation with its doors, pass key's doors and
// account, written with the change, with the old and new values of the fields that changed and
// never a password; logins and failed logins; a refused change writes no row; the chain holds.
#include "EnvironnementTest.h"

#include "keys/RegistrePass.h"
#include "registry/Appartements.h"
#include "registry/Portes.h"
#include "registry/Residences.h"
#include "rights/Autorisations.h"
#include "shell/Comptes.h"
#include "shell/Demarrage.h"
#include "shell/Sauvegardes.h"
#include "store/JournalModifs.h"
#include "store/Journaux.h"
#include "store/Requete.h"

#include <QSysInfo>
#include <QTest>

using store::modifs::Entree;
namespace objets = store::modifs::objets;

namespace {
// The rows written since `depuis` (an identifier), oldest first.
QList<Entree> depuis(qint32 id) {
    // An empty filter reads every row, and lire returns them newest first, so prepending each kept
    // row puts the result oldest first.
    const auto lues = store::modifs::lire({});
    QList<Entree> entrees;
    // A failed read gives an empty list: the size checks in the tests then fail instead of reading
    // an absent value.
    if (!lues)
        return entrees;
    for (const Entree& e : *lues) {
        // Strictly greater: the row whose identifier is `depuis` is left out, and depuis(0)
        // returns every row.
        if (e.id > id)
            entrees.prepend(e);
    }
    return entrees;
}

// The identifier of the newest row, or 0 when the journal is empty or unreadable; the tests take
// it before acting so that depuis() returns only the rows their own calls wrote.
qint32 dernier() {
    store::modifs::Filtre f;
    // With lire's newest-first order, a limit of one keeps only the newest row.
    f.limite = 1;
    const auto lues = store::modifs::lire(f);
    return lues && !lues->isEmpty() ? lues->first().id : 0;
}

// "FIELD:old>new" for each change of an entry, in its order.
QStringList changements(const Entree& e) {
    QStringList liste;
    // A field NOM going from empty to "Les Tilleuls" gives "NOM:>Les Tilleuls"; a creation has
    // empty old values, and a deletion has empty new ones.
    for (const auto& [champ, avant, apres] : e.changements)
        liste << champ + ":" + avant + ">" + apres;
    return liste;
}
} // namespace

// Each slot starts from a fresh database built by init(), and cleanup() drops it, so row counts in
// one slot never include rows from another.
class TestJournalModifs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_env.reset(); }

    void residence();
    void porteCentraleEtTerminal();
    void appartements();
    void autorisationEtSesPortes();
    void portesDUneClePass();
    void compteSansSonMotDePasse();
    void connexionsEtEchecs();
    void changementRefuseSansLigne();
    void sauvegardeNoteLesDernieresEmpreintes();
    void alterationSignaleeAuDemarrage();

private:
    std::unique_ptr<EnvironnementTest> m_env;
    // The manager created in init(); the journal rows are expected to carry this id.
    qint32 m_gest = 0;
    // The residence created in init(), along with its stair, m_cage.
    qint32 m_res = 0;
    qint32 m_cage = 0;
};

void TestJournalModifs::init() {
    m_env = std::make_unique<EnvironnementTest>();
    // The database must be started before the manager and residence can be created.
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    // The author set here is what residence() later finds in idGest and gestionnaire of the
    // creation row.
    store::modifs::definirAuteur(m_gest, "claire");
    const auto creee =
        registre::creerResidence(m_gest, {0, "Les Tilleuls", "1 rue", "", "75001", "Paris", ""});
    QVERIFY(creee);
    m_res = creee->id;
    m_cage = creee->idCage;
}

void TestJournalModifs::residence() {
    // The creation in init: who, which desk, what, and the fields it was given.
    store::modifs::Filtre f;
    // Filtering on the residence leaves only the creation written by init().
    f.idRes = m_res;
    const auto lignes = store::modifs::lire(f);
    QVERIFY(lignes);
    QCOMPARE(lignes->size(), 1);
    const Entree& creation = lignes->first();
    QCOMPARE(creation.action, QString("CREATION"));
    QCOMPARE(creation.objet, objets::kResidence);
    QCOMPARE(creation.idObjet, m_res);
    QCOMPARE(creation.idGest, m_gest);
    QCOMPARE(creation.gestionnaire, QString("claire"));
    // The desk is the machine's host name.
    QCOMPARE(creation.poste, QSysInfo::machineHostName());
    QCOMPARE(creation.nom, QString("Les Tilleuls"));
    QVERIFY(changements(creation).contains("NOM:>Les Tilleuls"));
    QVERIFY(changements(creation).contains("VILLE:>Paris"));
    // A one-hour tolerance: the test only checks that the UTC time is current.
    QVERIFY(qAbs(creation.dateHeure.secsTo(QDateTime::currentDateTimeUtc())) < 3600);

    const qint32 avant = dernier();
    QVERIFY(registre::modifierResidence({m_res, "Les Érables", "1 rue", "", "75001", "Lyon", ""}));
    // Saved again without a change: no row.
    QVERIFY(registre::modifierResidence({m_res, "Les Érables", "1 rue", "", "75001", "Lyon", ""}));
    QVERIFY(registre::supprimerResidence(m_res));
    const QList<Entree> suite = depuis(avant);
    QCOMPARE(suite.size(), 2);
    QCOMPARE(suite.at(0).action, QString("MODIFICATION"));
    QCOMPARE(changements(suite.at(0)),
             QStringList({"NOM:Les Tilleuls>Les Érables", "VILLE:Paris>Lyon"}));
    QCOMPARE(suite.at(1).action, QString("SUPPRESSION"));
    QCOMPARE(suite.at(1).nom, QString("Les Érables"));
    // A deletion keeps the old value and leaves the new one empty.
    QVERIFY(changements(suite.at(1)).contains("NOM:Les Érables>"));
}

void TestJournalModifs::porteCentraleEtTerminal() {
    qint32 avant = dernier();
    // A single door creation writes three rows: central unit, then terminal, then door.
    const auto porte = registre::creerPorte(m_gest, m_res, "Centrale Hall",
                                            {0, 0, "Hall", "0A0B0C0D", true, false});
    QVERIFY(porte);
    QList<Entree> suite = depuis(avant);
    QStringList genres;
    for (const Entree& e : suite) {
        genres << e.objet;
        QCOMPARE(e.action, QString("CREATION"));
        QCOMPARE(e.idRes, m_res);
    }
    QCOMPARE(genres, QStringList({objets::kCentrale, objets::kTerminal, objets::kPorte}));
    // The first row is the central unit, and its SERIE holds the code given to the door.
    QVERIFY(changements(suite.at(0)).contains("SERIE:>0A0B0C0D"));

    avant = dernier();
    // The door is copied and both its name and its code are changed, so the changes split across
    // two objects.
    registre::Porte modifiee = *porte;
    modifiee.nom = "Hall A";
    modifiee.code = "01020304";
    QVERIFY(registre::modifierPorte(m_res, modifiee));
    QVERIFY(registre::supprimerPorte(porte->id, porte->idCentrale));
    suite = depuis(avant);
    // Four rows: the door's NOM, the central unit's SERIE, the door's deletion and the central
    // unit's deletion; no terminal row is written on this path.
    QCOMPARE(suite.size(), 4);
    QCOMPARE(changements(suite.at(0)), QStringList{"NOM:Hall>Hall A"});
    QCOMPARE(suite.at(1).objet, objets::kCentrale);
    QCOMPARE(changements(suite.at(1)), QStringList{"SERIE:0A0B0C0D>01020304"});
    QCOMPARE(suite.at(2).action, QString("SUPPRESSION"));
    QCOMPARE(suite.at(2).objet, objets::kPorte);
    QCOMPARE(suite.at(2).idRes, m_res);
    QCOMPARE(suite.at(3).objet, objets::kCentrale);
}

void TestJournalModifs::appartements() {
    qint32 avant = dernier();
    // An id of 0 asks for a new apartment.
    const auto id = registre::creerAppartement({0, m_cage, "12", "", 0});
    QVERIFY(id);
    QVERIFY(registre::modifierAppartement({*id, m_cage, "12 bis", "au fond", 0}));
    QVERIFY(registre::supprimerAppartement(*id));
    // A series of two apartments writes a single row named "2 appartements", and its NOM lists
    // them joined by ", ".
    QVERIFY(registre::creerAppartementsEnSerie(m_cage, {"A1", "A2"}));
    const QList<Entree> suite = depuis(avant);
    QCOMPARE(suite.size(), 4);
    for (const Entree& e : suite) {
        QCOMPARE(e.objet, objets::kAppartement);
        QCOMPARE(e.idRes, m_res);
    }
    QCOMPARE(suite.at(0).action, QString("CREATION"));
    // COMMENTS goes from empty to the new text, listed after NOM.
    QCOMPARE(changements(suite.at(1)), QStringList({"NOM:12>12 bis", "COMMENTS:>au fond"}));
    QCOMPARE(suite.at(2).action, QString("SUPPRESSION"));
    QCOMPARE(suite.at(3).nom, QString("2 appartements"));
    QVERIFY(changements(suite.at(3)).contains("NOM:>A1, A2"));
}

void TestJournalModifs::autorisationEtSesPortes() {
    const auto hall = registre::creerPorte(m_gest, m_res, "C1", {0, 0, "Hall", "1", true, false});
    // The final true flags this door as HF, which the journal shows as "HF 1".
    const auto cave = registre::creerPorte(m_gest, m_res, "C2", {0, 0, "Cave", "2", true, true});
    QVERIFY(hall && cave);
    const qint32 avant = dernier();
    const auto id =
        enregistrerAutorisation(m_gest, m_res, 0, "Résidents", {{hall->id, true, false}});
    QVERIFY(id);
    QVERIFY(enregistrerAutorisation(m_gest, m_res, *id, "Résidents",
                                    {{hall->id, true, false}, {cave->id, true, true}}));
    QVERIFY(supprimerAutorisation(*id));
    const QList<Entree> suite = depuis(avant);
    QCOMPARE(suite.size(), 3);
    QCOMPARE(suite.at(0).objet, objets::kAutorisation);
    QCOMPARE(suite.at(0).idRes, m_res);
    QVERIFY(changements(suite.at(0)).contains("PORTES:>Hall (prox 1, HF 0)"));
    // A changed authorisation changes what keys open: its doors before and after.
    QCOMPARE(changements(suite.at(1)),
             QStringList{"PORTES:Hall (prox 1, HF 0)>Cave (prox 1, HF 1), Hall (prox 1, HF 0)"});
    QCOMPARE(suite.at(2).action, QString("SUPPRESSION"));
    QCOMPARE(suite.at(2).idRes, m_res);
}

void TestJournalModifs::portesDUneClePass() {
    const auto hall = registre::creerPorte(m_gest, m_res, "C1", {0, 0, "Hall", "1", true, false});
    const auto cave = registre::creerPorte(m_gest, m_res, "C2", {0, 0, "Cave", "2", true, false});
    QVERIFY(hall && cave);
    const qint32 avant = dernier();
    const registrePass::PasseAEnregistrer passe{"Pompiers", "00A1B2C3", "", 13, 1, 0};
    // An idPass of 0 creates the pass key with the Hall as its only door.
    const auto cree = registrePass::enregistrerPasse(passe, 0, m_gest, {hall->id}, std::nullopt);
    QCOMPARE(cree.issue, registrePass::Issue::Enregistree);
    QCOMPARE(
        registrePass::enregistrerPasse(passe, cree.idPass, m_gest, {cave->id}, std::nullopt).issue,
        registrePass::Issue::Enregistree);
    // An empty result from supprimerPasse means it succeeded.
    QVERIFY(registrePass::supprimerPasse(cree.idPass).isEmpty());
    const QList<Entree> suite = depuis(avant);
    QCOMPARE(suite.size(), 3);
    QCOMPARE(suite.at(0).objet, objets::kPortesPass);
    QCOMPARE(suite.at(0).nom, QString("Pompiers"));
    // The three rows trace the doors: none to Hall, Hall to Cave, Cave to none.
    QCOMPARE(changements(suite.at(0)), QStringList{"PORTES:>Hall"});
    QCOMPARE(changements(suite.at(1)), QStringList{"PORTES:Hall>Cave"});
    QCOMPARE(changements(suite.at(2)), QStringList{"PORTES:Cave>"});
}

void TestJournalModifs::compteSansSonMotDePasse() {
    const qint32 avant = dernier();
    Compte c;
    c.identifiant = "lea.d";
    // A hash that must never reach the journal; the loop below looks for its marker in every
    // value.
    c.hache = "$argon2id$secret-hash";
    c.nom = "Durand";
    const auto id = creerCompte(c);
    QVERIFY(id);
    c.nom = "Durand-Petit";
    QVERIFY(modifierCompte(*id, c));
    // A reset by identifier writes a fixed label in place of the password.
    QVERIFY(reinitialiserMotDePasse("lea.d", "neuf1"));
    QCOMPARE(*changerMotDePasse(*id, "neuf1", "neuf2"), ChangementMotDePasse::Fait);
    const QList<Entree> suite = depuis(avant);
    QCOMPARE(suite.size(), 4);
    for (const Entree& e : suite) {
        QCOMPARE(e.objet, objets::kCompte);
        QCOMPARE(e.idObjet, *id);
        for (const auto& [champ, ancien, nouveau] : e.changements) {
            // Every field of every row is checked: no PWD field, and no old or new value holding
            // the hash.
            QVERIFY2(champ != "PWD" && !ancien.contains("argon2") && !nouveau.contains("argon2"),
                     qPrintable(champ));
        }
    }
    QVERIFY(changements(suite.at(0)).contains("USER:>lea.d"));
    QCOMPARE(changements(suite.at(1)), QStringList{"NOM:Durand>Durand-Petit"});
    QCOMPARE(changements(suite.at(2)),
             QStringList{"MOT DE PASSE:>réinitialisé en ligne de commande"});
    QCOMPARE(changements(suite.at(3)), QStringList{"MOT DE PASSE:>changé"});
}

void TestJournalModifs::connexionsEtEchecs() {
    const qint32 avant = dernier();
    // Both attempts use the same fixed UTC time.
    const QDateTime t0(QDate(2026, 5, 6), QTime(8, 0), Qt::UTC);
    // The call returns a value even for an unknown account; the failure shows only in the journal.
    QVERIFY(connecterCompte("inconnu", "abcd", t0));
    QCOMPARE(connecterCompte("claire", "secret1", t0)->id, m_gest);
    const QList<Entree> suite = depuis(avant);
    QCOMPARE(suite.size(), 2);
    QCOMPARE(suite.at(0).action, QString("ECHEC_CONNEXION"));
    QCOMPARE(suite.at(0).gestionnaire, QString("inconnu"));
    // An unknown account has no id, so the row has 0 and keeps the name as it was typed.
    QCOMPARE(suite.at(0).idGest, 0);
    QCOMPARE(suite.at(1).action, QString("CONNEXION"));
    QCOMPARE(suite.at(1).idGest, m_gest);
    QCOMPARE(suite.at(1).gestionnaire, QString("claire"));
}

void TestJournalModifs::changementRefuseSansLigne() {
    // A name taken: refused, nothing written, no row.
    QVERIFY(registre::creerResidence(m_gest, {0, "Autre", "", "", "", "", ""}));
    const qint32 apres = dernier();
    // "autre" differs from "Autre" only in case and is still refused, so the name comparison
    // ignores case.
    QCOMPARE(registre::creerResidence(m_gest, {0, "autre", "", "", "", "", ""}).cause(),
             store::Cause::Doublon);
    // The newest identifier is unchanged, so the refused creation wrote no row.
    QCOMPARE(dernier(), apres);
    // The database refuses the journal's row: the change is not kept either.
    QVERIFY(EnvironnementTest::refuserDansLaBase("JournalModifs", "INSERT", "disque plein"));
    QVERIFY(!registre::modifierResidence({m_res, "Refusée", "", "", "", "", ""}));
    QVERIFY(EnvironnementTest::accepterDansLaBase("JournalModifs"));
    // The name is still the one from init(), so the modification was rolled back.
    QCOMPARE(*registre::NomResidence(m_res), QString("Les Tilleuls"));
    const auto v = store::journaux::verifier("JournalModifs");
    // The chain still verifies after the refused insert.
    QVERIFY(v && *v);
}

void TestJournalModifs::sauvegardeNoteLesDernieresEmpreintes() {
    // The key journal is empty here: it has no hash to record.
    QVERIFY(store::journaux::derniereEmpreinte("JournalCles")->isEmpty());
    // The hash is read before the backup, since the backup then appends its own row.
    const QString avantModifs = *store::journaux::derniereEmpreinte("JournalModifs");
    const QString cible =
        m_env->chemin(EnvironnementTest::surServeur() ? "copie.dump" : "copie.mdb");
    QString detail;
    QVERIFY2(SauvegarderBaseCourante(cible, &detail), qPrintable(detail));
    // The newest row of all is the one the backup wrote.
    const Entree sauvegarde = depuis(0).last();
    QCOMPARE(sauvegarde.action, QString("SAUVEGARDE"));
    QCOMPARE(sauvegarde.objet, objets::kBase);
    QCOMPARE(changements(sauvegarde),
             QStringList({"FICHIER:>" + cible, "EMPREINTE JournalModifs:>" + avantModifs}));
}

void TestJournalModifs::alterationSignaleeAuDemarrage() {
    // On an unaltered journal, the check shows no message.
    verifierJournaux();
    QVERIFY(m_env->dialogues.messages.isEmpty());
    // Someone with the database takes the refusal off and edits the first row.
    QVERIFY(store::executer(EnvironnementTest::surServeur()
                                ? "DROP TRIGGER fige_JournalModifs ON JournalModifs"
                                : "DROP TRIGGER fige_JournalModifs_maj"));
    QVERIFY(store::executer("UPDATE JournalModifs SET NOM = 'Autre' WHERE ID = 1"));
    verifierJournaux();
    // The check names the altered journal and the first row whose chain breaks.
    QCOMPARE(m_env->dialogues.textes(),
             QStringList{"Le journal JournalModifs a été modifié en dehors de Portiva à partir "
                         "de la ligne 1.\r\nLancez portiva-base --verify pour le détail, et "
                         "comparez avec votre dernière sauvegarde."});
}

// QTEST_MAIN supplies main(), which runs every private slot with init() and cleanup() around it.
QTEST_MAIN(TestJournalModifs)
#include "TestJournalModifs.moc"
