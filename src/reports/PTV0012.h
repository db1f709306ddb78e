// Key search: finds keys among the manager's residences by residence, stairwell, apartment name,
// serial and colour, searching again at every change; a found key opens in the single key screen.
// "Lire la clé" puts the serial of the key laid on the programmer into the serial filter.
#pragma once

#include "reports/RechercheCles.h"
#include "shell/Ecran.h"

#include <QList>

#include <memory>

namespace Ui {
class PTV0012;
}
class LecteurCle;
class ResultatsRecherche;

class PTV0012 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0012(QWidget* parent = nullptr);
    ~PTV0012() override;

    // Runs the search with the filters on screen and shows its result.
    void rechercher();

protected:
    void closeEvent(QCloseEvent* evenement) override;

private:
    void remplirCouleurs();
    void lireDonnees();
    void remplirCages();
    void choixResidence();
    recherche::Filtres filtres() const;
    void ouvrirCle(int ligne);
    void lireCle();

    std::unique_ptr<Ui::PTV0012> ui;
    ResultatsRecherche* m_resultats = nullptr;
    QList<recherche::ResidenceCage> m_residencesCages;
    QList<qint32> m_idsResidences; // behind the residence filter's entries, after the first
    QList<qint32> m_idsCages;      // behind the stairwell filter's entries, after the first
    // Shared with a read under way, which may outlive the screen.
    std::shared_ptr<LecteurCle> m_lecteur;
};
