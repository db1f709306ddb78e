// What the three key screens share: their key reading cycle with the help line, the programmer
// light and the key display it shows on, the busy pointer, the journal row of every attempt that
// reached the key, and the end of the cycle when the screen is left.
#pragma once

#include "keys/AffichageCle.h"
#include "keys/CycleLecture.h"
#include "keys/Journal.h"
#include "shell/Ecran.h"

#include <functional>
#include <memory>

class QLabel;

class EcranCle : public Ecran, protected EcranCycle {
    Q_OBJECT
public:
    ~EcranCle() override;

    // The screen's key reading cycle (tests run its ticks).
    CycleLecture& cycle() { return *m_cycle; }

protected:
    explicit EcranCle(QWidget* parent);

    // Called once the form is set up: a cycle of kind `sorte` on its own programmer link, that
    // shows its help line in `aide`, the programmer light in `feu` and the key in `elements`
    // (the SMUC code and the second band hidden until a key shows them).
    void preparerCycle(SorteEcranCle sorte, QLabel* aide, QLabel* feu, const ElementsCle& elements);

    // Writes the door codes into the key on the programmer and returns at once; the cycle then
    // records the key at `destination`. The attempt's journal row is taken now, with the key, its
    // place and the codes, and is what the write and the record use whatever the person does
    // meanwhile; the inputs that would change it are disabled until the record is done. `rendre`
    // shows how a write that the key kept ended (recorded, or refused by the database), while
    // the screen is open. A refused write restores the pointer; the cycle stays as it was. False
    // when no write could start (one is under way).
    bool ecrireCodes(const Destination& destination,
                     std::function<void(const FinEcriture&)> rendre);
    // The screen's inputs that would change what is being written and recorded.
    virtual void saisiesActives(bool actives) { (void)actives; }

    // The screen's part of a journal row: its name, the key's apartment or pass key, the key's
    // recorded row.
    virtual void completerJournal(journal::Entree& entree) const = 0;

    // Leaving the screen (by "Retour", a menu entry or the main window closing) ends the cycle,
    // also when one of its ticks is waiting.
    void closeEvent(QCloseEvent* evenement) override;

    // Ends the cycle as the screen is left (a write that reached the key without an outcome gets
    // its journal row, "interrompue").
    void terminerCycle();

    // EcranCycle
    void afficherAide(const QString& texte) override;
    void afficherFeu(bool trouve) override;
    void afficherCle(const CleCourante& cle) override;
    void curseurOccupe(bool occupe) override;
    void remplacementRefuse(const CleLue& lue) override;

    std::shared_ptr<CycleLecture> m_cycle;
    ElementsCle m_elements;

private:
    // A journal row of the attempt on the current key, as far as the cycle knows it.
    journal::Entree entreeCourante(journal::Aboutissement aboutissement) const;

    QLabel* m_aide = nullptr;
    QLabel* m_feu = nullptr;
    bool m_curseurOccupe = false;
};
