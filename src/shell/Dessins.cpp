// Vector drawings of the main window's pictures.
#include "shell/Dessins.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
// Allocates taille*ratio physical pixels but sets the device pixel ratio, so painters keep using
// logical coordinates; at 40x30 and ratio 2 the pixmap holds 80x60 pixels while drawing still
// spans 0..40 by 0..30.
QPixmap toile(QSize taille, qreal ratio) {
    QPixmap p(taille * ratio);
    p.setDevicePixelRatio(ratio);
    p.fill(Qt::transparent);
    return p;
}
} // namespace

QPixmap dessinerBoutonMenu(QSize taille, bool enfonce, qreal ratio) {
    QPixmap p = toile(taille, ratio);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 so the 1.2-wide outline, which is centred on the shape's edge, stays inside the
    // pixmap instead of being clipped.
    const QRectF cadre = QRectF(QPointF(0, 0), QSizeF(taille)).adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient fond(cadre.topLeft(), cadre.bottomLeft());
    if (enfonce) {
        fond.setColorAt(0, QColor(0x1c, 0x4f, 0x8a));
        fond.setColorAt(1, QColor(0x2f, 0x74, 0xc0));
    } else {
        fond.setColorAt(0, QColor(0xfa, 0xfc, 0xff));
        fond.setColorAt(1, QColor(0xd5, 0xe2, 0xf1));
    }
    g.setPen(QPen(enfonce ? QColor(0x13, 0x3a, 0x66) : QColor(0x8d, 0xa9, 0xc9), 1.2));
    g.setBrush(fond);
    g.drawRoundedRect(cadre, 7, 7);
    // A soft highlight along the top edge, or a shadow inside when pressed.
    QPainterPath reflet;
    // Covers only the upper half: the bottom moves up by half the height, so for a 37-high frame
    // the highlight runs from 2 below the top to 18.5 above the bottom.
    reflet.addRoundedRect(cadre.adjusted(2, 2, -2, -cadre.height() / 2), 5, 5);
    g.fillPath(reflet, enfonce ? QColor(0, 0, 0, 35) : QColor(255, 255, 255, 120));
    return p;
}

QPixmap dessinerBoutonQuitter(QSize taille, qreal ratio) {
    QPixmap p = toile(taille, ratio);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Two pixels of margin on each side leave room for the outline; at 40x32 the disc is 28 across
    // and sits at (6, 2).
    const qreal d = qMin(taille.width(), taille.height()) - 4;
    const QRectF disque(QPointF((taille.width() - d) / 2, (taille.height() - d) / 2), QSizeF(d, d));
    // Moving the centre up and left by d/6 puts the light on the upper left of the disc.
    QRadialGradient fond(disque.center() - QPointF(d / 6, d / 6), d / 1.4);
    fond.setColorAt(0, QColor(0xf2, 0x6b, 0x5b));
    fond.setColorAt(1, QColor(0xa8, 0x1e, 0x16));
    g.setPen(QPen(QColor(0x7a, 0x12, 0x0c), 1.2));
    g.setBrush(fond);
    g.drawEllipse(disque);
    // The power symbol: an open ring and a bar.
    QPen trait(Qt::white, d / 11, Qt::SolidLine, Qt::RoundCap);
    g.setPen(trait);
    const QRectF anneau = disque.adjusted(d * 0.27, d * 0.27, -d * 0.27, -d * 0.27);
    // Qt angles are sixteenths of a degree: starting at 120° and turning 300° ends at 60°, so the
    // 60° gap is centred on the top, where the bar is drawn.
    g.drawArc(anneau, 120 * 16, 300 * 16);
    g.drawLine(QPointF(disque.center().x(), disque.top() + d * 0.2),
               QPointF(disque.center().x(), disque.center().y()));
    return p;
}

QPixmap dessinerBandeau(QSize taille, qreal ratio) {
    QPixmap p = toile(taille, ratio);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF cadre(QPointF(0, 0), QSizeF(taille));
    QLinearGradient fond(cadre.topLeft(), cadre.bottomRight());
    fond.setColorAt(0, QColor(0x0b, 0x3d, 0x5c));
    fond.setColorAt(1, QColor(0x2a, 0x8c, 0x8c));
    g.fillRect(cadre, fond);
    // Faint concentric arcs, as a reader's field, in the lower part.
    g.setPen(QPen(QColor(255, 255, 255, 40), 3));
    // Radii grow from width/7 to 5·width/7 around a point low in the picture; each arc spans 20°
    // to 160°, and the larger ones run past the edges and are clipped.
    const QPointF centre(cadre.width() / 2, cadre.height() * 0.82);
    for (int i = 1; i <= 5; ++i) {
        const qreal r = i * cadre.width() / 7;
        g.drawArc(QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)), 20 * 16, 140 * 16);
    }
    return p;
}
