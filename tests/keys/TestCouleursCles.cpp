// Key colours and type pictures: the colour table, band names from the language file, NomCouleur,
// the swatches with their caption colours, and the type pictures at any size.
#include "EnvironnementTest.h"

#include "keys/CouleursCles.h"
#include "keys/ImagesCles.h"
#include "shell/Declaration.h"

#include <QPainter>
#include <QTest>

// Qt Test case for the key colour and key picture helpers. Table-driven rows check codes 0 to 17
// against their band RGB values, band count, both caption styles and band text colour. Other slots
// cover codes outside the table, the parsing of codes from text, NomCouleur with French and
// file-based names, swatches checked by sampling their pixels, and the mapping from key type to
// picture with rendering at several sizes. init builds a fresh EnvironnementTest and points
// CheminLangue at its French file before every slot, and cleanup destroys it, so a slot that
// switches language does not affect the next one.
class TestCouleursCles : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each slot. The language path set below names a file inside the copy
    // that copierLangues has just made.
    void init() {
        m_env = std::make_unique<EnvironnementTest>();
        m_env->copierLangues();
        etat().CheminLangue = m_env->chemin(QStringLiteral("Lang/French.lng"));
    }
    void cleanup() { m_env.reset(); }

    void tableDesCouleurs_data();
    void tableDesCouleurs();
    void horsDeLaTable();
    void nomCouleur_data();
    void nomCouleur();
    void nomCouleurLaisseLAppelantHorsDe0A15();
    void nomsDuFichierDeLangue();
    void pastilleAvecSesBandesEtSaLegende_data();
    void pastilleAvecSesBandesEtSaLegende();
    void imageParTypeDeCle_data();
    void imageParTypeDeCle();
    void imagesNettesATouteTaille_data();
    void imagesNettesATouteTaille();

private:
    // Owned for the length of one slot only; cleanup resets it so each slot starts from new files.
    std::unique_ptr<EnvironnementTest> m_env;
};

// The seconde column is empty for single-band codes. The two caption styles differ: ListesCles
// joins bands with a slash, while ClesPasse uses a space and lowercases the second word for codes
// 14 and 15.
void TestCouleursCles::tableDesCouleurs_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("premiere");
    QTest::addColumn<QString>("seconde");
    QTest::addColumn<QString>("legendeListes");
    QTest::addColumn<QString>("legendePass");
    // Each row is named after its code, so a failure reports, for example, "12". Captions go
    // through fromUtf8 because they are French text.
    const auto ligne = [](int code, const char* a, const char* b, const char* l, const char* p) {
        QTest::addRow("%d", code) << code << QString::fromLatin1(a) << QString::fromLatin1(b)
                                  << QString::fromUtf8(l) << QString::fromUtf8(p);
    };
    ligne(0, "#000000", "", "Noire", "Noire");
    ligne(1, "#0000ff", "", "Bleue", "Bleue");
    ligne(2, "#008000", "", "Verte", "Verte");
    ligne(3, "#ff0000", "", "Rouge", "Rouge");
    ligne(4, "#804000", "", "Marron", "Marron");
    ligne(5, "#808080", "", "Grise", "Grise");
    ligne(6, "#000000", "#0000ff", "Noire/Bleue", "Noire Bleue");
    ligne(7, "#000000", "#008000", "Noire/Verte", "Noire Verte");
    ligne(8, "#000000", "#ff0000", "Noire/Rouge", "Noire Rouge");
    ligne(9, "#000000", "#808080", "Noire/Grise", "Noire Grise");
    ligne(10, "#ffff00", "", "Jaune", "Jaune");
    ligne(11, "#ff8000", "", "Orange", "Orange");
    ligne(12, "#800080", "", "Violet", "Violet");
    ligne(13, "#000000", "#ffff00", "Noire/Jaune", "Noire Jaune");
    ligne(14, "#808080", "#0000ff", "Grise/Bleue", "Grise bleue");
    ligne(15, "#808080", "#008000", "Grise/Verte", "Grise verte");
    ligne(16, "#808080", "#ff0000", "Grise/Rouge", "Grise Rouge");
    ligne(17, "#808080", "#ffff00", "Grise/Jaune", "Grise Jaune");
}

