// Door screen: a new door as its three rows, an existing door renamed or given a new code, the
// checks of the save in order, Enter and Escape, and the deletion with its refusal.
#include "EnvironnementTest.h"

#include "PiloteEcrans.h"
#include "SiteTest.h"
#include "keys/Journal.h"

#include "registry/Ecrans.h"
#include "shell/Declaration.h"
#include "store/Requete.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// QtTest runs each private slot below as one test, calling init before it and cleanup after it.
// Slots ending in _data feed the slot of the same name one row at a time. As a result, every test
// starts from a new environment holding a database, the manager "claire" and the residence "Les
// Tilleuls".
class TestPortes : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Destroying the environment after each test means the next init builds its own, so its
    // database rows and recorded dialogues are not shared between tests.
    void cleanup() { m_env.reset(); }

    void nouvellePorteAffichee();
    void casesQuiSExcluent();
    void nouvellePorteEnregistreeEnTroisLignes_data();
    void nouvellePorteEnregistreeEnTroisLignes();
    void enregistrementRefuse_data();
    void enregistrementRefuse();
    void porteNeuveRefuseeParLaBaseNeLaisseRien();
    void memeNomDansUneAutreResidence();
    void porteExistanteAffichee();
    void porteExistanteModifiee();
    void entreePasseDuNomAuCodePuisEnregistre();
    void retourSansEnregistrer();
    void entreeSurUnBoutonLePresse_data();
    void entreeSurUnBoutonLePresse();
    void suppressionAnnulee();
    void suppressionRefuseeQuandUneAutorisationUtiliseLaPorte();
    void suppressionDeLaPorte();
    void aspectAlternatif();
    void changementQuiDepasseDesCles();

private:
    // Opens screen "PTV0004" on the door whose Acces ID is given. Passing 0 opens it for a new
    // door, shown as "Ecran CAc01"; an existing ID shows "Ecran CAc02".
    Ecran* ouvrirPorte(qint32 idAcces);
    QLineEdit* champ(QWidget* e, const char* n) { return enfant<QLineEdit>(e, n); }
    QCheckBox* caseACocher(QWidget* e, const char* n) { return enfant<QCheckBox>(e, n); }
    QPushButton* bouton(QWidget* e, const char* n) { return enfant<QPushButton>(e, n); }
    // One door is three rows, one each in Acces, Centrale and Bornier. So each site::porte adds 3
    // here: tests with one door expect 3 and porteExistanteModifiee, with two doors, expects 6.
    int lignesDesPortes() {
        return compterLignes("Acces") + compterLignes("Centrale") + compterLignes("Bornier");
    }

    // Filled again by init before each test; m_cage receives the stairwell that site::residence
    // creates with the residence.
    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0;
    qint32 m_res = 0;
    qint32 m_cage = 0;
};

void TestPortes::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_env->copierLangues();
    enregistrerEcransRegistry();
    m_gest = m_env->creerGestionnaire(QStringLiteral("claire"), QStringLiteral("secret"));
    m_res = site::residence(m_gest, QStringLiteral("Les Tilleuls"), &m_cage);
    // The screens read the current manager, residence and stairwell from this shared Declaration,
    // not from arguments, so it must be filled before any screen opens.
    Declaration& d = etat();
    d.IdGest = m_gest;
    d.IdRes = m_res;
    d.IdCage = m_cage;
    d.NomRes = QStringLiteral("Les Tilleuls");
}

namespace {
// A key's journal row of a programming with `codes`.
void programmee(qint32 idGest, qint32 idCle, qint32 idPass, qint32 idAutoris,
                const QString& codes) {
    // The journal entry sets either a key with its authorisation or a pass key, with the other ID
    // left at 0, as both callers do. codesProx lists the central codes the key was programmed
    // with, separated by blanks. A failing QVERIFY here returns from this helper only, not from
    // the calling test.
    journal::Entree e = journal::nouvelleEntree(journal::Aboutissement::Programmee);
    e.idGest = idGest;
    e.serie = QStringLiteral("0000000A");
    e.idCle = idCle;
    e.idPass = idPass;
    e.idAutoris = idAutoris;
    e.codesProx = codes;
    QVERIFY(journal::consigner(e));
}
} // namespace

