// Main window: the screen-code label and the menu on the left, the screen in front on the right.
#include "shell/PTV0001.h"

#include "ui_PTV0001.h"

#include "shell/Declaration.h"
#include "shell/Demarrage.h"
#include "shell/Dessins.h"
#include "shell/Fichiers.h"
#include "shell/NomsEcrans.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {
// The one main window. The QPointer becomes null once the window is deleted on close, so ouvrir
// builds a new one after that.
QPointer<PTV0001>& fenetreOuverte() {
    static QPointer<PTV0001> f;
    return f;
}

// Set once in the constructor with setFixedSize, so the window cannot be resized.
constexpr QSize kTailleFenetre(1200, 730);
// Ten entries and the quit button fit the window's height.
constexpr QSize kTailleEntree(196, 44);
constexpr QSize kTailleQuitter(196, 64);

// One menu entry. `index` is the identifier carried by its signals, its slot in m_entrees and the
// value selectionnerEntree takes; it does not follow the entry's position in kEntrees.
struct DefinitionEntree {
    int index;
    const char* legende;
    const char* infobulle;
    const QString* ecran; // opened by the entry; null for quit
    // The keys of the caption and the tooltip in the language file, when it has them.
    const char* cleLegende = nullptr;
    const char* cleInfobulle = nullptr;
};

// In their order on the screen; the index is what selection uses.
const DefinitionEntree kEntrees[] = {
    {0, "Résidences", "Gestion des sites ou résidences", &ecrans::kListeResidences},
    {1, "Autorisations", "Gestion des autorisations (Clés)", &ecrans::kAutorisations},
    {2, "Programmer des clés", "Programmation des clés", &ecrans::kProgrammationLot},
    {10, "Clés à mettre à jour", "Les clés dont les portes ont changé", &ecrans::kClesAJour,
     "MenuClesAJour", "MenuClesAJourAide"},
    {5, "Clés Pass", "Recherche de noms ou de clés", &ecrans::kClesPass},
    {9, "Clés perdues", "Les clés déclarées perdues et leur remplacement", &ecrans::kClesPerdues,
     "MenuClesPerdues", "MenuClesPerduesAide"},
    {3, "Recherche", "Recherche de noms ou de clés", &ecrans::kRecherche},
    {4, "Sauvegarder", "Sauvegarde,restauration de base de données", &ecrans::kSauvegarde},
    {8, "Journal", "Qui a modifié quoi, et quand", &ecrans::kJournalModifs},
    {7, "Mon compte", "Mes coordonnées et mon mot de passe", &ecrans::kMonCompte},
    {6, "", "Quitter", nullptr},
};

// The caption and tooltip of entry `d`, from the language file when it has them there.
std::pair<QString, QString> textesEntree(const DefinitionEntree& d) {
    // Decoded as UTF-8 because the built-in texts contain accented characters.
    const QString legende = QString::fromUtf8(d.legende);
    const QString infobulle = QString::fromUtf8(d.infobulle);
    // Only entries with keys look in the language file, under section "TitreMsg"; the others keep
    // their built-in texts.
    return {d.cleLegende ? LireTexte("TitreMsg", d.cleLegende, legende) : legende,
            d.cleInfobulle ? LireTexte("TitreMsg", d.cleInfobulle, infobulle) : infobulle};
}

// A linear search; an index no entry has falls back to the first entry, so ecranDeLEntree then
// gives the residence list.
const DefinitionEntree& definition(int index) {
    for (const DefinitionEntree& d : kEntrees) {
        if (d.index == index)
            return d;
    }
    return kEntrees[0];
}
} // namespace

