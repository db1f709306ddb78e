// The journal rows the three key screens write, against the emulated programmer on the in-memory
// line: one row for each attempt that reached the key, with its outcome and codes; the key's row
// and its journal row in one transaction when the database refuses either; the history kept when
// the key, the pass key, the apartment or the residence is deleted; the pass key's
// "Historique".
#include "BancSerie.h"
#include "EnvironnementTest.h"
#include "PassageCycle.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"
#include "SortesCles.h"

#include "keys/Ecrans.h"
#include "keys/Journal.h"
#include "keys/PTV0007.h"
#include "keys/PTV0009.h"
#include "keys/PTV0016.h"
#include "keys/VueJournal.h"
#include "registry/Appartements.h"
#include "registry/Residences.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "store/Requete.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using journal::Aboutissement;

namespace {

// Stands for the screens the key screens go back to.
class EcranRetour : public Ecran {};

// A key that acknowledges every write of its memory and keeps none: read back, it holds what it
// held before.
class CleOublieuse : public progsim::CleEmulee {
public:
    explicit CleOublieuse(std::shared_ptr<progsim::CleMemoire> cle)
        : m_cle(std::move(cle)) {}
    quint8 octetType() const override { return m_cle->octetType(); }
    QByteArray serie() const override { return m_cle->serie(); }
    bool lireUnite(int unite, QByteArray& seize) override { return m_cle->lireUnite(unite, seize); }
    bool ecrireUnite(int, const QByteArray&) override { return true; }
    bool ecrireEnregistrementHf(const QByteArray& enregistrement) override {
        return m_cle->ecrireEnregistrementHf(enregistrement);
    }

private:
    std::shared_ptr<progsim::CleMemoire> m_cle;
};

QStringList suite(int premier, int nombre) {
    QStringList codes;
    for (int i = 0; i < nombre; ++i)
        codes << QString("3000%1").arg(premier + i, 4, 10, QChar('0'));
    return codes;
}

// The journal rows of key `serie` on the resident key screens or on the pass key screen, newest
// first.
QList<journal::Entree> lignesJournal(const QString& ecran, const QString& serie) {
    const auto lignes =
        ecran == "PTV0009" ? journal::historiquePass(0, serie) : journal::historiqueCle(0, serie);
    return lignes ? *lignes : QList<journal::Entree>();
}

} // namespace

class TestJournalProgrammation : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void uneLigneParTentative_data();
    void uneLigneParTentative();
    void baseRefusantLaCleOuLeJournal_data();
    void baseRefusantLaCleOuLeJournal();
    void remplacementRefuse_data();
    void remplacementRefuse();
    void suppressionsGardentLHistorique_data();
    void suppressionsGardentLHistorique();
    void historiqueDuPasse();

private:
    // Lays a Mifare key holding `canons` on the programmer (a forgetful one when `oublieuse`).
    std::shared_ptr<progsim::CleMemoire> poser(const QString& serie, const QStringList& canons,
                                               bool oublieuse = false);
    // Runs screen `ecran` up to the write of the key on the programmer; `idEnregistre` is the
    // recorded key or pass key it opens (0: a new one).
    void programmer(const QString& ecran, qint32 idEnregistre = 0);
    void ouvrirPasse(qint32 idPass);
    void tick();
    // "Programmer la clé" on the pass key screen, and the write it starts.
    void cliquerProgrammer();
    QString aide() { return enfant<QLabel>(ecranCourant(), "lblAide")->text(); }
    // The row the key's screen recorded (0: none), in Cles or Pass.
    qint32 cleEnregistree(const QString& ecran, const QString& serie);

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<BancSerie> m_banc;
    progsim::Emulateur* m_emulateur = nullptr;
    qint32 m_gest = 0, m_res = 0, m_cage = 0, m_appart = 0, m_autoris = 0, m_hall = 0;
};

