// Pass key screen: names a pass key, chooses its doors across the manager's residences (ten at
// most), shows the key on the programmer and, on "Programmer la clé", writes the doors' codes into
// it and records the pass key with its doors.
#include "keys/PTV0009.h"
#include "keys/VueJournal.h"

#include "ui_PTV0009.h"

#include "keys/CommandesPerte.h"
#include "keys/PTV0020.h"

#include "keys/RegistrePass.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

namespace {
constexpr int kColonneActif = 2;
const QString kMarque = QStringLiteral("X");

void avertirLecture(const QString& erreur) {
    dialogues().avertir(QStringLiteral("La base de données n'a pas pu être lue : ") + erreur);
}
QString texteMsgBox(const char* cle, const char* defaut) {
    return LireTexte(QStringLiteral("MsgBox"), QString::fromUtf8(cle), QString::fromUtf8(defaut));
}
} // namespace

PTV0009::PTV0009(QWidget* parent)
    : EcranCle(parent)
    , ui(std::make_unique<Ui::PTV0009>()) {
    ui->setupUi(this);
    definirBoutonsClavier(ui->CmdEnregistrer, ui->CmdRetourBas);
    preparerCycle(
        SorteEcranCle::Passe, ui->lblAide, ui->ImgProgrammateur,
        {ui->TxtSerGrav, ui->ImgCle, ui->LabCouleur1, ui->LabCouleur2, ui->txtSMUC, ui->lblSMUC});
    preparerGrille(ui->MsgPassElt,
                   {LireTexte("TitreMsg", "Résidence", "Résidence"),
                    LireTexte("TitreMsg", "Porte", "Porte"),
                    LireTexte("TitreMsg", "Actif", "Actif/Inactif")},
                   {34, 33, 33});

    connect(ui->CmdRetour, &QPushButton::clicked, this, &PTV0009::quitter);
    connect(ui->CmdRetourBas, &QPushButton::clicked, this, &PTV0009::quitter);
    connect(ui->CmdEnregistrer, &QPushButton::clicked, this, &PTV0009::programmer);
    connect(ui->CmdSupprimer, &QPushButton::clicked, this, &PTV0009::supprimer);
    connect(ui->CmdHistorique, &QPushButton::clicked, this, [this] {
        afficherHistoriquePass(this, etat().IdPass, m_serieEnregistree.value_or(QString()));
    });
    surClicGrille(ui->MsgPassElt, this, [this](int ligne) { clicPorte(ligne); });
    m_perte = new CommandesPerte(ui->CmdDeclarerPerdue, ui->CmdCleRetrouvee, ui->LblPerdue, this);

    // Opening: nothing read yet, no door chosen.
    m_cycle->arreter();
    m_cycle->definirProgrammateurTrouve(false);
    m_cycle->viderCanonsLus();
    m_cycle->definirCanons({}, {});
    m_cycle->reinitialiserCle();
    bool lisible = true;
    ui->CmdMettreAJour->hide();
    if (etat().IdPass != 0) {
        const auto aJour = clesAJour::etatPasse(etat().IdPass);
        ui->CmdMettreAJour->setVisible(aJour && aJour->has_value());
        if (aJour && aJour->has_value())
            ui->CmdMettreAJour->setToolTip(clesAJour::resumeEcart(**aJour));
    }
    ui->CmdMettreAJour->setText(LireTexte("TitreMsg", "AJourCle", "&Mettre à jour la clé"));
    connect(ui->CmdMettreAJour, &QPushButton::clicked, this, &PTV0009::mettreAJour);
    if (etat().IdPass != 0) {
        AffichCodeEcran(QStringLiteral("Ecran Pa003"));
        lisible = ouvrirPasse();
    } else {
        AffichCodeEcran(QStringLiteral("Ecran Pa002"));
        ui->CmdSupprimer->setEnabled(false);
        ui->CmdHistorique->setEnabled(false);
    }
    lisible = lisible && remplirPortes();
    // Without its rows the pass key cannot be programmed: the person leaves with "Retour".
    if (lisible)
        m_cycle->demarrer();
}

PTV0009::~PTV0009() = default;

