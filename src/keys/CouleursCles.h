// Key colours: the colour table (one or two bands per colour code), the band names of the
// language file, the list captions, NomCouleur and the swatches that key lists show.
#pragma once

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <optional>

class QPainter;
class QRect;

// Colour of one band of a key casing.
enum class Bande { Noire, Bleue, Verte, Rouge, Marron, Grise, Jaune, Orange, Violet };

// A colour code stands for one band or two bands side by side.
struct CouleurCle {
    Bande premiere;
    std::optional<Bande> seconde;
    int nombreBandes() const { return seconde ? 2 : 1; }
};

// Colour codes run from 0 to this value.
inline constexpr int kDerniereCouleur = 17;

// The bands of colour code `code`; none outside 0 to 17.
std::optional<CouleurCle> couleurCle(int code);

QColor rgbBande(Bande bande);
// The band's name from the language file (section TitreMsg), with its French default.
QString nomBande(Bande bande);
// Text written on a band of colour code `code`: black on the single yellow band, else white.
QColor texteBande(int code);

// The apartment and search lists spell two-band captions "Noire/Bleue"; the pass key list
// "Noire Bleue" (with a few lower-case second names).
enum class Legende { ListesCles, ClesPasse };
// Caption of the swatch of `code`; empty outside 0 to 17.
QString legendeCouleur(int code, Legende legende);

// The text that the key search lists for a colour: one band's name, or both names separated by a
// blank, and the number of bands. Covers codes 0 to 15; for any other code returns false and
// leaves `texte` and `nombre` as they were.
bool NomCouleur(int code, QString& texte, int& nombre);

// Colour code held in a COULEUR column (decimal digits); none for an empty or unreadable value.
std::optional<int> codeCouleur(const QVariant& valeur);

// Paints the swatch of `code` filling `zone`: its band colour(s) and its caption on top, in the
// palette's highlight-text colour except on the yellow and the orange swatch (normal text colour).
// Nothing for a code outside 0 to 17.
void dessinerPastille(QPainter& peintre, const QRect& zone, int code, Legende legende,
                      const QPalette& palette);
// The same swatch as a picture of `taille` logical pixels; a null picture outside 0 to 17.
QPixmap pastilleCouleur(int code, Legende legende, const QSize& taille, const QPalette& palette,
                        qreal densite = 1.0);
