// Authorisation screen: lists the residence's authorisations and creates, modifies and deletes
// them with the doors (proximity and radio) that each one opens.
#include "rights/PTV0010.h"

#include "rights/ListeAutorisations.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"
#include "store/Requete.h"
#include "ui_PTV0010.h"

#include <QHash>
#include <QHeaderView>
#include <QStringList>

namespace {

constexpr int kColPorte = 0;
constexpr int kColProx = 1;
constexpr int kColHF = 2;
constexpr int kMaxProx = 10;
constexpr int kMaxHF = 5;
const QString kMarque = QStringLiteral("X");
const QColor kFondSurligne(192, 192, 192);
const QColor kFondNormal(Qt::white);

QTableWidgetItem* cellule(const QString& texte, Qt::Alignment alignement = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(texte);
    item->setTextAlignment(alignement | Qt::AlignVCenter);
    item->setBackground(kFondNormal);
    return item;
}

// Appends one door row: its name and the two marks.
void ajouterLignePorte(QTableWidget* grille, const QString& porte, bool prox, bool hf) {
    const int ligne = grille->rowCount();
    grille->insertRow(ligne);
    grille->setItem(ligne, kColPorte, cellule(porte));
    grille->setItem(ligne, kColProx, cellule(prox ? kMarque : QString(), Qt::AlignHCenter));
    grille->setItem(ligne, kColHF, cellule(hf ? kMarque : QString(), Qt::AlignHCenter));
}

bool estMarquee(const QTableWidget* grille, int ligne, int colonne) {
    const QTableWidgetItem* item = grille->item(ligne, colonne);
    return item && item->text() == kMarque;
}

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
    grille->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grille->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

} // namespace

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
                if (ligne >= 0 && ligne != m_ligneSurlignee && !m_edition)
                    cliquerLigneListe(ligne);
            });
    // The header row is never highlighted, yet a click on it drops the highlight; it does not
    // select a column.
    QHeaderView* entete = m_ui->MsgAutorisation->horizontalHeader();
    disconnect(entete, SIGNAL(sectionPressed(int)), m_ui->MsgAutorisation, SLOT(selectColumn(int)));
    disconnect(entete, SIGNAL(sectionEntered(int)), m_ui->MsgAutorisation,
               SLOT(_q_selectColumn(int)));
    connect(entete, &QHeaderView::sectionClicked, this, [this](int) { cliquerLigneListe(-1); });
    connect(m_ui->MsgAutoAcces, &QTableWidget::cellClicked, this, [this](int ligne, int) {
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

    m_titreListe =
        QStringLiteral("Les autorisations de la résidence : ") + store::NomResidence(etat().IdRes);
    montrerVueListe();
    chargerListe();
    const int cible = ligneCible();
    if (cible >= 0) {
        afficherAutorisation(m_ids.at(cible));
        m_ui->MsgAutorisation->setCurrentCell(cible, 0);
    }
}

PTV0010::~PTV0010() = default;

void PTV0010::activer() {
    if (m_edition) {
        // Leaving the screen abandons the edit.
        montrerVueListe();
        chargerListe();
        if (!m_ids.isEmpty()) {
            afficherAutorisation(m_ids.constFirst());
            surligner(0);
        }
        return;
    }
    AffichCodeEcran(QStringLiteral("Ecran Au001"));
    const int cible = ligneCible();
    if (cible >= 0)
        cliquerLigneListe(cible);
}

// The row of the preselected authorisation, else the first row; -1 when that is not listed.
int PTV0010::ligneCible() const {
    if (m_ids.isEmpty())
        return -1;
    const QString& choisie = etat().IdAutorisChoisie;
    const qint32 cible = choisie.isEmpty() ? m_ids.constFirst() : choisie.toInt();
    return static_cast<int>(m_ids.indexOf(cible));
}

void PTV0010::chargerListe() {
    QTableWidget* grille = m_ui->MsgAutorisation;
    const QSignalBlocker bloqueur(grille);
    grille->setRowCount(0);
    m_ids.clear();
    m_ligneSurlignee = -1;
    for (const AutorisationListee& a : ListeAutorisations(etat().IdRes)) {
        const int ligne = grille->rowCount();
        grille->insertRow(ligne);
        grille->setItem(ligne, 0, cellule(a.nom));
        m_ids.append(a.id);
    }
    m_ui->CmdModifierAut->setEnabled(!m_ids.isEmpty());
    m_ui->CmdSupprimerAut->setEnabled(!m_ids.isEmpty());
    m_ui->CmdCreerAut->setEnabled(true);
}

void PTV0010::afficherAutorisation(qint32 id) {
    store::Requete nom(QStringLiteral("SELECT NOM FROM Autorisation WHERE ID = ? AND IDGEST = ?"),
                       {id, etat().IdGest});
    if (nom.suivant())
        m_ui->TxtAutorisation->setText(nom.texte(QStringLiteral("NOM")));

    QTableWidget* grille = m_ui->MsgAutoAcces;
    grille->setRowCount(0);
    store::Requete portes(
        QStringLiteral("SELECT a.NOM AS PORTE, aa.LECT AS LECT, aa.C1 AS C1 FROM AutoAcces aa "
                       "LEFT JOIN Acces a ON a.ID = aa.IDACCES AND a.IDGEST = ? "
                       "WHERE aa.IDAUTORIS = ? ORDER BY aa.rowid"),
        {etat().IdGest, id});
    while (portes.suivant())
        ajouterLignePorte(grille, portes.texte(QStringLiteral("PORTE")),
                          portes.entier(QStringLiteral("LECT")) == 1,
                          portes.entier(QStringLiteral("C1")) == 1);
    m_idCourant = id;
}

void PTV0010::surligner(int ligne) {
    QTableWidget* grille = m_ui->MsgAutorisation;
    if (QTableWidgetItem* avant = grille->item(m_ligneSurlignee, 0))
        avant->setBackground(kFondNormal);
    if (QTableWidgetItem* item = grille->item(ligne, 0)) {
        item->setBackground(kFondSurligne);
        grille->scrollToItem(item);
    }
    m_ligneSurlignee = ligne;
    if (ligne >= 0 && grille->currentRow() != ligne) {
        const QSignalBlocker bloqueur(grille);
        grille->setCurrentCell(ligne, 0);
    }
}

// `ligne` is a data row of the list, or -1 for the header row.
void PTV0010::cliquerLigneListe(int ligne) {
    if (m_edition)
        return;
    const bool ligneDeDonnees = ligne >= 0 && ligne < m_ids.size();
    surligner(ligneDeDonnees ? ligne : -1);
    if (!ligneDeDonnees)
        return;
    m_ui->TxtAutorisation->setText(m_ui->MsgAutorisation->item(ligne, 0)->text());
    afficherAutorisation(m_ids.at(ligne));
    etat().IdAutorisChoisie = QString::number(m_ids.at(ligne));
}

void PTV0010::montrerVueListe() {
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
// marked as authorisation `idMarques` grants them (none for 0). False when there is no door.
bool PTV0010::chargerPortesSelectionnables(qint32 idMarques) {
    struct Droits {
        bool prox = false;
        bool hf = false;
    };
    QHash<qint32, Droits> droits;
    store::Requete lignes(
        QStringLiteral(
            "SELECT IDACCES, LECT, C1 FROM AutoAcces WHERE IDAUTORIS = ? ORDER BY rowid"),
        {idMarques});
    while (lignes.suivant()) {
        const qint32 porte = lignes.entier(QStringLiteral("IDACCES"));
        if (!droits.contains(porte))
            droits.insert(porte, {lignes.entier(QStringLiteral("LECT")) == 1,
                                  lignes.entier(QStringLiteral("C1")) != 0});
    }

    QTableWidget* grille = m_ui->MsgAutoAcces;
    grille->setRowCount(0);
    m_portes.clear();
    store::Requete portes(QStringLiteral("SELECT ID, NOM, LECT, HF FROM Acces WHERE IDGEST = ? "
                                         "AND (LECT = 1 OR HF = 1) AND IDBORN <> 0 AND IDRES = ? "
                                         "ORDER BY NOM, ID"),
                          {etat().IdGest, etat().IdRes});
    while (portes.suivant()) {
        const PorteSelectionnable porte{portes.entier(QStringLiteral("ID")),
                                        portes.entier(QStringLiteral("LECT")) != 0,
                                        portes.entier(QStringLiteral("HF")) != 0};
        const Droits d = droits.value(porte.id);
        ajouterLignePorte(grille, portes.texte(QStringLiteral("NOM")), d.prox, d.hf);
        m_portes.append(porte);
    }
    return !m_portes.isEmpty();
}

void PTV0010::creer() {
    montrerVueEdition(QStringLiteral("Ecran Au002"));
    m_ui->TxtAutorisation->clear();
    m_ui->TxtAutorisation->setFocus();
    m_idCourant = 0;
    if (!chargerPortesSelectionnables(0))
        dialogues().message(QStringLiteral("Attention vous n'avez pas encore créé de centrales !"),
                            Icone::Information, Boutons::Ok);
}

void PTV0010::modifier() {
    // Nothing to modify while no authorisation is shown.
    if (m_idCourant == 0)
        return;
    montrerVueEdition(QStringLiteral("Ecran Au003"));
    if (const QTableWidgetItem* item =
            m_ui->MsgAutorisation->item(m_ui->MsgAutorisation->currentRow(), 0))
        m_ui->TxtAutorisation->setText(item->text());
    if (!chargerPortesSelectionnables(m_idCourant))
        dialogues().message(
            LireTexte("MsgBox", "MsgInfoAuto", "Attention vous n'avez pas encore créé d'accès !"),
            Icone::Information, Boutons::Ok);
    m_ui->TxtAutorisation->selectAll();
    m_ui->TxtAutorisation->setFocus();
}

// A door with a proximity reader takes the Prox mark, any other the HF mark, whichever column
// was clicked.
void PTV0010::cliquerPorte(int ligne) {
    if (ligne < 0 || ligne >= m_portes.size())
        return;
    const int colonne = m_portes.at(ligne).lect ? kColProx : kColHF;
    QTableWidgetItem* item = m_ui->MsgAutoAcces->item(ligne, colonne);
    item->setText(item->text() == kMarque ? QString() : kMarque);
}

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
    const QString nom = NettoieChaine(saisie->text());
    if (nom.isEmpty()) {
        Avertir("MsgBox", "ErrNomAutVid", "Veuillez entrer un nom pour cette autorisation !");
        saisie->setFocus();
        return;
    }
    for (const AutorisationListee& a : ListeAutorisations(etat().IdRes)) {
        if (a.id != m_idCourant && a.nom.compare(nom, Qt::CaseInsensitive) == 0) {
            refuserChamp(
                saisie,
                LireTexte("MsgBox", "ErrNomAutExist", "Ce nom d'autorisation est déjà utilisé !"),
                nom);
            return;
        }
    }
    if (!verifierMarques())
        return;
    if (!ecrire(nom)) {
        Avertir("MsgBox", "ErrEnregAut", "L'autorisation n'a pas pu être enregistrée !");
        return;
    }
    montrerVueListe();
    chargerListe();
    cliquerLigneListe(static_cast<int>(m_ids.indexOf(m_idCourant)));
}

// Writes the name and the marked doors; all of it or, when the database refuses a statement,
// nothing. A new authorisation's id becomes the current one.
bool PTV0010::ecrire(const QString& nom) {
    const QTableWidget* grille = m_ui->MsgAutoAcces;
    const qint32 idRes = etat().IdRes;
    store::Transaction transaction;
    qint32 id = m_idCourant;
    const bool creation = id == 0;
    if (creation) {
        id = store::inserer(
            QStringLiteral("Autorisation"),
            {{QStringLiteral("IDGEST"), etat().IdGest}, {QStringLiteral("NOM"), nom}});
        if (id == 0)
            return false;
    } else if (!store::executer(QStringLiteral("UPDATE Autorisation SET NOM = ? WHERE ID = ?"),
                                {nom, id})) {
        return false;
    }

    QVariantList gardees{id};
    QStringList marques;
    for (int ligne = 0; ligne < grille->rowCount(); ++ligne) {
        const bool prox = estMarquee(grille, ligne, kColProx);
        const bool hf = estMarquee(grille, ligne, kColHF);
        if (!prox && !hf)
            continue;
        const qint32 porte = m_portes.at(ligne).id;
        const int lect = prox ? 1 : 0;
        const int c1 = hf ? 1 : 0;
        gardees << porte;
        marques << QStringLiteral("?");
        const bool existe =
            !creation && store::Requete(QStringLiteral("SELECT IDACCES FROM AutoAcces "
                                                       "WHERE IDAUTORIS = ? AND IDACCES = ?"),
                                        {id, porte})
                                 .nombre() > 0;
        const bool ok =
            existe ? store::executer(QStringLiteral("UPDATE AutoAcces SET LECT = ?, C1 = ?, C2 = ? "
                                                    "WHERE IDAUTORIS = ? AND IDACCES = ?"),
                                     {lect, c1, idRes, id, porte})
                   : store::executer(QStringLiteral("INSERT INTO AutoAcces "
                                                    "(IDAUTORIS, IDACCES, LECT, C1, C2) "
                                                    "VALUES (?, ?, ?, ?, ?)"),
                                     {id, porte, lect, c1, idRes});
        if (!ok)
            return false;
    }
    if (!creation &&
        !store::executer(QStringLiteral("DELETE FROM AutoAcces WHERE IDAUTORIS = ? AND "
                                        "IDACCES NOT IN (%1)")
                             .arg(marques.join(QLatin1Char(','))),
                         gardees))
        return false;
    if (!transaction.valider())
        return false;
    m_idCourant = id;
    return true;
}

void PTV0010::annuler() {
    montrerVueListe();
    m_idCourant = m_idAvantEdition;
    m_ui->TxtAutorisation->setText(m_nomAvantEdition);
    if (m_idCourant != 0)
        afficherAutorisation(m_idCourant);
    else
        m_ui->MsgAutoAcces->setRowCount(0);
}

void PTV0010::supprimer() {
    if (m_idCourant == 0)
        return;
    const int cles =
        store::Requete(QStringLiteral("SELECT ID FROM Cles WHERE IDAUTORIS = ?"), {m_idCourant})
            .nombre();
    if (!dialogues().confirmer(
            LireTexte("MsgBox", "MsgSupElt", "Voulez vous vraiment supprimer ?")))
        return;
    if (cles != 0) {
        Avertir("MsgBox", "MsgNonSupAut",
                "Cette autorisation est utilisée par une ou plusieurs clés,\r\n"
                "vous ne pouvez pas la supprimer!");
        return;
    }
    const int position = static_cast<int>(m_ids.indexOf(m_idCourant));
    {
        store::Transaction transaction;
        if (!store::executer(QStringLiteral("DELETE FROM Autorisation WHERE ID = ?"),
                             {m_idCourant}) ||
            !store::executer(QStringLiteral("DELETE FROM AutoAcces WHERE IDAUTORIS = ?"),
                             {m_idCourant}) ||
            !transaction.valider()) {
            Avertir("MsgBox", "ErrSupAut", "L'autorisation n'a pas pu être supprimée !");
            return;
        }
    }
    m_ui->MsgAutoAcces->setRowCount(0);
    m_ui->TxtAutorisation->clear();
    m_idCourant = 0;
    chargerListe();
    if (!m_ids.isEmpty())
        cliquerLigneListe(std::min(position, static_cast<int>(m_ids.size()) - 1));
}

void PTV0010::retour() {
    if (estModal()) {
        close();
        return;
    }
    // Back to the screen that the menu closed; never to this one again.
    const QString precedent = etat().EcranPrecedent;
    if (!precedent.isEmpty() && precedent != ecrans::kAutorisations &&
        Navigation::instance().connait(precedent))
        Navigation::instance().remplacer(this, precedent);
    else
        close();
}
