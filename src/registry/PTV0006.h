// Apartment screen: creates, changes or deletes an apartment and lists its keys with their type
// picture and colour swatch.
#pragma once

#include "registry/Appartements.h"
#include "shell/Ecran.h"

#include <memory>

namespace Ui {
class PTV0006;
}

class PTV0006 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0006(QWidget* parent = nullptr);
    ~PTV0006() override;

private:
    void lireAppartement();
    void AffichCles();
    // The journal of the apartment's keys, newest first.
    void afficherTentatives();
    void afficherHistorique();
    void enregistrer();
    // Shows why the save was refused; an apartment deleted meanwhile leads back to the residence.
    void refuserEnregistrement(const store::Refus& refus);
    void supprimer();
    void retourResidence();
    void clicCle(int ligne);
    void creerCle();
    // Opens the single key screen on `IdCle` (0 for a new key).
    void ouvrirCle();

    std::unique_ptr<Ui::PTV0006> ui;
};
