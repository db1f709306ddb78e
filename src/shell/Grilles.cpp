// Grids of the screens.
#include "shell/Grilles.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>

namespace {
// Keeps the columns at their share of the grid's width whenever the grid is resized.
class ProportionsColonnes : public QObject {
public:
    ProportionsColonnes(QTableWidget* grille, QList<int> pourcents)
        : QObject(grille)
        , m_grille(grille)
        , m_pourcents(std::move(pourcents)) {
        grille->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* objet, QEvent* evenement) override {
        if (evenement->type() == QEvent::Resize)
            appliquer();
        return QObject::eventFilter(objet, evenement);
    }

private:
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
} // namespace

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
    new ProportionsColonnes(grille, pourcents);
}

void surClicGrille(QTableWidget* grille, QObject* contexte, std::function<void(int ligne)> clic) {
    QObject::connect(grille, &QTableWidget::cellClicked, contexte,
                     [clic](int ligne, int) { clic(ligne); });
    QObject::connect(grille->horizontalHeader(), &QHeaderView::sectionClicked, contexte,
                     [clic](int) { clic(-1); });
}

void remplirLigne(QTableWidget* grille, int ligne, const QStringList& cellules, qint32 id,
                  const QVariant& id2) {
    for (int c = 0; c < cellules.size(); ++c) {
        auto* cellule = new QTableWidgetItem(cellules[c]);
        cellule->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (c == 0) {
            cellule->setData(kRoleId, id);
            if (id2.isValid())
                cellule->setData(kRoleId2, id2);
        }
        grille->setItem(ligne, c, cellule);
    }
}

qint32 idLigne(const QTableWidget* grille, int ligne) {
    const QTableWidgetItem* cellule = grille->item(ligne, 0);
    return cellule ? cellule->data(kRoleId).toInt() : 0;
}

qint32 id2Ligne(const QTableWidget* grille, int ligne) {
    const QTableWidgetItem* cellule = grille->item(ligne, 0);
    return cellule ? cellule->data(kRoleId2).toInt() : 0;
}