bool PTV0009::ouvrirPasse() {
    const auto lu = registrePass::lirePasse(etat().IdPass);
    if (!lu.ok()) {
        avertirLecture(lu.erreur);
        return false;
    }
    if (!lu.valeur)
        return true;
    const registrePass::PasseEnregistree& passe = *lu.valeur;
    if (!passe.serie.isEmpty())
        m_serieEnregistree = passe.serie;
    m_perte->definirCle(perdues::Cible::passe(etat().IdPass), passe.serie, etat().IdGest);
    ui->TxtNom->setText(passe.nom);
    CleCourante& courante = m_cycle->cleCourante();
    courante.smuc = passe.smuc;
    AfficheCle(m_elements, courante, passe.smuc, passe.serie, passe.type, passe.couleur);
    return true;
}

bool PTV0009::remplirPortes() {
    m_nombreChoisies = 0;
    const auto portes = registrePass::portesGestionnaire(etat().IdGest, etat().IdPass);
    if (!portes.ok()) {
        avertirLecture(portes.erreur);
        return false;
    }
    QTableWidget* grille = ui->MsgPassElt;
    grille->setRowCount(static_cast<int>(portes.valeur.size()));
    int ligne = 0;
    for (const registrePass::PorteListee& porte : portes.valeur) {
        remplirLigne(grille, ligne, {porte.residence, porte.porte, QString()}, porte.idAcces);
        grille->item(ligne, kColonneActif)->setTextAlignment(Qt::AlignCenter);
        grille->item(ligne, kColonneActif)->setData(Qt::AccessibleTextRole, QStringLiteral("non"));
        decrireLigne(grille, ligne);
        if (porte.duPasse)
            marquerPorte(ligne, true);
        ++ligne;
    }
    return true;
}

bool PTV0009::porteMarquee(int ligne) const {
    const QTableWidgetItem* cellule = ui->MsgPassElt->item(ligne, kColonneActif);
    return cellule && cellule->text() == kMarque;
}

void PTV0009::marquerPorte(int ligne, bool marquee) {
    QTableWidgetItem* cellule = ui->MsgPassElt->item(ligne, kColonneActif);
    cellule->setText(marquee ? kMarque : QString());
    // A screen reader hears "oui" or "non", and the row's sentence follows the mark.
    cellule->setData(Qt::AccessibleTextRole,
                     marquee ? QStringLiteral("oui") : QStringLiteral("non"));
    decrireLigne(ui->MsgPassElt, ligne);
    m_nombreChoisies += marquee ? 1 : -1;
}

void PTV0009::clicPorte(int ligne) {
    if (ligne < 0 || ligne >= ui->MsgPassElt->rowCount())
        return;
    if (porteMarquee(ligne)) {
        marquerPorte(ligne, false);
        return;
    }
    if (m_nombreChoisies >= kMaxPortes) {
        dialogues().message(
            texteMsgBox("PassMaxPorte",
                        "Vous ne pouvez pas configurer plus de 10 portes pour une clé Pass"),
            Icone::Aucune, Boutons::Ok);
        return;
    }
    marquerPorte(ligne, true);
}

QList<qint32> PTV0009::portesChoisies() const {
    QList<qint32> portes;
    for (int ligne = 0; ligne < ui->MsgPassElt->rowCount(); ++ligne) {
        if (porteMarquee(ligne))
            portes << idLigne(ui->MsgPassElt, ligne);
    }
    return portes;
}

// --- "Mettre à jour la clé" ---

void PTV0009::mettreAJour() {
    if (m_saisiesBloquees || m_programmerApresLecture || m_cycle->tickEnCours() ||
        m_cycle->abandonne())
        return;
    const auto aJour = clesAJour::etatPasse(etat().IdPass);
    if (!aJour) {
        refuser(QStringLiteral("La base de données n'a pas pu être lue : ") + aJour.erreur());
        return;
    }
    if (!aJour->has_value()) {
        ui->CmdMettreAJour->hide();
        afficherAide(LireTexte("TitreMsg", "AJourDejaFaite", "La clé %1 est déjà à jour.")
                         .arg(m_serieEnregistree.value_or(QString())));
        return;
    }
    const clesAJour::CleAMettreAJour cle = **aJour;
    // Only the recorded key, read by this screen (its foreign codes are known), is written.
    if (m_cycle->derniereCleLue().compare(cle.serie, Qt::CaseInsensitive) != 0) {
        afficherAide(LireTexte("TitreMsg", "AJourPoserPasse",
                               "Posez la clé %1 sur le programmateur, puis appuyez sur « Mettre "
                               "à jour la clé ».")
                         .arg(cle.serie));
        return;
    }
    m_cycle->arreter();
    m_miseAJour = preparerMiseAJour(*m_cycle, cle, QStringLiteral("PTV0009"));
    if (!m_miseAJour)
        return;
    curseurOccupe(true);
    // A refused write leaves the cycle stopped: the person leaves with "Retour".
    ecrireCodes(VersJournal{}, [this](const FinEcriture& fin) { montrerMiseAJour(fin); });
}