EntreeMenu::EntreeMenu(int index, const QString& legende, const QString& infobulle, Dessin dessin,
                       QWidget* parent)
    : QWidget(parent)
    , m_index(index)
    , m_dessin(dessin)
    , m_legende(new QLabel(legende, this)) {
    // Object names carry the index, not the position on screen.
    setObjectName(QStringLiteral("ImgMenu%1").arg(index));
    m_legende->setObjectName(QStringLiteral("LblMenu%1").arg(index));
    setFixedSize(dessin == Dessin::Quitter ? kTailleQuitter : kTailleEntree);
    setToolTip(infobulle);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab and told by name: the quit entry has no caption but its tooltip.
    setFocusPolicy(Qt::TabFocus);
    // The quit entry has an empty caption, so its tooltip becomes its accessible name.
    setAccessibleName(legende.isEmpty() ? infobulle : legende);
    setAccessibleDescription(infobulle);
    m_legende->setToolTip(infobulle);
    m_legende->setAttribute(Qt::WA_TranslucentBackground);
    m_legende->adjustSize();
    // Centres the caption; setEnfonce does it again because changing the font changes the
    // caption's size.
    m_legende->move((width() - m_legende->width()) / 2, (height() - m_legende->height()) / 2);
    m_legende->setVisible(!legende.isEmpty());
    // Lets a press on the caption be told apart from a press elsewhere on the entry.
    m_legende->installEventFilter(this);
    // Applies the font and the colour of the released state.
    setEnfonce(false);
}

void EntreeMenu::setEnfonce(bool enfonce) {
    m_enfonce = enfonce;
    QFont police = m_legende->font();
    police.setBold(true);
    police.setPointSizeF(10.5);
    m_legende->setFont(police);
    // Over the drawn button the caption contrasts with it; over the alternate look's dark band
    // it is light, the selected entry in amber.
    const char* couleur =
        m_imageVisible ? (m_enfonce ? "white" : "#15365c") : (m_enfonce ? "#ffd27a" : "white");
    m_legende->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(couleur)));
    m_legende->adjustSize();
    m_legende->move((width() - m_legende->width()) / 2, (height() - m_legende->height()) / 2);
    update();
}

void EntreeMenu::setImageVisible(bool visible) {
    m_imageVisible = visible;
    setEnfonce(m_enfonce);
}

