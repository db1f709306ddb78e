// Base of the management screens.
#include "shell/Ecran.h"

#include "shell/TouchesFonction.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>

Ecran::Ecran(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    installerTouchesFonction(this);
}

void Ecran::closeEvent(QCloseEvent* evenement) {
    QWidget::closeEvent(evenement);
    if (evenement->isAccepted())
        emit ferme();
}

void Ecran::definirBoutonsClavier(QAbstractButton* entree, QAbstractButton* echap) {
    m_boutonEntree = entree;
    m_boutonEchap = echap;
}

void Ecran::keyPressEvent(QKeyEvent* evenement) {
    const int touche = evenement->key();
    QAbstractButton* bouton = (touche == Qt::Key_Return || touche == Qt::Key_Enter) ? m_boutonEntree
                              : touche == Qt::Key_Escape                            ? m_boutonEchap
                                                                                    : nullptr;
    if (bouton) {
        bouton->click();
        return;
    }
    QWidget::keyPressEvent(evenement);
}