void TestJournalProgrammation::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    etat().TimingFactor = kFacteurLarge;
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    m_res = site::residence(m_gest, "Les Tilleuls", &m_cage);
    m_hall = site::porte(m_gest, m_res, "Hall", true, false, "11111111");
    const qint32 parking = site::porte(m_gest, m_res, "Parking", true, true, "22222222");
    m_autoris = site::autorisation(m_gest, "Résidents", m_res, {{m_hall, 1, 0}, {parking, 1, 1}});
    m_appart = site::appartement(m_cage, "A1");
    Declaration& d = etat();
    d.IdGest = m_gest;
    d.IdRes = m_res;
    d.IdCage = m_cage;
    d.IdAppart = m_appart;
    d.IdCle = 0;
    d.IdPass = 0;
    d.OrigineEcranCle = 0;
    d.AspectBravena = false;
    Navigation::instance().reinitialiser();
    enregistrerEcransKeys();
    Navigation::instance().enregistrer("PTV0006", [] { return new EcranRetour; });
    Navigation::instance().enregistrer("PTV0008", [] { return new EcranRetour; });
    m_banc = std::make_unique<BancSerie>(BancSerie::Ligne::Memoire);
    m_emulateur = &m_banc->emulateur(1);
}

void TestJournalProgrammation::cleanup() {
    Navigation::instance().reinitialiser();
    QTest::qWait(0);
    m_banc.reset();
    m_env.reset();
}

std::shared_ptr<progsim::CleMemoire>
TestJournalProgrammation::poser(const QString& serie, const QStringList& canons, bool oublieuse) {
    progsim::DescriptionCle d;
    d.sorte = "mifare";
    d.serie = serie;
    d.couleur = 3;
    d.canons = canons;
    QString erreur;
    auto cle = progsim::fabriquerCle(d, &erreur);
    if (!cle)
        qWarning() << "clé non fabriquée:" << erreur;
    if (oublieuse)
        m_emulateur->poserCle(std::make_shared<CleOublieuse>(cle));
    else
        m_emulateur->poserCle(cle);
    return cle;
}

void TestJournalProgrammation::cliquerProgrammer() {
    auto* e = qobject_cast<EcranCle*>(ecranCourant());
    QVERIFY(e);
    const std::weak_ptr<CycleLecture> suivi = e->cycle().weak_from_this();
    QTest::mouseClick(enfant<QPushButton>(e, "CmdEnregistrer"), Qt::LeftButton);
    QVERIFY(attendreRepos(suivi));
}

void TestJournalProgrammation::tick() {
    if (auto* e = qobject_cast<EcranCle*>(ecranCourant())) {
        e->cycle().arreter();
        passer(e->cycle());
    }
    QTest::qWait(0);
}

void TestJournalProgrammation::ouvrirPasse(qint32 idPass) {
    etat().IdPass = idPass;
    auto* e = qobject_cast<PTV0009*>(Navigation::instance().ouvrir("PTV0009"));
    QVERIFY(e);
    e->cycle().arreter();
}

void TestJournalProgrammation::programmer(const QString& ecran, qint32 idEnregistre) {
    if (ecran == "PTV0007") {
        etat().IdCle = idEnregistre;
        QVERIFY(Navigation::instance().ouvrir("PTV0007"));
        tick();
        auto* liste = enfant<QComboBox>(ecranCourant(), "CmbAutorisation");
        liste->setCurrentIndex(liste->findText("Résidents"));
        // The key is laid: the tick reads it, writes it and records it.
        tick();
    } else if (ecran == "PTV0016") {
        QVERIFY(Navigation::instance().ouvrir("PTV0016"));
        auto* liste = enfant<QComboBox>(ecranCourant(), "CmbAutorisation");
        liste->setCurrentIndex(liste->findText("Résidents"));
        tick();
        tick();
    } else {
        ouvrirPasse(idEnregistre);
        if (idEnregistre == 0) {
            taper(enfant<QLineEdit>(ecranCourant(), "TxtNom"), "Gardien");
            auto* grille = enfant<QTableWidget>(ecranCourant(), "MsgPassElt");
            QTableWidgetItem* cellule = grille->item(0, 2);
            QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                              grille->visualItemRect(cellule).center());
        }
        for (int i = 0; i < 5 && aide() != "Appuyez sur 'programmer la clé'"; ++i)
            tick();
        QCOMPARE(aide(), QString("Appuyez sur 'programmer la clé'"));
        cliquerProgrammer();
    }
}

qint32 TestJournalProgrammation::cleEnregistree(const QString& ecran, const QString& serie) {
    store::Requete q(QString("SELECT ID FROM %1 WHERE SERIALGRAVE = ?")
                         .arg(ecran == "PTV0009" ? "Pass" : "Cles"),
                     {serie});
    return q.suivant() ? q.entier("ID") : 0;
}

