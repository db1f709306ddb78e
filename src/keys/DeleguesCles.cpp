// Key list cell painters.
#include "keys/DeleguesCles.h"

#include "keys/ImagesCles.h"

#include <QPainter>

void DelegueTypeCle::paint(QPainter* peintre, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // The cell holds no text: the base paints its background and selection only.
    QStyledItemDelegate::paint(peintre, option, index);
    const QVariant type = index.data(kRoleTypeCle);
    if (!type.isValid())
        return;
    const QRectF zone = QRectF(option.rect).adjusted(2, 2, -2, -2);
    dessinerImageCle(*peintre, zone, CleImg(type.toInt()));
}

QRect DeleguePastille::zonePastille(const QRect& cellule) {
    const QRect disponible = cellule.adjusted(4, 3, -4, -3);
    QRect zone(0, 0, qMin(110, disponible.width()), qMin(20, disponible.height()));
    zone.moveCenter(disponible.center());
    return zone;
}

void DeleguePastille::paint(QPainter* peintre, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // The cell holds no text: the base paints its background and selection only.
    QStyledItemDelegate::paint(peintre, option, index);
    const QVariant code = index.data(kRoleCouleurCle);
    if (!code.isValid())
        return;
    dessinerPastille(*peintre, zonePastille(option.rect), code.toInt(), m_legende, option.palette);
}
