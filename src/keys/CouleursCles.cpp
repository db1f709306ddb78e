// Key colours, their names and their swatches.
#include "keys/CouleursCles.h"

#include "shell/Fichiers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRect>

#include <array>

namespace {

// One entry per colour code, 0 to kDerniereCouleur, so 18 rows; the table is indexed directly by
// the code.
constexpr int kNombreCouleurs = kDerniereCouleur + 1;

// One row of the colour table: the bands of the code and its caption in each of the two spellings
// that Legende selects.
struct LigneCouleur {
    CouleurCle bandes;
    const char* legendeListes;
    const char* legendePass;
};

// Captions are fixed texts of the program; only band names come from the language file.
const std::array<LigneCouleur, kNombreCouleurs>& tableCouleurs() {
    using B = Bande;
    // Row position is the colour code: row 6 is black/blue, row 10 is the single yellow band and
    // row 11 the single orange one. An empty `{}` second band leaves `seconde` unset, so
    // nombreBandes gives 1. The static local is built once, on the first call.
    static const std::array<LigneCouleur, kNombreCouleurs> table = {{
        {{B::Noire, {}}, "Noire", "Noire"},
        {{B::Bleue, {}}, "Bleue", "Bleue"},
        {{B::Verte, {}}, "Verte", "Verte"},
        {{B::Rouge, {}}, "Rouge", "Rouge"},
        {{B::Marron, {}}, "Marron", "Marron"},
        {{B::Grise, {}}, "Grise", "Grise"},
        {{B::Noire, B::Bleue}, "Noire/Bleue", "Noire Bleue"},
        {{B::Noire, B::Verte}, "Noire/Verte", "Noire Verte"},
        {{B::Noire, B::Rouge}, "Noire/Rouge", "Noire Rouge"},
        {{B::Noire, B::Grise}, "Noire/Grise", "Noire Grise"},
        {{B::Jaune, {}}, "Jaune", "Jaune"},
        {{B::Orange, {}}, "Orange", "Orange"},
        {{B::Violet, {}}, "Violet", "Violet"},
        {{B::Noire, B::Jaune}, "Noire/Jaune", "Noire Jaune"},
        {{B::Grise, B::Bleue}, "Grise/Bleue", "Grise bleue"},
        {{B::Grise, B::Verte}, "Grise/Verte", "Grise verte"},
        {{B::Grise, B::Rouge}, "Grise/Rouge", "Grise Rouge"},
        {{B::Grise, B::Jaune}, "Grise/Jaune", "Grise Jaune"},
    }};
    return table;
}

// Bounds check shared by every lookup: -1 or 18 gives nullptr, which couleurCle turns into nullopt
// and legendeCouleur into an empty string.
const LigneCouleur* ligne(int code) {
    if (code < 0 || code >= kNombreCouleurs)
        return nullptr;
    return &tableCouleurs()[static_cast<std::size_t>(code)];
}

// Codes 10 (yellow) and 11 (orange) are too light for a caption in the highlight-text colour.
bool pastilleClaire(int code) {
    return code == 10 || code == 11;
}

} // namespace

std::optional<CouleurCle> couleurCle(int code) {
    if (const LigneCouleur* l = ligne(code))
        return l->bandes;
    return std::nullopt;
}

// Fixed RGB values per band. The final default (an invalid QColor) is reached only for a value
// outside the enumerators, since every enumerator returns inside the switch.
QColor rgbBande(Bande bande) {
    switch (bande) {
    case Bande::Noire:
        return QColor(0x00, 0x00, 0x00);
    case Bande::Bleue:
        return QColor(0x00, 0x00, 0xFF);
    case Bande::Verte:
        return QColor(0x00, 0x80, 0x00);
    case Bande::Rouge:
        return QColor(0xFF, 0x00, 0x00);
    case Bande::Marron:
        return QColor(0x80, 0x40, 0x00);
    case Bande::Grise:
        return QColor(0x80, 0x80, 0x80);
    case Bande::Jaune:
        return QColor(0xFF, 0xFF, 0x00);
    case Bande::Orange:
        return QColor(0xFF, 0x80, 0x00);
    case Bande::Violet:
        return QColor(0x80, 0x00, 0x80);
    }
    return {};
}

// Each band reads its own key of section TitreMsg; the third argument is the text handed to
// LireTexte as the default.
QString nomBande(Bande bande) {
    switch (bande) {
    case Bande::Noire:
        return LireTexte("TitreMsg", "CouleurNoire", "Noire");
    case Bande::Bleue:
        return LireTexte("TitreMsg", "CouleurBleue", "Bleue");
    case Bande::Verte:
        return LireTexte("TitreMsg", "CouleurVerte", "Verte");
    case Bande::Rouge:
        return LireTexte("TitreMsg", "CouleurRouge", "Rouge");
    case Bande::Marron:
        return LireTexte("TitreMsg", "CouleurMarron", "Marron");
    case Bande::Grise:
        return LireTexte("TitreMsg", "CouleurGrise", "Grise");
    case Bande::Jaune:
        return LireTexte("TitreMsg", "CouleurJaune", "Jaune");
    case Bande::Orange:
        return LireTexte("TitreMsg", "CouleurOrange", "Orange");
    case Bande::Violet:
        return LireTexte("TitreMsg", "CouleurViolet", "Violet");
    }
    return {};
}

