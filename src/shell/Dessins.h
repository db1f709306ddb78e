// Pictures of the main window, drawn at the size asked so that they stay sharp on any screen.
#pragma once

#include <QPixmap>
#include <QSize>

// A menu button in its normal or pressed state.
QPixmap dessinerBoutonMenu(QSize taille, bool enfonce, qreal ratio);
// The quit button.
QPixmap dessinerBoutonQuitter(QSize taille, qreal ratio);
// The tall picture of the alternate look's left column.
QPixmap dessinerBandeau(QSize taille, qreal ratio);
