// The road of a lost key, through the real screens and the real serial link to the emulated
// programmer: a key programmed and recorded, declared lost on its screen, listed; a new key laid
// on its screen from the lost keys list replaces it (the new key holds the lost serial in entry 10,
// and in its radio record for a remote control); programmed again for another authorisation, it
// keeps them. A pass key: declared lost, listed first, replaced from the list.
#include "BancSerie.h"
#include "EnvironnementTest.h"
#include "PassageCycle.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"
#include "SortesCles.h"

#include "keys/Ecrans.h"
#include "keys/ExportCles.h"
#include "keys/PTV0007.h"
#include "keys/PTV0009.h"
#include "keys/PTV0020.h"
#include "registry/Ecrans.h"
#include "shell/Declaration.h"
#include "shell/Navigation.h"
#include "store/JournalModifs.h"
#include "store/Requete.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {

void cliquer(QWidget* e, const char* nom) {
    auto* b = enfant<QPushButton>(e, nom);
    QVERIFY2(b && b->isEnabled() && b->isVisibleTo(e), nom);
    std::weak_ptr<CycleLecture> suivi;
    if (auto* ecran = qobject_cast<EcranCle*>(e))
        suivi = ecran->cycle().weak_from_this();
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(attendreRepos(suivi));
}

std::shared_ptr<progsim::CleMemoire> fabriquer(const QString& sorte, const QString& serie) {
    progsim::DescriptionCle d;
    d.sorte = sorte;
    d.serie = serie;
    d.couleur = 3;
    QString erreur;
    auto cle = progsim::fabriquerCle(d, &erreur);
    if (!cle)
        qWarning() << "clé non fabriquée:" << erreur;
    return cle;
}

QString nombrePerdues() {
    return enfant<QLabel>(ecranCourant(), "LblNombre")->text();
}

} // namespace

class TestRoutePerdue : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void perdueRemplaceeProgrammeeANouveau_data();
    void perdueRemplaceeProgrammeeANouveau();
    void passePerdueListeeDAbordPuisRemplacee();

private:
    // Runs ticks of the key screen in front until `fait` holds.
    void attendreTicks(const std::function<bool()>& fait, int ticks = 10);
    EcranCle* ecranCle() { return qobject_cast<EcranCle*>(ecranCourant()); }
    QString aide() {
        return ecranCle() ? enfant<QLabel>(ecranCle(), "lblAide")->text() : nomEcranCourant();
    }
    // Opens the lost keys list as the menu does, and clicks its row `ligne`.
    void ouvrirDepuisLaListe(int ligne);
    // The key screen in front, its cycle run by the test.
    void prendreLaMain() {
        QVERIFY(ecranCle());
        ecranCle()->cycle().arreter();
    }

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<BancSerie> m_banc;
    progsim::Emulateur* m_emulateur = nullptr;
    qint32 m_gest = 0, m_res = 0, m_cage = 0, m_appart = 0;
};

void TestRoutePerdue::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->copierLangues();
    m_env->demarrerAvecBase();
    etat().TimingFactor = kFacteurLarge;
    m_gest = m_env->creerGestionnaire("claire", "secret1");
    store::modifs::definirAuteur(m_gest, "claire");
    m_res = site::residence(m_gest, "Les Tilleuls", &m_cage);
    const qint32 hall = site::porte(m_gest, m_res, "Hall", true, false, "11111111");
    const qint32 portail = site::porte(m_gest, m_res, "Portail", false, true, "22222222");
    const qint32 cave = site::porte(m_gest, m_res, "Cave", true, false, "33333333");
    site::autorisation(m_gest, "Résidents", m_res, {{hall, 1, 0}, {portail, 0, 1}});
    site::autorisation(m_gest, "Cave", m_res, {{cave, 1, 0}});
    m_appart = site::appartement(m_cage, "A1");
    Declaration& d = etat();
    d.IdGest = m_gest;
    d.IdRes = m_res;
    d.IdCage = m_cage;
    d.IdAppart = m_appart;
    d.OrigineEcranCle = 0;
    Navigation::instance().reinitialiser();
    enregistrerEcransRegistry();
    enregistrerEcransKeys();
    m_banc = std::make_unique<BancSerie>();
    m_emulateur = &m_banc->emulateur(1);
}

void TestRoutePerdue::cleanup() {
    Navigation::instance().reinitialiser();
    QTest::qWait(0);
    m_banc.reset();
    m_env.reset();
}

void TestRoutePerdue::attendreTicks(const std::function<bool()>& fait, int ticks) {
    for (int i = 0; i < ticks && !fait(); ++i) {
        if (EcranCle* e = ecranCle())
            passer(e->cycle());
        QTest::qWait(0);
    }
    QVERIFY2(fait(), qPrintable(aide() + " | " + m_env->dialogues.textes().join('|')));
}

