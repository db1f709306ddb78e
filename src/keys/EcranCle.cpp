// What the three key screens share.
#include "keys/EcranCle.h"

#include "keys/LienCles.h"
#include "shell/Annonces.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// Joins the non-empty door codes with single spaces and drops the gaps: {"12", "", "34"} gives "12
// 34". Entry 10 is a separate member and is not included.
QString codes(const CanonsLus& canons) {
    QStringList liste;
    for (const QString& code : canons) {
        if (!code.isEmpty())
            liste << code;
    }
    return liste.join(QLatin1Char(' '));
}

} // namespace

EcranCle::EcranCle(QWidget* parent)
    : Ecran(parent) {}

EcranCle::~EcranCle() {
    // Destroying the screen also ends the cycle, for a screen deleted without a close event.
    terminerCycle();
}

void EcranCle::preparerCycle(SorteEcranCle sorte, QLabel* aide, QLabel* feu,
                             const ElementsCle& elements) {
    // Until this call m_aide and m_feu are null, and afficherAide and afficherFeu use them.
    m_aide = aide;
    m_feu = feu;
    m_elements = elements;
    m_elements.legendeSmuc->hide();
    m_elements.smuc->hide();
    m_elements.couleur2->hide();
    // The cycle holds this screen by reference and owns the new programmer link.
    m_cycle =
        std::make_shared<CycleLecture>(sorte, static_cast<EcranCycle&>(*this), nouveauLienCles());
}

bool EcranCle::ecrireCodes(const Destination& destination,
                           std::function<void(const FinEcriture&)> rendre) {
    // Checked before saisiesActives(false), so a write that cannot start leaves the inputs as they
    // were.
    if (!m_cycle->peutEcrire())
        return false;
    saisiesActives(false);
    // When the write ends, the QPointer tells whether the screen still exists. The local
    // shared_ptr copy holds the cycle for the call.
    QPointer<EcranCle> garde(this);
    const std::shared_ptr<CycleLecture> cycle = m_cycle;
    // The journal row is built now, with Programmee as its outcome, from the key and codes the
    // cycle holds at this moment.
    return cycle->ecrire(entreeCourante(journal::Aboutissement::Programmee), destination,
                         [this, garde, rendre = std::move(rendre)](const FinEcriture& fin) {
                             // A refused write ends here: the inputs and the pointer come back,
                             // and rendre is not called.
                             if (fin.issue == IssueEcriture::Refusee) {
                                 saisiesActives(true);
                                 curseurOccupe(false);
                                 return;
                             }
                             // garde is checked after rendre, so the inputs are enabled again only
                             // if the screen still exists once rendre has run.
                             rendre(fin);
                             if (garde)
                                 saisiesActives(true);
                         });
}

journal::Entree EcranCle::entreeCourante(journal::Aboutissement aboutissement) const {
    // The colour is stored as decimal text. The codes to write are joined with spaces: prox {"11",
    // "22"} gives "11 22".
    const CleCourante& cle = m_cycle->cleCourante();
    journal::Entree entree = journal::nouvelleEntree(aboutissement);
    entree.idGest = etat().IdGest;
    entree.serie = cle.serie;
    entree.type = cle.type;
    entree.couleur = QString::number(cle.couleur);
    entree.idAutoris = cle.autorisation;
    entree.codesProx = m_cycle->canonsProx().join(QLatin1Char(' '));
    entree.codesHf = m_cycle->canonsHf().join(QLatin1Char(' '));
    entree.codesAvant = codes(m_cycle->canonsLus());
    entree.serieRemplacee = m_cycle->cleRemplacee();
    // The screen adds its part last, so it can overwrite any field set above.
    completerJournal(entree);
    return entree;
}

void EcranCle::remplacementRefuse(const CleLue& lue) {
    // Starts from the current row, then puts the read key's serial, type and colour in place of
    // the current key's. The recorded serial becomes the replaced one, or stays empty when there
    // is none.
    journal::Entree entree = entreeCourante(journal::Aboutissement::RemplacementRefuse);
    entree.serie = lue.serie;
    entree.type = lue.type;
    entree.couleur = QString::number(lue.couleur);
    entree.serieRemplacee = serieEnregistree().value_or(QString());
    // A journal that cannot be written is said: the attempt would otherwise leave no trace.
    const auto ecrite = journal::consigner(entree);
    if (!ecrite) {
        avertir(TexteJournalRefuse(ecrite.erreur()));
    }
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
    // The same text is not set again, so a repeated help line is not announced again.
    if (m_aide->text() == texte)
        return;
    m_aide->setText(texte);
    // The help line says what to do next: a screen reader speaks each new one.
    annoncerNomChange(m_aide);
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
    // The flag keeps set and restore paired. Qt stacks override cursors, so two calls with true
    // would otherwise need two restores.
    if (occupe == m_curseurOccupe)
        return;
    m_curseurOccupe = occupe;
    if (occupe)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
