// Keys out of date: the manager's keys whose door codes no longer match their doors, by
// residence, stairwell and apartment (pass keys apart), with the doors to add and to remove.
#pragma once

#include "keys/ClesAJour.h"
#include "shell/Ecran.h"

#include <memory>

namespace Ui {
class PTV0021;
}

class PTV0021 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0021(QWidget* parent = nullptr);
    ~PTV0021() override;

    // Computed again each time the screen becomes active: the doors may have changed meanwhile.
    void activer() override;

private:
    void remplirListe();

    std::unique_ptr<Ui::PTV0021> ui;
    QList<clesAJour::CleAMettreAJour> m_cles;
};