void TestJournalProgrammation::uneLigneParTentative_data() {
    QTest::addColumn<QString>("ecran");
    QTest::addColumn<QStringList>("dansCle");
    QTest::addColumn<QString>("panne");
    QTest::addColumn<QString>("resultat");
    const QStringList deux = suite(1, 2);
    const auto code = journal::codeAboutissement;
    for (const QString ecran : {"PTV0007", "PTV0016", "PTV0009"}) {
        const QByteArray nom = ecran.toLatin1();
        QTest::newRow(nom + " programmée")
            << ecran << deux << "" << code(Aboutissement::Programmee);
        QTest::newRow(nom + " écriture refusée")
            << ecran << deux << "lecture seule" << code(Aboutissement::EchecEcriture);
        QTest::newRow(nom + " relue différente")
            << ecran << deux << "oublieuse" << code(Aboutissement::EcartVerification);
        // Ten codes in the key: one more is refused before anything is written.
        QTest::newRow(nom + " plus de dix")
            << ecran << suite(1, 10) << "" << code(Aboutissement::LimiteDix);
    }
}

// Each attempt leaves one row: its outcome, the key, the codes to write and those it held, the
// manager, the screen and the apartment or pass key; the key's row only when it was programmed.
void TestJournalProgrammation::uneLigneParTentative() {
    QFETCH(QString, ecran);
    QFETCH(QStringList, dansCle);
    QFETCH(QString, panne);
    QFETCH(QString, resultat);
    const QDateTime debut = QDateTime::currentDateTimeUtc().addMSecs(-1);
    auto cle = poser("0A0B0C0D", dansCle, panne == "oublieuse");
    if (panne == "lecture seule") {
        const auto verrou = m_emulateur->verrouiller();
        cle->definirLectureSeule(57);
        cle->definirLectureSeule(58);
    }
    programmer(ecran);

    QCOMPARE(compterLignes("JournalCles"), 1);
    const QList<journal::Entree> lignes = lignesJournal(ecran, "0A0B0C0D");
    QCOMPARE(lignes.size(), 1);
    const journal::Entree& e = lignes.first();
    QCOMPARE(e.resultat, resultat);
    QCOMPARE(e.ecran, ecran);
    QCOMPARE(e.idGest, m_gest);
    QCOMPARE(e.gestionnaire, QString("claire"));
    QCOMPARE(e.serie, QString("0A0B0C0D"));
    QCOMPARE(e.type, 2);
    QCOMPARE(e.couleur, QString("3"));
    QCOMPARE(e.codesAvant, dansCle.join(' '));
    QVERIFY(e.serieRemplacee.isEmpty());
    QVERIFY2(e.dateHeure.isValid() && e.dateHeure.timeSpec() == Qt::UTC, qPrintable(e.resultat));
    QVERIFY(e.dateHeure >= debut && e.dateHeure <= QDateTime::currentDateTimeUtc());
    const qint32 enregistree = cleEnregistree(ecran, "0A0B0C0D");
    QCOMPARE(enregistree != 0, resultat == journal::codeAboutissement(Aboutissement::Programmee));
    if (ecran == "PTV0009") {
        // The pass key's door: the Hall, first of the manager's doors by residence and name.
        QCOMPARE(e.codesProx, QString("11111111"));
        QCOMPARE(e.codesHf, QString());
        QCOMPARE(e.pass, QString("Gardien"));
        QCOMPARE(e.idPass, enregistree);
        QCOMPARE(e.idAppart, 0);
    } else {
        QCOMPARE(e.codesProx, QString("11111111 22222222"));
        QCOMPARE(e.codesHf, QString("22222222"));
        QCOMPARE(e.idAutoris, m_autoris);
        QCOMPARE(e.autorisation, QString("Résidents"));
        QCOMPARE(e.idAppart, m_appart);
        QCOMPARE(e.appart, QString("A1"));
        QCOMPARE(e.residence, QString("Les Tilleuls"));
        QCOMPARE(e.idCle, enregistree);
    }
}

void TestJournalProgrammation::baseRefusantLaCleOuLeJournal_data() {
    QTest::addColumn<QString>("ecran");
    QTest::addColumn<QString>("table");
    for (const QString ecran : {"PTV0007", "PTV0016", "PTV0009"}) {
        const QString table = ecran == "PTV0009" ? "Pass" : "Cles";
        QTest::newRow(qPrintable(ecran + " refuse " + table)) << ecran << table;
        QTest::newRow(qPrintable(ecran + " refuse le journal")) << ecran << "JournalCles";
    }
}

