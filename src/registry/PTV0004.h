// Door screen: creates a door with its central unit and terminal, renames it, changes its door
// code or deletes it.
#pragma once

#include "registry/Portes.h"
#include "shell/Ecran.h"

#include <memory>

namespace Ui {
class PTV0004;
}

class PTV0004 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0004(QWidget* parent = nullptr);
    ~PTV0004() override;

    void activer() override;

private:
    void lirePorte();
    void enregistrer();
    store::Issue modifierPorte(const QString& nomTape, const QString& codeTape);
    store::Issue creerPorte(const QString& nom, const QString& nomTape, const QString& code);
    // Shows why the save was refused; a door deleted meanwhile leads back to the residence.
    void refuserEnregistrement(const store::Refus& refus, const QString& nom);
    void supprimer();
    void retourResidence();

    std::unique_ptr<Ui::PTV0004> ui;
};
