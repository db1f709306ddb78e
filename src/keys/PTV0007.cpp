// Single key screen: programs one apartment key with the door codes of its authorisation and
// records it, a new key or a recorded one programmed again or replaced by another key.
#include "keys/PTV0007.h"

#include "ui_PTV0007.h"

#include "keys/CommandesPerte.h"
#include "keys/PTV0020.h"
#include "keys/RegistreCles.h"
#include "keys/VueJournal.h"
#include "rights/Autorisations.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

namespace {
constexpr qint16 kOrigineRecherche = 2;

void avertirBase(const QString& erreur) {
    dialogues().avertir(QStringLiteral("La base de données n'a pas pu être lue : ") + erreur);
}
} // namespace

bool EstHexa(const QString& texte) {
    for (const QChar c : texte) {
        if (!QStringLiteral("0123456789ABCDEF").contains(c))
            return false;
    }
    return true;
}

PTV0007::PTV0007(QWidget* parent)
    : EcranCle(parent)
    , ui(std::make_unique<Ui::PTV0007>()) {
    ui->setupUi(this);
    definirBoutonsClavier(ui->cmdAutorisations, ui->CmdRetourUneCle);
    preparerCycle(
        SorteEcranCle::Unique, ui->lblAide, ui->ImgProgrammateur,
        {ui->TxtSerGrav, ui->ImgCle, ui->LabCouleur1, ui->LabCouleur2, ui->txtSMUC, ui->lblSMUC});

    connect(ui->CmdRetourUneCle, &QPushButton::clicked, this, &PTV0007::quitter);
    connect(ui->CmdRetourUneCleBas, &QPushButton::clicked, this, &PTV0007::quitter);
    connect(ui->cmdAutorisations, &QPushButton::clicked, this, &PTV0007::ouvrirAutorisations);
    connect(ui->CmdSupprimerCle, &QPushButton::clicked, this, &PTV0007::supprimer);
    connect(ui->CmdHistorique, &QPushButton::clicked, this, [this] {
        afficherHistoriqueCle(this, etat().IdCle, m_serieEnregistree.value_or(QString()));
    });
    connect(ui->CmbAutorisation, &QComboBox::currentIndexChanged, this,
            &PTV0007::autorisationChoisieDansListe);
    m_perte = new CommandesPerte(ui->CmdDeclarerPerdue, ui->CmdCleRetrouvee, ui->LblPerdue, this);

    // Opening.
    m_cycle->arreter();
    m_cycle->definirProgrammateurTrouve(false);
    m_cycle->viderCanonsLus();
    const bool lisible = prendreEmplacement();
    remplirAutorisations();
    m_cycle->reinitialiserCle();
    ui->CmdMettreAJour->hide();
    if (etat().IdCle != 0) {
        const auto aJour = clesAJour::etatCle(etat().IdCle);
        ui->CmdMettreAJour->setVisible(aJour && aJour->has_value());
        if (aJour && aJour->has_value())
            ui->CmdMettreAJour->setToolTip(clesAJour::resumeEcart(**aJour));
    }
    ui->CmdMettreAJour->setText(LireTexte("TitreMsg", "AJourCle", "&Mettre à jour la clé"));
    connect(ui->CmdMettreAJour, &QPushButton::clicked, this, &PTV0007::demanderMiseAJour);
    if (etat().IdCle != 0) {
        AffichCodeEcran(QStringLiteral("Ecran CL002"));
        ouvrirCleEnregistree();
    } else {
        AffichCodeEcran(QStringLiteral("Ecran CL001"));
        ui->CmdSupprimerCle->setEnabled(false);
        ui->CmdHistorique->setEnabled(false);
        ui->fraCle->hide();
    }
    ui->CmbAutorisation->setEnabled(false);
    ui->cmdAutorisations->setEnabled(false);
    // Without the key's row nothing is programmed: the person leaves with "Retour".
    if (lisible)
        m_cycle->demarrer();
}

PTV0007::~PTV0007() = default;

// The residence and stairwell of the key's own apartment for a recorded key (the search screen
// opens a key without them); those of the apartment screen for a new key. False when the key's
// row cannot be read.
bool PTV0007::prendreEmplacement() {
    Declaration& d = etat();
    if (d.IdCle != 0) {
        const auto cle = registreCles::lireCle(d.IdCle);
        if (!cle.ok()) {
            avertirBase(cle.erreur);
            return false;
        }
        if (cle.valeur && cle.valeur->idAppart != 0) {
            const auto lieu = registreCles::emplacementAppartement(cle.valeur->idAppart);
            if (!lieu.ok()) {
                avertirBase(lieu.erreur);
                return false;
            }
            if (lieu.valeur) {
                d.IdAppart = cle.valeur->idAppart;
                d.IdRes = lieu.valeur->idRes;
                d.IdCage = lieu.valeur->idCage;
            }
        }
    }
    m_idRes = d.IdRes;
    m_idCage = d.IdCage;
    return true;
}

