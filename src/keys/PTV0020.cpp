// Lost keys screen.
#include "keys/PTV0020.h"

#include "ui_PTV0020.h"

#include "keys/CouleursCles.h"
#include "keys/ImagesCles.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"

#include <QColor>
#include <QHash>
#include <QHeaderView>

namespace {

// Gives each column's heading from the language file, falling back to the French text shown; a
// section outside the known columns gets an empty heading.
QString titreColonne(int colonne) {
    switch (colonne) {
    case ModeleClesPerdues::Residence:
        return LireTexte("TitreMsg", "PerdResidence", "Résidence");
    case ModeleClesPerdues::Cage:
        return LireTexte("TitreMsg", "PerdCage", "Cage");
    case ModeleClesPerdues::Appartement:
        return LireTexte("TitreMsg", "PerdAppart", "Appartement / clé pass");
    case ModeleClesPerdues::Serie:
        return LireTexte("TitreMsg", "PerdSerie", "Série");
    case ModeleClesPerdues::Type:
        return LireTexte("TitreMsg", "PerdType", "Type");
    case ModeleClesPerdues::Couleur:
        return LireTexte("TitreMsg", "PerdCouleur", "Couleur");
    case ModeleClesPerdues::Declaree:
        return LireTexte("TitreMsg", "PerdDeclaree", "Déclarée perdue le");
    case ModeleClesPerdues::Commentaire:
        return LireTexte("TitreMsg", "PerdCommentaire", "Commentaire");
    case ModeleClesPerdues::Remplacante:
        return LireTexte("TitreMsg", "PerdRemplacante", "Remplacée par");
    case ModeleClesPerdues::RemplaceeLe:
        return LireTexte("TitreMsg", "PerdRemplaceeLe", "Remplacée le");
    default:
        return {};
    }
}

// A date that is not valid, such as the replacement date of a key not yet replaced, shows as an
// empty cell; otherwise it is shown in local time in the same layout as the "00/00/0000 00:00"
// sample that sizes the date columns.
QString date(const QDateTime& d) {
    return d.isValid() ? d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

// The names of the types and colours, read from the language file once per code.
class Libelles {
public:
    // Reads the name once per type code and caches it; later rows with the same code reuse the
    // stored text, and a row with no type gets an empty cell.
    QString type(std::optional<int> code) {
        if (!code)
            return {};
        // A code not yet cached is looked up and inserted, and the insert's iterator replaces the
        // failed find so one dereference serves both paths.
        auto it = m_types.constFind(*code);
        if (it == m_types.cend())
            it = m_types.insert(*code, nomTypeCle(*code));
        return *it;
    }
    // Works like type(), with its own cache keyed by colour code and the legend used for key
    // lists.
    QString couleur(std::optional<int> code) {
        if (!code)
            return {};
        auto it = m_couleurs.constFind(*code);
        if (it == m_couleurs.cend())
            it = m_couleurs.insert(*code, legendeCouleur(*code, Legende::ListesCles));
        return *it;
    }

private:
    QHash<int, QString> m_types;
    QHash<int, QString> m_couleurs;
};

} // namespace

// A full reset makes attached views drop their rows and read every row again from the new list.
void ModeleClesPerdues::definir(QList<perdues::PerteListee> lignes) {
    beginResetModel();
    m_lignes = std::move(lignes);
    endResetModel();
}

// The model is a flat table: only the invisible root has rows, so no row has children.
int ModeleClesPerdues::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_lignes.size());
}

int ModeleClesPerdues::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NombreColonnes;
}

// Only the foreground, display and tooltip roles give a value; any other role, or an invalid
// index, yields an empty variant.
QVariant ModeleClesPerdues::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const perdues::PerteListee& p = m_lignes.at(index.row());
    // The colour is chosen from the row alone, so every cell of a row has the same colour.
    if (role == Qt::ForegroundRole)
        // Still opening doors: red; cancelled by its replacement: grey.
        return p.estRemplacee() ? QColor(0x70, 0x70, 0x70) : QColor(0xb0, 0x00, 0x20);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // The cache is a function-local static, shared by every model and kept between calls, so each
    // type or colour code is looked up only once.
    static Libelles libelles;
    switch (index.column()) {
    case Residence:
        return p.residence;
    case Cage:
        return p.cage;
    case Appartement:
        // A pass key shows the translated "Clé pass" label, a colon and the pass key's name; any
        // other key shows its apartment.
        return p.cible.estPasse() ? LireTexte("TitreMsg", "PerdPasse", "Clé pass") +
                                        QStringLiteral(" : ") + p.passe
                                  : p.appart;
    case Serie:
        return p.serie;
    case Type:
        return libelles.type(p.type);
    case Couleur:
        return libelles.couleur(p.couleur);
    case Declaree:
        // Only the tooltip adds the declarant, in parentheses after the date, and only when one is
        // recorded; the cell itself shows the date alone.
        return role == Qt::ToolTipRole && !p.declarant.isEmpty()
                   ? date(p.declaree) + QStringLiteral(" (") + p.declarant + QLatin1Char(')')
                   : date(p.declaree);
    case Commentaire:
        return p.commentaire;
    case Remplacante:
        return p.serieRemplacante;
    case RemplaceeLe:
        return date(p.remplacee);
    default:
        return {};
    }
}

// Only horizontal display headings are given; vertical headers and out-of-range sections fall back
// to the view's defaults.
QVariant ModeleClesPerdues::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= NombreColonnes)
        return {};
    return titreColonne(section);
}

