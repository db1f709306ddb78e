// The key search's result grid as a model: rows are made only when the view paints them, so that
// a list of every key of a large site costs no more than the few rows on screen.
#pragma once

#include "reports/RechercheCles.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>

class ResultatsRecherche : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonne { ColResidence, ColCage, ColAppart, ColSerie, ColCouleur, NombreColonnes };

    explicit ResultatsRecherche(QObject* parent = nullptr);

    void definirEntetes(const QStringList& entetes);
    // The keys read at the opening of the screen, and the rows of the last search (indexes into
    // its keys, in display order).
    void definirCles(std::shared_ptr<const recherche::ClesGestionnaire> cles);
    void definirLignes(std::vector<int> lignes);

    // The key shown on row `ligne`; nullptr outside the rows.
    const recherche::Cle* cle(int ligne) const;
    const recherche::ClesGestionnaire& cles() const { return *m_cles; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // The row read as one sentence: each column's header and the cell's words.
    QString phraseLigne(int ligne) const;
    std::shared_ptr<const recherche::ClesGestionnaire> m_cles;
    std::vector<int> m_lignes;
    QStringList m_entetes;
};
