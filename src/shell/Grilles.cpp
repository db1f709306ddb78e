// Grids of the screens.
#include "shell/Grilles.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

namespace {
// Keeps the columns at their share of the grid's width whenever the grid is resized.
class ProportionsColonnes : public QObject {
public:
    // Parented to the grid, so it is deleted with it. It watches the viewport because the
    // viewport's width leaves out the frame and the vertical scroll bar.
    ProportionsColonnes(QTableWidget* grille, QList<int> pourcents)
        : QObject(grille)
        , m_grille(grille)
        , m_pourcents(std::move(pourcents)) {
        grille->viewport()->installEventFilter(this);
    }

    // Passes the event on, so the viewport still handles its own resize.
    bool eventFilter(QObject* objet, QEvent* evenement) override {
        if (evenement->type() == QEvent::Resize)
            appliquer();
        return QObject::eventFilter(objet, evenement);
    }

private:
    // Width 500 with shares {30, 30, 40} gives 150, 150, then the remaining 200; width 333 with
    // {50, 50} gives 166, then 167. Each column is at least 10 pixels, but restant is reduced by
    // the width computed before that minimum.
    void appliquer() {
        const int largeur = m_grille->viewport()->width();
        int restant = largeur;
        for (int c = 0; c < m_pourcents.size(); ++c) {
            // The last column takes what rounding left, so the columns fill the grid exactly.
            const int l = c + 1 == m_pourcents.size() ? restant : largeur * m_pourcents[c] / 100;
            m_grille->setColumnWidth(c, qMax(l, 10));
            restant -= l;
        }
    }

    QTableWidget* m_grille;
    QList<int> m_pourcents;
};
// Opens the current row on Enter or Return, as a click on it would.
class EntreeSurLigne : public QObject {
public:
    // The filter goes on the view itself, not its viewport, because key presses are delivered to
    // the view.
    EntreeSurLigne(QAbstractItemView* vue, std::function<void(int ligne)> ouvrir)
        : QObject(vue)
        , m_vue(vue)
        , m_ouvrir(std::move(ouvrir)) {
        vue->installEventFilter(this);
    }

    // Only Return or Enter with a valid current index is consumed; every other key, and Enter
    // without a current row, goes on as usual.
    bool eventFilter(QObject* objet, QEvent* evenement) override {
        if (objet == m_vue && evenement->type() == QEvent::KeyPress) {
            const int touche = static_cast<QKeyEvent*>(evenement)->key();
            const QModelIndex courant = m_vue->currentIndex();
            // Without a current row, Enter goes on to the screen's default button.
            if ((touche == Qt::Key_Return || touche == Qt::Key_Enter) && courant.isValid()) {
                m_ouvrir(courant.row());
                return true;
            }
        }
        return QObject::eventFilter(objet, evenement);
    }

private:
    QAbstractItemView* m_vue;
    std::function<void(int ligne)> m_ouvrir;
};
} // namespace

// Fixed resize modes leave column widths to ProportionsColonnes, and the horizontal bar is off
// because the columns fill the viewport's width. Each call adds another ProportionsColonnes to the
// grid.
void preparerGrille(QTableWidget* grille, const QStringList& entetes, const QList<int>& pourcents) {
    grille->setColumnCount(int(entetes.size()));
    grille->setHorizontalHeaderLabels(entetes);
    grille->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grille->horizontalHeader()->setSectionsClickable(true);
    grille->horizontalHeader()->setHighlightSections(false);
    grille->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grille->verticalHeader()->hide();
    grille->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    grille->setSelectionMode(QAbstractItemView::SingleSelection);
    grille->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grille->setWordWrap(false);
    // Arrows move within the grid; Tab leaves it for the next field, or the keyboard would be
    // caught in the grid's cells.
    grille->setTabKeyNavigation(false);
    // Owned by the grid; the widths are first set at the viewport's next resize, not here.
    new ProportionsColonnes(grille, pourcents);
}