// The key's row and its journal row are one transaction: when the database refuses either,
// neither is written, and the refusal has its own row.
void TestJournalProgrammation::baseRefusantLaCleOuLeJournal() {
    QFETCH(QString, ecran);
    QFETCH(QString, table);
    const QString condition = table == "JournalCles" ? "NEW.RESULTAT = 'PROGRAMMEE'" : QString();
    QVERIFY(EnvironnementTest::refuserDansLaBase(table, "INSERT", "refus du test", condition));
    auto cle = poser("0A0B0C0D", {});
    programmer(ecran);
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QVERIFY2(m_env->dialogues.textes().constFirst().contains("refus du test"),
             qPrintable(m_env->dialogues.textes().constFirst()));
    QCOMPARE(cleEnregistree(ecran, "0A0B0C0D"), 0);
    QCOMPARE(compterLignes("JournalCles"), 1);
    const QList<journal::Entree> lignes = lignesJournal(ecran, "0A0B0C0D");
    QCOMPARE(lignes.size(), 1);
    QCOMPARE(lignes.first().resultat, journal::codeAboutissement(Aboutissement::RefusBase));
    QCOMPARE(lignes.first().idCle, 0);
    QCOMPARE(lignes.first().idPass, 0);
    QCOMPARE(lignes.first().serie, QString("0A0B0C0D"));
    QVERIFY(!lignes.first().codesProx.isEmpty());
}

void TestJournalProgrammation::remplacementRefuse_data() {
    QTest::addColumn<QString>("ecran");
    QTest::newRow("clé unique") << "PTV0007";
    QTest::newRow("clé pass") << "PTV0009";
}

// Refusing to replace the recorded key by the key laid leaves one row naming both keys, and
// neither the key nor its row changed.
void TestJournalProgrammation::remplacementRefuse() {
    QFETCH(QString, ecran);
    qint32 id = 0;
    if (ecran == "PTV0007") {
        id = site::cle(m_appart, "7F3A0001", m_autoris);
    } else {
        id = store::inserer("Pass", {{"IDGEST", m_gest},
                                     {"NOM", "Gardien"},
                                     {"SERIALGRAVE", "7F3A0001"},
                                     {"SERIALTAG", "7F3A0001"},
                                     {"TYPE", 2},
                                     {"COULEUR", "3"},
                                     {"HF", 0},
                                     {"IDPLAGE", -1}});
        store::executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)", {id, m_hall});
    }
    auto cle = poser("0A0B0C0D", suite(1, 1));
    m_env->dialogues.reponses.enqueue(Reponse::Non);
    if (ecran == "PTV0007") {
        etat().IdCle = id;
        QVERIFY(Navigation::instance().ouvrir("PTV0007"));
    } else {
        ouvrirPasse(id);
    }
    tick();
    tick();
    QCOMPARE(m_env->dialogues.textes(), QStringList{TexteRemplacement("7F3A0001", "0A0B0C0D")});
    QCOMPARE(nomEcranCourant(), ecran == "PTV0007" ? QString("PTV0006") : QString("PTV0008"));
    QCOMPARE(cleEnregistree(ecran, "7F3A0001"), id);
    QCOMPARE(compterLignes("JournalCles"), 1);
    const QList<journal::Entree> lignes = lignesJournal(ecran, "0A0B0C0D");
    QCOMPARE(lignes.size(), 1);
    const journal::Entree& e = lignes.first();
    QCOMPARE(e.resultat, journal::codeAboutissement(Aboutissement::RemplacementRefuse));
    QCOMPARE(e.serie, QString("0A0B0C0D"));
    QCOMPARE(e.serieRemplacee, QString("7F3A0001"));
    QCOMPARE(e.codesAvant, suite(1, 1).join(' '));
    QCOMPARE(ecran == "PTV0007" ? e.idCle : e.idPass, id);
    QCOMPARE(e.ecran, ecran);
}

void TestJournalProgrammation::suppressionsGardentLHistorique_data() {
    QTest::addColumn<QString>("ecran");
    QTest::addColumn<QString>("supprime");
    QTest::newRow("la clé") << "PTV0007"
                            << "clé";
    QTest::newRow("la clé pass") << "PTV0009"
                                 << "clé";
    QTest::newRow("l'appartement") << "PTV0007"
                                   << "appartement";
    QTest::newRow("la résidence") << "PTV0007"
                                  << "résidence";
}