Ecran* TestPortes::ouvrirPorte(qint32 idAcces) {
    etat().IdAcces = idAcces;
    return ouvrirEcran(QStringLiteral("PTV0004"));
}

void TestPortes::nouvellePorteAffichee() {
    // For a new door, both kind boxes are enabled with Prox checked by default. Delete is disabled
    // because there is no row to delete yet, and focus starts on the name.
    Ecran* e = ouvrirPorte(0);
    QCOMPARE(e->windowTitle(), QStringLiteral("Une porte"));
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran CAc01"));
    QCOMPARE(enfant<QLabel>(e, "LblTitre")->text(),
             QStringLiteral("Centrales Tessor Light / HF Light"));
    QVERIFY(caseACocher(e, "ChkProx")->isChecked());
    QVERIFY(!caseACocher(e, "ChkHF")->isChecked());
    QVERIFY(caseACocher(e, "ChkProx")->isEnabled());
    QVERIFY(caseACocher(e, "ChkHF")->isEnabled());
    QVERIFY(!bouton(e, "CmdSupprimer")->isEnabled());
    QCOMPARE(bouton(e, "CmdRetour")->toolTip(), QStringLiteral("Retour Résidence"));
    QCOMPARE(champ(e, "TxtNom")->maxLength(), 40);
    QCOMPARE(champ(e, "TxtSerie")->maxLength(), 8);
    QCOMPARE(e->focusWidget(), champ(e, "TxtNom"));
}

void TestPortes::casesQuiSExcluent() {
    Ecran* e = ouvrirPorte(0);
    QCheckBox* prox = caseACocher(e, "ChkProx");
    QCheckBox* hf = caseACocher(e, "ChkHF");
    // Each click lands 8 pixels from the left at half height, inside the box. Checking one box
    // unchecks the other, but unlike radio buttons, unchecking the checked box leaves both off.
    QTest::mouseClick(hf, Qt::LeftButton, {}, QPoint(8, hf->height() / 2));
    QVERIFY(hf->isChecked());
    QVERIFY(!prox->isChecked());
    QTest::mouseClick(prox, Qt::LeftButton, {}, QPoint(8, prox->height() / 2));
    QVERIFY(prox->isChecked());
    QVERIFY(!hf->isChecked());
    // Both may be left unchecked.
    QTest::mouseClick(prox, Qt::LeftButton, {}, QPoint(8, prox->height() / 2));
    QVERIFY(!prox->isChecked());
    QVERIFY(!hf->isChecked());
}

void TestPortes::nouvellePorteEnregistreeEnTroisLignes_data() {
    QTest::addColumn<bool>("prox");
    QTest::addColumn<bool>("hf");
    QTest::addColumn<int>("typeCentrale");
    QTest::addColumn<int>("idMatos");
    QTest::addColumn<QString>("typeAffiche");
    // Expected rows for each kind: Prox gives Centrale.TYPE 5, Bornier.IDMATOS 3 and "Prox" in the
    // residence list; HF gives TYPE 6, IDMATOS 2 and "HF".
    QTest::newRow("proximity") << true << false << 5 << 3 << "Prox";
    QTest::newRow("radio") << false << true << 6 << 2 << "HF";
}