void TestCouleursCles::tableDesCouleurs() {
    QFETCH(int, code);
    QFETCH(QString, premiere);
    QFETCH(QString, seconde);
    QFETCH(QString, legendeListes);
    QFETCH(QString, legendePass);
    // couleurCle gives an empty optional outside the table, so this QVERIFY guards the
    // dereferences that follow.
    const std::optional<CouleurCle> c = couleurCle(code);
    QVERIFY(c);
    QCOMPARE(rgbBande(c->premiere).name(), premiere);
    // A single band gives an empty QString, matching the empty seconde column.
    QCOMPARE(c->seconde ? rgbBande(*c->seconde).name() : QString(), seconde);
    // Worked example: row 6 has "#0000ff" as its second band, so 2 bands are expected; row 3 has
    // none, so 1.
    QCOMPARE(c->nombreBandes(), seconde.isEmpty() ? 1 : 2);
    QCOMPARE(legendeCouleur(code, Legende::ListesCles), legendeListes);
    QCOMPARE(legendeCouleur(code, Legende::ClesPasse), legendePass);
    // Band text is white, except black on the single yellow band.
    QCOMPARE(texteBande(code), code == 10 ? QColor(Qt::black) : QColor(Qt::white));
}

// -1, 18 and 255 lie below and above the 0 to 17 table. Each must give no CouleurCle, an empty
// caption and a null pixmap, not a default colour.
void TestCouleursCles::horsDeLaTable() {
    for (int code : {-1, 18, 255}) {
        QVERIFY(!couleurCle(code));
        QVERIFY(legendeCouleur(code, Legende::ListesCles).isEmpty());
        QVERIFY(pastilleCouleur(code, Legende::ListesCles, {100, 20}, QPalette()).isNull());
    }
    // codeCouleur reads a number from a QVariant. " 3 " shows that surrounding spaces are
    // accepted; an empty string, non-numeric text and an invalid variant all give nullopt.
    QCOMPARE(codeCouleur(QVariant("14")), std::optional<int>(14));
    QCOMPARE(codeCouleur(QVariant(" 3 ")), std::optional<int>(3));
    QCOMPARE(codeCouleur(QVariant("")), std::nullopt);
    QCOMPARE(codeCouleur(QVariant("rouge")), std::nullopt);
    QCOMPARE(codeCouleur(QVariant()), std::nullopt);
}

// NomCouleur's names join bands with a space and capitalise both words, so 14 is "Grise Bleue",
// unlike the ClesPasse caption "Grise bleue". nombre is the band count it reports.
void TestCouleursCles::nomCouleur_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("nombre");
    QTest::newRow("0") << 0 << "Noire" << 1;
    QTest::newRow("4") << 4 << "Marron" << 1;
    QTest::newRow("8") << 8 << "Noire Rouge" << 2;
    QTest::newRow("10") << 10 << "Jaune" << 1;
    QTest::newRow("12") << 12 << "Violet" << 1;
    QTest::newRow("13") << 13 << "Noire Jaune" << 2;
    QTest::newRow("14") << 14 << "Grise Bleue" << 2;
    QTest::newRow("15") << 15 << "Grise Verte" << 2;
}

void TestCouleursCles::nomCouleur() {
    QFETCH(int, code);
    QFETCH(QString, texte);
    QFETCH(int, nombre);
    // Sentinel values prove that a successful call overwrites both outputs.
    QString t = QStringLiteral("avant");
    int n = 9;
    QVERIFY(NomCouleur(code, t, n));
    QCOMPARE(t, texte);
    QCOMPARE(n, nombre);
}

