// Change journal screen: who created, changed or deleted what, newest first, filtered by period,
// residence, kind of object and manager, and exported as a CSV file.
#pragma once

#include "shell/Ecran.h"
#include "store/JournalModifs.h"

#include <QAbstractTableModel>

#include <memory>

namespace Ui {
class PTV0019;
}

// The rows shown: date (local time), manager, desk, action, kind, name, changes.
class ModeleJournalModifs : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void definir(QList<store::modifs::Entree> entrees);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<store::modifs::Entree> m_entrees;
};

class PTV0019 : public Ecran {
    Q_OBJECT
public:
    // The newest rows the screen shows; the export has every row of the filters.
    static constexpr int kLignesAffichees = 200;

    explicit PTV0019(QWidget* parent = nullptr);
    ~PTV0019() override;

    void activer() override;
    // Reads the rows of the filters on screen again.
    void actualiser();
    // Writes every row of the filters to a CSV file the person names; true when written.
    bool exporter();
    // The filters on screen.
    store::modifs::Filtre filtre() const;
    const ModeleJournalModifs& modele() const { return m_modele; }

private:
    void remplirFiltres();

    std::unique_ptr<Ui::PTV0019> ui;
    ModeleJournalModifs m_modele;
};

// The CSV lines of `entrees`, a heading first: date (UTC), manager, desk, action, kind,
// identifier, residence, name, changes, and each row's hash (the last one records the end of the
// chain at the time of the export).
QList<QStringList> lignesCsvJournalModifs(const QList<store::modifs::Entree>& entrees);
