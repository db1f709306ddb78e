// The screens' grids: a header row, data rows that each keep the identifier of their record,
// and columns sized as shares of the grid's width.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAbstractItemView;
class QTableWidget;

// Item data of a row's first cell: the record's identifier, and a second one where a grid needs it
// (the residence list keeps the stairwell of each residence).
inline constexpr int kRoleId = Qt::UserRole;
inline constexpr int kRoleId2 = Qt::UserRole + 1;

// Read-only grid with centred headers and columns of `pourcents` of its width; Tab leaves it (the
// arrows move within it).
void preparerGrille(QTableWidget* grille, const QStringList& entetes, const QList<int>& pourcents);

// Calls `clic` with the row clicked, or -1 for a click on the header row; Enter or Return on the
// grid's current row does what a click on it does.
void surClicGrille(QTableWidget* grille, QObject* contexte, std::function<void(int ligne)> clic);
// Enter or Return on the view's current row calls `ouvrir` with that row, and goes no further: the
// screen's default button is not pressed as well. Without a current row, Enter is left to the
// screen. Tab leaves the view.
void entreeOuvreLaLigne(QAbstractItemView* vue, std::function<void(int ligne)> ouvrir);

// The sentence a screen reader reads for a row: each column's header and its cell's words
// ("Nom : A1, Nombre de clés : 2"); a cell's words are its accessible text, else its text.
QString phraseLigne(const QAbstractItemView* vue, int ligne);
// Gives every cell of row `ligne` the row's sentence as its accessible description.
void decrireLigne(QTableWidget* grille, int ligne);

// Sets row `ligne` (already counted in the grid) to `cellules`, left-aligned, keeping `id` (and
// `id2`) on its first cell, and describes the row (decrireLigne).
void remplirLigne(QTableWidget* grille, int ligne, const QStringList& cellules, qint32 id,
                  const QVariant& id2 = {});

qint32 idLigne(const QTableWidget* grille, int ligne);
qint32 id2Ligne(const QTableWidget* grille, int ligne);