void TestPortes::nouvellePorteEnregistreeEnTroisLignes() {
    QFETCH(bool, prox);
    QFETCH(bool, hf);
    QFETCH(int, typeCentrale);
    QFETCH(int, idMatos);
    QFETCH(QString, typeAffiche);
    Ecran* e = ouvrirPorte(0);
    caseACocher(e, "ChkProx")->setChecked(prox);
    caseACocher(e, "ChkHF")->setChecked(hf);
    // The name holds a leading blank, a double blank, double quotes, a percent sign and an
    // underscore. These show which characters each table keeps and which cleaning applies where.
    const QString nomTape = QStringLiteral(" Porte  \"Nord\" 100%_");
    taper(champ(e, "TxtNom"), nomTape);
    taper(champ(e, "TxtSerie"), QStringLiteral("01234567"));
    QTest::mouseClick(bouton(e, "CmdEnregistrer"), Qt::LeftButton);

    // On failure, QVERIFY2 prints every dialogue text joined with '|', so an unexpected refusal
    // can be read in the test log.
    QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(m_env->dialogues.textes().join('|')));
    QCOMPARE(compterLignes("Acces"), 1);
    // Acces holds one row, so its first ID is the new door. IDBORN then leads to the Bornier row,
    // and IDCENTRALE to the Centrale row, following the chain the save wrote.
    const qint32 acces = colonne("Acces", "ID").first().toInt();
    const qint32 bornier = valeur("Acces", "IDBORN", acces).toInt();
    const qint32 centrale = valeur("Bornier", "IDCENTRALE", bornier).toInt();
    // After the save, the shared state keeps the ID of the central unit it created.
    QCOMPARE(etat().IdCentrale, centrale);
    // The door: name as typed, its residence, manager, terminal and kind.
    QCOMPARE(valeur("Acces", "NOM", acces).toString(), nomTape);
    QCOMPARE(valeur("Acces", "IDRES", acces).toInt(), m_res);
    QCOMPARE(valeur("Acces", "IDGEST", acces).toInt(), m_gest);
    QCOMPARE(valeur("Acces", "LECT", acces).toInt(), prox ? 1 : 0);
    QCOMPARE(valeur("Acces", "HF", acces).toInt(), hf ? 1 : 0);
    // The door gets stairwell 0 even though init put m_cage in the state.
    QCOMPARE(valeur("Acces", "IDCAG", acces).toInt(), 0);
    // Terminal number 1, pointing back to the door.
    QCOMPARE(valeur("Bornier", "IDACCES", bornier).toInt(), acces);
    QCOMPARE(valeur("Bornier", "NUM", bornier).toInt(), 1);
    QCOMPARE(valeur("Bornier", "IDMATOS", bornier).toInt(), idMatos);
    // The terminal's kind flags follow IDMATOS: 3 gives LECT 1 and HF 0, while 2 gives LECT 0 and
    // HF 1.
    QCOMPARE(valeur("Bornier", "LECT", bornier).toInt(), idMatos == 3 ? 1 : 0);
    QCOMPARE(valeur("Bornier", "HF", bornier).toInt(), idMatos == 2 ? 1 : 0);
    // The central unit: cleaned name, code, kind, residence and manager.
    QCOMPARE(valeur("Centrale", "NOM", centrale).toString(),
             QStringLiteral("Porte \"Nord\" 100%_"));
    QCOMPARE(valeur("Centrale", "SERIE", centrale).toString(), QStringLiteral("01234567"));
    QCOMPARE(valeur("Centrale", "TYPE", centrale).toInt(), typeCentrale);
    // The Centrale column IDCENTRALE holds the residence ID.
    QCOMPARE(valeur("Centrale", "IDCENTRALE", centrale).toInt(), m_res);
    QCOMPARE(valeur("Centrale", "IDGEST", centrale).toInt(), m_gest);

    // Back on the residence screen, which lists the door.
    QCOMPARE(etat().IdAcces, 0);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
    auto* grille = enfant<QTableWidget>(ecranCourant(), "MsgPorte");
    QCOMPARE(texteColonne(grille, 0), QStringList{nomTape});
    QCOMPARE(texteColonne(grille, 1), QStringList{"01234567"});
    QCOMPARE(texteColonne(grille, 2), QStringList{typeAffiche});
}