// Both connections use `contexte` as receiver, so they end when it is destroyed. A header click
// gives -1 whatever section was clicked, and the same `clic` also serves Enter through
// entreeOuvreLaLigne.
void surClicGrille(QTableWidget* grille, QObject* contexte, std::function<void(int ligne)> clic) {
    QObject::connect(grille, &QTableWidget::cellClicked, contexte,
                     [clic](int ligne, int) { clic(ligne); });
    QObject::connect(grille->horizontalHeader(), &QHeaderView::sectionClicked, contexte,
                     [clic](int) { clic(-1); });
    entreeOuvreLaLigne(grille, std::move(clic));
}

void entreeOuvreLaLigne(QAbstractItemView* vue, std::function<void(int ligne)> ouvrir) {
    // Turned off here as well, so a view not prepared by preparerGrille also lets Tab leave it.
    vue->setTabKeyNavigation(false);
    new EntreeSurLigne(vue, std::move(ouvrir));
}

namespace {
// "Header : words" for each column that has words, joined by commas.
QString phraseDesCellules(const QStringList& entetes, const QStringList& mots) {
    // Empty cells are left out of the sentence; a column without a header gives only its words.
    // Headers {Nom, Clés} with words {A1, ""} give "Nom : A1".
    QStringList parties;
    for (int c = 0; c < mots.size(); ++c) {
        if (mots[c].isEmpty())
            continue;
        // Words beyond the last header are kept without a header.
        const QString entete = c < entetes.size() ? entetes[c] : QString();
        parties << (entete.isEmpty() ? mots[c] : entete + QStringLiteral(" : ") + mots[c]);
    }
    return parties.join(QStringLiteral(", "));
}

// Reads the model's horizontal header data, which is where setHorizontalHeaderLabels put the
// headers.
QStringList entetes(const QAbstractItemModel* modele) {
    QStringList textes;
    for (int c = 0; c < modele->columnCount(); ++c)
        textes << modele->headerData(c, Qt::Horizontal).toString();
    return textes;
}
} // namespace

QString phraseLigne(const QAbstractItemView* vue, int ligne) {
    const QAbstractItemModel* modele = vue->model();
    QStringList mots;
    for (int c = 0; c < modele->columnCount(); ++c) {
        const QModelIndex cellule = modele->index(ligne, c);
        const QString accessible = cellule.data(Qt::AccessibleTextRole).toString();
        mots << (accessible.isEmpty() ? cellule.data(Qt::DisplayRole).toString() : accessible);
    }
    return phraseDesCellules(entetes(modele), mots);
}

// Builds the sentence again from the grid's present cells; positions without an item are skipped.
void decrireLigne(QTableWidget* grille, int ligne) {
    const QString phrase = phraseLigne(grille, ligne);
    for (int c = 0; c < grille->columnCount(); ++c) {
        if (QTableWidgetItem* cellule = grille->item(ligne, c))
            cellule->setData(Qt::AccessibleDescriptionRole, phrase);
    }
}

void remplirLigne(QTableWidget* grille, int ligne, const QStringList& cellules, qint32 id,
                  const QVariant& id2) {
    // The sentence goes on each cell before it joins the grid: no change to signal afterwards.
    const QString phrase = phraseDesCellules(entetes(grille->model()), cellules);
    for (int c = 0; c < cellules.size(); ++c) {
        auto* cellule = new QTableWidgetItem(cellules[c]);
        cellule->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        cellule->setData(Qt::AccessibleDescriptionRole, phrase);
        // Only the first cell keeps the identifiers; idLigne and id2Ligne read column 0.
        if (c == 0) {
            cellule->setData(kRoleId, id);
            // An invalid `id2` leaves kRoleId2 unset, so id2Ligne gives 0 for that row.
            if (id2.isValid())
                cellule->setData(kRoleId2, id2);
        }
        grille->setItem(ligne, c, cellule);
    }
}

qint32 idLigne(const QTableWidget* grille, int ligne) {
    const QTableWidgetItem* cellule = grille->item(ligne, 0);
    // A row without a first cell gives 0, as does a cell without the role, so a record whose
    // identifier is 0 cannot be told apart from either case.
    return cellule ? cellule->data(kRoleId).toInt() : 0;
}

qint32 id2Ligne(const QTableWidget* grille, int ligne) {
    const QTableWidgetItem* cellule = grille->item(ligne, 0);
    return cellule ? cellule->data(kRoleId2).toInt() : 0;
}