// 16 and 17 have entries in the colour table, yet NomCouleur refuses them. On refusal, neither
// output may be touched.
void TestCouleursCles::nomCouleurLaisseLAppelantHorsDe0A15() {
    for (int code : {16, 17, -1, 40}) {
        QString t = QStringLiteral("avant");
        int n = 9;
        QVERIFY(!NomCouleur(code, t, n));
        QCOMPARE(t, QStringLiteral("avant"));
        QCOMPARE(n, 9);
    }
}

// The language path is switched in the middle of the slot and the next call already gives English
// names, so the names follow CheminLangue at call time.
void TestCouleursCles::nomsDuFichierDeLangue() {
    etat().CheminLangue = m_env->chemin(QStringLiteral("Lang/English.lng"));
    QString t;
    int n = 0;
    QVERIFY(NomCouleur(8, t, n));
    QCOMPARE(t, QStringLiteral("Black Red"));
    QCOMPARE(nomBande(Bande::Violet), QStringLiteral("Violet"));
    QCOMPARE(nomBande(Bande::Grise), QStringLiteral("Grey"));
    // A file without the keys gives the French names.
    m_env->ecrireFichier(QStringLiteral("Lang/Vide.lng"), QStringLiteral("[TitreMsg]\n"));
    etat().CheminLangue = m_env->chemin(QStringLiteral("Lang/Vide.lng"));
    QVERIFY(NomCouleur(14, t, n));
    QCOMPARE(t, QStringLiteral("Grise Bleue"));
}

// gauche and droite are the colours expected at the left and right edges; a one-band code has the
// same colour on both sides. texteNormal is true for 10 and 11, whose caption is drawn in the
// palette's Text colour instead of HighlightedText.
void TestCouleursCles::pastilleAvecSesBandesEtSaLegende_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QColor>("gauche");
    QTest::addColumn<QColor>("droite");
    QTest::addColumn<bool>("texteNormal");
    QTest::newRow("14: grey and blue") << 14 << QColor("#808080") << QColor("#0000ff") << false;
    QTest::newRow("3: red") << 3 << QColor("#ff0000") << QColor("#ff0000") << false;
    QTest::newRow("10: yellow, normal text")
        << 10 << QColor("#ffff00") << QColor("#ffff00") << true;
    QTest::newRow("11: orange, normal text")
        << 11 << QColor("#ff8000") << QColor("#ff8000") << true;
    QTest::newRow("13: black and yellow") << 13 << QColor("#000000") << QColor("#ffff00") << false;
}

void TestCouleursCles::pastilleAvecSesBandesEtSaLegende() {
    QFETCH(int, code);
    QFETCH(QColor, gauche);
    QFETCH(QColor, droite);
    QFETCH(bool, texteNormal);
    // Colours no band uses, to tell which one the caption is written in.
    QPalette palette;
    palette.setColor(QPalette::HighlightedText, QColor(0x12, 0xfe, 0x34));
    palette.setColor(QPalette::Text, QColor(0xfe, 0x12, 0xdc));
    // In a 120×24 swatch, (4,3) lies inside the left band and (115,20) inside the right one.
    const QImage image = pastilleCouleur(code, Legende::ListesCles, {120, 24}, palette).toImage();
    QVERIFY(!image.isNull());
    QCOMPARE(image.pixelColor(4, 3), gauche);
    QCOMPARE(image.pixelColor(115, 20), droite);
    int surligne = 0;
    int normal = 0;
    // Only pixels exactly equal to a palette colour are counted, so antialiased glyph edges are
    // ignored. The threshold of more than 10 just requires some solid caption pixels.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            surligne += c == palette.color(QPalette::HighlightedText);
            normal += c == palette.color(QPalette::Text);
        }
    }
    QVERIFY2((texteNormal ? normal : surligne) > 10, "the caption is drawn");
    // The caption colour not chosen for this code must not appear anywhere.
    QCOMPARE(texteNormal ? surligne : normal, 0);
}

