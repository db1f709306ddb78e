// Door screen: creates a door with its central unit and terminal, renames it, changes its door
// code or deletes it.
#pragma once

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
    bool modifierPorte(const QString& nomTape, const QString& codeTape);
    bool creerPorte(const QString& nom, const QString& nomTape, const QString& code);
    void supprimer();
    void retourResidence();

    std::unique_ptr<Ui::PTV0004> ui;
};