void TestPortes::enregistrementRefuse_data() {
    QTest::addColumn<QString>("nomTape");
    QTest::addColumn<QString>("codeTape");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("champFautif");
    QTest::addColumn<QString>("texteApres");
    // Each row gives the text typed, the one expected warning, the field that gets focus and that
    // field's text afterwards. The rows follow the order of the checks: name empty or blank, name
    // already used, code too short, then code not eight digits.
    QTest::newRow("empty name") << ""
                                << "12345678"
                                << "Ce nom d'accès n'est pas valide !"
                                << "TxtNom"
                                << "";
    QTest::newRow("blank name") << "   "
                                << "12345678"
                                << "Ce nom d'accès n'est pas valide !"
                                << "TxtNom"
                                << "   ";
    // This differs only in case from the existing "Hall \"a\"" in the same residence and is still
    // refused, so the duplicate test ignores case.
    QTest::newRow("name of another door, other case") << "HALL \"A\""
                                                      << "12345678"
                                                      << "Ce nom d'accès est déjà utilisé !"
                                                      << "TxtNom"
                                                      << "HALL \"A\"";
    QTest::newRow("7 characters") << "Cave"
                                  << "1234567"
                                  << "Ce Champ doit être composé d'au moins 8 caractères !"
                                  << "TxtSerie"
                                  << "1234567";
    // "123  567" is typed as 8 characters, but its double blank is collapsed first. That gives
    // "123 567", only 7, so the length message appears, not the digit one, and the field is left
    // showing the cleaned text.
    QTest::newRow("double blank cleaned to 7")
        << "Cave"
        << "123  567"
        << "Ce Champ doit être composé d'au moins 8 caractères !"
        << "TxtSerie"
        << "123 567";
    QTest::newRow("a letter") << "Cave"
                              << "1234567A"
                              << "Ce numero de canon n'est pas valide !"
                              << "TxtSerie"
                              << "1234567A";
    // "1234 567" has a single blank, so it stays 8 characters, passes the length check and fails
    // the digit check.
    QTest::newRow("a blank inside") << "Cave"
                                    << "1234 567"
                                    << "Ce numero de canon n'est pas valide !"
                                    << "TxtSerie"
                                    << "1234 567";
    // This row and the next two are each eight characters with something other than a digit. Each
    // passes the length check and is refused as a code.
    QTest::newRow("a number that is not eight digits") << "Cave"
                                                       << "1.234567"
                                                       << "Ce numero de canon n'est pas valide !"
                                                       << "TxtSerie"
                                                       << "1.234567";
    QTest::newRow("a sign") << "Cave"
                            << "+1234567"
                            << "Ce numero de canon n'est pas valide !"
                            << "TxtSerie"
                            << "+1234567";
    QTest::newRow("an exponent") << "Cave"
                                 << "1234e567"
                                 << "Ce numero de canon n'est pas valide !"
                                 << "TxtSerie"
                                 << "1234e567";
}

void TestPortes::enregistrementRefuse() {
    QFETCH(QString, nomTape);
    QFETCH(QString, codeTape);
    QFETCH(QString, message);
    QFETCH(QString, champFautif);
    QFETCH(QString, texteApres);
    // The existing door gives the duplicate-name row something to clash with. It also means every
    // row starts from three rows, counted in avant.
    site::porte(m_gest, m_res, QStringLiteral("Hall \"a\""), true, false,
                QStringLiteral("11111111"));
    const int avant = lignesDesPortes();
    Ecran* e = ouvrirPorte(0);
    taper(champ(e, "TxtNom"), nomTape);
    taper(champ(e, "TxtSerie"), codeTape);
    QTest::mouseClick(bouton(e, "CmdEnregistrer"), Qt::LeftButton);

    QCOMPARE(m_env->dialogues.textes(), QStringList{message});
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Avertissement);
    auto* fautif = e->findChild<QLineEdit*>(champFautif);
    QCOMPARE(fautif->text(), texteApres);
    QCOMPARE(e->focusWidget(), fautif);
    // The faulty field's whole text is selected. For the empty and blank names there is nothing
    // meaningful to select, so that check is skipped.
    if (!texteApres.trimmed().isEmpty())
        QCOMPARE(fautif->selectedText(), texteApres);
    // A refusal writes nothing, keeps IdAcces at 0 and leaves the same screen open and visible.
    QCOMPARE(lignesDesPortes(), avant);
    QCOMPARE(etat().IdAcces, 0);
    QCOMPARE(ecranCourant(), e);
    QVERIFY(e->isVisible());
}

void TestPortes::porteNeuveRefuseeParLaBaseNeLaisseRien() {
    // The database refuses the door row, after the central unit and terminal were written.
    QVERIFY(EnvironnementTest::refuserDansLaBase("Acces", "INSERT", "refus"));
    Ecran* e = ouvrirPorte(0);
    taper(champ(e, "TxtNom"), QStringLiteral("Hall"));
    taper(champ(e, "TxtSerie"), QStringLiteral("12345678"));
    QTest::mouseClick(bouton(e, "CmdEnregistrer"), Qt::LeftButton);
    // The program's text, then the database's own message.
    QCOMPARE(m_env->dialogues.textes().size(), 1);
    QVERIFY(m_env->dialogues.textes().first().startsWith(
        "La base de données a refusé la modification : rien n'a été modifié.\r\n"));
    QVERIFY(m_env->dialogues.textes().first().contains("refus"));
    QCOMPARE(lignesDesPortes(), 0);
    QCOMPARE(etat().IdAcces, 0);
    QCOMPARE(ecranCourant(), e);
}

