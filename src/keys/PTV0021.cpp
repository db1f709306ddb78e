// Keys out of date: the list, and each key of it brought up to date when it is laid.
#include "keys/PTV0021.h"

#include "ui_PTV0021.h"

#include "keys/MiseAJourCle.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"

namespace {
// Invalid times, such as a key never programmed, give an empty cell rather than a placeholder
// date. Valid ones are shown in local time to the minute.
QString date(const QDateTime& utc) {
    return utc.isValid() ? utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                         : QString();
}

// The database's message is appended to a fixed sentence and shown as a warning, and the caller
// then stops.
void avertirLecture(const QString& erreur) {
    dialogues().avertir(QStringLiteral("La base de données n'a pas pu être lue : ") + erreur);
}

// Identity is the pair of ids, not the serial, so the row taken off the list is the one whose ids
// the update used.
bool memeCle(const clesAJour::CleAMettreAJour& a, const clesAJour::CleAMettreAJour& b) {
    return a.idCle == b.idCle && a.idPass == b.idPass;
}
} // namespace

PTV0021::PTV0021(QWidget* parent)
    : EcranCle(parent)
    , ui(std::make_unique<Ui::PTV0021>()) {
    ui->setupUi(this);
    // The cycle is given the help label, the programmer image and the widgets that show the last
    // key read, before anything asks it to run.
    preparerCycle(
        SorteEcranCle::Lot, ui->lblAide, ui->ImgProgrammateur,
        {ui->TxtDerCleLue, ui->ImgCle, ui->LabCouleur1, ui->LabCouleur2, ui->txtSMUC, ui->lblSMUC});
    const QString titre = LireTexte("TitreMsg", "AJourTitre", "Clés à mettre à jour");
    setWindowTitle(titre);
    ui->LblTitre->setText(titre);
    ui->LblDerCleLue->setText(LireTexte("TitreMsg", "AJourDerniere", "Dernière clé lue :"));
    // One width per header, in the same order: the seven headers and seven widths must stay in
    // step.
    preparerGrille(ui->MsgClesAJour,
                   {LireTexte("TitreMsg", "AJourResidence", "Résidence"),
                    LireTexte("TitreMsg", "AJourCage", "Cage"),
                    LireTexte("TitreMsg", "AJourAppart", "Appartement / clé pass"),
                    LireTexte("TitreMsg", "CleSerie", "Série"),
                    LireTexte("TitreMsg", "AJourAjouter", "Portes à ajouter"),
                    LireTexte("TitreMsg", "AJourRetirer", "Portes à retirer"),
                    LireTexte("TitreMsg", "AJourDate", "Dernière programmation")},
                   {14, 9, 15, 11, 18, 18, 15});
    m_cycle->reinitialiserCle();
}

PTV0021::~PTV0021() = default;

void PTV0021::activer() {
    AffichCodeEcran(QStringLiteral("Ecran Mj001"));
    // A write under way keeps its key and its list.
    if (m_cycle->tickEnCours())
        return;
    m_cycle->arreter();
    remplirListe();
    // An empty list leaves the cycle stopped, so the programmer is not polled when there is
    // nothing to update.
    if (m_cles.isEmpty())
        return;
    // The programmer and the last key are forgotten, so the first key laid after activation is
    // taken as new.
    m_cycle->definirProgrammateurTrouve(false);
    m_cycle->oublierDerniereCle();
    afficherAide(aide::kPoserCle);
    m_cycle->demarrer();
}

void PTV0021::remplirListe() {
    const auto cles = clesAJour::clesAMettreAJour(etat().IdGest);
    // On a failed read, m_cles and the grid keep their previous contents.
    if (!cles) {
        avertirLecture(cles.erreur());
        return;
    }
    m_cles = *cles;
    QTableWidget* grille = ui->MsgClesAJour;
    grille->setRowCount(int(m_cles.size()));
    const QString passe = LireTexte("TitreMsg", "AJourPasse", "Clé pass");
    int ligne = 0;
    for (const clesAJour::CleAMettreAJour& c : std::as_const(m_cles)) {
        // A pass key row shows the "Clé pass" label as residence, no stairwell, and its name in
        // the apartment column.
        const QStringList cellules{c.estPasse() ? passe : c.residence,
                                   c.estPasse() ? QString() : c.cage,
                                   c.estPasse() ? c.pass : c.appart,
                                   c.serie,
                                   c.portesAAjouter.join(QStringLiteral(", ")),
                                   c.portesARetirer.join(QStringLiteral(", ")),
                                   date(c.derniereProgrammation)};
        // The row carries the pass id with kind 1, or the key id with kind 0. For example, pass 12
        // gives (12, 1).
        remplirLigne(grille, ligne++, cellules, c.estPasse() ? c.idPass : c.idCle,
                     c.estPasse() ? 1 : 0);
    }
    afficherNombre();
}

