// Lost keys screen: the manager's keys declared lost and not yet replaced (pass keys first, then
// the newest), with their count; on demand the replaced ones too, with their replacement. A row
// opens the key's own screen, where laying the new key replaces the lost one.
#pragma once

#include "keys/ClesPerdues.h"
#include "shell/Ecran.h"

#include <QAbstractTableModel>

#include <memory>

namespace Ui {
class PTV0020;
}

// The rows shown: residence, stairwell, apartment or pass key, serial, type, colour, declared on,
// comment, replacing serial and its date.
class ModeleClesPerdues : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonne {
        Residence,
        Cage,
        Appartement,
        Serie,
        Type,
        Couleur,
        Declaree,
        Commentaire,
        Remplacante,
        RemplaceeLe,
        NombreColonnes
    };

    using QAbstractTableModel::QAbstractTableModel;
    void definir(QList<perdues::PerteListee> lignes);
    const perdues::PerteListee& ligne(int rang) const { return m_lignes.at(rang); }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<perdues::PerteListee> m_lignes;
};

class PTV0020 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0020(QWidget* parent = nullptr);
    ~PTV0020() override;

    void activer() override;
    // Reads the manager's lost keys again.
    void actualiser();
    // Opens the screen of the key on row `rang`.
    void ouvrirLigne(int rang);
    const ModeleClesPerdues& modele() const { return m_modele; }
    const perdues::ListePertes& liste() const { return m_liste; }

private:
    void dimensionnerColonnes();
    void afficherNombre();

    std::unique_ptr<Ui::PTV0020> ui;
    ModeleClesPerdues m_modele;
    perdues::ListePertes m_liste;
};

// How the key screens know they were opened from this list (OrigineEcranCle), to come back to it.
inline constexpr qint16 kOrigineClesPerdues = 3;