// When the pictures are hidden only the focus outline is drawn; the background behind the entry
// then comes from the band PTV0001 places under the column.
void EntreeMenu::paintEvent(QPaintEvent*) {
    QPainter g(this);
    if (m_imageVisible) {
        const qreal ratio = devicePixelRatioF();
        // Drawn at the device pixel ratio so the picture stays sharp on high-density screens.
        g.drawPixmap(0, 0,
                     m_dessin == Dessin::Quitter ? dessinerBoutonQuitter(size(), ratio)
                                                 : dessinerBoutonMenu(size(), m_enfonce, ratio));
    }
    // The entry that has the keyboard is outlined, on either look.
    if (hasFocus()) {
        g.setPen(
            QPen(m_imageVisible ? QColor(0x15, 0x36, 0x5c) : QColor(Qt::white), 1, Qt::DashLine));
        // Pulled in so the one-pixel dashed pen stays inside the widget.
        g.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

// Return, Enter and Space act as a left click; other keys go to QWidget.
void EntreeMenu::keyPressEvent(QKeyEvent* evenement) {
    switch (evenement->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit imageCliquee(m_index);
        return;
    default:
        QWidget::keyPressEvent(evenement);
    }
}

// Repaints to draw the focus outline.
void EntreeMenu::focusInEvent(QFocusEvent* evenement) {
    QWidget::focusInEvent(evenement);
    update();
}

// Repaints to remove the focus outline.
void EntreeMenu::focusOutEvent(QFocusEvent* evenement) {
    QWidget::focusOutEvent(evenement);
    update();
}

// Acts on the press of the left button, not its release.
void EntreeMenu::mousePressEvent(QMouseEvent* evenement) {
    if (evenement->button() == Qt::LeftButton)
        emit imageCliquee(m_index);
}

// A press on the caption emits legendeCliquee and is consumed, so it does not also reach
// mousePressEvent; PTV0001 then clears the chosen authorization, which a press elsewhere on the
// entry keeps.
bool EntreeMenu::eventFilter(QObject* objet, QEvent* evenement) {
    if (objet == m_legende && evenement->type() == QEvent::MouseButtonPress) {
        emit legendeCliquee(m_index);
        return true;
    }
    return QWidget::eventFilter(objet, evenement);
}

// Reuses the open window if there is one. Each call selects entry 0, which closes the screen in
// front and opens the residence list.
PTV0001* PTV0001::ouvrir() {
    if (!fenetreOuverte()) {
        fenetreOuverte() = new PTV0001;
        // The window is deleted when closed, which also sets fenetreOuverte back to null.
        fenetreOuverte()->setAttribute(Qt::WA_DeleteOnClose);
    }
    PTV0001* fenetre = fenetreOuverte();
    fenetre->show();
    fenetre->selectionnerEntree(0);
    return fenetre;
}

PTV0001* PTV0001::instance() {
    return fenetreOuverte();
}

// The quit entry has no screen and gives an empty name, which selectionnerEntree never reaches
// because it quits first.
QString PTV0001::ecranDeLEntree(int index) {
    const QString* ecran = definition(index).ecran;
    return ecran ? *ecran : QString();
}

// Only a title and a close button: no minimise or maximise.
PTV0001::PTV0001(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::PTV0001>()) {
    ui->setupUi(this);
    setFixedSize(kTailleFenetre);
    // Centres the window on the primary screen's available area, when there is a screen.
    if (const QScreen* ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - rect().center());
    // The entries must exist before appliquerAspect, which sets their look.
    creerEntrees();
    // The look is chosen from the executable's base name and kept in etat().
    etat().AspectBravena = estAspectBravena(nomBaseExecutable());
    appliquerAspect();
    // Shows the code Navigation kept, which it records even while there is no host.
    ui->LblCodeEcran->setText(Navigation::instance().codeAffiche());
    // From here on, screens opened by Navigation are placed in FraEcrans.
    Navigation::instance().definirHote(this);
    // A window built directly rather than through ouvrir also becomes the one instance() returns,
    // unless another is already open.
    if (!fenetreOuverte())
        fenetreOuverte() = this;
}

PTV0001::~PTV0001() {
    Navigation& navigation = Navigation::instance();
    // Navigation stops calling this window; screens opened afterwards get no parent area.
    navigation.definirHote(nullptr);
}

void PTV0001::creerEntrees() {
    // The indexes in kEntrees are 0 to 10, each once, so every one of the 11 slots is filled by
    // the loop.
    m_entrees.resize(std::size(kEntrees));
    for (const DefinitionEntree& d : kEntrees) {
        // Index 6 is the quit entry, the only one with a null screen.
        const auto dessin = d.index == 6 ? EntreeMenu::Dessin::Quitter : EntreeMenu::Dessin::Bouton;
        const auto [legende, infobulle] = textesEntree(d);
        auto* entree = new EntreeMenu(d.index, legende, infobulle, dessin, ui->FraMenu);
        // A hidden entry keeps its place, so the entries below it do not move.
        QSizePolicy politique = entree->sizePolicy();
        politique.setRetainSizeWhenHidden(true);
        entree->setSizePolicy(politique);
        // Added in kEntrees order, which is why the on-screen order differs from the index order.
        ui->LayMenu->addWidget(entree, 0, Qt::AlignHCenter);
        m_entrees[d.index] = entree;
        connect(entree, &EntreeMenu::imageCliquee, this, &PTV0001::selectionnerEntree);
        connect(entree, &EntreeMenu::legendeCliquee, this, &PTV0001::cliquerLegende);
    }
}

// Called once, from the constructor. In the alternate look a band label is created under the
// column's content, and resizeEvent sizes and draws it.
void PTV0001::appliquerAspect() {
    const bool alternatif = etat().AspectBravena;
    setWindowTitle(alternatif ? QStringLiteral("PTV0001 / BravenaSoft V1.0.2")
                              : QStringLiteral("PTV0001 / Portiva V1.0.2"));
    for (QFrame* cadre : {ui->FraDeco1, ui->FraDeco2})
        cadre->setFrameShape(alternatif ? QFrame::NoFrame : QFrame::StyledPanel);
    ui->LblAide->setVisible(!alternatif);
    for (EntreeMenu* entree : m_entrees)
        entree->setImageVisible(!alternatif);
    if (alternatif) {
        setStyleSheet(
            QStringLiteral("#PTV0001 { background: white; }"
                           "#FraDeco1, #FraDeco2 { background: transparent; border: none; }"
                           "#LblCodeEcran { color: white; font-weight: bold; }"
                           "#FraMenu QLabel { color: white; }"));
        m_bandeau = new QLabel(ui->FraColonne);
        m_bandeau->setObjectName(QStringLiteral("ImgBravena"));
        // Lowered so the entries and labels stay above the band.
        m_bandeau->lower();
    } else {
        setStyleSheet(
            QStringLiteral("#FraColonne { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                           " stop:0 #e9f0f8, stop:1 #c9d8ea); border-right: 1px solid #9fb4cc; }"
                           "#FraDeco1, #FraDeco2 { background: rgba(255,255,255,0.55);"
                           " border: 1px solid #a9bdd4; border-radius: 8px; }"
                           "#LblCodeEcran { color: #15365c; font-weight: bold; font-size: 11pt; }"
                           "#LblAide { color: #34506f; font-size: 8.5pt; }"));
    }
}

void PTV0001::resizeEvent(QResizeEvent* evenement) {
    QWidget::resizeEvent(evenement);
    // The band exists only in the alternate look; its picture is drawn again for the column's new
    // size and pixel ratio.
    if (m_bandeau) {
        m_bandeau->setGeometry(ui->FraColonne->rect());
        m_bandeau->setPixmap(dessinerBandeau(ui->FraColonne->size(), devicePixelRatioF()));
    }
}

EntreeMenu* PTV0001::entree(int index) const {
    // value() gives null for an index outside the vector.
    return m_entrees.value(index);
}

void PTV0001::cliquerLegende(int index) {
    // Only a press on a caption clears the chosen authorization before selecting.
    etat().IdAutorisChoisie.clear();
    selectionnerEntree(index);
}

void PTV0001::selectionnerEntree(int index) {
    // The pressed look changes before the checks below, so the entry stays pressed even when
    // nothing opens.
    for (EntreeMenu* e : m_entrees)
        e->setEnfonce(false);
    if (EntreeMenu* e = entree(index))
        e->setEnfonce(true);

    if (index == 6) {
        quitter();
        return;
    }
    // With no residence chosen (IdRes is 0), Autorisations opens nothing.
    if (index == 1 && etat().IdRes == 0)
        return;
    const QString ecran = ecranDeLEntree(index);
    Navigation& navigation = Navigation::instance();
    // An entry whose screen the program does not have opens nothing.
    if (!navigation.connait(ecran))
        return;
    // The screen in front is closed, and kept in EcranPrecedent, only once the new screen is known
    // to exist.
    navigation.fermerEcrans();
    navigation.ouvrir(ecran);
}

// Closes every other top-level window, then this one (which runs closeEvent), then ends the event
// loop.
void PTV0001::quitter() {
    const auto fenetres = QApplication::topLevelWidgets();
    for (QWidget* w : fenetres) {
        if (w != this)
            w->close();
    }
    close();
    QCoreApplication::quit();
}

// Calls terminer, then closes the screen in front, which records it in EcranPrecedent, then closes
// the other visible windows; the close is always accepted.
void PTV0001::closeEvent(QCloseEvent* evenement) {
    terminer();
    Navigation::instance().fermerEcrans();
    const auto fenetres = QApplication::topLevelWidgets();
    for (QWidget* w : fenetres) {
        if (w != this && w->isVisible())
            w->close();
    }
    evenement->accept();
}

// The area Navigation places screens in, as HoteEcrans requires.
QWidget* PTV0001::zoneEcrans() {
    return ui->FraEcrans;
}

void PTV0001::afficherCode(const QString& texte) {
    ui->LblCodeEcran->setText(texte);
}

// Entry 1 is Autorisations; with setRetainSizeWhenHidden, hiding it leaves the entries below in
// place.
void PTV0001::afficherEntreeAutorisations(bool visible) {
    // In the alternate look the pictures are hidden anyway: only the caption comes and goes.
    entree(1)->setVisible(visible);
}