// Only code 10 gets black here; code 11, which dessinerPastille also treats as light, gets white
// from this function.
QColor texteBande(int code) {
    return code == 10 ? QColor(Qt::black) : QColor(Qt::white);
}

QString legendeCouleur(int code, Legende legende) {
    const LigneCouleur* l = ligne(code);
    if (!l)
        return {};
    // The Legende value picks the column; for a two-band code such as 14 this gives "Grise/Bleue"
    // or "Grise bleue".
    return QString::fromUtf8(legende == Legende::ListesCles ? l->legendeListes : l->legendePass);
}

bool NomCouleur(int code, QString& texte, int& nombre) {
    // The search asks for the codes a key can carry, 0 to 15.
    if (code < 0 || code > 15)
        return false;
    // The dereference cannot be empty: 0 to 15 all lie inside the table. For code 7 the text is
    // the language file's black name, a blank and its green name, and `nombre` is 2.
    const CouleurCle c = *couleurCle(code);
    texte = nomBande(c.premiere);
    if (c.seconde)
        texte += QLatin1Char(' ') + nomBande(*c.seconde);
    nombre = c.nombreBandes();
    return true;
}

std::optional<int> codeCouleur(const QVariant& valeur) {
    if (valeur.isNull())
        return std::nullopt;
    bool ok = false;
    // Surrounding blanks are dropped before parsing: " 7 " gives 7, while "7a" or an empty string
    // gives none. The range is not checked here; callers pass the code to couleurCle, which
    // rejects values outside 0 to 17.
    const int code = valeur.toString().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return code;
}

void dessinerPastille(QPainter& peintre, const QRect& zone, int code, Legende legende,
                      const QPalette& palette) {
    const std::optional<CouleurCle> couleur = couleurCle(code);
    // A bad code or an empty zone returns before save(), leaving the painter exactly as it came.
    if (!couleur || zone.isEmpty())
        return;
    // Paired with restore() at the end, so the caller's pen, font and render hints come back
    // unchanged.
    peintre.save();
    peintre.setRenderHint(QPainter::Antialiasing, false);
    if (couleur->seconde) {
        QRect gauche = zone;
        // The left half takes the rounded-down half: a zone 21 px wide at x 0 gives a left part on
        // x 0 to 9 and a right part from x 10, 11 px wide.
        gauche.setWidth(zone.width() / 2);
        QRect droite = zone;
        droite.setLeft(gauche.right() + 1);
        peintre.fillRect(gauche, rgbBande(couleur->premiere));
        peintre.fillRect(droite, rgbBande(*couleur->seconde));
    } else {
        peintre.fillRect(zone, rgbBande(couleur->premiere));
    }
    peintre.setPen(palette.color(QPalette::Mid));
    // Shrinking by one pixel keeps the outline's right and bottom edges on the zone's last pixels
    // instead of one past them.
    peintre.drawRect(zone.adjusted(0, 0, -1, -1));

    QFont police = peintre.font();
    // Text height is 60 % of the zone, never under 6 px: a 16 px zone gives qRound(9.6) = 10 px,
    // and an 8 px zone gives 5, raised to 6.
    police.setPixelSize(qMax(6, qRound(zone.height() * 0.6)));
    police.setBold(true);
    peintre.setFont(police);
    peintre.setRenderHint(QPainter::TextAntialiasing, true);
    // Two pixels of margin on each side. A caption that does not fit is cut on the right with an
    // ellipsis.
    const QString texte = QFontMetricsF(police).elidedText(legendeCouleur(code, legende),
                                                           Qt::ElideRight, zone.width() - 4);
    if (!pastilleClaire(code)) {
        // A faint shadow keeps a light caption readable where it crosses a yellow band.
        peintre.setPen(QColor(0, 0, 0, 140));
        peintre.drawText(zone.translated(1, 1), Qt::AlignCenter, texte);
    }
    peintre.setPen(
        palette.color(pastilleClaire(code) ? QPalette::Text : QPalette::HighlightedText));
    peintre.drawText(zone, Qt::AlignCenter, texte);
    peintre.restore();
}

QPixmap pastilleCouleur(int code, Legende legende, const QSize& taille, const QPalette& palette,
                        qreal densite) {
    if (!couleurCle(code) || taille.isEmpty())
        return {};
    // The backing store is in device pixels: taille 40×16 at densite 2 gives 80×32. The device
    // pixel ratio lets the painter keep drawing in 40×16 logical coordinates.
    QPixmap image(taille * densite);
    image.setDevicePixelRatio(densite);
    // A new QPixmap's content is undefined, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    dessinerPastille(peintre, QRect(QPoint(0, 0), taille), code, legende, palette);
    return image;
}
