// Base of the management screens.
#include "shell/Ecran.h"

#include "shell/TouchesFonction.h"

#include <QCloseEvent>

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