// The name check is limited to one residence: "Hall" already exists in another residence, and the
// same name and even the same code are accepted here.
void TestPortes::memeNomDansUneAutreResidence() {
    const qint32 autre = site::residence(m_gest, QStringLiteral("Autre"));
    site::porte(m_gest, autre, QStringLiteral("Hall"), true, false, QStringLiteral("11111111"));
    Ecran* e = ouvrirPorte(0);
    taper(champ(e, "TxtNom"), QStringLiteral("Hall"));
    taper(champ(e, "TxtSerie"), QStringLiteral("11111111"));
    QTest::mouseClick(bouton(e, "CmdEnregistrer"), Qt::LeftButton);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    // Two doors may even carry the same code.
    QCOMPARE(compterLignes("Centrale", "SERIE = '11111111'"), 2);
    // The "?" is bound to m_res, so only this residence's doors are counted.
    QCOMPARE(compterLignes("Acces", "IDRES = ?", {m_res}), 1);
}

// An existing door shows its stored kind with both boxes disabled, so the kind cannot change after
// creation. Delete becomes available.
void TestPortes::porteExistanteAffichee() {
    const site::Porte p = site::porte(m_gest, m_res, QStringLiteral("Portail 'Est'"), false, true,
                                      QStringLiteral("87654321"));
    Ecran* e = ouvrirPorte(p.acces);
    QCOMPARE(Navigation::instance().codeAffiche(), QStringLiteral("Ecran CAc02"));
    QCOMPARE(champ(e, "TxtNom")->text(), QStringLiteral("Portail 'Est'"));
    QCOMPARE(champ(e, "TxtSerie")->text(), QStringLiteral("87654321"));
    QCOMPARE(etat().IdCentrale, p.centrale);
    QVERIFY(!caseACocher(e, "ChkProx")->isChecked());
    QVERIFY(caseACocher(e, "ChkHF")->isChecked());
    QVERIFY(!caseACocher(e, "ChkProx")->isEnabled());
    QVERIFY(!caseACocher(e, "ChkHF")->isEnabled());
    QVERIFY(bouton(e, "CmdSupprimer")->isEnabled());
    // Becoming the active window selects the whole name.
    QCOMPARE(champ(e, "TxtNom")->selectedText(), QStringLiteral("Portail 'Est'"));
    QCOMPARE(e->focusWidget(), champ(e, "TxtNom"));
}

// There are two doors so the save can be shown to touch only the edited one. The name goes to
// Acces.NOM and the code to that door's Centrale.SERIE, while Centrale.NOM keeps "Hall".
void TestPortes::porteExistanteModifiee() {
    const site::Porte p =
        site::porte(m_gest, m_res, QStringLiteral("Hall"), true, false, QStringLiteral("12345678"));
    const site::Porte autre =
        site::porte(m_gest, m_res, QStringLiteral("Cave"), true, false, QStringLiteral("22222222"));
    Ecran* e = ouvrirPorte(p.acces);
    champ(e, "TxtNom")->setText(QStringLiteral("Hall d'entrée"));
    champ(e, "TxtSerie")->setText(QStringLiteral("99999999"));
    QTest::mouseClick(bouton(e, "CmdEnregistrer"), Qt::LeftButton);

    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(valeur("Acces", "NOM", p.acces).toString(), QStringLiteral("Hall d'entrée"));
    QCOMPARE(valeur("Centrale", "SERIE", p.centrale).toString(), QStringLiteral("99999999"));
    // The central unit keeps its first name; nothing else changes.
    QCOMPARE(valeur("Centrale", "NOM", p.centrale).toString(), QStringLiteral("Hall"));
    QCOMPARE(valeur("Centrale", "SERIE", autre.centrale).toString(), QStringLiteral("22222222"));
    QCOMPARE(valeur("Acces", "NOM", autre.acces).toString(), QStringLiteral("Cave"));
    // No row is added or removed by editing: the two doors still make 6 rows.
    QCOMPARE(lignesDesPortes(), 6);
    QCOMPARE(etat().IdAcces, 0);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
}