void PTV0009::montrerMiseAJour(const FinEcriture& fin) {
    m_miseAJour.reset();
    curseurOccupe(false);
    if (fin.issue != IssueEcriture::Enregistree) {
        refuser(TexteJournalRefuse(fin.erreur));
        return;
    }
    quitter();
}

// --- "Programmer la clé" ---

bool PTV0009::refuser(const QString& texte) {
    QPointer<PTV0009> garde(this);
    dialogues().avertir(texte);
    if (garde)
        curseurOccupe(false);
    return false;
}

// The tests before the key is touched, in their order.
bool PTV0009::verifierAvantEcriture(const QString& nom, const QString& serie) {
    const qint32 idGest = etat().IdGest;
    const qint32 idPass = etat().IdPass;
    const auto noms = registrePass::compterNom(idGest, nom, idPass);
    const auto series = registrePass::compterSerie(idGest, serie, idPass);
    if (!noms.ok() || !series.ok()) {
        return refuser(QStringLiteral("La base de données n'a pas pu être lue : ") +
                       (noms.ok() ? series.erreur : noms.erreur));
    }
    QPointer<PTV0009> garde(this);
    if (nom.isEmpty()) {
        refuser(texteMsgBox("ErrNomPassVid", "Veuillez entrer un nom pour cette clé Pass !"));
        if (garde)
            ui->TxtNom->setFocus();
        return false;
    }
    if (noms.valeur != 0) {
        refuser(texteMsgBox("ErrNomPassExist", "Ce nom de clé Pass existe déjà !"));
        if (garde) {
            ui->TxtNom->selectAll();
            ui->TxtNom->setFocus();
        }
        return false;
    }
    if (serie.isEmpty())
        return refuser(texteMsgBox("ErrSerieGrVide", "Aucune clé n'a été lue!"));
    if (series.valeur != 0) {
        return refuser(texteMsgBox("ErrSreGrvPassExist",
                                   "Cette clé est déjà utilisée en tant que clé Pass !"));
    }
    if (m_nombreChoisies == 0)
        return refuser(texteMsgBox("ErrPass0Porte", "Veuillez sélectionner au moins une porte !"));
    return true;
}

void PTV0009::programmer() {
    // One exchange at a time: a press (or Enter held down) while the cycle talks to the
    // programmer does nothing.
    if (m_saisiesBloquees || m_programmerApresLecture || m_cycle->tickEnCours() ||
        m_cycle->abandonne())
        return;
    curseurOccupe(true);
    programmerCle(NettoieChaine(ui->TxtNom->text()), false);
}

void PTV0009::programmerCle(const QString& nom, bool apresLecture) {
    // A programming, not an update: its journal row says so.
    m_miseAJour.reset();
    CleCourante& cle = m_cycle->cleCourante();
    cle.serie = NettoieChaine(ui->TxtSerGrav->text());
    if (!verifierAvantEcriture(nom, cle.serie))
        return;
    // The codes a key holds are kept only if the key was read: when this screen has read none
    // yet (a recorded pass key shows its serial from the start), the key is read now and the
    // programming goes on once the pass is back at rest.
    if (m_cycle->derniereCleLue().isEmpty() && !apresLecture) {
        m_programmerApresLecture = true;
        m_cycle->tick();
        return;
    }
    // No key read by this screen counts as none: writing the recorded key's serial without
    // having read the key would wipe the codes it holds.
    if (m_cycle->derniereCleLue() != cle.serie) {
        refuser(texteMsgBox("ErrSerieGrVide", "Aucune clé n'a été lue!"));
        return;
    }
    const QList<qint32> portes = portesChoisies();
    QPointer<PTV0009> garde(this);
    const bool codesLus = ChargeCanonsPasse(*m_cycle, portes);
    if (!garde || m_cycle->abandonne())
        return;
    if (!codesLus) {
        curseurOccupe(false);
        return;
    }
    m_cycle->arreter();
    // A refused write leaves the cycle stopped: the person leaves with "Retour" or presses again.
    ecrireCodes(VersPasse{nom, etat().IdPass, etat().IdGest, portes},
                [this](const FinEcriture& fin) { montrerEnregistrement(fin); });
}

