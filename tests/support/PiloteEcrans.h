// Drives the screens like a person (open by name, find widgets, type, click grid rows) and reads
// back what they wrote (count rows, read columns).
#pragma once

#include "shell/Ecran.h"
#include "shell/Navigation.h"

#include <QString>
#include <QTableWidget>
#include <QVariantList>

// Number of rows of `table` matching `condition` (bound `valeurs`).
int compterLignes(const QString& table, const QString& condition = QStringLiteral("1 = 1"),
                  const QVariantList& valeurs = {});
// One column of the rows of `table` matching `condition`, in insertion order.
QVariantList colonne(const QString& table, const QString& col,
                     const QString& condition = QStringLiteral("1 = 1"),
                     const QVariantList& valeurs = {});
QVariant valeur(const QString& table, const QString& col, qint32 id);

// Opens screen `nom` through the navigation, as the program does.
Ecran* ouvrirEcran(const QString& nom);
Ecran* ecranCourant();
QString nomEcranCourant();

template <typename T> T* enfant(QWidget* ecran, const char* nom) {
    return ecran ? ecran->findChild<T*>(QLatin1String(nom)) : nullptr;
}

// Gives `widget` the focus and presses Enter on it.
void appuyerEntreeSur(QWidget* widget);
// Types `texte` into a field key by key (letters beyond ASCII included).
void taper(QWidget* champ, const QString& texte);
// Clicks on data row `ligne` of the grid (first cell), or on its header row.
void cliquerLigne(QTableWidget* grille, int ligne);
void cliquerEntete(QTableWidget* grille);
// The texts of one column of a grid, top to bottom.
QStringList texteColonne(const QTableWidget* grille, int col);
