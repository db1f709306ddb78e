// Batch key programming screen: new keys programmed apartment after apartment through a
// stairwell, each key laid on the programmer written with the authorisation's door codes and
// recorded for the current apartment, the screen moving on once an apartment has its keys.
#pragma once

#include "keys/AffichageCle.h"
#include "keys/CycleLecture.h"
#include "keys/RegistreCles.h"
#include "shell/Ecran.h"

#include <QList>

#include <memory>

namespace Ui {
class PTV0016;
}

class PTV0016 : public Ecran, private EcranCycle {
    Q_OBJECT
public:
    explicit PTV0016(QWidget* parent = nullptr);
    ~PTV0016() override;

    // The screen's key reading cycle (tests run its ticks).
    CycleLecture& cycle() { return *m_cycle; }

    // Back in front: the cycle stops until an authorisation is chosen again.
    void activer() override;

protected:
    void closeEvent(QCloseEvent* evenement) override;

private:
    // EcranCycle
    void afficherAide(const QString& texte) override;
    void afficherFeu(bool trouve) override;
    void afficherCle(const CleCourante& cle) override;
    void curseurOccupe(bool occupe) override;
    bool autorisationChoisie() const override;
    void cleEnPlace() override;

    void remplirResidences();
    void choisirResidence(int index);
    void residenceChoisie(int index);
    void residenceAbsente();
    void lireAppartements();
    void remplirAutorisations();
    void choisirAutorisation(int index);
    void autorisationChoisieDansListe(int index);
    void choisirAppartement(int index);
    void appartementChoisi(int index);
    void afficherPosition();
    void precedent();
    void suivant();
    void residenceTerminee();
    void avanceAutomatique();
    void ecrireEtEnregistrer();
    void afficherEntreeAutorisations(bool visible);

    std::unique_ptr<Ui::PTV0016> ui;
    std::shared_ptr<CycleLecture> m_cycle;
    ElementsCle m_elements;
    QList<registreCles::CageListee> m_cages;               // entry k (from 1) holds k-1
    QList<registreCles::AppartementCompte> m_appartements; // in list order
    QList<qint32> m_idsAutorisations;                      // entry k (from 1) holds k-1
    qint32 m_idRes = 0;
    qint32 m_idCage = 0;
    qint32 m_idAppart = 0;
    int m_position = 0; // of the current apartment, from 1; 0 before any list is read
    bool m_curseurOccupe = false;
};
