// Cell painters for the key lists (the type picture and the colour swatch, centred in their cell)
// and the mark of a lost key.
#pragma once

#include <QDateTime>
#include <QTableWidgetItem>

#include "keys/CouleursCles.h"

#include <QStyledItemDelegate>

// Item data the painters read: the key's TYPE and its colour code (ints; absent = nothing shown).
// The cells carry no display text, so that the painters alone draw their content.
inline constexpr int kRoleTypeCle = Qt::UserRole + 20;
inline constexpr int kRoleCouleurCle = Qt::UserRole + 21;

// Paints the picture of the key type held in `kRoleTypeCle`.
class DelegueTypeCle : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* peintre, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// Paints the swatch of the colour code held in `kRoleCouleurCle`, with the list's caption.
class DeleguePastille : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DeleguePastille(Legende legende, QObject* parent = nullptr)
        : QStyledItemDelegate(parent)
        , m_legende(legende) {}
    void paint(QPainter* peintre, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The swatch's place in a cell: centred, at most 110 x 20 pixels, a small margin around.
    static QRect zonePastille(const QRect& cellule);

private:
    Legende m_legende;
};

// A lost key not yet replaced still opens doors: the cell of its serial struck through in red, with
// the date it was declared lost (`perdue`) in its tooltip and in its words for screen readers.
void marquerClePerdue(QTableWidgetItem* cellule, const QDateTime& perdue);
