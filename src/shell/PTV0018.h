// "Mon compte": the logged-in manager's account, its fields corrected with the checks of the
// account creation, and its password changed once the current one is given.
#pragma once

#include "shell/Ecran.h"
#include "shell/FicheCompte.h"

#include <memory>

namespace Ui {
class PTV0018;
}

class PTV0018 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0018(QWidget* parent = nullptr);
    ~PTV0018() override;

    void activer() override;

    // Saves the fields; true when the account was written.
    bool enregistrer();
    // Changes the password; true when it was changed.
    bool changerMotDePasse();

private:
    // Fills the fields from the database; false (with a message) when it could not be read.
    bool charger();
    ChampsFiche champsFiche() const;
    void viderMotsDePasse();

    std::unique_ptr<Ui::PTV0018> m_ui;
};
