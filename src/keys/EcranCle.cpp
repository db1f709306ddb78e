// What the three key screens share.
#include "keys/EcranCle.h"

#include "keys/LienCles.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

EcranCle::EcranCle(QWidget* parent)
    : Ecran(parent) {}

EcranCle::~EcranCle() {
    terminerCycle();
}

void EcranCle::preparerCycle(SorteEcranCle sorte, QLabel* aide, QLabel* feu,
                             const ElementsCle& elements) {
    m_aide = aide;
    m_feu = feu;
    m_elements = elements;
    m_elements.legendeSmuc->hide();
    m_elements.smuc->hide();
    m_elements.couleur2->hide();
    m_cycle =
        std::make_shared<CycleLecture>(sorte, static_cast<EcranCycle&>(*this), nouveauLienCles());
}

bool EcranCle::ecrireCodes() {
    QPointer<EcranCle> garde(this);
    const CycleLecture::Ecriture ecriture = m_cycle->EcritCanons();
    if (!garde || ecriture == CycleLecture::Ecriture::Abandonnee)
        return false;
    if (ecriture == CycleLecture::Ecriture::Refusee) {
        curseurOccupe(false);
        return false;
    }
    return true;
}

void EcranCle::closeEvent(QCloseEvent* evenement) {
    terminerCycle();
    Ecran::closeEvent(evenement);
}

void EcranCle::terminerCycle() {
    if (m_cycle)
        m_cycle->abandonner();
    curseurOccupe(false);
}

void EcranCle::afficherAide(const QString& texte) {
    m_aide->setText(texte);
}

void EcranCle::afficherFeu(bool trouve) {
    afficherFeuProgrammateur(m_feu, trouve);
}

void EcranCle::afficherCle(const CleCourante& cle) {
    // A copy: AfficheCle fills the cycle's current key, which `cle` may be.
    const CleCourante montree = cle;
    AfficheCle(m_elements, m_cycle->cleCourante(), montree.smuc, montree.serie, montree.type,
               montree.couleur);
}

void EcranCle::curseurOccupe(bool occupe) {
    if (occupe == m_curseurOccupe)
        return;
    m_curseurOccupe = occupe;
    if (occupe)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