void TestRoutePerdue::ouvrirDepuisLaListe(int ligne) {
    Navigation::instance().fermerEcrans();
    auto* liste = qobject_cast<PTV0020*>(ouvrirEcran("PTV0020"));
    QVERIFY(liste);
    auto* grille = enfant<QTableView>(liste, "GrdPerdues");
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualRect(liste->modele().index(ligne, 0)).center());
    prendreLaMain();
}

void TestRoutePerdue::perdueRemplaceeProgrammeeANouveau_data() {
    QTest::addColumn<QString>("sorte");
    QTest::addColumn<QString>("contenuRemplacante");
    QTest::addColumn<QString>("contenuReprogrammee");
    QTest::newRow("clé Mifare") << "mifare"
                                << "canons : 0:11111111; remplace la clé 0A0B0C0D"
                                << "canons : 0:11111111 1:33333333; remplace la clé 0A0B0C0D";
    QTest::newRow("télécommande (partie HF)")
        << "hf868"
        << "canons : 0:11111111; remplace la clé 0A0B0C0D; radio : 22222222, remplace 0A0B0C0D"
        << "canons : 0:11111111 1:33333333; remplace la clé 0A0B0C0D; radio : , remplace 0A0B0C0D";
}

void TestRoutePerdue::perdueRemplaceeProgrammeeANouveau() {
    QFETCH(QString, sorte);
    QFETCH(QString, contenuRemplacante);
    QFETCH(QString, contenuReprogrammee);

    // A key programmed and recorded from the apartment.
    Ecran* appart = ouvrirEcran("PTV0006");
    cliquer(appart, "CmdCreerCle");
    prendreLaMain();
    attendreTicks([&] { return aide() == "Veuillez choisir ou créer une autorisation"; });
    auto* liste = enfant<QComboBox>(ecranCle(), "CmbAutorisation");
    liste->setCurrentIndex(liste->findText("Résidents"));
    m_emulateur->poserCle(fabriquer("mifare", "0A0B0C0D"));
    attendreTicks([&] { return nomEcranCourant() == "PTV0006"; });
    m_emulateur->retirerCle();
    const qint32 idCle = colonne("Cles", "ID").value(0).toInt();
    QVERIFY(idCle != 0);

    // Declared lost on its screen.
    cliquerLigne(enfant<QTableWidget>(ecranCourant(), "MsgCle"), 0);
    prendreLaMain();
    m_env->dialogues.saisies.enqueue(QString("volée dans le hall"));
    cliquer(ecranCle(), "CmdDeclarerPerdue");
    QVERIFY(enfant<QLabel>(ecranCle(), "LblPerdue")->text().endsWith(": volée dans le hall"));
    cliquer(ecranCle(), "CmdRetourUneCle");
    QCOMPARE(nomEcranCourant(), QString("PTV0006"));
    QVERIFY(enfant<QTableWidget>(ecranCourant(), "MsgCle")->item(0, 0)->font().strikeOut());

    // The list shows it; a new key laid on its screen replaces it.
    ouvrirDepuisLaListe(0);
    QCOMPARE(nomEcranCourant(), QString("PTV0007"));
    attendreTicks([&] { return aide() == "Veuillez poser une clé sur le programmateur..."; });
    auto remplacante = fabriquer(sorte, "1B2C3D4E");
    m_emulateur->poserCle(remplacante);
    m_env->dialogues.reponses.enqueue(Reponse::Oui);
    attendreTicks([&] { return nomEcranCourant() == "PTV0020"; });
    QCOMPARE(m_env->dialogues.textes().last(),
             QString("Voulez-vous remplacer la clé '0A0B0C0D' actuellement en service, "
                     "\r\nPar la clé '1B2C3D4E' ?"));
    QCOMPARE(m_emulateur->contenuCle(*remplacante), contenuRemplacante);
    QCOMPARE(nombrePerdues(), QString("Clés perdues non remplacées : 0 — remplacées : 1"));
    enfant<QCheckBox>(ecranCourant(), "ChkRemplacees")->click();
    auto* perdues = qobject_cast<PTV0020*>(ecranCourant());
    QCOMPARE(perdues->modele().rowCount(), 1);
    QCOMPARE(perdues->modele().ligne(0).serie, QString("0A0B0C0D"));
    QCOMPARE(perdues->modele().ligne(0).serieRemplacante, QString("1B2C3D4E"));
    // The journal row of the replacement names the lost serial; the key's row keeps it. (The
    // statement ends with its block: left open, it would keep the database from the next record.)
    {
        store::Requete journal("SELECT SERIAL, SERIALREMPLACE FROM JournalCles ORDER BY ID DESC");
        QVERIFY(journal.suivant());
        QCOMPARE(journal.texte("SERIAL"), QString("1B2C3D4E"));
        QCOMPARE(journal.texte("SERIALREMPLACE"), QString("0A0B0C0D"));
    }
    QCOMPARE(valeur("Cles", "SERIALREMPLACE", idCle).toString(), QString("0A0B0C0D"));
    QCOMPARE(compterLignes("JournalModifs", "OBJET = 'CLE_PERDUE'"), 2);

    // The new key programmed again for another authorisation keeps the lost serial.
    m_emulateur->retirerCle();
    etat().OrigineEcranCle = 0;
    Navigation::instance().fermerEcrans();
    cliquerLigne(enfant<QTableWidget>(ouvrirEcran("PTV0006"), "MsgCle"), 0);
    prendreLaMain();
    attendreTicks([&] { return aide() == "Veuillez poser une clé sur le programmateur..."; });
    liste = enfant<QComboBox>(ecranCle(), "CmbAutorisation");
    liste->setCurrentIndex(liste->findText("Cave"));
    m_emulateur->poserCle(remplacante);
    attendreTicks([&] { return nomEcranCourant() == "PTV0006"; });
    QVERIFY2(m_env->dialogues.textes().size() == 1,
             qPrintable(m_env->dialogues.textes().join('|')));
    QCOMPARE(m_emulateur->contenuCle(*remplacante), contenuReprogrammee);
    QCOMPARE(valeur("Cles", "SERIALREMPLACE", idCle).toString(), QString("0A0B0C0D"));
    // The export says which key it replaces, and that it is not lost.
    const auto lignes = exportcles::lignesCles(m_res);
    QVERIFY(lignes);
    QCOMPARE(lignes->at(1).mid(8), QStringList({"", "0A0B0C0D"}));
}

