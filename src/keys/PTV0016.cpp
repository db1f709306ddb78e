// Batch key programming screen: new keys programmed apartment after apartment through a
// stairwell, each key laid on the programmer written with the authorisation's door codes and
// recorded for the current apartment, the screen moving on once an apartment has its keys.
#include "keys/PTV0016.h"

#include "ui_PTV0016.h"

#include "rights/Autorisations.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

namespace {
const QString kCleDejaEnregistree = QStringLiteral("Clé déjà enregistrée dans cet appartement !");
const QString kResidenceTerminee = QStringLiteral("Programmation terminée pour cette résidence !");
constexpr int kPauseCible = 800; // ms without a keystroke that end the target's typing

void libelle(QLabel* label, const QString& texte, bool gras) {
    label->setText(texte);
    QFont police = label->font();
    police.setBold(gras);
    label->setFont(police);
}

void avertirLecture(const QString& erreur) {
    dialogues().avertir(QStringLiteral("La base de données n'a pas pu être lue : ") + erreur);
}
} // namespace

PTV0016::PTV0016(QWidget* parent)
    : EcranCle(parent)
    , ui(std::make_unique<Ui::PTV0016>()) {
    ui->setupUi(this);
    preparerCycle(
        SorteEcranCle::Lot, ui->lblAide, ui->ImgProgrammateur,
        {ui->TxtDerCleLue, ui->ImgCle, ui->LabCouleur1, ui->LabCouleur2, ui->txtSMUC, ui->lblSMUC});

    connect(ui->CmbResidence, &QComboBox::currentIndexChanged, this, &PTV0016::residenceChoisie);
    connect(ui->CmbAutorisation, &QComboBox::currentIndexChanged, this,
            &PTV0016::autorisationChoisieDansListe);
    connect(ui->CmdPreced, &QPushButton::clicked, this, &PTV0016::precedent);
    connect(ui->CmdSuivant, &QPushButton::clicked, this, &PTV0016::suivant);
    // The target acts once typed: on Enter, on leaving the field or after a short pause, never
    // on the first digit of "12".
    m_cibleTapee.setSingleShot(true);
    m_cibleTapee.setInterval(kPauseCible);
    connect(&m_cibleTapee, &QTimer::timeout, this, &PTV0016::avanceAutomatique);
    connect(ui->TxtNbCleToProg, &QLineEdit::textEdited, this, [this] { m_cibleTapee.start(); });
    connect(ui->TxtNbCleToProg, &QLineEdit::editingFinished, this, [this] {
        if (!m_cibleTapee.isActive())
            return;
        m_cibleTapee.stop();
        avanceAutomatique();
    });

    // Opening.
    ui->FraLstAppartCle->hide();
    m_cycle->reinitialiserCle();
    remplirResidences();
    const qint32 idRes = etat().IdRes;
    int choisie = 0;
    for (int i = 0; i < m_cages.size(); ++i) {
        if (idRes != 0 && m_cages.at(i).idRes == idRes)
            choisie = i + 1; // the residence's last stairwell
    }
    choisirResidence(choisie);
}

PTV0016::~PTV0016() = default;

void PTV0016::activer() {
    m_cycle->arreter();
    AffichCodeEcran(QStringLiteral("Ecran PC001"));
    ui->FraLstAppartCle->hide();
    // The list goes back to its first entry, so that it asks for the authorisation that restarts
    // the programming.
    if (ui->CmbAutorisation->currentIndex() > 0)
        choisirAutorisation(0);
}

// --- The residence list ---

void PTV0016::remplirResidences() {
    const QSignalBlocker bloqueur(ui->CmbResidence);
    ui->CmbResidence->clear();
    ui->CmbResidence->addItem(
        LireTexte("TitreMsg", "CmbChoixRes", QStringLiteral("-Sélectionner une résidence-")));
    const auto cages = registreCles::cagesDuGestionnaire(etat().IdGest);
    if (!cages.ok())
        avertirLecture(cages.erreur);
    m_cages = cages.valeur;
    for (const registreCles::CageListee& cage : m_cages)
        ui->CmbResidence->addItem(cage.nomRes);
}

void PTV0016::choisirResidence(int index) {
    {
        const QSignalBlocker bloqueur(ui->CmbResidence);
        ui->CmbResidence->setCurrentIndex(index);
    }
    residenceChoisie(index);
}

void PTV0016::residenceChoisie(int index) {
    m_cycle->arreter();
    // No authorisation of the stairwell left stays chosen.
    if (ui->CmbAutorisation->count() > 0)
        choisirAutorisation(0);
    if (index <= 0 || index > m_cages.size()) {
        residenceAbsente();
        return;
    }
    const registreCles::CageListee& cage = m_cages.at(index - 1);
    Declaration& d = etat();
    d.IdRes = cage.idRes;
    d.NomRes = cage.nomRes;
    m_idRes = cage.idRes;
    m_idCage = cage.idCage;
    lireAppartements();
    const bool avecAppartements = !m_appartements.isEmpty();
    if (avecAppartements) {
        remplirAutorisations();
        choisirAutorisation(0);
        choisirAppartement(0);
    } else {
        afficherAide(QStringLiteral("Il n'y a pas d'appartements dans cette résidence !"));
    }
    ui->LblAutorisation->setVisible(avecAppartements);
    ui->CmbAutorisation->setVisible(avecAppartements);
    afficherEntreeAutorisations(true);
    libelle(ui->LblResidence, QStringLiteral("Résidence :"), false);
}

