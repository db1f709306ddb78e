// Authorisation screen: lists the residence's authorisations and creates, modifies and deletes
// them with the doors (proximity and radio) that each one opens.
#include "rights/PTV0010.h"

#include "keys/AnnonceClesAJour.h"
#include "registry/Residences.h"
#include "rights/Autorisations.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"
#include "ui_PTV0010.h"
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QStringList>

namespace {

// Column indices of the door grid; they must follow the order of the three headers set in
// preparerGrillePortes.
constexpr int kColPorte = 0;
constexpr int kColProx = 1;
constexpr int kColHF = 2;
// Limits checked by verifierMarques; its warning texts spell out 10 and 5, so changing a limit
// means changing its message too.
constexpr int kMaxProx = 10;
constexpr int kMaxHF = 5;
// The cell text is the mark's only state: estMarquee compares against this constant, so a cell
// counts as marked only when marquer wrote it.
const QString kMarque = QStringLiteral("X");
// Grey background of the highlighted list row; kFondNormal puts a row back to plain.
const QColor kFondSurligne(192, 192, 192);
const QColor kFondNormal(Qt::white);

// Every cell starts on the normal background, so surligner can give a row back kFondNormal and it
// looks like any other row.
QTableWidgetItem* cellule(const QString& texte, Qt::Alignment alignement = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(texte);
    item->setTextAlignment(alignement | Qt::AlignVCenter);
    item->setBackground(kFondNormal);
    return item;
}

// A mark cell shows "X" or nothing; a screen reader hears "oui" or "non".
void marquer(QTableWidgetItem* item, bool marque) {
    item->setText(marque ? kMarque : QString());
    item->setData(Qt::AccessibleTextRole, marque ? QStringLiteral("oui") : QStringLiteral("non"));
}

QTableWidgetItem* celluleMarque(bool marque) {
    QTableWidgetItem* item = cellule(QString(), Qt::AlignHCenter);
    marquer(item, marque);
    return item;
}

// Appends one door row: its name and the two marks.
void ajouterLignePorte(QTableWidget* grille, const QString& porte, bool prox, bool hf) {
    // Rows are appended at the end, so the order of calls is the display order;
    // chargerPortesSelectionnables relies on this to keep grid row i and m_portes[i] on the same
    // door.
    const int ligne = grille->rowCount();
    grille->insertRow(ligne);
    grille->setItem(ligne, kColPorte, cellule(porte));
    grille->setItem(ligne, kColProx, celluleMarque(prox));
    grille->setItem(ligne, kColHF, celluleMarque(hf));
    decrireLigne(grille, ligne);
}

// A missing item, such as a row or column out of range, counts as unmarked.
bool estMarquee(const QTableWidget* grille, int ligne, int colonne) {
    const QTableWidgetItem* item = grille->item(ligne, colonne);
    return item && item->text() == kMarque;
}

// Counts the marked rows of one column; for example, marks X, empty, X in three rows give 2.
int compterMarques(const QTableWidget* grille, int colonne) {
    int n = 0;
    for (int ligne = 0; ligne < grille->rowCount(); ++ligne)
        n += estMarquee(grille, ligne, colonne) ? 1 : 0;
    return n;
}

void preparerGrillePortes(QTableWidget* grille) {
    grille->setColumnCount(3);
    grille->setHorizontalHeaderLabels({LireTexte("TitreMsg", "PorteAutAcc", "Porte"),
                                       LireTexte("TitreMsg", "ProxAutAcc", "Prox"),
                                       LireTexte("TitreMsg", "HFAutAcc", "HF")});
    // The three columns share the grid's width equally.
    grille->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grille->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

} // namespace

// Builds both grids and wires the list, door and header signals before the list is first loaded,
// so the handlers exist when the first row is selected.
PTV0010::PTV0010(QWidget* parent)
    : Ecran(parent)
    , m_ui(std::make_unique<Ui::PTV0010>()) {
    m_ui->setupUi(this);

    m_ui->MsgAutorisation->setColumnCount(1);
    m_ui->MsgAutorisation->setHorizontalHeaderLabels(
        {LireTexte("TitreMsg", "AutLst", "Autorisations")});
    m_ui->MsgAutorisation->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    preparerGrillePortes(m_ui->MsgAutoAcces);

    connect(m_ui->MsgAutorisation, &QTableWidget::cellClicked, this,
            [this](int ligne, int) { cliquerLigneListe(ligne); });
    // The keyboard moves through the list as clicks do.
    connect(m_ui->MsgAutorisation, &QTableWidget::currentCellChanged, this,
            [this](int ligne, int, int, int) {
                // -1 comes when the current cell is cleared; the highlighted row is skipped so
                // that landing on it again does not reload it; during an edit the list stays
                // locked.
                if (ligne >= 0 && ligne != m_ligneSurlignee && !m_edition)
                    cliquerLigneListe(ligne);
            });
    // The header row is never highlighted, yet a click on it drops the highlight; it does not
    // select a column.
    QHeaderView* entete = m_ui->MsgAutorisation->horizontalHeader();
    // Removes the header-to-table links so that pressing on a header section, or dragging across
    // sections, no longer selects a whole column.
    disconnect(entete, SIGNAL(sectionPressed(int)), m_ui->MsgAutorisation, SLOT(selectColumn(int)));
    disconnect(entete, SIGNAL(sectionEntered(int)), m_ui->MsgAutorisation,
               SLOT(_q_selectColumn(int)));
    // -1 tells cliquerLigneListe that this is no data row: the highlight goes away, but the
    // authorisation shown and the buttons stay as they are.
    connect(entete, &QHeaderView::sectionClicked, this, [this](int) { cliquerLigneListe(-1); });
    // Door marks change only in the edit view; in the list view the door grid only displays.
    connect(m_ui->MsgAutoAcces, &QTableWidget::cellClicked, this, [this](int ligne, int) {
        if (m_edition)
            cliquerPorte(ligne);
    });
    // Enter on a row does what a click on it does.
    entreeOuvreLaLigne(m_ui->MsgAutorisation, [this](int ligne) { cliquerLigneListe(ligne); });
    // Same guard as for clicks, so Enter cannot change marks outside an edit.
    entreeOuvreLaLigne(m_ui->MsgAutoAcces, [this](int ligne) {
        if (m_edition)
            cliquerPorte(ligne);
    });
    connect(m_ui->CmdCreerAut, &QPushButton::clicked, this, &PTV0010::creer);
    connect(m_ui->CmdModifierAut, &QPushButton::clicked, this, &PTV0010::modifier);
    connect(m_ui->CmdSupprimerAut, &QPushButton::clicked, this, &PTV0010::supprimer);
    connect(m_ui->CmdEnregistrerAut, &QPushButton::clicked, this, &PTV0010::enregistrer);
    connect(m_ui->CmdAnnulerAut, &QPushButton::clicked, this, &PTV0010::annuler);
    connect(m_ui->CmdRetour, &QPushButton::clicked, this, &PTV0010::retour);

    // "Enregistrer" shows only in the edit view, so Enter saves there and nowhere else.
    definirBoutonsClavier(m_ui->CmdEnregistrerAut, m_ui->CmdRetour);

    const auto nomRes = registre::NomResidence(etat().IdRes);
    // Only a database failure is reported; any other refusal leaves the title with an empty
    // residence name.
    if (!nomRes && nomRes.cause() == store::Cause::Base)
        avertirLectureRefusee(nomRes.refus());
    m_titreListe =
        QStringLiteral("Les autorisations de la résidence : ") + (nomRes ? *nomRes : QString());
    // m_titreListe must be set before montrerVueListe writes it to the title, and chargerListe
    // must fill m_ids before ligneCible reads it.
    montrerVueListe();
    chargerListe();
    const int cible = ligneCible();
    if (cible >= 0) {
        afficherAutorisation(m_ids.at(cible));
        // If this changes the current cell, the currentCellChanged handler runs cliquerLigneListe
        // for the row (m_ligneSurlignee is -1 after chargerListe), which highlights it and records
        // the choice.
        m_ui->MsgAutorisation->setCurrentCell(cible, 0);
    }
}

PTV0010::~PTV0010() = default;

void PTV0010::activer() {
    // An abandoned edit returns to the first row, not to the preselected one; only the non-editing
    // branch uses ligneCible.
    if (m_edition) {
        // Leaving the screen abandons the edit.
        montrerVueListe();
        // The list is read again after leaving the edit view, so it reflects changes made
        // meanwhile.
        chargerListe();
        if (!m_ids.isEmpty()) {
            afficherAutorisation(m_ids.constFirst());
            surligner(0);
        } else {
            // Nothing of the abandoned edit stays on display.
            effacerAutorisation();
        }
        return;
    }
    // Sets the same list-view code that montrerVueListe sets.
    AffichCodeEcran(QStringLiteral("Ecran Au001"));
    const int cible = ligneCible();
    // When the preselected authorisation is no longer listed, cible is -1 and the current display
    // is kept.
    if (cible >= 0)
        cliquerLigneListe(cible);
}

// The row of the preselected authorisation, else the first row; -1 when that is not listed.
int PTV0010::ligneCible() const {
    if (m_ids.isEmpty())
        return -1;
    const QString& choisie = etat().IdAutorisChoisie;
    // toInt gives 0 for text that is not a number. For example, "42" with m_ids {7, 42} gives row
    // 1, while "42" missing from the list gives -1.
    const qint32 cible = choisie.isEmpty() ? m_ids.constFirst() : choisie.toInt();
    return static_cast<int>(m_ids.indexOf(cible));
}

void PTV0010::chargerListe() {
    QTableWidget* grille = m_ui->MsgAutorisation;
    // Blocks the grid's signals while its rows are rebuilt, so currentCellChanged cannot call
    // cliquerLigneListe on a half-filled list.
    const QSignalBlocker bloqueur(grille);
    grille->setRowCount(0);
    m_ids.clear();
    // The rows are new, so the old highlight index no longer refers to anything.
    m_ligneSurlignee = -1;
    const auto liste = ListeAutorisations(etat().IdRes);
    if (!liste)
        avertirLectureRefusee(liste.refus());
    // A refused read was warned about above and leaves the list empty.
    for (const AutorisationListee& a : liste ? *liste : QList<AutorisationListee>()) {
        const int ligne = grille->rowCount();
        grille->insertRow(ligne);
        grille->setItem(ligne, 0, cellule(a.nom));
        decrireLigne(grille, ligne);
        m_ids.append(a.id);
    }
    // An authorisation deleted from another desk drops to 0, which disables Modifier and
    // Supprimer; the name box and door grid are not cleared here.
    if (!m_ids.contains(m_idCourant))
        m_idCourant = 0;
    actualiserBoutons();
    // Créer stays disabled while the list cannot be read.
    m_ui->CmdCreerAut->setEnabled(liste.ok());
}

// "Modifier" and "Supprimer" act on the authorisation shown, and only then.
void PTV0010::actualiserBoutons() {
    m_ui->CmdModifierAut->setEnabled(m_idCourant != 0);
    m_ui->CmdSupprimerAut->setEnabled(m_idCourant != 0);
}

void PTV0010::effacerAutorisation() {
    m_idCourant = 0;
    m_ui->TxtAutorisation->clear();
    m_ui->MsgAutoAcces->setRowCount(0);
    actualiserBoutons();
}

// Reads the name and door rights for the logged-in manager. Any refused rights read, or a database
// failure on the name, returns before anything changes, so m_idCourant keeps the previous
// authorisation.
void PTV0010::afficherAutorisation(qint32 id) {
    const qint32 idGest = etat().IdGest;
    const auto nom = nomAutorisation(id, idGest);
    const auto droits = droitsDeLAutorisation(id, idGest);
    if (!nom && nom.cause() == store::Cause::Base) {
        avertirLectureRefusee(nom.refus());
        return;
    }
    if (!droits) {
        avertirLectureRefusee(droits.refus());
        return;
    }
    // When the name is refused for another reason, the name box keeps its text; cliquerLigneListe
    // has already put the list row's name there.
    if (nom)
        m_ui->TxtAutorisation->setText(*nom);
    QTableWidget* grille = m_ui->MsgAutoAcces;
    grille->setRowCount(0);
    for (const DroitPorte& d : *droits)
        ajouterLignePorte(grille, d.porte, d.prox, d.hf);
    // m_idCourant changes only after both reads succeeded and the doors are drawn.
    m_idCourant = id;
    actualiserBoutons();
}

void PTV0010::surligner(int ligne) {
    QTableWidget* grille = m_ui->MsgAutorisation;
    // item() returns null for -1 or an out-of-range row, so a missing previous highlight needs no
    // special case.
    if (QTableWidgetItem* avant = grille->item(m_ligneSurlignee, 0))
        avant->setBackground(kFondNormal);
    if (QTableWidgetItem* item = grille->item(ligne, 0)) {
        item->setBackground(kFondSurligne);
        grille->scrollToItem(item);
    }
    m_ligneSurlignee = ligne;
    // The current cell moves under a signal blocker so the currentCellChanged handler does not
    // load again the row being shown.
    if (ligne >= 0 && grille->currentRow() != ligne) {
        const QSignalBlocker bloqueur(grille);
        grille->setCurrentCell(ligne, 0);
    }
}

// `ligne` is a data row of the list, or -1 for the header row.
void PTV0010::cliquerLigneListe(int ligne) {
    if (m_edition)
        return;
    // With three rows, for example, 3 or -1 only clears the highlight.
    const bool ligneDeDonnees = ligne >= 0 && ligne < m_ids.size();
    surligner(ligneDeDonnees ? ligne : -1);
    if (!ligneDeDonnees)
        return;
    // The name comes from the list row first, so it shows even when afficherAutorisation's read
    // fails and returns early.
    m_ui->TxtAutorisation->setText(m_ui->MsgAutorisation->item(ligne, 0)->text());
    afficherAutorisation(m_ids.at(ligne));
    // Stored as text in the shared state; ligneCible reads it back when the screen is activated
    // again or built anew.
    etat().IdAutorisChoisie = QString::number(m_ids.at(ligne));
}

void PTV0010::montrerVueListe() {
    // Cleared first, so the click and Enter handlers act on the list again.
    m_edition = false;
    m_ui->LblTitre->setText(m_titreListe);
    m_ui->MsgAutorisation->show();
    m_ui->CmdCreerAut->show();
    m_ui->CmdModifierAut->show();
    m_ui->CmdSupprimerAut->show();
    m_ui->CmdEnregistrerAut->hide();
    m_ui->CmdAnnulerAut->hide();
    m_ui->TxtAutorisation->setReadOnly(true);
    AffichCodeEcran(QStringLiteral("Ecran Au001"));
}

// The id and name shown are kept for annuler before m_edition is set. creer and modifier change
// the name box only after this call, so the snapshot holds what was shown before.
void PTV0010::montrerVueEdition(const QString& code) {
    AffichCodeEcran(code);
    m_idAvantEdition = m_idCourant;
    m_nomAvantEdition = m_ui->TxtAutorisation->text();
    m_edition = true;
    m_ui->LblTitre->setText(QStringLiteral("Les autorisations"));
    m_ui->MsgAutorisation->hide();
    m_ui->CmdCreerAut->hide();
    m_ui->CmdModifierAut->hide();
    m_ui->CmdSupprimerAut->hide();
    m_ui->CmdEnregistrerAut->show();
    m_ui->CmdAnnulerAut->show();
    m_ui->TxtAutorisation->setReadOnly(false);
}

// Fills the edit view with the doors of the residence that have a reader and a central unit,
// marked as authorisation `idMarques` grants them (none for 0). False, after saying why, when they
// could not be read.
bool PTV0010::chargerPortesSelectionnables(qint32 idMarques) {
    // The grid and m_portes are cleared together and refilled in one loop, so a grid row indexes
    // m_portes in cliquerPorte and marques().
    QTableWidget* grille = m_ui->MsgAutoAcces;
    grille->setRowCount(0);
    m_portes.clear();
    const auto portes = portesOffertes(etat().IdGest, etat().IdRes, idMarques);
    // On failure the grid stays empty, and the caller shows no "no doors" message because false
    // comes back.
    if (!portes) {
        avertirLectureRefusee(portes.refus());
        return false;
    }
    for (const PorteOfferte& p : *portes) {
        ajouterLignePorte(grille, p.nom, p.marqueProx, p.marqueHF);
        m_portes.append({p.id, p.lect, p.hf});
    }
    return true;
}

void PTV0010::creer() {
    montrerVueEdition(QStringLiteral("Ecran Au002"));
    m_ui->TxtAutorisation->clear();
    m_ui->TxtAutorisation->setFocus();
    // 0 makes enregistrer create a new authorisation, while montrerVueEdition has already kept the
    // previous id for annuler.
    m_idCourant = 0;
    // The message shows only when the read succeeded and offered no door at all.
    if (chargerPortesSelectionnables(0) && m_portes.isEmpty())
        dialogues().message(QStringLiteral("Attention vous n'avez pas encore créé de centrales !"),
                            Icone::Information, Boutons::Ok);
}

void PTV0010::modifier() {
    // Nothing to modify while no authorisation is shown.
    if (m_idCourant == 0)
        return;
    // The row shown when the button was pressed, read before the list hides (hiding it may move
    // the focus and the current row).
    const QTableWidgetItem* item =
        m_ui->MsgAutorisation->item(static_cast<int>(m_ids.indexOf(m_idCourant)), 0);
    // If the id has no list row, indexOf gives -1, item() gives null, and the name box's text is
    // used instead.
    const QString nom = item ? item->text() : m_ui->TxtAutorisation->text();
    montrerVueEdition(QStringLiteral("Ecran Au003"));
    m_ui->TxtAutorisation->setText(nom);
    if (chargerPortesSelectionnables(m_idCourant) && m_portes.isEmpty())
        dialogues().message(
            LireTexte("MsgBox", "MsgInfoAuto", "Attention vous n'avez pas encore créé d'accès !"),
            Icone::Information, Boutons::Ok);
    // The whole name is selected after it is set, so typing replaces it.
    m_ui->TxtAutorisation->selectAll();
    m_ui->TxtAutorisation->setFocus();
}

// A door with a proximity reader takes the Prox mark, any other the HF mark, whichever column
// was clicked.
void PTV0010::cliquerPorte(int ligne) {
    // Ignores rows without a door entry, such as a click left over from a failed load.
    if (ligne < 0 || ligne >= m_portes.size())
        return;
    // For example, a door with a proximity reader toggles its Prox cell even when its HF cell was
    // clicked: X becomes empty, and empty becomes X.
    const int colonne = m_portes.at(ligne).lect ? kColProx : kColHF;
    QTableWidgetItem* item = m_ui->MsgAutoAcces->item(ligne, colonne);
    marquer(item, item->text() != kMarque);
    decrireLigne(m_ui->MsgAutoAcces, ligne);
}

// The checks run in order and the first that fails shows its warning: 11 Prox marks give the first
// message, and no mark at all gives the third.
bool PTV0010::verifierMarques() {
    const QTableWidget* grille = m_ui->MsgAutoAcces;
    if (compterMarques(grille, kColProx) > kMaxProx) {
        dialogues().avertir(
            QStringLiteral("Vous ne pouvez avoir plus de 10 accès (proximité) par autorisation!"));
        return false;
    }
    if (compterMarques(grille, kColHF) > kMaxHF) {
        dialogues().avertir(
            QStringLiteral("Vous ne pouvez avoir plus de 5 accès (HF) par autorisation!"));
        return false;
    }
    if (compterMarques(grille, kColProx) + compterMarques(grille, kColHF) == 0) {
        dialogues().avertir(QStringLiteral("Vous devez au moins cocher une porte !"));
        return false;
    }
    return true;
}

void PTV0010::enregistrer() {
    QLineEdit* saisie = m_ui->TxtAutorisation;
    // The name as NettoieChaine returns it; an empty result is refused before the marks are
    // checked.
    const QString nom = NettoieChaine(saisie->text());
    if (nom.isEmpty()) {
        Avertir("MsgBox", "ErrNomAutVid", "Veuillez entrer un nom pour cette autorisation !");
        saisie->setFocus();
        return;
    }
    if (!verifierMarques())
        return;
    const Declaration& d = etat();
    // A new authorisation has no keys yet.
    const std::optional<int> avant =
        m_idCourant != 0 ? clesAJourAvantChangement(d.IdGest, d.IdRes) : std::nullopt;
    // The name is checked against the residence's other authorisations as it is written.
    const auto id = enregistrerAutorisation(d.IdGest, d.IdRes, m_idCourant, nom, marques());
    // On any refusal the edit view stays open with m_idCourant unchanged, so the user can correct
    // the entry and save again.
    if (!id) {
        refuserEnregistrement(id.refus(), nom);
        return;
    }
    // Read before m_idCourant takes the saved id; a creation announces no key update.
    const bool modifiee = m_idCourant != 0;
    m_idCourant = *id;
    montrerVueListe();
    chargerListe();
    // Selects the saved authorisation in the reloaded list; if it is not listed, indexOf gives -1
    // and only the highlight is cleared.
    cliquerLigneListe(static_cast<int>(m_ids.indexOf(m_idCourant)));
    if (modifiee)
        annoncerClesAJour(d.IdGest, d.IdRes, avant);
}

void PTV0010::refuserEnregistrement(const store::Refus& refus, const QString& nom) {
    QLineEdit* saisie = m_ui->TxtAutorisation;
    switch (refus.cause) {
    case store::Cause::Doublon:
        Avertir("MsgBox", "ErrNomAutExist", "Ce nom d'autorisation est déjà utilisé !");
        // Puts back the cleaned name, selected, so the user can type a different one.
        saisie->setText(nom);
        saisie->selectAll();
        saisie->setFocus();
        return;
    case store::Cause::Absente:
        // Another desk deleted it: back to the list as it is now.
        Avertir("MsgBox", "ErrAutAbsente",
                "Cette autorisation n'existe plus : elle a été supprimée depuis un autre poste !");
        // Leaves the edit view, forgets the shown authorisation, reloads, then shows the first row
        // if any is left.
        montrerVueListe();
        effacerAutorisation();
        chargerListe();
        if (!m_ids.isEmpty())
            cliquerLigneListe(0);
        return;
    default:
        // Any other cause keeps the edit view open with its entries.
        avertirAvecCause(
            LireTexte("MsgBox", "ErrEnregAut", "L'autorisation n'a pas pu être enregistrée !"),
            refus);
    }
}

// The doors marked in the edit view.
QList<MarquePorte> PTV0010::marques() const {
    const QTableWidget* grille = m_ui->MsgAutoAcces;
    QList<MarquePorte> liste;
    for (int ligne = 0; ligne < grille->rowCount(); ++ligne) {
        const bool prox = estMarquee(grille, ligne, kColProx);
        const bool hf = estMarquee(grille, ligne, kColHF);
        if (prox || hf)
            liste.append({m_portes.at(ligne).id, prox, hf});
    }
    return liste;
}

void PTV0010::annuler() {
    // The list view comes first so m_edition is false again. The list itself is not reloaded,
    // since it did not change during the edit.
    montrerVueListe();
    m_idCourant = m_idAvantEdition;
    m_ui->TxtAutorisation->setText(m_nomAvantEdition);
    // 0 means nothing was shown before the edit, so the door grid is simply emptied.
    if (m_idCourant != 0)
        afficherAutorisation(m_idCourant);
    else
        m_ui->MsgAutoAcces->setRowCount(0);
    actualiserBoutons();
}

void PTV0010::supprimer() {
    if (m_idCourant == 0)
        return;
    if (!dialogues().confirmer(
            LireTexte("MsgBox", "MsgSupElt", "Voulez vous vraiment supprimer ?")))
        return;
    // Whether a key uses it is checked in the transaction that deletes it.
    const store::Issue supprimee = supprimerAutorisation(m_idCourant);
    // A key still using the authorisation gets its own message; every other refusal falls through
    // to the generic warning below.
    if (!supprimee && supprimee.cause() == store::Cause::Utilisee) {
        Avertir("MsgBox", "MsgNonSupAut",
                "Cette autorisation est utilisée par une ou plusieurs clés,\r\n"
                "vous ne pouvez pas la supprimer!");
        return;
    }
    if (!supprimee) {
        avertirAvecCause(
            LireTexte("MsgBox", "ErrSupAut", "L'autorisation n'a pas pu être supprimée !"),
            supprimee.refus());
        return;
    }
    // Read before effacerAutorisation sets m_idCourant to 0.
    const int position = static_cast<int>(m_ids.indexOf(m_idCourant));
    effacerAutorisation();
    chargerListe();
    if (!m_ids.isEmpty())
        cliquerLigneListe(std::min(position, static_cast<int>(m_ids.size()) - 1));
}

void PTV0010::retour() {
    // A modal instance just closes and navigates nowhere.
    if (estModal()) {
        close();
        return;
    }
    // Back to the screen that the menu closed; never to this one again.
    const QString precedent = etat().EcranPrecedent;
    // Navigation happens only to a known screen other than this one; otherwise the screen closes.
    if (!precedent.isEmpty() && precedent != ecrans::kAutorisations &&
        Navigation::instance().connait(precedent))
        Navigation::instance().remplacer(this, precedent);
    else
        close();
}
