// Every screen the program registers opens, and every menu entry opens its screen or, where this
// build has no such screen yet, leaves the screen in front open. Every screen and window reads
// correctly to a screen reader and answers the keyboard: fields named by their labels, push
// buttons with a mnemonic of their own, pictures in grids told in words, Enter opening a row.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "Ecrans.h"
#include "keys/DeleguesCles.h"
#include "keys/VueJournal.h"
#include "reports/FenetreImpression.h"
#include "shell/Declaration.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/PTV0001.h"
#include "shell/PTV0014.h"
#include "store/Requete.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

class TestEcrans : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chaqueEcranEnregistreSOuvre();
    void chaqueEntreeDuMenu();
    void chaqueEcranSeLitALaVoixEtAuClavier();
    void entreeOuvreLaLigneCommeUnClic();
    void laPhraseDUnePorteSuitSaMarque();
    void lesEntreesDuMenuAuClavier();

private:
    std::unique_ptr<EnvironnementTest> m_env;
    QPointer<PTV0001> m_fenetre;
};

void TestEcrans::initTestCase() {
    enregistrerTousLesEcrans();
}

// A site where every screen has something to show: a residence with a door, an apartment and
// an authorisation, all of them current.
void TestEcrans::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_env->copierLangues();
    Declaration& d = etat();
    d.IdGest = m_env->creerGestionnaire("claire", "secret");
    d.IdRes = site::residence(d.IdGest, "Les Tilleuls", &d.IdCage);
    d.NomRes = "Les Tilleuls";
    d.IdAcces = site::porte(d.IdGest, d.IdRes, "Hall");
    d.IdAppart = site::appartement(d.IdCage, "A1");
    site::autorisation(d.IdGest, "Résidents", d.IdRes, {{d.IdAcces, 1, 0}});
}

void TestEcrans::cleanup() {
    delete m_fenetre;
    m_env.reset();
}

void TestEcrans::chaqueEcranEnregistreSOuvre() {
    const QStringList noms = Navigation::instance().ecransEnregistres();
    for (const QString& attendu : {ecrans::kListeResidences, ecrans::kResidence, ecrans::kPorte,
                                   ecrans::kAppartement, ecrans::kCle, ecrans::kProgrammationLot,
                                   ecrans::kAutorisations, ecrans::kRecherche, ecrans::kSauvegarde})
        QVERIFY2(noms.contains(attendu), qPrintable(attendu));
    for (const QString& nom : noms) {
        const Declaration avant = etat();
        QPointer<Ecran> ecran = ouvrirEcran(nom);
        QVERIFY2(ecran, qPrintable(nom));
        QCOMPARE(nomEcranCourant(), nom);
        QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(nom));
        ecran->close();
        QTRY_VERIFY2(!ecran, qPrintable(nom));
        etat() = avant; // a screen may clear what it showed when it closes
    }
}

void TestEcrans::chaqueEntreeDuMenu() {
    m_fenetre = PTV0001::ouvrir();
    QCOMPARE(nomEcranCourant(), ecrans::kListeResidences);
    // The residence list forgets the current residence; "Autorisations" needs one.
    const qint32 residence = etat().IdRes;
    for (const int index : {0, 1, 2, 5, 3, 4, 8, 7}) {
        etat().IdRes = residence;
        const QString nom = PTV0001::ecranDeLEntree(index);
        QVERIFY2(!nom.isEmpty(), qPrintable(QString::number(index)));
        Ecran* avant = Navigation::instance().ecranCourant();
        QVERIFY(avant && avant->isVisible());
        m_fenetre->selectionnerEntree(index);
        if (Navigation::instance().connait(nom)) {
            QCOMPARE(nomEcranCourant(), nom);
        } else {
            // Not in this build: the screen in front stays as it was.
            QCOMPARE(Navigation::instance().ecranCourant(), avant);
            QVERIFY(avant->isVisible());
        }
        QVERIFY2(m_env->dialogues.messages.isEmpty(), qPrintable(nom));
    }
    QVERIFY(PTV0001::ecranDeLEntree(6).isEmpty()); // quit
}

namespace {
// A caption as read aloud: the mnemonic marker dropped ("&&" stays one "&").
QString sansMnemonique(const QString& texte) {
    QString lu;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        if (texte[i] == QLatin1Char('&') && i + 1 < texte.size())
            ++i;
        lu += texte[i];
    }
    return lu;
}

// The name a field should have from its label: the label's words, without the required-field
// asterisk or a closing colon.
QString nomDeLEtiquette(const QLabel* etiquette) {
    QString nom = sansMnemonique(etiquette->text()).trimmed();
    while (nom.endsWith(QLatin1Char('*')) || nom.endsWith(QLatin1Char(':')))
        nom = nom.chopped(1).trimmed();
    return nom;
}