void PTV0016::residenceAbsente() {
    ui->LblAutorisation->hide();
    ui->CmbAutorisation->hide();
    libelle(ui->LblResidence, QStringLiteral("Sélectionnez une résidence ==>"), true);
    m_idRes = 0;
    etat().IdRes = 0;
    afficherEntreeAutorisations(false);
}

// The "Autorisations" entry of the main menu acts on the current residence; the alternate look
// keeps it.
void PTV0016::afficherEntreeAutorisations(bool visible) {
    if (visible || !etat().AspectBravena)
        Navigation::instance().afficherEntreeAutorisations(visible);
}

void PTV0016::lireAppartements() {
    {
        const QSignalBlocker bloqueur(ui->CmbAppart);
        ui->CmbAppart->clear();
    }
    ui->CmbAppart->setEnabled(false);
    m_appartements.clear();
    m_position = 0;
    m_idAppart = 0;
    const auto appartements = registreCles::appartementsDeCage(m_idCage);
    if (!appartements.ok()) {
        avertirLecture(appartements.erreur);
        return;
    }
    m_appartements = appartements.valeur;
    const QSignalBlocker bloqueur(ui->CmbAppart);
    for (const registreCles::AppartementCompte& a : m_appartements)
        ui->CmbAppart->addItem(a.nom);
    if (!m_appartements.isEmpty())
        m_position = 1;
}

// --- The authorisation list ---

void PTV0016::remplirAutorisations() {
    m_cycle->definirCanons({}, {});
    const QSignalBlocker bloqueur(ui->CmbAutorisation);
    ui->CmbAutorisation->clear();
    m_idsAutorisations.clear();
    ui->CmbAutorisation->addItem(
        LireTexte("TitreMsg", "CmbChoixAuto", QStringLiteral("-Sélectionner une autorisation-")));
    const auto autorisations = ListeAutorisations(m_idRes);
    if (!autorisations) {
        avertirLecture(autorisations.erreur());
        return;
    }
    for (const AutorisationListee& a : autorisations.valeur()) {
        ui->CmbAutorisation->addItem(a.nom);
        m_idsAutorisations.append(a.id);
    }
}

void PTV0016::choisirAutorisation(int index) {
    {
        const QSignalBlocker bloqueur(ui->CmbAutorisation);
        ui->CmbAutorisation->setCurrentIndex(index);
    }
    autorisationChoisieDansListe(index);
}

void PTV0016::autorisationChoisieDansListe(int index) {
    m_cycle->definirCanons({}, {});
    m_cycle->definirProgrammateurTrouve(false);
    const bool choisie = index > 0 && index <= m_idsAutorisations.size();
    if (choisie) {
        const qint32 id = m_idsAutorisations.at(index - 1);
        m_cycle->cleCourante().autorisation = id;
        if (!ChargeCanonsAutorisation(*m_cycle, id)) {
            // Without its codes the authorisation cannot be written: back to no choice.
            choisirAutorisation(0);
            return;
        }
    }
    if (!choisie) {
        m_cycle->arreter();
        ui->FraLstAppartCle->hide();
        afficherAide(QString());
        libelle(ui->LblAutorisation, QStringLiteral("Sélectionnez une autorisation ==>"), true);
        return;
    }
    afficherPosition();
    ui->TxtNbCleToProg->clear();
    ui->FraLstAppartCle->show();
    m_cycle->demarrer();
    afficherAide(aide::kPoserCle);
    libelle(ui->LblAutorisation, QStringLiteral("Autorisation :"), false);
}

bool PTV0016::autorisationChoisie() const {
    return ui->CmbAutorisation->currentIndex() > 0;
}

// --- The apartments ---

void PTV0016::choisirAppartement(int index) {
    {
        const QSignalBlocker bloqueur(ui->CmbAppart);
        ui->CmbAppart->setCurrentIndex(index);
    }
    appartementChoisi(index);
}

void PTV0016::appartementChoisi(int index) {
    if (index < 0 || index >= m_appartements.size())
        return;
    m_position = index + 1;
    m_idAppart = m_appartements.at(index).id;
    afficherPosition();
    ui->CmdSuivant->setEnabled(m_position < m_appartements.size());
}

void PTV0016::afficherPosition() {
    const int n = static_cast<int>(m_appartements.size());
    ui->LabNbAppart->setText(n == 0 ? QString() : QStringLiteral("%1/%2").arg(m_position).arg(n));
    ui->TxtNbCleAppart->setText(m_position >= 1 && m_position <= n
                                    ? QString::number(m_appartements.at(m_position - 1).nombreCles)
                                    : QString());
}

