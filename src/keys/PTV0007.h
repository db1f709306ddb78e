// Single key screen: programs one apartment key with the door codes of its authorisation and
// records it, a new key or a recorded one programmed again or replaced by another key.
#pragma once

#include "keys/EcranCle.h"
#include "keys/MiseAJourCle.h"

#include <QList>

#include <memory>
#include <optional>

class CommandesPerte;

namespace Ui {
class PTV0007;
}

class PTV0007 : public EcranCle {
    Q_OBJECT
public:
    explicit PTV0007(QWidget* parent = nullptr);
    ~PTV0007() override;

    // The save action, run by the cycle once the key is shown.
    void enregistrer();

private:
    // EcranCycle
    void afficherCle(const CleCourante& cle) override;
    bool autorisationChoisie() const override;
    void choixActifs(bool actifs) override;
    std::optional<QString> serieEnregistree() const override;
    void quitter() override;
    void cleEnPlace() override;
    // EcranCle
    void completerJournal(journal::Entree& entree) const override;
    void saisiesActives(bool actives) override;

    bool prendreEmplacement();
    void ouvrirCleEnregistree();
    void remplirAutorisations();
    void choisirAutorisation(qint32 id);
    void autorisationChoisieDansListe(int index);
    void ouvrirAutorisations();
    void supprimer();
    bool refuser(const QString& texte);
    bool verifierAvantEcriture(const QString& serie);
    void montrerEnregistrement(const FinEcriture& fin);
    // "Mettre à jour la clé": the next laying of the recorded key brings it up to date.
    void demanderMiseAJour();
    void mettreAJour();
    void montrerMiseAJour(const FinEcriture& fin);

    std::unique_ptr<Ui::PTV0007> ui;
    qint32 m_idRes = 0;
    qint32 m_idCage = 0;
    std::optional<QString> m_serieEnregistree; // for a recorded key
    CommandesPerte* m_perte = nullptr;         // "Déclarer perdue...", "Clé retrouvée"
    QList<qint32> m_idsAutorisations;          // entry k (from 1) of the list holds id k-1
    // The recorded key is to be brought up to date when it is laid (its state when asked), and
    // the update under way.
    std::optional<clesAJour::CleAMettreAJour> m_aMettreAJour;
    std::optional<MiseAJourPreparee> m_miseAJour;
};

// Whether every character is one of 0-9 and A-F (upper case); true for empty text.
bool EstHexa(const QString& texte);