void TestRoutePerdue::passePerdueListeeDAbordPuisRemplacee() {
    const qint32 hall = colonne("Acces", "ID", "NOM = 'Hall'").value(0).toInt();
    const auto passe = [&](const QString& nom, const QString& serie) {
        const qint32 id = store::inserer("Pass", {{"IDGEST", m_gest},
                                                  {"NOM", nom},
                                                  {"SERIALGRAVE", serie},
                                                  {"SERIALTAG", serie},
                                                  {"TYPE", 2},
                                                  {"COULEUR", "3"}});
        store::executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)", {id, hall});
        return id;
    };
    passe("Agence", "0000AB01");
    const qint32 gardien = passe("Gardien", "0000AB02");

    // Declared lost on its screen, opened from the pass key list.
    Ecran* pass = ouvrirEcran("PTV0008");
    auto* grille = enfant<QTableWidget>(pass, "MsgClePass");
    QCOMPARE(texteColonne(grille, 0), QStringList({"Agence", "Gardien"}));
    cliquerLigne(grille, 1);
    prendreLaMain();
    QCOMPARE(etat().IdPass, gardien);
    m_env->dialogues.saisies.enqueue(QString());
    cliquer(ecranCle(), "CmdDeclarerPerdue");
    cliquer(ecranCle(), "CmdRetour");
    // Lost, it comes first, struck through.
    grille = enfant<QTableWidget>(ecranCourant(), "MsgClePass");
    QCOMPARE(texteColonne(grille, 0), QStringList({"Gardien", "Agence"}));
    QVERIFY(grille->item(0, 1)->font().strikeOut());

    // Replaced from the lost keys list, back to it once programmed.
    ouvrirDepuisLaListe(0);
    QCOMPARE(nomEcranCourant(), QString("PTV0009"));
    auto nouvelle = fabriquer("mifare", "0000AB03");
    m_emulateur->poserCle(nouvelle);
    m_env->dialogues.reponses.enqueue(Reponse::Oui);
    attendreTicks([&] { return aide() == "Appuyez sur 'programmer la clé'"; });
    cliquer(ecranCle(), "CmdEnregistrer");
    QVERIFY2(nomEcranCourant() == "PTV0020", qPrintable(m_env->dialogues.textes().join('|')));
    QCOMPARE(m_emulateur->contenuCle(*nouvelle),
             QString("canons : 0:11111111; remplace la clé 0000AB02"));
    QCOMPARE(nombrePerdues(), QString("Clés perdues non remplacées : 0 — remplacées : 1"));
    QCOMPARE(valeur("Pass", "SERIALGRAVE", gardien).toString(), QString("0000AB03"));
    QCOMPARE(valeur("Pass", "SERIALREMPLACE", gardien).toString(), QString("0000AB02"));
}

QTEST_MAIN(TestRoutePerdue)
#include "TestRoutePerdue.moc"