// Deleting the key, the pass key, the apartment or the residence keeps the journal with the
// names as they were.
void TestJournalProgrammation::suppressionsGardentLHistorique() {
    QFETCH(QString, ecran);
    QFETCH(QString, supprime);
    auto cle = poser("0A0B0C0D", {});
    programmer(ecran);
    const qint32 id = cleEnregistree(ecran, "0A0B0C0D");
    QVERIFY(id != 0);
    const QList<journal::Entree> avant = lignesJournal(ecran, "0A0B0C0D");
    QCOMPARE(avant.size(), 1);

    if (supprime == "résidence") {
        QVERIFY(registre::supprimerResidence(m_res));
        QCOMPARE(compterLignes("Residence", "ID = ?", {m_res}), 0);
    } else if (supprime == "appartement") {
        QVERIFY(registre::supprimerAppartement(m_appart));
        QCOMPARE(compterLignes("Appart", "ID = ?", {m_appart}), 0);
    } else {
        if (ecran == "PTV0007") {
            etat().IdCle = id;
            QVERIFY(Navigation::instance().ouvrir("PTV0007"));
        } else {
            ouvrirPasse(id);
        }
        m_env->dialogues.reponses.enqueue(Reponse::Ok);
        const char* bouton = ecran == "PTV0007" ? "CmdSupprimerCle" : "CmdSupprimer";
        QTest::mouseClick(enfant<QPushButton>(ecranCourant(), bouton), Qt::LeftButton);
    }
    QCOMPARE(cleEnregistree(ecran, "0A0B0C0D"), 0);
    const QList<journal::Entree> apres = lignesJournal(ecran, "0A0B0C0D");
    QCOMPARE(apres.size(), 1);
    QCOMPARE(apres.first().resultat, avant.first().resultat);
    QCOMPARE(apres.first().idCle, avant.first().idCle);
    QCOMPARE(apres.first().idPass, avant.first().idPass);
    QCOMPARE(apres.first().residence, avant.first().residence);
    QCOMPARE(apres.first().appart, avant.first().appart);
    QCOMPARE(apres.first().pass, avant.first().pass);
    if (ecran == "PTV0007")
        QCOMPARE(journal::historiqueAppartement(m_appart)->size(), 1);
}

// "Historique" of a pass key shows its attempts, newest first.
void TestJournalProgrammation::historiqueDuPasse() {
    // A refused write, then the write that programs it.
    auto cle = poser("0A0B0C0D", {});
    {
        const auto verrou = m_emulateur->verrouiller();
        cle->definirLectureSeule(57);
        cle->definirLectureSeule(58);
    }
    programmer("PTV0009");
    {
        const auto verrou = m_emulateur->verrouiller();
        cle->definirLectureSeule(57, false);
        cle->definirLectureSeule(58, false);
    }
    m_env->dialogues.effacer();
    cliquerProgrammer();
    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    const qint32 id = cleEnregistree("PTV0009", "0A0B0C0D");
    QVERIFY(id != 0);
    // Another pass key's row is not shown.
    journal::Entree autre = journal::nouvelleEntree(Aboutissement::Programmee);
    autre.ecran = "PTV0009";
    autre.serie = "1B2C3D4E";
    autre.idPass = id + 1;
    QVERIFY(journal::ajouter(autre));

    ouvrirPasse(id);
    auto* bouton = enfant<QPushButton>(ecranCourant(), "CmdHistorique");
    QVERIFY(bouton->isEnabled());
    QTest::mouseClick(bouton, Qt::LeftButton);
    auto* historique = ecranCourant()->findChild<FenetreHistorique*>();
    QVERIFY(historique);
    const QStringList resultats = texteColonne(historique->grille(), kColonneJournalResultat);
    QCOMPARE(resultats.size(), 2);
    QVERIFY2(resultats.at(0).contains(journal::libelleAboutissement(Aboutissement::Programmee)),
             qPrintable(resultats.join('|')));
    QVERIFY2(resultats.at(1).contains(journal::libelleAboutissement(Aboutissement::EchecEcriture)),
             qPrintable(resultats.join('|')));
    // With PORTIVA_CAPTURES naming a folder, the window is saved there for people to look at.
    const QString dossier = qEnvironmentVariable("PORTIVA_CAPTURES");
    if (!dossier.isEmpty()) {
        historique->resize(1200, 400);
        historique->show();
        QVERIFY(QTest::qWaitForWindowExposed(historique));
        QVERIFY(historique->grab().save(dossier + "/historique-passe.png"));
    }
    historique->close();
}

QTEST_MAIN(TestJournalProgrammation)
#include "TestJournalProgrammation.moc"
