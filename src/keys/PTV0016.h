// Batch key programming screen: new keys programmed apartment after apartment through a
// stairwell, each key laid on the programmer written with the authorisation's door codes and
// recorded for the current apartment, the screen moving on once an apartment has its keys.
#pragma once

#include "keys/EcranCle.h"
#include "keys/RegistreCles.h"

#include <QList>
#include <QTimer>

#include <memory>

namespace Ui {
class PTV0016;
}

class PTV0016 : public EcranCle {
    Q_OBJECT
public:
    explicit PTV0016(QWidget* parent = nullptr);
    ~PTV0016() override;

    // Back in front: the cycle stops until an authorisation is chosen again.
    void activer() override;

private:
    // EcranCycle
    bool autorisationChoisie() const override;
    void cleEnPlace() override;
    // EcranCle
    void completerJournal(journal::Entree& entree) const override;
    void saisiesActives(bool actives) override;

    // Where a key accepted for writing is recorded.
    struct Emplacement {
        qint32 idAppart = 0;
        qint32 idCage = 0;
        int position = 0;
    };
    // The key written at `lieu` was recorded, or refused by the database.
    void montrerEnregistrement(const Emplacement& lieu, const FinEcriture& fin);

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
    QList<registreCles::CageListee> m_cages;               // entry k (from 1) holds k-1
    QList<registreCles::AppartementCompte> m_appartements; // in list order
    QList<qint32> m_idsAutorisations;                      // entry k (from 1) holds k-1
    qint32 m_idRes = 0;
    qint32 m_idCage = 0;
    qint32 m_idAppart = 0;
    int m_position = 0; // of the current apartment, from 1; 0 before any list is read
    QTimer m_cibleTapee;
    QList<QWidget*> m_saisiesActives; // those enabled when a write disabled them
};