void PTV0016::precedent() {
    if (m_position > 1) {
        choisirAppartement(m_position - 2);
    } else if (m_position == m_appartements.size()) {
        // A stairwell of a single apartment.
        QPointer<PTV0016> garde(this);
        dialogues().message(kResidenceTerminee, Icone::Aucune, Boutons::Ok);
        if (garde)
            choisirResidence(0);
    }
}

void PTV0016::suivant() {
    QPointer<PTV0016> garde(this);
    if (m_position < m_appartements.size()) {
        choisirAppartement(m_position);
        ui->CmdSuivant->setEnabled(true);
    } else if (m_position != 0 && m_position == m_appartements.size()) {
        dialogues().message(kResidenceTerminee, Icone::Aucune, Boutons::Ok);
        if (!garde)
            return;
        choisirResidence(0);
    }
    avanceAutomatique();
}

// Moves on once the current apartment has the target number of keys, passing over the following
// apartments that already have it; after the last apartment the stairwell is done.
void PTV0016::avanceAutomatique() {
    // Once the stairwell is left (its end, another window) nothing moves on by itself.
    if (!autorisationChoisie() || m_position == 0)
        return;
    bool nombre = false;
    const int cible = ui->TxtNbCleToProg->text().trimmed().toInt(&nombre);
    if (!nombre)
        return;
    const int cles = ui->TxtNbCleAppart->text().toInt();
    if (cles < cible)
        return;
    if (m_position < m_appartements.size()) {
        suivant();
        return;
    }
    QPointer<PTV0016> garde(this);
    dialogues().message(LireTexte("MsgBox", "MsgProgFinie",
                                  QStringLiteral("Programmation terminée pour cette cage !")),
                        Icone::Avertissement, Boutons::Ok);
    if (garde)
        choisirResidence(0);
}

// --- The write-and-record step, run by the cycle once the key is shown ---

void PTV0016::cleEnPlace() {
    ecrireEtEnregistrer();
}

void PTV0016::ecrireEtEnregistrer() {
    const CleCourante cle = m_cycle->cleCourante();
    const auto doublons = registreCles::compterDoublons(cle.serie, m_idCage, 0);
    if (!doublons.ok()) {
        avertirLecture(doublons.erreur);
        return;
    }
    if (doublons.valeur != 0) {
        afficherAide(kCleDejaEnregistree);
        return;
    }
    if (!autorisationChoisie()) {
        dialogues().message(LireTexte("MsgBox", "MsgAutoVide",
                                      QStringLiteral("Veuillez sélectionner une autorisation ou "
                                                     "en créer !")),
                            Icone::Avertissement, Boutons::Ok);
        return;
    }
    // The apartment shown when the key was accepted is the one it is recorded in, whatever the
    // person clicks during the write.
    const Emplacement lieu{m_idAppart, m_idCage, m_position};
    ecrireCodes(VersAppartement{0, lieu.idAppart, lieu.idCage},
                [this, lieu](const FinEcriture& fin) { montrerEnregistrement(lieu, fin); });
}

void PTV0016::montrerEnregistrement(const Emplacement& lieu, const FinEcriture& fin) {
    if (fin.issue == IssueEcriture::Doublon) {
        afficherAide(kCleDejaEnregistree);
        return;
    }
    if (fin.issue != IssueEcriture::Enregistree) {
        dialogues().avertir(TexteEnregistrementRefuse(fin.erreur));
        return;
    }
    // The apartment's count follows the keys recorded, also when the person comes back to it.
    if (lieu.position >= 1 && lieu.position <= m_appartements.size() &&
        m_appartements.at(lieu.position - 1).id == lieu.idAppart)
        ++m_appartements[lieu.position - 1].nombreCles;
    if (m_idAppart == lieu.idAppart)
        ui->TxtNbCleAppart->setText(QString::number(ui->TxtNbCleAppart->text().toInt() + 1));
    avanceAutomatique();
}

void PTV0016::saisiesActives(bool actives) {
    const QList<QWidget*> saisies{ui->CmbResidence, ui->CmbAutorisation, ui->CmbAppart,
                                  ui->CmdPreced,    ui->CmdSuivant,      ui->TxtNbCleToProg};
    if (!actives) {
        m_saisiesActives.clear();
        for (QWidget* saisie : saisies) {
            if (saisie->isEnabled())
                m_saisiesActives.append(saisie);
            saisie->setEnabled(false);
        }
        m_cibleTapee.stop();
        return;
    }
    for (QWidget* saisie : std::as_const(m_saisiesActives))
        saisie->setEnabled(true);
    m_saisiesActives.clear();
}

// --- What the cycle sees of the screen ---

void PTV0016::completerJournal(journal::Entree& entree) const {
    entree.ecran = QStringLiteral("PTV0016");
    entree.idAppart = m_idAppart;
}
