// Key type pictures: one vector drawing per kind of key, sharp at any size.
#pragma once

#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

enum class ImageCle {
    Aucune,
    PorteCle,     // teardrop-shaped key fob
    Disque,       // disc-shaped tag
    FormeDeCle,   // key-shaped tag with a circular head
    Telecommande, // remote control (radio key)
};

// The picture of key type `typeCle` (2 and 5 fob, 13 disc, 14 and 15 key shape, 41 remote
// control); none for any other type.
ImageCle CleImg(int typeCle);
// What the picture of key type `typeCle` shows, in words, with the type ("Porte-clé (type 2)"),
// for screen readers and tooltips; empty for a type without a picture.
QString nomTypeCle(int typeCle);
// A radio (HF) key: exactly type 41.
bool estCleHF(int typeCle);

// Width and height of the picture's own drawing box; pictures keep this shape when scaled.
QSizeF proportionsImage(ImageCle image);
// Draws the picture as large as fits in `zone`, centred, keeping its shape.
void dessinerImageCle(QPainter& peintre, const QRectF& zone, ImageCle image);
// The picture within `taille` logical pixels; a null picture for `ImageCle::Aucune`.
QPixmap pixmapImageCle(ImageCle image, const QSize& taille, qreal densite = 1.0);

// Row height of a key in a key list: the row of a disc tag (type 13) is taller.
int hauteurLigneCle(int typeCle, int hauteurNormale);
