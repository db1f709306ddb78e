// Screen navigation.
#include "shell/Navigation.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Ecran.h"

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
bool champDeSaisie(const QWidget* w) {
    if (const auto* ligne = qobject_cast<const QLineEdit*>(w))
        return !ligne->isReadOnly();
    if (const auto* texte = qobject_cast<const QTextEdit*>(w))
        return !texte->isReadOnly();
    if (const auto* texte = qobject_cast<const QPlainTextEdit*>(w))
        return !texte->isReadOnly();
    return false;
}

// A screen that this build does not have (yet) is no error for the person; the log keeps a trace.
void signalerEcranInconnu(const QString& nom) {
    qInfo("Navigation: no screen named %s", qPrintable(nom));
}

// Unless the screen chose a field itself, the keyboard goes to its first editable text field in
// tab order, so that the person can type at once. Grids and buttons are left alone: giving them
// the focus would change their current row.
void donnerFocusInitial(Ecran* ecran) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && ecran->isAncestorOf(focus))
        return;
    for (QWidget* w = ecran->nextInFocusChain(); w && w != ecran; w = w->nextInFocusChain()) {
        if (ecran->isAncestorOf(w) && w->isVisibleTo(ecran) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && champDeSaisie(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    ecran->setFocus();
}
} // namespace

Navigation& Navigation::instance() {
    static Navigation navigation;
    return navigation;
}

void Navigation::enregistrer(const QString& nom, Fabrique fabrique) {
    m_fabriques.insert(nom, std::move(fabrique));
}

QStringList Navigation::ecransEnregistres() const {
    QStringList noms = m_fabriques.keys();
    noms.sort();
    return noms;
}

Ecran* Navigation::ouvrir(const QString& nom) {
    const auto fabrique = m_fabriques.constFind(nom);
    if (fabrique == m_fabriques.cend()) {
        signalerEcranInconnu(nom);
        return nullptr;
    }
    QWidget* zone = m_hote ? m_hote->zoneEcrans() : nullptr;
    Ecran* ecran = (*fabrique)();
    ecran->setObjectName(nom);
    if (zone) {
        ecran->setParent(zone);
        zone->layout()->addWidget(ecran);
    }
    m_courant = ecran;
    ecran->show();
    ecran->activer();
    donnerFocusInitial(ecran);
    return ecran;
}

Ecran* Navigation::remplacer(Ecran* actuel, const QString& nom) {
    // Refused before anything closes: the person keeps the screen they are on.
    if (!connait(nom)) {
        signalerEcranInconnu(nom);
        return nullptr;
    }
    if (actuel)
        actuel->close();
    return ouvrir(nom);
}

bool Navigation::ouvrirModal(const QString& nom) {
    const auto fabrique = m_fabriques.constFind(nom);
    if (fabrique == m_fabriques.cend()) {
        signalerEcranInconnu(nom);
        return false;
    }
    QDialog fenetre(QApplication::activeWindow());
    fenetre.setWindowTitle(kTitreProgramme);
    auto* disposition = new QVBoxLayout(&fenetre);
    disposition->setContentsMargins(0, 0, 0, 0);
    Ecran* ecran = (*fabrique)();
    ecran->setObjectName(nom);
    ecran->marquerModal();
    disposition->addWidget(ecran);
    QPointer<Ecran> garde(ecran);
    QObject::connect(ecran, &Ecran::ferme, &fenetre, &QDialog::accept);
    // Closing the window itself closes the screen, which runs its own closing behaviour.
    QObject::connect(&fenetre, &QDialog::rejected, ecran, [garde] {
        if (garde)
            garde->close();
    });
    ecran->activer();
    const QPointer<Ecran> ecranDessous = m_modal;
    m_modal = ecran;
    fenetre.exec();
    m_modal = ecranDessous;
    reactiverEcranCourant();
    return true;
}

void Navigation::fermerEcrans() {
    etat().EcranPrecedent.clear();
    if (m_courant && m_courant->isVisible())
        etat().EcranPrecedent = m_courant->objectName();
    if (m_courant)
        m_courant->close();
    m_courant.clear();
}

void Navigation::reactiverEcranCourant() {
    // A screen open as a modal window is the one in front.
    if (m_modal)
        m_modal->activer();
    else if (m_courant)
        m_courant->activer();
}

void Navigation::afficherCode(const QString& texte) {
    m_code = texte;
    if (m_hote)
        m_hote->afficherCode(texte);
}

void Navigation::afficherEntreeAutorisations(bool visible) {
    m_autorisationsVisible = visible;
    if (m_hote)
        m_hote->afficherEntreeAutorisations(visible);
}

void Navigation::reinitialiser() {
    if (m_courant)
        m_courant->close();
    m_courant.clear();
    m_hote = nullptr;
    m_code = QStringLiteral("Ecran Re001");
    m_autorisationsVisible = true;
}

void AffichCodeEcran(const QString& texte) {
    Navigation::instance().afficherCode(texte);
}
