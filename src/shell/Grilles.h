// The screens' grids: a header row, data rows that each keep the identifier of their record,
// and columns sized as shares of the grid's width.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QTableWidget;

// Item data of a row's first cell: the record's identifier, and a second one where a grid needs it
// (the residence list keeps the stairwell of each residence).
inline constexpr int kRoleId = Qt::UserRole;
inline constexpr int kRoleId2 = Qt::UserRole + 1;

// Read-only grid with centred headers and columns of `pourcents` of its width.
void preparerGrille(QTableWidget* grille, const QStringList& entetes, const QList<int>& pourcents);

// Calls `clic` with the row clicked, or -1 for a click on the header row.
void surClicGrille(QTableWidget* grille, QObject* contexte, std::function<void(int ligne)> clic);

// Sets row `ligne` (already counted in the grid) to `cellules`, left-aligned, keeping `id` (and
// `id2`) on its first cell.
void remplirLigne(QTableWidget* grille, int ligne, const QStringList& cellules, qint32 id,
                  const QVariant& id2 = {});

qint32 idLigne(const QTableWidget* grille, int ligne);
qint32 id2Ligne(const QTableWidget* grille, int ligne);