void TestPortes::entreePasseDuNomAuCodePuisEnregistre() {
    Ecran* e = ouvrirPorte(0);
    QLineEdit* serie = champ(e, "TxtSerie");
    // The code field gets text before Enter in the name, so the selection made by Enter can be
    // checked.
    serie->setText(QStringLiteral("1234"));
    taper(champ(e, "TxtNom"), QStringLiteral("Hall"));
    // Enter in the name field only moves focus to the code and selects the code's whole text.
    // Nothing is saved, as Acces still has no row.
    QTest::keyClick(champ(e, "TxtNom"), Qt::Key_Return);
    QCOMPARE(e->focusWidget(), serie);
    QCOMPARE(serie->selectedText(), QStringLiteral("1234"));
    QCOMPARE(compterLignes("Acces"), 0);
    taper(serie, QStringLiteral("55554444"));
    // Enter in the code field saves, just as the save button does.
    QTest::keyClick(serie, Qt::Key_Return);
    QVERIFY(m_env->dialogues.messages.isEmpty());
    QCOMPARE(colonne("Centrale", "SERIE"), QVariantList{"55554444"});
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
}

void TestPortes::retourSansEnregistrer() {
    const site::Porte p =
        site::porte(m_gest, m_res, QStringLiteral("Hall"), true, false, QStringLiteral("12345678"));
    // Runs twice, first with the Return button and then with Escape. Each pass reopens the screen,
    // changes the name and checks that leaving keeps the stored "Hall", clears IdAcces and shows
    // "PTV0003".
    for (bool parEchap : {false, true}) {
        Ecran* e = ouvrirPorte(p.acces);
        champ(e, "TxtNom")->setText(QStringLiteral("Autre nom"));
        if (parEchap)
            QTest::keyClick(champ(e, "TxtNom"), Qt::Key_Escape);
        else
            QTest::mouseClick(bouton(e, "CmdRetour"), Qt::LeftButton);
        QCOMPARE(etat().IdAcces, 0);
        QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
        QCOMPARE(valeur("Acces", "NOM", p.acces).toString(), QStringLiteral("Hall"));
    }
}

void TestPortes::entreeSurUnBoutonLePresse_data() {
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("ecranApres");
    QTest::addColumn<QStringList>("messages");
    // Return leaves for the residence screen with no message. Delete asks its question and,
    // answered Annuler, stays on "PTV0004".
    QTest::newRow("Retour") << "CmdRetour"
                            << "PTV0003" << QStringList();
    QTest::newRow("Supprimer") << "CmdSupprimer"
                               << "PTV0004"
                               << QStringList{QStringLiteral("Voulez vous vraiment supprimer ?")};
}

// Enter with the focus on a button presses that button; the door is not saved.
void TestPortes::entreeSurUnBoutonLePresse() {
    QFETCH(QString, bouton);
    QFETCH(QString, ecranApres);
    QFETCH(QStringList, messages);
    const site::Porte p =
        site::porte(m_gest, m_res, QStringLiteral("Hall"), true, false, QStringLiteral("12345678"));
    Ecran* e = ouvrirPorte(p.acces);
    champ(e, "TxtNom")->setText(QStringLiteral("Autre nom"));
    // A queued Annuler is needed only for the row that expects the delete question.
    if (!messages.isEmpty())
        m_env->dialogues.reponses << Reponse::Annuler;
    // "this->" is required because the fetched QString named bouton hides the helper of the same
    // name.
    appuyerEntreeSur(this->bouton(e, qPrintable(bouton)));
    QCOMPARE(m_env->dialogues.textes(), messages);
    QCOMPARE(nomEcranCourant(), ecranApres);
    QCOMPARE(valeur("Acces", "NOM", p.acces).toString(), QStringLiteral("Hall"));
    // Three rows remain: Enter on a button neither saved the new name nor deleted the door.
    QCOMPARE(lignesDesPortes(), 3);
}