void PTV0007::ouvrirCleEnregistree() {
    const auto lue = registreCles::lireCle(etat().IdCle);
    if (!lue.ok() || !lue.valeur)
        return;
    const registreCles::CleEnregistree& cle = *lue.valeur;
    m_serieEnregistree = cle.serie;
    m_perte->definirCle(perdues::Cible::cle(etat().IdCle), cle.serie, etat().IdGest);
    CleCourante& courante = m_cycle->cleCourante();
    courante.smuc = cle.smuc;
    courante.hf = cle.hf;
    AfficheCle(m_elements, courante, cle.smuc, cle.serie, cle.type, cle.couleur);
    if (cle.idAutorisation > 0) {
        courante.autorisation = cle.idAutorisation;
        choisirAutorisation(cle.idAutorisation);
    } else {
        choisirAutorisation(0);
    }
}

void PTV0007::remplirAutorisations() {
    m_cycle->definirCanons({}, {});
    const QSignalBlocker bloqueur(ui->CmbAutorisation);
    ui->CmbAutorisation->clear();
    m_idsAutorisations.clear();
    ui->CmbAutorisation->addItem(QStringLiteral("Choisissez une autorisation"));
    const auto autorisations = ListeAutorisations(m_idRes);
    if (!autorisations.ok()) {
        avertirBase(autorisations.erreur());
        return;
    }
    for (const AutorisationListee& a : autorisations.valeur()) {
        ui->CmbAutorisation->addItem(a.nom);
        m_idsAutorisations.append(a.id);
    }
    ui->CmbAutorisation->setCurrentIndex(0);
}

// Chooses the entry holding `id` (the first entry when none does) and runs the choice handler.
void PTV0007::choisirAutorisation(qint32 id) {
    const int index = static_cast<int>(m_idsAutorisations.indexOf(id)) + 1;
    {
        const QSignalBlocker bloqueur(ui->CmbAutorisation);
        ui->CmbAutorisation->setCurrentIndex(index);
    }
    autorisationChoisieDansListe(index);
}

void PTV0007::autorisationChoisieDansListe(int index) {
    m_cycle->definirCanons({}, {});
    if (index <= 0 || index > m_idsAutorisations.size())
        return;
    ui->fraCle->show();
    const qint32 id = m_idsAutorisations.at(index - 1);
    m_cycle->cleCourante().autorisation = id;
    if (!ChargeCanonsAutorisation(*m_cycle, id)) {
        // Without its codes the authorisation cannot be written: back to no choice.
        const QSignalBlocker bloqueur(ui->CmbAutorisation);
        ui->CmbAutorisation->setCurrentIndex(0);
    }
}

void PTV0007::ouvrirAutorisations() {
    const int index = ui->CmbAutorisation->currentIndex();
    etat().IdAutorisChoisie =
        index > 0 ? QString::number(m_idsAutorisations.at(index - 1)) : QString();
    // No key is taken up while the authorisation screen is in front.
    const bool actif = m_cycle->actif();
    m_cycle->arreter();
    QPointer<PTV0007> garde(this);
    Navigation::instance().ouvrirModal(ecrans::kAutorisations);
    if (!garde || m_cycle->abandonne())
        return;
    remplirAutorisations();
    const QString& choisie = etat().IdAutorisChoisie;
    bool nombre = false;
    const qint32 id = choisie.toInt(&nombre);
    choisirAutorisation(!choisie.isEmpty() && nombre ? id : 0);
    if (actif)
        m_cycle->demarrer();
}

void PTV0007::supprimer() {
    if (!dialogues().confirmer(
            LireTexte("MsgBox", "MsgSupElt", "Voulez vous vraiment supprimer ?")))
        return;
    const QString erreur = registreCles::supprimerCle(etat().IdCle);
    if (!erreur.isEmpty()) {
        dialogues().avertir(
            QStringLiteral(
                "La base de données a refusé la suppression : rien n'a été supprimé.\r") +
            erreur);
        return;
    }
    quitter();
}

void PTV0007::quitter() {
    terminerCycle();
    // Back to the screen it was opened from.
    QString vers = ecrans::kAppartement;
    if (etat().OrigineEcranCle == kOrigineRecherche)
        vers = ecrans::kRecherche;
    else if (etat().OrigineEcranCle == kOrigineClesPerdues)
        vers = ecrans::kClesPerdues;
    if (!Navigation::instance().connait(vers))
        vers = ecrans::kAppartement;
    Navigation::instance().remplacer(this, vers);
}

// --- The save action ---

bool PTV0007::refuser(const QString& texte) {
    QPointer<PTV0007> garde(this);
    dialogues().avertir(texte);
    if (garde)
        curseurOccupe(false);
    return false;
}

// The tests before the key is touched, in their order.
bool PTV0007::verifierAvantEcriture(const QString& serie) {
    const auto doublons = registreCles::compterDoublons(serie, m_idCage, etat().IdCle);
    if (!doublons.ok())
        return refuser(QStringLiteral("La base de données n'a pas pu être lue : ") +
                       doublons.erreur);
    if (serie.isEmpty())
        return refuser(QStringLiteral("Aucune clé n'a été lue !"));
    if (!EstHexa(serie))
        return refuser(QStringLiteral("Ce numero de série  est interdit pour une clé !"));
    if (doublons.valeur != 0)
        return refuser(QStringLiteral("Cette clé est déjà enregistrée dans cet appartement !"));
    if (ui->CmbAutorisation->currentIndex() <= 0) {
        QPointer<PTV0007> garde(this);
        refuser(QStringLiteral("Veuillez choisir une autorisation pour cette clé !"));
        if (garde)
            ui->CmbAutorisation->setFocus();
        return false;
    }
    return true;
}