// Types 2 and 5 share the fob picture, 14 and 15 share the key shape, and types 0, 7 and 40 have
// no picture.
void TestCouleursCles::imageParTypeDeCle_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("image");
    QTest::newRow("2") << 2 << int(ImageCle::PorteCle);
    QTest::newRow("5") << 5 << int(ImageCle::PorteCle);
    QTest::newRow("13") << 13 << int(ImageCle::Disque);
    QTest::newRow("14") << 14 << int(ImageCle::FormeDeCle);
    QTest::newRow("15") << 15 << int(ImageCle::FormeDeCle);
    QTest::newRow("41") << 41 << int(ImageCle::Telecommande);
    QTest::newRow("0") << 0 << int(ImageCle::Aucune);
    QTest::newRow("7") << 7 << int(ImageCle::Aucune);
    QTest::newRow("40") << 40 << int(ImageCle::Aucune);
}

void TestCouleursCles::imageParTypeDeCle() {
    QFETCH(int, type);
    QFETCH(int, image);
    // Among these rows, estCleHF is true only for 41. With a base height of 30, hauteurLigneCle
    // grows the row only for type 13, the disc.
    QCOMPARE(int(CleImg(type)), image);
    QCOMPARE(estCleHF(type), type == 41);
    QCOMPARE(hauteurLigneCle(type, 30) > 30, type == 13);
    // A type without a picture gets a null pixmap; every other type gets a drawable one at 40×40.
    QCOMPARE(pixmapImageCle(CleImg(type), {40, 40}).isNull(), image == int(ImageCle::Aucune));
}

void TestCouleursCles::imagesNettesATouteTaille_data() {
    QTest::addColumn<int>("image");
    QTest::newRow("fob") << int(ImageCle::PorteCle);
    QTest::newRow("disc") << int(ImageCle::Disque);
    QTest::newRow("key shape") << int(ImageCle::FormeDeCle);
    QTest::newRow("remote control") << int(ImageCle::Telecommande);
}

// Each picture is drawn in boxes of 24, 96 and 384 pixels, and each size counts covered pixels
// (alpha above 0) and fully opaque ones.
void TestCouleursCles::imagesNettesATouteTaille() {
    QFETCH(int, image);
    // The same drawing covers the same share of its box at any size, with hard edges: at a large
    // size almost every covered pixel is fully opaque.
    QList<double> parts;
    for (int cote : {24, 96, 384}) {
        const QImage img = pixmapImageCle(ImageCle(image), {cote, cote}).toImage();
        QCOMPARE(img.size(), QSize(cote, cote));
        int couverts = 0;
        int opaques = 0;
        for (int y = 0; y < cote; ++y) {
            for (int x = 0; x < cote; ++x) {
                const int alpha = qAlpha(img.pixel(x, y));
                couverts += alpha > 0;
                opaques += alpha == 255;
            }
        }
        QVERIFY(couverts > 0);
        // Share of the box covered. Worked example: 4608 covered pixels in a 96×96 box give 0.5.
        parts << double(couverts) / (cote * cote);
        if (cote == 384)
            QVERIFY(double(opaques) / couverts > 0.9);
    }
    // Only the 96 and 384 shares are compared, with a 0.05 tolerance; the 24 share is collected
    // but not checked against them.
    QVERIFY(qAbs(parts[1] - parts[2]) < 0.05);
    // A picture keeps its own shape: a tall picture leaves the sides of a square box empty.
    const QSizeF forme = proportionsImage(ImageCle(image));
    const QImage carre = pixmapImageCle(ImageCle(image), {200, 200}).toImage();
    if (forme.height() > forme.width())
        QCOMPARE(qAlpha(carre.pixel(2, 100)), 0);
    else
        QCOMPARE(qAlpha(carre.pixel(100, 2)), 0);
}

// QTEST_MAIN generates main, which runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestCouleursCles)
#include "TestCouleursCles.moc"