void TestPortes::suppressionAnnulee() {
    const site::Porte p =
        site::porte(m_gest, m_res, QStringLiteral("Hall"), true, false, QStringLiteral("12345678"));
    Ecran* e = ouvrirPorte(p.acces);
    m_env->dialogues.reponses << Reponse::Annuler;
    // Answered Annuler, the question is the only message: Question icon, Ok and Annuler buttons,
    // no row removed, same screen.
    QTest::mouseClick(bouton(e, "CmdSupprimer"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QCOMPARE(m_env->dialogues.messages.first().texte,
             QStringLiteral("Voulez vous vraiment supprimer ?"));
    QCOMPARE(m_env->dialogues.messages.first().icone, Icone::Question);
    QCOMPARE(m_env->dialogues.messages.first().boutons, Boutons::OkAnnuler);
    QCOMPARE(lignesDesPortes(), 3);
    QCOMPARE(ecranCourant(), e);
}

void TestPortes::suppressionRefuseeQuandUneAutorisationUtiliseLaPorte() {
    const site::Porte p =
        site::porte(m_gest, m_res, QStringLiteral("Hall"), true, false, QStringLiteral("12345678"));
    const qint32 aut = site::autorisation(m_gest, QStringLiteral("Résidents"));
    // This adds the AutoAcces row that makes the door in use by an authorisation.
    site::autoriser(aut, p.acces, m_res);
    Ecran* e = ouvrirPorte(p.acces);
    // Ok is queued so the question is accepted and the in-use check is what stops the deletion.
    m_env->dialogues.reponses << Reponse::Ok;
    QTest::mouseClick(bouton(e, "CmdSupprimer"), Qt::LeftButton);
    // The question comes first, then the refusal on two lines.
    QCOMPARE(m_env->dialogues.textes(),
             (QStringList{"Voulez vous vraiment supprimer ?",
                          "Cet accès est utilisé par une ou plusieurs\r\nautorisations, vous ne "
                          "pouvez donc pas le supprimer!"}));
    QCOMPARE(m_env->dialogues.messages.last().icone, Icone::Avertissement);
    QCOMPARE(lignesDesPortes(), 3);
    QCOMPARE(compterLignes("AutoAcces"), 1);
    QCOMPARE(ecranCourant(), e);
    // The screen stays open, so IdAcces keeps the door's ID.
    QCOMPARE(etat().IdAcces, p.acces);
}

void TestPortes::suppressionDeLaPorte() {
    const site::Porte p =
        site::porte(m_gest, m_res, QStringLiteral("Hall"), true, false, QStringLiteral("12345678"));
    const site::Porte garde =
        site::porte(m_gest, m_res, QStringLiteral("Cave"), true, false, QStringLiteral("22222222"));
    // A pass key is linked to both doors, and an authorisation only to the other door. This checks
    // that deletion removes only the links of the deleted door.
    const qint32 pass = store::inserer("Pass", {{"IDGEST", m_gest}, {"NOM", "Gardien"}});
    store::executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)", {pass, p.acces});
    store::executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)", {pass, garde.acces});
    const qint32 aut = site::autorisation(m_gest, QStringLiteral("Cave seule"));
    site::autoriser(aut, garde.acces, m_res);

    Ecran* e = ouvrirPorte(p.acces);
    m_env->dialogues.reponses << Reponse::Ok;
    QTest::mouseClick(bouton(e, "CmdSupprimer"), Qt::LeftButton);

    // No journal row exists here. Unlike in changementQuiDepasseDesCles, no count of keys follows
    // the question, which stays the only message.
    QCOMPARE(m_env->dialogues.messages.size(), 1);
    QCOMPARE(compterLignes("Acces", "ID = ?", {p.acces}), 0);
    QCOMPARE(compterLignes("Centrale", "ID = ?", {p.centrale}), 0);
    // The terminal stays, detached from the deleted door.
    QCOMPARE(compterLignes("Bornier", "ID = ?", {p.bornier}), 1);
    // The Bornier row survives with IDACCES set to 0. Its Acces and Centrale rows are gone.
    QCOMPARE(valeur("Bornier", "IDACCES", p.bornier).toInt(), 0);
    // Pass keys lose the door, and only that door.
    QCOMPARE(colonne("PassPorte", "IDACCES"), QVariantList{garde.acces});
    QCOMPARE(compterLignes("Pass"), 1);
    // The other door is untouched.
    QCOMPARE(valeur("Bornier", "IDACCES", garde.bornier).toInt(), garde.acces);
    QCOMPARE(compterLignes("Centrale", "ID = ?", {garde.centrale}), 1);
    QCOMPARE(compterLignes("AutoAcces", "IDACCES = ?", {garde.acces}), 1);
    QCOMPARE(etat().IdAcces, 0);
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
    QCOMPARE(texteColonne(enfant<QTableWidget>(ecranCourant(), "MsgPorte"), 0),
             QStringList{"Cave"});
}

