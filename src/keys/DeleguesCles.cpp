// Key list cell painters.
#include "keys/DeleguesCles.h"

#include "shell/Fichiers.h"

#include "keys/ImagesCles.h"

#include <QPainter>

// The base call runs before the picture is drawn, so the picture lies on top of the selection
// highlight rather than under it.
void DelegueTypeCle::paint(QPainter* peintre, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // The cell holds no text: the base paints its background and selection only.
    QStyledItemDelegate::paint(peintre, option, index);
    // A row with no kRoleTypeCle data keeps only its background and selection: no picture is
    // drawn.
    const QVariant type = index.data(kRoleTypeCle);
    if (!type.isValid())
        return;
    // A 2-pixel inset on every side keeps the picture off the cell's edges: a 40 x 30 cell gives a
    // 36 x 26 area.
    const QRectF zone = QRectF(option.rect).adjusted(2, 2, -2, -2);
    dessinerImageCle(*peintre, zone, CleImg(type.toInt()));
}

QRect DeleguePastille::zonePastille(const QRect& cellule) {
    // The margin is 4 pixels left and right and 3 top and bottom. A 200 x 30 cell leaves 192 x 24,
    // so the swatch is 110 x 20. A 100 x 30 cell leaves 92 x 24, and the swatch shrinks to 92 x
    // 20.
    const QRect disponible = cellule.adjusted(4, 3, -4, -3);
    QRect zone(0, 0, qMin(110, disponible.width()), qMin(20, disponible.height()));
    zone.moveCenter(disponible.center());
    return zone;
}

void DeleguePastille::paint(QPainter* peintre, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // The cell holds no text: the base paints its background and selection only.
    QStyledItemDelegate::paint(peintre, option, index);
    // Same rule as the type column: without a colour code no swatch is drawn.
    const QVariant code = index.data(kRoleCouleurCle);
    if (!code.isValid())
        return;
    dessinerPastille(*peintre, zonePastille(option.rect), code.toInt(), m_legende, option.palette);
}

void marquerClePerdue(QTableWidgetItem* cellule, const QDateTime& perdue) {
    // The strike-through is set on the cell's own font, so its family and size stay as they were.
    QFont police = cellule->font();
    police.setStrikeOut(true);
    cellule->setFont(police);
    cellule->setForeground(QColor(0xb0, 0x00, 0x20));
    // The date is turned to local time before formatting. The text comes through LireTexte, with
    // "Perdue le %1" as its third argument.
    const QString mention =
        LireTexte("TitreMsg", "ClePerdueLe", "Perdue le %1")
            .arg(perdue.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    cellule->setToolTip(mention);
    // Strike-through and colour are not spoken, so the accessible text joins the serial and the
    // mention for screen readers.
    cellule->setData(Qt::AccessibleTextRole, cellule->text() + QStringLiteral(", ") + mention);
}