void PTV0007::enregistrer() {
    if (m_aMettreAJour) {
        mettreAJour();
        return;
    }
    CleCourante& cle = m_cycle->cleCourante();
    cle.serie = NettoieChaine(ui->TxtSerGrav->text());
    QPointer<PTV0007> garde(this);
    if (!verifierAvantEcriture(cle.serie))
        return;
    if (!garde || m_cycle->abandonne())
        return;
    m_cycle->arreter();
    // A refused write leaves the cycle stopped: the person leaves with "Retour" and opens the key
    // again.
    ecrireCodes(VersAppartement{etat().IdCle, etat().IdAppart, m_idCage},
                [this](const FinEcriture& fin) { montrerEnregistrement(fin); });
}

void PTV0007::montrerEnregistrement(const FinEcriture& fin) {
    if (fin.issue != IssueEcriture::Enregistree) {
        // The key holds its codes but has no row.
        refuser(fin.issue == IssueEcriture::Doublon
                    ? QStringLiteral("Cette clé est déjà enregistrée dans cet appartement !")
                    : TexteEnregistrementRefuse(fin.erreur));
        if (!m_cycle->abandonne())
            m_cycle->demarrer();
        return;
    }
    etat().IdCle = fin.id;
    curseurOccupe(false);
    quitter();
}

// --- Bringing the recorded key up to date ---

void PTV0007::demanderMiseAJour() {
    const auto aJour = clesAJour::etatCle(etat().IdCle);
    if (!aJour) {
        refuser(QStringLiteral("La base de données n'a pas pu être lue : ") + aJour.erreur());
        return;
    }
    ui->CmdMettreAJour->hide();
    if (!aJour->has_value()) {
        afficherAide(LireTexte("TitreMsg", "AJourDejaFaite", "La clé %1 est déjà à jour.")
                         .arg(m_serieEnregistree.value_or(QString())));
        return;
    }
    m_aMettreAJour = **aJour;
    // A key already on the programmer is taken up again.
    m_cycle->oublierDerniereCle();
    afficherAide(LireTexte("TitreMsg", "AJourPoser",
                           "Posez la clé %1 sur le programmateur : elle sera mise à jour.")
                     .arg(m_aMettreAJour->serie));
}

void PTV0007::mettreAJour() {
    const QString serie = m_cycle->cleCourante().serie;
    // Only the recorded key is brought up to date here; another key is refused untouched.
    if (serie.compare(m_aMettreAJour->serie, Qt::CaseInsensitive) != 0) {
        afficherAide(TextePresenterCle(m_aMettreAJour->serie));
        curseurOccupe(false);
        return;
    }
    m_cycle->arreter();
    m_miseAJour = preparerMiseAJour(*m_cycle, *m_aMettreAJour, QStringLiteral("PTV0007"));
    if (!m_miseAJour) {
        curseurOccupe(false);
        return;
    }
    // A refused write leaves the cycle stopped: the person leaves with "Retour".
    ecrireCodes(VersJournal{}, [this](const FinEcriture& fin) { montrerMiseAJour(fin); });
}

void PTV0007::montrerMiseAJour(const FinEcriture& fin) {
    curseurOccupe(false);
    if (fin.issue != IssueEcriture::Enregistree) {
        refuser(TexteJournalRefuse(fin.erreur));
        return;
    }
    quitter();
}

// --- What the cycle sees of the screen ---

void PTV0007::afficherCle(const CleCourante& cle) {
    EcranCle::afficherCle(cle);
    ui->fraCle->show();
}

bool PTV0007::autorisationChoisie() const {
    return ui->CmbAutorisation->currentIndex() > 0;
}

void PTV0007::choixActifs(bool actifs) {
    ui->CmbAutorisation->setEnabled(actifs);
    ui->cmdAutorisations->setEnabled(actifs);
    if (!actifs) {
        ui->CmdSupprimerCle->setEnabled(false);
        m_perte->activer(false);
    }
}

void PTV0007::saisiesActives(bool actives) {
    // They come back once the key is taken off; only "Retour" stays usable meanwhile.
    if (!actives)
        choixActifs(false);
}

void PTV0007::completerJournal(journal::Entree& entree) const {
    entree.ecran = QStringLiteral("PTV0007");
    entree.idCle = etat().IdCle;
    entree.idAppart = etat().IdAppart;
    if (m_miseAJour)
        completerJournalMiseAJour(entree, *m_miseAJour);
}

std::optional<QString> PTV0007::serieEnregistree() const {
    // Bringing the key up to date replaces no key: another key laid is refused, not asked about.
    if (m_aMettreAJour)
        return std::nullopt;
    return m_serieEnregistree;
}

void PTV0007::cleEnPlace() {
    enregistrer();
}