void TestPortes::changementQuiDepasseDesCles() {
    // A key of the hall's authorisation and a pass key of the hall and the cellar, programmed.
    const site::Porte hall =
        site::porte(m_gest, m_res, QStringLiteral("Hall"), true, false, QStringLiteral("12345678"));
    const site::Porte cave =
        site::porte(m_gest, m_res, QStringLiteral("Cave"), true, false, QStringLiteral("22222222"));
    const qint32 aut = site::autorisation(m_gest, QStringLiteral("Hall"), m_res, {{hall, 1, 0}});
    const qint32 cle =
        site::cle(site::appartement(m_cage, QStringLiteral("A1")), QStringLiteral("0000000A"), aut);
    programmee(m_gest, cle, 0, aut, QStringLiteral("12345678"));
    const qint32 pass = store::inserer("Pass", {{"IDGEST", m_gest}, {"NOM", "Gardien"}});
    for (const qint32 porte : {hall.acces, cave.acces})
        store::executer("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)", {pass, porte});
    programmee(m_gest, 0, pass, 0, QStringLiteral("12345678 22222222"));
    const QString texte = QStringLiteral(
        "%1 clé(s) ne correspondent plus à leurs portes.\r\nRetrouvez-les dans « Clés à mettre "
        "à jour » du menu et posez-les sur le programmateur pour les mettre à jour.");

    // Renaming changes no code: nothing said.
    Ecran* e = ouvrirPorte(hall.acces);
    champ(e, "TxtNom")->setText(QStringLiteral("Hall d'entrée"));
    QTest::mouseClick(bouton(e, "CmdEnregistrer"), Qt::LeftButton);
    QVERIFY(m_env->dialogues.messages.isEmpty());

    // The cellar deleted: the pass key holds a door it no longer has.
    e = ouvrirPorte(cave.acces);
    m_env->dialogues.reponses << Reponse::Ok;
    QTest::mouseClick(bouton(e, "CmdSupprimer"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes().size(), 2); // the question, then what it did
    QCOMPARE(m_env->dialogues.textes().constLast(), texte.arg(1));
    QCOMPARE(m_env->dialogues.messages.constLast().icone, Icone::Information);

    // The hall's central unit gets another code: the key lacks it too.
    m_env->dialogues.messages.clear();
    e = ouvrirPorte(hall.acces);
    // Now the hall's "12345678" is gone as well. The key and the pass both hold a code their doors
    // lack, so the count becomes 2.
    champ(e, "TxtSerie")->setText(QStringLiteral("99999999"));
    QTest::mouseClick(bouton(e, "CmdEnregistrer"), Qt::LeftButton);
    QCOMPARE(m_env->dialogues.textes(), QStringList{texte.arg(2)});
    QCOMPARE(nomEcranCourant(), QStringLiteral("PTV0003"));
    // The residence screen shows its key-update button, with the text expected here.
    auto* nombre = enfant<QPushButton>(ecranCourant(), "CmdClesAJour");
    QVERIFY(nombre->isVisibleTo(ecranCourant()));
    QCOMPARE(nombre->text(), QStringLiteral("1 clé(s) à mettre à &jour..."));
}

void TestPortes::aspectAlternatif() {
    // The alternative look changes the title and box labels on this screen and the group box title
    // on the residence screen. The '&' in each label marks its keyboard shortcut.
    etat().AspectBravena = true;
    Ecran* e = ouvrirPorte(0);
    QCOMPARE(enfant<QLabel>(e, "LblTitre")->text(),
             QStringLiteral("Centrales Bravena Pass / Bravena HF"));
    QCOMPARE(caseACocher(e, "ChkProx")->text(), QStringLiteral("Centrale Bravena &Pass"));
    QCOMPARE(caseACocher(e, "ChkHF")->text(), QStringLiteral("Centrale Bravena &HF"));
    QTest::mouseClick(bouton(e, "CmdRetour"), Qt::LeftButton);
    QCOMPARE(enfant<QGroupBox>(ecranCourant(), "FraPortes")->title(),
             QStringLiteral("Centrales Bravena Pass / Bravena HF"));
}

// QTEST_MAIN creates the application and runs every test slot. The moc include is needed because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPortes)
#include "TestPortes.moc"
