// Residence list: the manager's residences by name; a click opens one, a button creates one.
#pragma once

#include "shell/Ecran.h"

#include <memory>

namespace Ui {
class PTV0002;
}

class PTV0002 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0002(QWidget* parent = nullptr);
    ~PTV0002() override;

private:
    void remplirListe();
    void clicLigne(int ligne);
    void creerResidence();

    std::unique_ptr<Ui::PTV0002> ui;
};
