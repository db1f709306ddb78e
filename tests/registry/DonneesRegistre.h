// Rows of a small site written straight into the test database, and the helpers that drive the
// registry screens like a person: open by name, find widgets, click grid rows, count rows.
#pragma once

#include "shell/Ecran.h"
#include "shell/Navigation.h"

#include <QString>
#include <QTableWidget>
#include <QVariantList>

struct PorteTest {
    qint32 acces = 0;
    qint32 bornier = 0;
    qint32 centrale = 0;
};

// A residence of manager `idGest` with its stairwell; returns the residence, the stairwell in
// `idCage`.
qint32 creerResidenceTest(qint32 idGest, const QString& nom, qint32* idCage = nullptr,
                          const QString& adr = {}, const QString& adr2 = {});
// A door with its central unit and terminal (proximity unless `hf`).
PorteTest creerPorteTest(qint32 idGest, qint32 idRes, const QString& nom, const QString& serie,
                         bool lect = true, bool hf = false);
qint32 creerAppartTest(qint32 idCage, const QString& nom);
qint32 creerCleTest(qint32 idAppart, const QString& serie, const QVariant& type,
                    const QVariant& couleur);
qint32 creerAutorisationTest(qint32 idGest, const QString& nom);
void autoriserPorteTest(qint32 idAutoris, qint32 idAcces, qint32 idRes);

// Number of rows of `table` matching `condition` (bound `valeurs`).
int compterLignes(const QString& table, const QString& condition = QStringLiteral("1"),
                  const QVariantList& valeurs = {});
// One column of the rows of `table` matching `condition`, in insertion order.
QVariantList colonne(const QString& table, const QString& col,
                     const QString& condition = QStringLiteral("1"),
                     const QVariantList& valeurs = {});
QVariant valeur(const QString& table, const QString& col, qint32 id);

// Opens screen `nom` through the navigation, as the program does.
Ecran* ouvrirEcran(const QString& nom);
Ecran* ecranCourant();
QString nomEcranCourant();

template <typename T> T* enfant(QWidget* ecran, const char* nom) {
    return ecran ? ecran->findChild<T*>(QLatin1String(nom)) : nullptr;
}

// Types `texte` into a field key by key (letters beyond ASCII included).
void taper(QWidget* champ, const QString& texte);
// Clicks on data row `ligne` of the grid (first cell), or on its header row.
void cliquerLigne(QTableWidget* grille, int ligne);
void cliquerEntete(QTableWidget* grille);
// The texts of one column of a grid, top to bottom.
QStringList texteColonne(const QTableWidget* grille, int col);
