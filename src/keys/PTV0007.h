// Single key screen: programs one apartment key with the door codes of its authorisation and
// records it, a new key or a recorded one programmed again or replaced by another key.
#pragma once

#include "keys/AffichageCle.h"
#include "keys/CycleLecture.h"
#include "shell/Ecran.h"

#include <QList>

#include <memory>
#include <optional>

namespace Ui {
class PTV0007;
}

class PTV0007 : public Ecran, private EcranCycle {
    Q_OBJECT
public:
    explicit PTV0007(QWidget* parent = nullptr);
    ~PTV0007() override;

    // The screen's key reading cycle (tests run its ticks).
    CycleLecture& cycle() { return *m_cycle; }

    // The save action, run by the cycle once the key is shown.
    void enregistrer();

protected:
    void closeEvent(QCloseEvent* evenement) override;

private:
    // EcranCycle
    void afficherAide(const QString& texte) override;
    void afficherFeu(bool trouve) override;
    void afficherCle(const CleCourante& cle) override;
    void curseurOccupe(bool occupe) override;
    bool autorisationChoisie() const override;
    void choixActifs(bool actifs) override;
    std::optional<QString> serieEnregistree() const override;
    void quitter() override;
    void cleEnPlace() override;

    bool prendreEmplacement();
    void ouvrirCleEnregistree();
    void remplirAutorisations();
    void choisirAutorisation(qint32 id);
    void autorisationChoisieDansListe(int index);
    void ouvrirAutorisations();
    void supprimer();
    bool refuser(const QString& texte);
    bool verifierAvantEcriture(const QString& serie);
    void enregistrerEnBase();

    std::unique_ptr<Ui::PTV0007> ui;
    std::shared_ptr<CycleLecture> m_cycle;
    ElementsCle m_elements;
    qint32 m_idRes = 0;
    qint32 m_idCage = 0;
    std::optional<QString> m_serieEnregistree; // for a recorded key
    QList<qint32> m_idsAutorisations;          // entry k (from 1) of the list holds id k-1
    bool m_curseurOccupe = false;
};

// Whether every character is one of 0-9 and A-F (upper case); true for empty text.
bool EstHexa(const QString& texte);
