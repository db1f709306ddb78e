// Key type pictures drawn as paths in their own box, then scaled to the place they fill.
#include "keys/ImagesCles.h"

#include "shell/Fichiers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The palette shared by every drawing: kReflet is the light end of the body gradient and the
// colour of the inner rings, kCorps its middle tone and kContour its dark end and the outlines.
// kBouton and kVoyant are used only by the remote control's buttons and light.
const QColor kCorps(0x33, 0x3d, 0x4d);
const QColor kReflet(0x6b, 0x7c, 0x96);
const QColor kContour(0x1b, 0x21, 0x2b);
const QColor kBouton(0xc9, 0xcf, 0xd8);
const QColor kVoyant(0xe0, 0x3a, 0x2e);

// The circle is returned as a path so that the shapes below can be united with it, or have it
// subtracted to cut a hole.
QPainterPath cercle(QPointF centre, qreal rayon) {
    QPainterPath p;
    p.addEllipse(centre, rayon, rayon);
    return p;
}

// Body filled with a light-from-the-left gradient and outlined.
void peindreCorps(QPainter& p, const QPainterPath& corps, const QRectF& boite) {
    // The gradient runs along the diagonal of the drawing box, light at the top left and dark at
    // the bottom right, with the mid tone at 55 %. Because it is set in box units, the painter's
    // scale stretches it together with the shape.
    QLinearGradient degrade(boite.topLeft(), boite.bottomRight());
    degrade.setColorAt(0.0, kReflet);
    degrade.setColorAt(0.55, kCorps);
    degrade.setColorAt(1.0, kContour);
    p.setBrush(degrade);
    p.setPen(QPen(kContour, 1.5));
    p.drawPath(corps);
}

// Teardrop fob in a 60 x 100 box: round bottom, pointed top holding the ring hole.
void porteCle(QPainter& p) {
    QPainterPath corps;
    // The outline starts at the tip (30, 3) and curves down the right side to (58, 66). It then
    // takes the lower half of the circle of radius 28 centred on (30, 66), clockwise to (2, 66),
    // and curves back up to the tip.
    corps.moveTo(30, 3);
    corps.cubicTo(40, 18, 58, 40, 58, 66);
    corps.arcTo(QRectF(2, 38, 56, 56), 0, -180);
    corps.cubicTo(2, 40, 20, 18, 30, 3);
    corps.closeSubpath();
    // Subtracting the circle makes the ring hole a real hole, so whatever lies under the picture
    // shows through it.
    corps = corps.subtracted(cercle({30, 24}, 6));
    peindreCorps(p, corps, QRectF(0, 0, 60, 100));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kReflet, 2));
    p.drawEllipse(QPointF(30, 66), 17, 17);
}

// Disc tag in a 70 x 100 box: a large disc hanging from a tab with its hole.
void disque(QPainter& p) {
    QPainterPath tenon;
    // The tab runs from x 24 to 46, centred on x 35 like the disc. Its lower end (y 37) lies
    // inside the disc, whose top is at y 30, so the union is one shape, and the hole (y 9 to 19)
    // sits wholly within the tab.
    tenon.addRoundedRect(QRectF(24, 3, 22, 34), 9, 9);
    QPainterPath corps = tenon.united(cercle({35, 63}, 33));
    corps = corps.subtracted(cercle({35, 14}, 5));
    peindreCorps(p, corps, QRectF(0, 0, 70, 100));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kReflet, 2));
    p.drawEllipse(QPointF(35, 63), 24, 24);
}

// Key-shaped tag in a 100 x 50 box: circular head with its hole, blade with a toothed edge.
void formeDeCle(QPainter& p) {
    QPainterPath lame;
    lame.addRoundedRect(QRectF(38, 18, 58, 14), 3, 3);
    QPainterPath dents;
    // Each tooth is 7 wide, and the teeth are 12 apart. A tooth starts at y 30, inside the blade
    // whose lower edge is at y 32, so it joins the blade and hangs down to y 39.
    for (qreal x : {58.0, 70.0, 82.0}) {
        QPainterPath dent;
        dent.addRect(QRectF(x, 30, 7, 9));
        dents = dents.united(dent);
    }
    // The head reaches x 46 and the blade starts at x 38, so they overlap into one outline. The
    // hole at (13, 25) lies in the head's left half.
    QPainterPath corps = cercle({24, 25}, 22).united(lame).united(dents);
    corps = corps.subtracted(cercle({13, 25}, 5));
    peindreCorps(p, corps, QRectF(0, 0, 100, 50));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kReflet, 2));
    p.drawEllipse(QPointF(27, 25), 10, 10);
}