void PTV0009::finPassage() {
    if (!m_programmerApresLecture)
        return;
    m_programmerApresLecture = false;
    // The pass may have ended with the person gone (the replacement refused).
    if (m_cycle->abandonne())
        return;
    curseurOccupe(true);
    programmerCle(NettoieChaine(ui->TxtNom->text()), true);
}

void PTV0009::saisiesActives(bool actives) {
    m_saisiesBloquees = !actives;
    // The keyboard stays on the screen: a disabled button would hand it to the next one, and
    // Enter held down would then press "Retour".
    if (!actives && ui->CmdEnregistrer->hasFocus())
        setFocus(Qt::OtherFocusReason);
    for (QWidget* saisie :
         {static_cast<QWidget*>(ui->CmdEnregistrer), static_cast<QWidget*>(ui->TxtNom),
          static_cast<QWidget*>(ui->MsgPassElt), static_cast<QWidget*>(ui->CmdSupprimer)})
        saisie->setEnabled(actives);
    m_perte->activer(actives);
    if (actives && etat().IdPass == 0)
        ui->CmdSupprimer->setEnabled(false);
}

void PTV0009::montrerEnregistrement(const FinEcriture& fin) {
    switch (fin.issue) {
    case IssueEcriture::Enregistree:
        etat().IdPass = fin.id;
        curseurOccupe(false);
        quitter();
        return;
    case IssueEcriture::NomPris:
        refuser(texteMsgBox("ErrNomPassExist", "Ce nom de clé Pass existe déjà !"));
        return;
    case IssueEcriture::SeriePrise:
        refuser(texteMsgBox("ErrSreGrvPassExist",
                            "Cette clé est déjà utilisée en tant que clé Pass !"));
        return;
    case IssueEcriture::Refusee:
    case IssueEcriture::Doublon:
    case IssueEcriture::RefusBase:
        // The key holds its codes; the rows are as they were. Pressing again records them.
        refuser(QStringLiteral("La base de données a refusé l'enregistrement de la clé Pass : "
                               "elle est programmée mais rien n'a été enregistré.\r") +
                fin.erreur +
                QStringLiteral("\rAppuyez à nouveau sur 'Programmer la clé' pour l'enregistrer."));
        return;
    }
}

void PTV0009::supprimer() {
    if (!dialogues().confirmer(texteMsgBox("MsgSupElt", "Voulez vous vraiment supprimer ?")))
        return;
    const QString erreur = registrePass::supprimerPasse(etat().IdPass);
    if (!erreur.isEmpty()) {
        avertirEcritureRefusee(store::refusBase(erreur));
        return;
    }
    quitter();
}

void PTV0009::quitter() {
    terminerCycle();
    etat().IdPass = 0;
    // Back to the list it was opened from.
    const bool versPerdues = etat().OrigineEcranCle == kOrigineClesPerdues &&
                             Navigation::instance().connait(ecrans::kClesPerdues);
    Navigation::instance().remplacer(this, versPerdues ? ecrans::kClesPerdues : ecrans::kClesPass);
}

// --- What the cycle sees of the screen ---

QString PTV0009::lectureEmpechee() const {
    if (ui->TxtNom->text().trimmed().isEmpty())
        return QStringLiteral("Veuillez entrer un nom pour cette clé pass");
    if (m_nombreChoisies == 0)
        return QStringLiteral("Veuillez sélectionner les portes pour cette clé pass");
    return {};
}

void PTV0009::completerJournal(journal::Entree& entree) const {
    entree.ecran = QStringLiteral("PTV0009");
    entree.idPass = etat().IdPass;
    entree.pass = NettoieChaine(ui->TxtNom->text());
    if (m_miseAJour)
        completerJournalMiseAJour(entree, *m_miseAJour);
}

std::optional<QString> PTV0009::serieEnregistree() const {
    return m_serieEnregistree;
}