void PTV0021::afficherNombre() {
    ui->LblNombre->setText(
        m_cles.isEmpty() ? LireTexte("TitreMsg", "AJourAucune", "Toutes les clés sont à jour.")
                         : LireTexte("TitreMsg", "AJourNombre",
                                     "%1 clé(s) à mettre à jour : posez-les sur le programmateur.")
                               .arg(m_cles.size()));
}

void PTV0021::retirerDeLaListe(const clesAJour::CleAMettreAJour& cle) {
    // Grid rows and m_cles were filled in the same order, so removing index i from both keeps them
    // aligned. Only the first match goes, and a key not found still refreshes the count.
    for (int i = 0; i < m_cles.size(); ++i) {
        if (memeCle(m_cles.at(i), cle)) {
            m_cles.removeAt(i);
            ui->MsgClesAJour->removeRow(i);
            break;
        }
    }
    afficherNombre();
}

// --- The update, run by the cycle once the key is shown ---

void PTV0021::cleEnPlace() {
    // A write refused before keeps no key in hand.
    m_enCours.reset();
    const QString serie = m_cycle->cleCourante().serie;
    // Serials match without regard to case: a key read as "ab12" finds the listed "AB12".
    const auto listee = std::find_if(m_cles.cbegin(), m_cles.cend(), [&](const auto& c) {
        return c.serie.compare(serie, Qt::CaseInsensitive) == 0;
    });
    if (listee == m_cles.cend()) {
        afficherAide(LireTexte("TitreMsg", "AJourHorsListe",
                               "Cette clé n'est pas à mettre à jour : posez une clé de la liste."));
        return;
    }
    // What the key should hold is read again: the doors may have changed since the list.
    const clesAJour::CleAMettreAJour listeeCopie = *listee;
    const auto etatActuel = listeeCopie.estPasse() ? clesAJour::etatPasse(listeeCopie.idPass)
                                                   : clesAJour::etatCle(listeeCopie.idCle);
    if (!etatActuel) {
        avertirLecture(etatActuel.erreur());
        return;
    }
    // A read that succeeded with no value means the key no longer differs from its doors, so it
    // leaves the list without a write.
    if (!etatActuel->has_value()) {
        retirerDeLaListe(listeeCopie);
        afficherAide(
            LireTexte("TitreMsg", "AJourDejaFaite", "La clé %1 est déjà à jour.").arg(serie));
        return;
    }
    // The fresh state is what gets written, not the listed one.
    mettreAJour(**etatActuel);
}

void PTV0021::mettreAJour(const clesAJour::CleAMettreAJour& cle) {
    // An empty result leaves m_enCours empty and nothing is written.
    m_enCours = preparerMiseAJour(*m_cycle, cle, QStringLiteral("PTV0021"));
    if (!m_enCours)
        return;
    // The key's row does not change: the journal row says what it now holds.
    ecrireCodes(VersJournal{}, [this, cle](const FinEcriture& fin) { montrerMiseAJour(cle, fin); });
}

void PTV0021::montrerMiseAJour(const clesAJour::CleAMettreAJour& cle, const FinEcriture& fin) {
    m_enCours.reset();
    // On a refused journal row the key stays listed, to be laid again.
    if (fin.issue != IssueEcriture::Enregistree) {
        dialogues().avertir(TexteJournalRefuse(fin.erreur));
        return;
    }
    retirerDeLaListe(cle);
    afficherAide(texteCleAJour(cle.serie));
}

void PTV0021::finPassage() {
    // The last key of the list is done: nothing more to take up.
    if (m_cles.isEmpty() && m_cycle->actif()) {
        m_cycle->arreter();
        afficherAide(LireTexte("TitreMsg", "AJourAucune", "Toutes les clés sont à jour."));
    }
}

void PTV0021::completerJournal(journal::Entree& entree) const {
    entree.ecran = QStringLiteral("PTV0021");
    // m_enCours is only set between the preparation and the end of a write. Otherwise the journal
    // row names just the screen.
    if (m_enCours)
        completerJournalMiseAJour(entree, *m_enCours);
}