// Remote control in a 60 x 100 box: ring at the top, a light and two push buttons.
void telecommande(QPainter& p) {
    // The ring is drawn before the body with no brush, so the body painted next covers its lowest
    // part (y 14 to 15). Only the loop above the body stays visible.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kContour, 3));
    p.drawEllipse(QPointF(30, 9), 7, 6);
    QPainterPath corps;
    corps.addRoundedRect(QRectF(6, 14, 48, 83), 13, 13);
    peindreCorps(p, corps, QRectF(0, 0, 60, 100));
    // The light and both buttons share this thin 1-unit outline; only their fill changes.
    p.setPen(QPen(kContour, 1));
    p.setBrush(kVoyant);
    p.drawEllipse(QPointF(30, 30), 3.5, 3.5);
    p.setBrush(kBouton);
    p.drawEllipse(QPointF(30, 52), 10, 10);
    p.drawEllipse(QPointF(30, 76), 10, 10);
}

} // namespace

QString nomTypeCle(int typeCle) {
    QString nom;
    // The type is first mapped to its picture, so types sharing a picture (2 and 5, 14 and 15) get
    // the same name text.
    switch (CleImg(typeCle)) {
    case ImageCle::Aucune:
        return {};
    case ImageCle::PorteCle:
        nom = LireTexte("TitreMsg", "ImagePorteCle", "Porte-clé");
        break;
    case ImageCle::Disque:
        nom = LireTexte("TitreMsg", "ImageDisque", "Pastille ronde");
        break;
    case ImageCle::FormeDeCle:
        nom = LireTexte("TitreMsg", "ImageFormeDeCle", "Badge en forme de clé");
        break;
    case ImageCle::Telecommande:
        nom = LireTexte("TitreMsg", "ImageTelecommande", "Télécommande");
        break;
    }
    // The type number keeps types that share a picture apart: type 5 gives the fob's name followed
    // by " (type 5)".
    return nom + QStringLiteral(" (type %1)").arg(typeCle);
}

ImageCle CleImg(int typeCle) {
    switch (typeCle) {
    case 2:
    case 5:
        return ImageCle::PorteCle;
    case 13:
        return ImageCle::Disque;
    case 14:
    case 15:
        return ImageCle::FormeDeCle;
    case 41:
        return ImageCle::Telecommande;
    default:
        return ImageCle::Aucune;
    }
}

bool estCleHF(int typeCle) {
    return typeCle == 41;
}

// These sizes must match the boxes the drawing functions use. Aucune gives an empty size, which
// makes dessinerImageCle draw nothing.
QSizeF proportionsImage(ImageCle image) {
    switch (image) {
    case ImageCle::PorteCle:
    case ImageCle::Telecommande:
        return {60, 100};
    case ImageCle::Disque:
        return {70, 100};
    case ImageCle::FormeDeCle:
        return {100, 50};
    case ImageCle::Aucune:
        break;
    }
    return {};
}

void dessinerImageCle(QPainter& peintre, const QRectF& zone, ImageCle image) {
    const QSizeF boite = proportionsImage(image);
    if (boite.isEmpty() || zone.isEmpty())
        return;
    // Example: the 60 x 100 fob in a 30 x 30 zone at the origin scales to 18 x 30, so echelle is
    // 0.3. The translation is 15 − 9 = 6 horizontally and 0 vertically, centring it.
    const QSizeF taille = boite.scaled(zone.size(), Qt::KeepAspectRatio);
    const qreal echelle = taille.width() / boite.width();
    // save and restore leave the caller's transform, hints, pen and brush as they were, since the
    // drawing functions change all of them.
    peintre.save();
    peintre.setRenderHint(QPainter::Antialiasing, true);
    // The translation is applied before the scale, so the drawing's own units are multiplied by
    // echelle first and then land at the centred top-left corner.
    peintre.translate(zone.center().x() - taille.width() / 2,
                      zone.center().y() - taille.height() / 2);
    peintre.scale(echelle, echelle);
    switch (image) {
    case ImageCle::PorteCle:
        porteCle(peintre);
        break;
    case ImageCle::Disque:
        disque(peintre);
        break;
    case ImageCle::FormeDeCle:
        formeDeCle(peintre);
        break;
    case ImageCle::Telecommande:
        telecommande(peintre);
        break;
    case ImageCle::Aucune:
        break;
    }
    peintre.restore();
}

QPixmap pixmapImageCle(ImageCle image, const QSize& taille, qreal densite) {
    if (image == ImageCle::Aucune || taille.isEmpty())
        return {};
    // The backing store has taille × densite device pixels: 40 x 40 at density 2 gives 80 x 80.
    // The device pixel ratio lets painting and layout still use the 40 x 40 logical size.
    QPixmap pixmap(taille * densite);
    pixmap.setDevicePixelRatio(densite);
    // A new pixmap's content is undefined, so it is cleared to transparent; the corners around the
    // shape must show what lies beneath.
    pixmap.fill(Qt::transparent);
    QPainter peintre(&pixmap);
    dessinerImageCle(peintre, QRectF(QPointF(0, 0), QSizeF(taille)), image);
    return pixmap;
}

int hauteurLigneCle(int typeCle, int hauteurNormale) {
    // The arithmetic is in integers: a normal height of 25 gives 37 for a disc row.
    return CleImg(typeCle) == ImageCle::Disque ? hauteurNormale * 3 / 2 : hauteurNormale;
}
