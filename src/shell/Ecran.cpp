// Base of the management screens.
#include "shell/Ecran.h"

#include "shell/TouchesFonction.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

Ecran::Ecran(QWidget* parent)
    : QWidget(parent) {
    // The screen is deleted after a close that is accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    installerTouchesFonction(this);
}

void Ecran::closeEvent(QCloseEvent* evenement) {
    // The base handler runs first; ferme is emitted only when the close goes through, before the
    // deletion.
    QWidget::closeEvent(evenement);
    if (evenement->isAccepted())
        emit ferme();
}

void Ecran::definirBoutonsClavier(QAbstractButton* entree, QAbstractButton* echap) {
    m_boutonEntree = entree;
    m_boutonEchap = echap;
}

QAbstractButton* Ecran::boutonDeLaTouche(int touche) const {
    // A button counts only while it still exists (the QPointer clears itself), lies inside this
    // screen, is visible within it and is enabled.
    const auto pressable = [this](QAbstractButton* bouton) {
        return bouton && isAncestorOf(bouton) && bouton->isVisibleTo(this) && bouton->isEnabled();
    };
    if (touche == Qt::Key_Escape)
        return pressable(m_boutonEchap) ? m_boutonEchap.data() : nullptr;
    if (touche != Qt::Key_Return && touche != Qt::Key_Enter)
        return nullptr;
    // The window's focus widget is the one that has the keyboard once the window is active.
    auto* focus = qobject_cast<QPushButton*>(window()->focusWidget());
    if (pressable(focus))
        return focus;
    return pressable(m_boutonEntree) ? m_boutonEntree.data() : nullptr;
}

void Ecran::keyPressEvent(QKeyEvent* evenement) {
    // The key is consumed when a button was clicked; otherwise the base handler passes it on.
    if (QAbstractButton* bouton = boutonDeLaTouche(evenement->key())) {
        bouton->click();
        return;
    }
    QWidget::keyPressEvent(evenement);
}
