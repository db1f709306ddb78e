// The key search's result model.
#include "reports/ResultatsRecherche.h"

#include "keys/DeleguesCles.h"

// Starts with an empty key set, so m_cles is never null and cle(), data() and cles() can
// dereference it before any keys are given.
ResultatsRecherche::ResultatsRecherche(QObject* parent)
    : QAbstractTableModel(parent)
    , m_cles(std::make_shared<recherche::ClesGestionnaire>()) {}

void ResultatsRecherche::definirEntetes(const QStringList& entetes) {
    m_entetes = entetes;
    emit headerDataChanged(Qt::Horizontal, 0, NombreColonnes - 1);
}

void ResultatsRecherche::definirCles(std::shared_ptr<const recherche::ClesGestionnaire> cles) {
    beginResetModel();
    // A null pointer becomes an empty key set; the rows are cleared because they are indexes into
    // the keys being replaced.
    m_cles = cles ? std::move(cles) : std::make_shared<recherche::ClesGestionnaire>();
    m_lignes.clear();
    endResetModel();
}

// The indexes are not checked here: they must point into the keys set last, as filtrer gives them
// for that same set.
void ResultatsRecherche::definirLignes(std::vector<int> lignes) {
    beginResetModel();
    m_lignes = std::move(lignes);
    endResetModel();
}

// Only the row is bounds-checked; the index stored for it is used into m_cles->cles as it is.
const recherche::Cle* ResultatsRecherche::cle(int ligne) const {
    if (ligne < 0 || std::size_t(ligne) >= m_lignes.size())
        return nullptr;
    return &m_cles->cles[std::size_t(m_lignes[std::size_t(ligne)])];
}

int ResultatsRecherche::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_lignes.size());
}

int ResultatsRecherche::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NombreColonnes;
}

QVariant ResultatsRecherche::data(const QModelIndex& index, int role) const {
    const recherche::Cle* c = cle(index.row());
    if (!c)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColResidence:
            return m_cles->residence(*c).nom;
        case ColCage:
            return m_cles->cage(*c).nom;
        case ColAppart:
            return m_cles->appart(*c).nom;
        case ColSerie:
            return c->serie;
        default:
            // The swatch's painter alone draws the colour cell.
            return {};
        }
    }
    // A colour of -1 means none, so such a key gives no colour value and no words for its swatch.
    if (role == kRoleCouleurCle && index.column() == ColCouleur && c->couleur >= 0)
        return int(c->couleur);
    // The swatch in words, for screen readers and the mouse pointer alike.
    if ((role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) &&
        index.column() == ColCouleur && c->couleur >= 0)
        return legendeCouleur(c->couleur, Legende::ListesCles);
    // A screen reader reads the row as one sentence of its cells.
    if (role == Qt::AccessibleDescriptionRole)
        return phraseLigne(index.row());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// Each cell gives its accessible words first (the colour in words), else its shown text; empty
// cells are left out, and a cell is prefixed with its column's header when there is one, e.g.
// "Résidence : Les Pins, Série : 0042".
QString ResultatsRecherche::phraseLigne(int ligne) const {
    QStringList parties;
    for (int colonne = 0; colonne < NombreColonnes; ++colonne) {
        const QModelIndex cellule = index(ligne, colonne);
        QString mots = data(cellule, Qt::AccessibleTextRole).toString();
        if (mots.isEmpty())
            mots = data(cellule, Qt::DisplayRole).toString();
        if (!mots.isEmpty() && colonne < m_entetes.size())
            parties << m_entetes[colonne] + QStringLiteral(" : ") + mots;
        else if (!mots.isEmpty())
            parties << mots;
    }
    return parties.join(QStringLiteral(", "));
}

// Vertical headers, and any section past the headers set, are left to the base class.
QVariant ResultatsRecherche::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_entetes.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_entetes[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return {};
}
