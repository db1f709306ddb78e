// Pass key list: the manager's pass keys; a row or "Créer" opens the pass key screen.
#pragma once

#include "shell/Ecran.h"

#include <memory>

namespace Ui {
class PTV0008;
}

class PTV0008 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0008(QWidget* parent = nullptr);
    ~PTV0008() override;

private:
    void remplirListe();
    void ouvrirPasse(qint32 idPass);

    std::unique_ptr<Ui::PTV0008> ui;
};
