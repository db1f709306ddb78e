// Residence screen: creates, changes or deletes a residence and leads to its doors and apartments.
#pragma once

#include "registry/Residences.h"
#include "shell/Ecran.h"

#include <memory>

namespace Ui {
class PTV0003;
}

class PTV0003 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0003(QWidget* parent = nullptr);
    ~PTV0003() override;

private:
    void remplirResidence();
    void remplirPortes();
    void remplirAppartements();
    // The residence's keys out of date: their number on a button to their list, hidden when none.
    void afficherClesAJour();

    void enregistrer();
    // Shows why the save was refused; a residence deleted meanwhile leads back to the list.
    void refuserEnregistrement(const store::Refus& refus, const QString& nom);
    // Shows the name field's fault: the cleaned name, selected, with the focus.
    void refuserNom(const QString& nom);
    void supprimer();
    void retour();
    void clicPorte(int ligne);
    void clicAppartement(int ligne);
    void ajouterCentrale();
    void creerAppartement();
    void creationAutomatique();
    // Writes the residence's keys, and its journal when the person asks, to CSV files they choose.
    void exporterCles();
    // Asks where to write `quoi` (a file name proposed), then writes it with `ecrire`; false when
    // the person cancelled, the screen was left meanwhile, or the file could not be written.
    bool exporterVers(const QString& nomPropose,
                      bool (*ecrire)(qint32 idRes, const QString& chemin, QString* erreur));
    // Opens the import window over a file of apartments and keys; the apartment list shows the
    // new ones once the import is done.
    void importerAppartements();
    // A new residence is saved first; false when that save was refused.
    bool residenceEnregistree();

    std::unique_ptr<Ui::PTV0003> ui;
};