// The name a screen reader gives a field. A list names itself by its choice on this platform,
// and the reader names it by the label that its "labelled by" relation (Qt's Label: the other
// object is our label) points to.
QString nomAccessible(QWidget* champ, const QLabel* etiquette) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(champ);
    if (!interface)
        return {};
    if (!qobject_cast<QComboBox*>(champ))
        return interface->text(QAccessible::Name);
    for (const auto& [autre, relation] : interface->relations(QAccessible::Label)) {
        if (autre && autre->object() == etiquette)
            return nomDeLEtiquette(etiquette);
        if (autre)
            return autre->text(QAccessible::Name);
    }
    return champ->accessibleName();
}

// A field the person types into or chooses in (a grid's cell editor and the inner line of a list
// or a number field are parts of another field).
bool champModifiable(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    if (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent))
        return false;
    if (const auto* ligne = qobject_cast<const QLineEdit*>(w))
        return !ligne->isReadOnly();
    if (const auto* texte = qobject_cast<const QPlainTextEdit*>(w))
        return !texte->isReadOnly();
    if (const auto* texte = qobject_cast<const QTextEdit*>(w))
        return !texte->isReadOnly();
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

void verifierChamps(const QString& ecran, QWidget* racine, QStringList& echecs) {
    QHash<const QWidget*, const QLabel*> etiquettes;
    for (const QLabel* etiquette : racine->findChildren<QLabel*>()) {
        if (etiquette->buddy())
            etiquettes.insert(etiquette->buddy(), etiquette);
    }
    for (QWidget* champ : racine->findChildren<QWidget*>()) {
        if (!champModifiable(champ))
            continue;
        const QLabel* etiquette = etiquettes.value(champ);
        const QString nom = nomAccessible(champ, etiquette);
        if (etiquette && nom != nomDeLEtiquette(etiquette))
            echecs << QStringLiteral("%1 | %2 | nom lu \"%3\", étiquette \"%4\"")
                          .arg(ecran, champ->objectName(), nom, nomDeLEtiquette(etiquette));
        // Without a label, Qt would fall back on the title of the field's group box: the field
        // needs a name of its own.
        else if (!etiquette && champ->accessibleName().isEmpty())
            echecs << QStringLiteral("%1 | %2 | ni étiquette ni nom propre (lu \"%3\")")
                          .arg(ecran, champ->objectName(), nom);
    }
}

// Every push button, shown now or in another view of the screen, has its own Alt key; the labels,
// check boxes and option buttons shown with them take none of those keys either.
void verifierBoutons(const QString& ecran, QWidget* racine, QStringList& echecs) {
    QHash<QString, QString> touches;
    const auto prendre = [&](const QWidget* w, const QString& texte) {
        const QString touche = QKeySequence::mnemonic(texte).toString();
        if (touche.isEmpty())
            return false;
        if (touches.contains(touche))
            echecs << QStringLiteral("%1 | %2 | %3 déjà pris par %4")
                          .arg(ecran, w->objectName(), touche, touches.value(touche));
        touches.insert(touche, w->objectName());
        return true;
    };
    for (const QPushButton* bouton : racine->findChildren<QPushButton*>()) {
        if (!prendre(bouton, bouton->text()))
            echecs << QStringLiteral("%1 | %2 | pas de mnémonique dans \"%3\"")
                          .arg(ecran, bouton->objectName(), bouton->text());
    }
    for (const QWidget* w : racine->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(racine) || qobject_cast<const QPushButton*>(w))
            continue;
        if (const auto* etiquette = qobject_cast<const QLabel*>(w); etiquette && etiquette->buddy())
            prendre(w, etiquette->text());
        else if (const auto* bouton = qobject_cast<const QAbstractButton*>(w))
            prendre(w, bouton->text());
    }
}

bool celluleImage(const QModelIndex& cellule) {
    return cellule.data(kRoleTypeCle).isValid() || cellule.data(kRoleCouleurCle).isValid() ||
           cellule.data(Qt::DecorationRole).isValid();
}