PTV0020::PTV0020(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0020>()) {
    ui->setupUi(this);
    const QString nom = LireTexte("TitreMsg", "PerdTitre", "Clés perdues");
    ui->LblTitre->setText(nom);
    ui->GrdPerdues->setAccessibleName(nom);
    ui->ChkRemplacees->setText(
        LireTexte("TitreMsg", "PerdAfficherRemplacees", "Afficher aussi les clés remplacées"));
    ui->LblAide->setText(LireTexte("TitreMsg", "PerdAide",
                                   "Cliquez sur une clé pour ouvrir son écran : posez-y "
                                   "la nouvelle clé pour remplacer la clé perdue."));
    // The model is attached before the columns are sized, because the heading size hints come from
    // its headerData().
    ui->GrdPerdues->setModel(&m_modele);
    ui->GrdPerdues->horizontalHeader()->setStretchLastSection(true);
    dimensionnerColonnes();
    // Rows of one height: no row is measured.
    ui->GrdPerdues->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Ticking or unticking the box reads the list again from the database, with or without
    // replaced keys.
    connect(ui->ChkRemplacees, &QCheckBox::toggled, this, &PTV0020::actualiser);
    // A click and an activation of a cell both open the row's key, whatever its column.
    connect(ui->GrdPerdues, &QTableView::clicked, this,
            [this](const QModelIndex& index) { ouvrirLigne(index.row()); });
    connect(ui->GrdPerdues, &QTableView::activated, this,
            [this](const QModelIndex& index) { ouvrirLigne(index.row()); });
    // The key screens opened from here come back here; from anywhere else, to their own list.
    etat().OrigineEcranCle = 0;
    // Fills the list at once, with the box in its initial state.
    actualiser();
}

PTV0020::~PTV0020() = default;

// Each heading whole, and room for a date, a serial and the usual names, without measuring the
// rows.
void PTV0020::dimensionnerColonnes() {
    QHeaderView* entete = ui->GrdPerdues->horizontalHeader();
    const QFontMetrics mesure = ui->GrdPerdues->fontMetrics();
    const int marge = 16;
    const auto largeurDe = [&](const QString& texte) {
        return mesure.horizontalAdvance(texte) + marge;
    };
    const QString date = QStringLiteral("00/00/0000 00:00");
    const QString nom = QStringLiteral("Résidence des Tilleuls");
    // The samples follow the model's column order and must stay aligned with it; the last-but-one
    // is a serial, since that column holds the replacing key's serial.
    const QString exemples[ModeleClesPerdues::NombreColonnes] = {nom,
                                                                 QStringLiteral("Bâtiment B"),
                                                                 QStringLiteral("Appartement 12"),
                                                                 QStringLiteral("00000000"),
                                                                 QStringLiteral("Télécommande"),
                                                                 QStringLiteral("Grise/Jaune"),
                                                                 date,
                                                                 nom,
                                                                 QStringLiteral("00000000"),
                                                                 date};
    // Each column takes the wider of its heading and its sample plus the 16-pixel margin; the last
    // column also stretches over the rest of the view.
    for (int c = 0; c < ModeleClesPerdues::NombreColonnes; ++c)
        ui->GrdPerdues->setColumnWidth(c, qMax(entete->sectionSizeHint(c), largeurDe(exemples[c])));
}

void PTV0020::activer() {
    AffichCodeEcran(QStringLiteral("Ecran Cp001"));
}

// On a refused read, the list, the model and the count are all emptied before the refusal is
// shown, so no stale rows or counts stay visible.
void PTV0020::actualiser() {
    const auto liste = perdues::lister(etat().IdGest, ui->ChkRemplacees->isChecked());
    if (!liste) {
        m_liste = {};
        m_modele.definir({});
        ui->LblNombre->clear();
        avertirLectureRefusee(liste.refus());
        return;
    }
    // The list is kept whole because its counts feed afficherNombre(), while the model only
    // receives its rows.
    m_liste = *liste;
    m_modele.definir(m_liste.lignes);
    afficherNombre();
}

// For example, with 3 keys not replaced and none replaced, the text is "Clés perdues non
// remplacées : 3"; the replaced count is added only when it is above zero.
void PTV0020::afficherNombre() {
    QString texte = LireTexte("TitreMsg", "PerdNombre", "Clés perdues non remplacées : %1")
                        .arg(m_liste.nonRemplacees);
    if (m_liste.remplacees > 0)
        texte +=
            QStringLiteral(" — ") + LireTexte("TitreMsg", "PerdNombreRemplacees", "remplacées : %1")
                                        .arg(m_liste.remplacees);
    ui->LblNombre->setText(texte);
}

// The row is checked against the model's row count and then copied, so the values used here do not
// depend on the model after navigation starts.
void PTV0020::ouvrirLigne(int rang) {
    if (rang < 0 || rang >= m_modele.rowCount())
        return;
    const perdues::PerteListee p = m_modele.ligne(rang);
    // A deleted key has no screen to open, so only a warning is shown and the origin is left
    // unchanged.
    if (!p.cleExiste) {
        dialogues().avertir(LireTexte(
            "MsgBox", "ErrPerdueSansFiche",
            "Cette clé n'est plus enregistrée : elle a été supprimée. Elle reste dans la liste "
            "tant qu'elle peut ouvrir des portes."));
        return;
    }
    Declaration& d = etat();
    // The origin is set before navigating, so that the key screen knows to come back to this list.
    d.OrigineEcranCle = kOrigineClesPerdues;
    // A pass key is opened by its pass key id alone; an ordinary key also needs its apartment, set
    // together with the key id before the key screen is opened.
    if (p.cible.estPasse()) {
        d.IdPass = p.cible.id;
        Navigation::instance().remplacer(this, ecrans::kClePass);
        return;
    }
    d.IdCle = p.cible.id;
    d.IdAppart = p.idAppart;
    Navigation::instance().remplacer(this, ecrans::kCle);
}
