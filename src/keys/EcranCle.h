// What the three key screens share: their key reading cycle with the help line, the programmer
// light and the key display it shows on, the busy pointer, and the end of the cycle when the
// screen is left.
#pragma once

#include "keys/AffichageCle.h"
#include "keys/CycleLecture.h"
#include "shell/Ecran.h"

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

    // Writes the door codes into the key on the programmer: true when the key kept them and the
    // screen is still open. A refused write restores the pointer; the cycle stays as it was.
    bool ecrireCodes();

    // Leaving the screen (by "Retour", a menu entry or the main window closing) ends the cycle,
    // also when one of its ticks is waiting.
    void closeEvent(QCloseEvent* evenement) override;

    // EcranCycle
    void afficherAide(const QString& texte) override;
    void afficherFeu(bool trouve) override;
    void afficherCle(const CleCourante& cle) override;
    void curseurOccupe(bool occupe) override;

    std::shared_ptr<CycleLecture> m_cycle;
    ElementsCle m_elements;

private:
    void terminerCycle();

    QLabel* m_aide = nullptr;
    QLabel* m_feu = nullptr;
    bool m_curseurOccupe = false;
};