// Each grid has a name and lets Tab out; each picture cell is told in words; each row that shows
// something reads as a sentence of its cells.
void verifierGrilles(const QString& ecran, QWidget* racine, QStringList& echecs, int& imagesLues) {
    for (QTableView* vue : racine->findChildren<QTableView*>()) {
        if (!vue->model())
            continue;
        const QString nomVue = vue->objectName();
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(vue);
        QAccessibleTableInterface* table = interface ? interface->tableInterface() : nullptr;
        if (!table) {
            echecs << QStringLiteral("%1 | %2 | pas lue comme une grille").arg(ecran, nomVue);
            continue;
        }
        if (interface->text(QAccessible::Name).isEmpty())
            echecs << QStringLiteral("%1 | %2 | grille sans nom").arg(ecran, nomVue);
        if (vue->tabKeyNavigation())
            echecs << QStringLiteral("%1 | %2 | Tab reste dans la grille").arg(ecran, nomVue);
        const QAbstractItemModel* modele = vue->model();
        for (int ligne = 0; ligne < modele->rowCount(); ++ligne) {
            bool ligneEcrite = false;
            for (int col = 0; col < modele->columnCount(); ++col) {
                const QModelIndex index = modele->index(ligne, col);
                ligneEcrite = ligneEcrite || !index.data().toString().isEmpty();
                if (!celluleImage(index))
                    continue;
                ++imagesLues;
                QAccessibleInterface* cellule = table->cellAt(ligne, col);
                if (!cellule || cellule->text(QAccessible::Name).isEmpty())
                    echecs << QStringLiteral("%1 | %2 | image sans nom, ligne %3 colonne %4")
                                  .arg(ecran, nomVue)
                                  .arg(ligne)
                                  .arg(col);
            }
            QAccessibleInterface* premiere = table->cellAt(ligne, 0);
            if (ligneEcrite && (!premiere || premiere->text(QAccessible::Description).isEmpty()))
                echecs << QStringLiteral("%1 | %2 | ligne %3 sans phrase")
                              .arg(ecran, nomVue)
                              .arg(ligne);
        }
    }
}

// A screen opens with the keyboard on its first text field in tab order, if it has one, so that
// the person can type at once (a list before it is reached by Shift+Tab).
void verifierFocusInitial(const QString& ecran, QWidget* racine, QStringList& echecs) {
    QWidget* premier = nullptr;
    for (QWidget* w = racine->nextInFocusChain(); w && w != racine; w = w->nextInFocusChain()) {
        if (racine->isAncestorOf(w) && w->isVisibleTo(racine) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && champModifiable(w) &&
            !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w)) {
            premier = w;
            break;
        }
    }
    QWidget* focus = racine->focusWidget();
    if (premier && focus != premier)
        echecs << QStringLiteral("%1 | %2 | le clavier est sur \"%3\" à l'ouverture")
                      .arg(ecran, premier->objectName(),
                           focus ? focus->objectName() : QStringLiteral("rien"));
}

void verifierFenetre(const QString& nom, QWidget* racine, QStringList& echecs, int& imagesLues) {
    verifierChamps(nom, racine, echecs);
    verifierBoutons(nom, racine, echecs);
    verifierGrilles(nom, racine, echecs, imagesLues);
}
} // namespace

void TestEcrans::chaqueEcranSeLitALaVoixEtAuClavier() {
    // A key and a pass key with a type picture and a colour swatch, for the grids that show them.
    site::cle(etat().IdAppart, QStringLiteral("00A1B2C3"), 2, 3);
    store::inserer("Pass", {{"IDGEST", etat().IdGest},
                            {"NOM", "Gardien"},
                            {"SERIALGRAVE", "00FFEE01"},
                            {"TYPE", 41},
                            {"COULEUR", 3}});
    QStringList echecs;
    int imagesLues = 0;
    for (const QString& nom : Navigation::instance().ecransEnregistres()) {
        const Declaration avant = etat();
        QPointer<Ecran> ecran = ouvrirEcran(nom);
        QVERIFY2(ecran, qPrintable(nom));
        if (nom == ecrans::kRecherche) {
            auto* resultats = enfant<QAbstractItemView>(ecran, "MsgResult");
            QVERIFY(resultats);
            QTRY_VERIFY(resultats->model()->rowCount() > 0);
        }
        if (nom == ecrans::kAppartement) {
            // The key's row, as a screen reader reads it.
            auto* cles = enfant<QTableWidget>(ecran, "MsgCle");
            QVERIFY(cles && cles->rowCount() == 1);
            QCOMPARE(
                cles->item(0, 0)->data(Qt::AccessibleDescriptionRole).toString(),
                QStringLiteral("Série : 00A1B2C3, Type : Porte-clé (type 2), Couleur : Rouge"));
        }
        verifierFocusInitial(nom, ecran, echecs);
        verifierFenetre(nom, ecran, echecs, imagesLues);
        ecran->close();
        QTRY_VERIFY2(!ecran, qPrintable(nom));
        etat() = avant;
    }

    {
        PTV0014 connexion;
        verifierFenetre(QStringLiteral("PTV0014"), &connexion, echecs, imagesLues);
    }
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    {
        FenetreImpression impression(dossier.filePath(QStringLiteral("Impression.txt")));
        verifierFenetre(QStringLiteral("Impression"), &impression, echecs, imagesLues);
    }
    {
        FenetreHistorique historique(QStringLiteral("Historique de la clé"), {}, nullptr);
        verifierFenetre(QStringLiteral("Historique"), &historique, echecs, imagesLues);
    }
    // The key's type picture and swatch on the apartment screen, its swatch in the search, the
    // pass key's picture and swatch in the pass key list.
    QVERIFY(imagesLues >= 5);
    for (const QString& echec : echecs)
        qInfo("%s", qPrintable(echec)); // the whole table, however long
    QVERIFY2(echecs.isEmpty(),
             qPrintable(QStringLiteral("\n") + echecs.join(QStringLiteral("\n"))));
}

