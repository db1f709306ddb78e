// The key display.
#include "keys/AffichageCle.h"

#include "keys/CouleursCles.h"
#include "keys/ImagesCles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

constexpr int kTypeRadio = 41;

// Paints one colour band: the name in the text colour on the band colour. setAutoFillBackground is
// needed for the label to paint its Window colour at all. The background colour is kept as a
// "#rrggbb" name in the property "couleurBande". show() brings back a band that an earlier
// one-band key had hidden.
void peindreBande(QLabel* bande, QColor fond, QColor texte, const QString& nom) {
    bande->setText(nom);
    bande->setAlignment(Qt::AlignCenter);
    bande->setAutoFillBackground(true);
    QPalette palette = bande->palette();
    palette.setColor(QPalette::Window, fond);
    palette.setColor(QPalette::WindowText, texte);
    bande->setPalette(palette);
    bande->setProperty("couleurBande", fond.name());
    bande->show();
}

// Draws a green or red disc with an anti-aliased pen. The pixmap is made at device pixels but
// drawn in logical units through its pixel ratio. The 1.5 inset keeps the 1.5-wide pen inside the
// image, and the gradient's off-centre focus gives the highlight at the upper left.
QPixmap dessinerFeu(bool vert, int diametre, qreal densite) {
    QPixmap image(QSize(diametre, diametre) * densite);
    image.setDevicePixelRatio(densite);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    const QColor couleur = vert ? QColor(0x1E, 0xB0, 0x3C) : QColor(0xD0, 0x20, 0x20);
    QRadialGradient degrade(QPointF(diametre * 0.38, diametre * 0.35), diametre * 0.6);
    degrade.setColorAt(0, couleur.lighter(170));
    degrade.setColorAt(1, couleur);
    peintre.setBrush(degrade);
    peintre.setPen(QPen(couleur.darker(160), 1.5));
    peintre.drawEllipse(QRectF(1.5, 1.5, diametre - 3, diametre - 3));
    return image;
}

} // namespace

void AfficheCle(const ElementsCle& e, CleCourante& cle, const QString& smuc, const QString& serie,
                int type, int couleur) {
    const bool avecSmuc = !smuc.isEmpty();
    e.legendeSmuc->setVisible(avecSmuc);
    e.smuc->setVisible(avecSmuc);
    e.smuc->setText(avecSmuc ? smuc : QString());
    e.serie->setText(serie);

    // The key's fields are reset before they are filled, so hf stays 0 unless the type below sets
    // it and the time range is -1.
    cle.hf = 0;
    cle.type = type;
    cle.couleur = couleur;
    cle.serie = serie;
    cle.plage = -1;

    const ImageCle image = CleImg(type);
    if (image != ImageCle::Aucune) {
        // A label with no usable size yet falls back to a 96×96 picture.
        const QSize taille = e.image->size().isValid() && !e.image->size().isEmpty()
                                 ? e.image->size()
                                 : QSize(96, 96);
        e.image->setPixmap(pixmapImageCle(image, taille, e.image->devicePixelRatioF()));
        e.image->setProperty("typeCle", type);
        // The picture in words, for screen readers and the mouse pointer alike.
        e.image->setAccessibleName(nomTypeCle(type));
        e.image->setToolTip(nomTypeCle(type));
    }
    if (type == kTypeRadio)
        cle.hf = 1;

    const std::optional<CouleurCle> bandes = couleurCle(couleur);
    // A colour outside the table returns here and leaves both bands as the previous key left them.
    if (!bandes)
        return;
    // White names, black on the yellow band (the single yellow band of code 10, and the yellow
    // second band of codes 13 and 17, where white would not be read).
    const auto texte = [](Bande bande) {
        return bande == Bande::Jaune ? QColor(Qt::black) : QColor(Qt::white);
    };
    peindreBande(e.couleur1, rgbBande(bandes->premiere), texte(bandes->premiere),
                 nomBande(bandes->premiere));
    // A one-band colour hides the second label rather than leaving an old band on it.
    if (bandes->seconde)
        peindreBande(e.couleur2, rgbBande(*bandes->seconde), texte(*bandes->seconde),
                     nomBande(*bandes->seconde));
    else
        e.couleur2->hide();
}

void afficherFeuProgrammateur(QLabel* image, bool trouve) {
    // The smaller side of the label, at least 16 and capped at 40 below: 30×50 gives 30, 10×10
    // gives 16, 100×80 gives 40.
    const int diametre = std::max(16, std::min(image->width(), image->height()));
    image->setPixmap(dessinerFeu(trouve, std::min(diametre, 40), image->devicePixelRatioF()));
    image->setProperty("image", trouve ? QStringLiteral("FeuVert") : QStringLiteral("FeuRouge"));
    // Told in words too: a screen reader hears the change (Qt announces a changed name).
    const QString etatProgrammateur =
        trouve ? QStringLiteral("Programmateur présent") : QStringLiteral("Programmateur absent");
    image->setAccessibleName(etatProgrammateur);
    image->setToolTip(etatProgrammateur);
}
