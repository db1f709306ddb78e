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

QString codes(const CanonsLus& canons) {
    QStringList liste;
    for (const QString& code : canons) {
        if (!code.isEmpty())
            liste << code;
    }
    return liste.join(QLatin1Char(' '));
}

// A row of an attempt that recorded no key. A journal that cannot be written is said: the
// attempt would otherwise leave no trace.
void consignerTentative(const journal::Entree& entree) {
    const auto ecrite = journal::consigner(entree);
    if (!ecrite) {
        dialogues().avertir(
            QStringLiteral("La base de données a refusé la ligne du journal de programmation : ") +
            ecrite.erreur());
    }
}

} // namespace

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

bool EcranCle::ecrireCodes(std::function<void()> enregistrer) {
    // The row is made before the write: it holds the codes the key held before, and the
    // refusal's row is written also when the screen was closed during the refusal's message.
    if (!m_cycle->peutEcrire())
        return false;
    const journal::Entree entree = entreeCourante(journal::Aboutissement::Programmee);
    m_entree = entree;
    saisiesActives(false);
    QPointer<EcranCle> garde(this);
    const std::shared_ptr<CycleLecture> cycle = m_cycle;
    return cycle->ecrire([this, garde, cycle, entree,
                          enregistrer = std::move(enregistrer)](CycleLecture::Ecriture ecriture) {
        if (ecriture == CycleLecture::Ecriture::Refusee) {
            journal::Entree refus = entree;
            refus.resultat = journal::codeAboutissement(cycle->echecEcriture());
            consignerTentative(refus);
            if (!garde || cycle->abandonne())
                return;
            saisiesActives(true);
            curseurOccupe(false);
            return;
        }
        if (!garde || cycle->abandonne())
            return;
        enregistrer();
        if (garde)
            saisiesActives(true);
    });
}

void EcranCle::journaliserRefusBase() {
    journal::Entree entree = m_entree;
    entree.resultat = journal::codeAboutissement(journal::Aboutissement::RefusBase);
    // The person has been told of the refusal; when the database takes no row at all, this one
    // is lost with the key's own row, and a second message would add nothing.
    (void)journal::consigner(entree);
}

journal::Entree EcranCle::entreeCourante(journal::Aboutissement aboutissement) const {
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
    completerJournal(entree);
    return entree;
}

void EcranCle::remplacementRefuse(const CleLue& lue) {
    journal::Entree entree = entreeCourante(journal::Aboutissement::RemplacementRefuse);
    entree.serie = lue.serie;
    entree.type = lue.type;
    entree.couleur = QString::number(lue.couleur);
    entree.serieRemplacee = serieEnregistree().value_or(QString());
    consignerTentative(entree);
}

void EcranCle::closeEvent(QCloseEvent* evenement) {
    terminerCycle();
    Ecran::closeEvent(evenement);
}

void EcranCle::terminerCycle() {
    if (m_cycle && !m_cycle->abandonne()) {
        // Left once the write reached the key: the key may hold the new codes and has no row.
        if (m_cycle->ecritureEntamee()) {
            journal::Entree entree = m_entree;
            entree.resultat = journal::codeAboutissement(journal::Aboutissement::Interrompue);
            (void)journal::consigner(entree);
        }
        m_cycle->abandonner();
    }
    curseurOccupe(false);
}

void EcranCle::afficherAide(const QString& texte) {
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
    if (occupe == m_curseurOccupe)
        return;
    m_curseurOccupe = occupe;
    if (occupe)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