// Enter on a grid's row opens it as a click does, and the screen's default button stays
// unpressed: the residence list opens the residence, the residence its apartment.
void TestEcrans::entreeOuvreLaLigneCommeUnClic() {
    QPointer<Ecran> liste = ouvrirEcran(ecrans::kListeResidences);
    auto* residences = enfant<QTableWidget>(liste, "MsgResidence");
    QVERIFY(residences && residences->rowCount() > 0);
    residences->setFocus();
    residences->setCurrentCell(0, 0);
    QTest::keyClick(residences, Qt::Key_Return);
    QTRY_COMPARE(nomEcranCourant(), ecrans::kResidence);

    Ecran* residence = ecranCourant();
    auto* appartements = enfant<QTableWidget>(residence, "MsgAppart");
    QVERIFY(appartements && appartements->rowCount() > 0);
    appartements->setFocus();
    appartements->setCurrentCell(0, 0);
    QTest::keyClick(appartements, Qt::Key_Down); // arrows move; the single row stays current
    QCOMPARE(appartements->currentRow(), 0);
    const qint32 appartement = idLigne(appartements, 0);
    QTest::keyClick(appartements, Qt::Key_Enter);
    QTRY_COMPARE(nomEcranCourant(), ecrans::kAppartement);
    QCOMPARE(etat().IdAppart, appartement);
    QVERIFY(m_env->dialogues.messages.isEmpty());
}

// On the pass key screen, Enter on a door marks it and again unmarks it; the row's sentence
// follows the mark.
void TestEcrans::laPhraseDUnePorteSuitSaMarque() {
    etat().IdPass = 0;
    QPointer<Ecran> ecran = ouvrirEcran(ecrans::kClePass);
    auto* portes = enfant<QTableWidget>(ecran, "MsgPassElt");
    QVERIFY(portes && portes->rowCount() == 1);
    const auto phrase = [portes] {
        return portes->item(0, 0)->data(Qt::AccessibleDescriptionRole).toString();
    };
    QVERIFY2(phrase().endsWith(QStringLiteral(" : non")), qPrintable(phrase()));
    portes->setFocus();
    portes->setCurrentCell(0, 0);
    QTest::keyClick(portes, Qt::Key_Return);
    QCOMPARE(portes->item(0, 2)->text(), QStringLiteral("X"));
    QVERIFY2(phrase().startsWith(QStringLiteral("Résidence : Les Tilleuls, Porte : Hall, ")),
             qPrintable(phrase()));
    QVERIFY2(phrase().endsWith(QStringLiteral(" : oui")), qPrintable(phrase()));
    QCOMPARE(portes->item(0, 2)->data(Qt::AccessibleDescriptionRole).toString(), phrase());
    QTest::keyClick(portes, Qt::Key_Return);
    QVERIFY2(phrase().endsWith(QStringLiteral(" : non")), qPrintable(phrase()));
    QVERIFY(m_env->dialogues.messages.isEmpty());
    ecran->close();
}

// The menu entries of the main window are reached by Tab, told by their caption (the quit entry
// by its tooltip) and pressed by Enter or Space.
void TestEcrans::lesEntreesDuMenuAuClavier() {
    m_fenetre = PTV0001::ouvrir();
    for (int index = 0; index <= 6; ++index) {
        EntreeMenu* entree = m_fenetre->entree(index);
        QVERIFY(entree);
        QVERIFY(entree->focusPolicy() & Qt::TabFocus);
        const QString attendu =
            entree->legende()->text().isEmpty() ? entree->toolTip() : entree->legende()->text();
        QCOMPARE(nomAccessible(entree, nullptr), attendu);
    }
    QTest::keyClick(m_fenetre->entree(3), Qt::Key_Return);
    QCOMPARE(nomEcranCourant(), ecrans::kRecherche);
    QTest::keyClick(m_fenetre->entree(4), Qt::Key_Space);
    QCOMPARE(nomEcranCourant(), ecrans::kSauvegarde);
    QTest::keyClick(m_fenetre->entree(0), Qt::Key_Enter);
    QCOMPARE(nomEcranCourant(), ecrans::kListeResidences);
    QVERIFY(m_env->dialogues.messages.isEmpty());
}

QTEST_MAIN(TestEcrans)
#include "TestEcrans.moc"
