// Door screen: creates a door with its central unit and terminal, renames it, changes its door
// code or deletes it.
#include "registry/PTV0004.h"

#include "ui_PTV0004.h"

#include "keys/AnnonceClesAJour.h"
#include "registry/Portes.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"

using namespace registre;

namespace {
// A door code is the central unit's eight-digit serial number.
constexpr int kLongueurCode = 8;

} // namespace

PTV0004::PTV0004(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0004>()) {
    ui->setupUi(this);
    definirBoutonsClavier(nullptr, ui->CmdRetour);
    ui->CmdRetour->setToolTip(QStringLiteral("Retour ") +
                              LireTexte("TitreMsg", "TooltipResidence", "Résidence"));
    if (etat().AspectBravena) {
        ui->LblTitre->setText(QStringLiteral("Centrales Bravena Pass / Bravena HF"));
        ui->ChkProx->setText(QStringLiteral("Centrale Bravena &Pass"));
        ui->ChkHF->setText(QStringLiteral("Centrale Bravena &HF"));
    }
    if (etat().IdAcces != 0) {
        AffichCodeEcran(QStringLiteral("Ecran CAc02"));
        lirePorte();
        // An existing door never changes kind.
        ui->ChkProx->setEnabled(false);
        ui->ChkHF->setEnabled(false);
    } else {
        AffichCodeEcran(QStringLiteral("Ecran CAc01"));
        ui->ChkProx->setChecked(true);
        ui->CmdSupprimer->setEnabled(false);
    }

    // The two kinds exclude each other; both may be left unchecked.
    connect(ui->ChkProx, &QCheckBox::toggled, this, [this](bool coche) {
        if (coche)
            ui->ChkHF->setChecked(false);
    });
    connect(ui->ChkHF, &QCheckBox::toggled, this, [this](bool coche) {
        if (coche)
            ui->ChkProx->setChecked(false);
    });
    connect(ui->TxtNom, &QLineEdit::returnPressed, this, [this] {
        ui->TxtSerie->selectAll();
        ui->TxtSerie->setFocus();
    });
    connect(ui->TxtSerie, &QLineEdit::returnPressed, this, &PTV0004::enregistrer);
    connect(ui->CmdEnregistrer, &QPushButton::clicked, this, &PTV0004::enregistrer);
    connect(ui->CmdSupprimer, &QPushButton::clicked, this, &PTV0004::supprimer);
    connect(ui->CmdRetour, &QPushButton::clicked, this, &PTV0004::retourResidence);
}

PTV0004::~PTV0004() = default;

void PTV0004::activer() {
    ui->TxtNom->selectAll();
    ui->TxtNom->setFocus();
}

void PTV0004::lirePorte() {
    Declaration& d = etat();
    d.IdCentrale = 0;
    const auto porte = registre::lirePorte(d.IdAcces);
    if (!porte) {
        if (porte.cause() == store::Cause::Base)
            avertirLectureRefusee(porte.refus());
        return;
    }
    ui->TxtNom->setText(porte->nom);
    ui->TxtSerie->setText(porte->code);
    d.IdCentrale = porte->idCentrale;
    ui->ChkProx->setChecked(porte->prox);
    ui->ChkHF->setChecked(porte->hf);
}

void PTV0004::enregistrer() {
    const Declaration& d = etat();
    const QString nomTape = ui->TxtNom->text();
    const QString codeTape = ui->TxtSerie->text();
    const QString nom = NettoieChaine(nomTape);
    const QString code = NettoieChaine(codeTape);
    if (nom.isEmpty()) {
        Avertir("MsgBox", "ErrNomPorteVid", "Ce nom d'accès n'est pas valide !");
        ui->TxtNom->setFocus();
        return;
    }
    if (code.size() < kLongueurCode) {
        refuserChamp(ui->TxtSerie,
                     LireTexte("MsgBox", "ErrSerieCentLng",
                               "Ce Champ doit être composé d'au moins 8 caractères !"),
                     code);
        return;
    }
    // Keys carry the code as eight decimal digits: a sign, separator or exponent would be
    // written as a different code.
    if (!EstNumerique(code) || !QueChiffres(code)) {
        refuserChamp(ui->TxtSerie,
                     LireTexte("MsgBox", "ErrSerieCen", "Ce numero de canon n'est pas valide !"),
                     code);
        return;
    }
    // A new door without a kind would be a central unit that no authorisation can include and
    // whose kind could not be changed afterwards.
    if (d.IdAcces == 0 && !ui->ChkProx->isChecked() && !ui->ChkHF->isChecked()) {
        Avertir("MsgBox", "ErrTypePorte",
                "Veuillez cocher le type de la centrale (proximité ou HF) !");
        ui->ChkProx->setFocus();
        return;
    }
    // A new door is in no authorisation nor pass key yet: no key can be out of date by it.
    const bool existante = d.IdAcces != 0;
    const std::optional<int> avant =
        existante ? clesAJourAvantChangement(d.IdGest, d.IdRes) : std::nullopt;
    // Door names are unique within the residence: the save refuses a name taken.
    const store::Issue ecrite =
        existante ? modifierPorte(nomTape, codeTape) : creerPorte(nom, nomTape, code);
    if (!ecrite) {
        refuserEnregistrement(ecrite.refus(), nom);
        return;
    }
    if (existante)
        annoncerClesAJour(d.IdGest, d.IdRes, avant);
    retourResidence();
}

void PTV0004::refuserEnregistrement(const store::Refus& refus, const QString& nom) {
    switch (refus.cause) {
    case store::Cause::Doublon:
        Avertir("MsgBox", "ErrNomPorteExist", "Ce nom d'accès est déjà utilisé !");
        ui->TxtNom->setText(nom);
        ui->TxtNom->selectAll();
        ui->TxtNom->setFocus();
        return;
    case store::Cause::Absente:
        // Another desk deleted the door: back to the residence and its list of doors.
        Avertir("MsgBox", "ErrPorteAbsente",
                "Cet accès n'existe plus : il a été supprimé depuis un autre poste !");
        retourResidence();
        return;
    default:
        avertirEcritureRefusee(refus);
    }
}

store::Issue PTV0004::modifierPorte(const QString& nomTape, const QString& codeTape) {
    const Declaration& d = etat();
    Porte porte;
    porte.id = d.IdAcces;
    porte.idCentrale = d.IdCentrale;
    porte.nom = nomTape;
    porte.code = codeTape;
    return registre::modifierPorte(d.IdRes, porte);
}

store::Issue PTV0004::creerPorte(const QString& nom, const QString& nomTape, const QString& code) {
    Declaration& d = etat();
    Porte porte;
    porte.nom = nomTape;
    porte.code = code;
    porte.prox = ui->ChkProx->isChecked();
    porte.hf = ui->ChkHF->isChecked();
    const auto creee = registre::creerPorte(d.IdGest, d.IdRes, nom, porte);
    if (!creee)
        return creee.refus();
    d.IdCentrale = creee->idCentrale;
    d.IdAcces = creee->id;
    return store::Fait{};
}

void PTV0004::supprimer() {
    const Declaration& d = etat();
    if (!dialogues().confirmer(
            LireTexte("MsgBox", "MsgSupElt", "Voulez-vous vraiment supprimer ?")))
        return;
    const std::optional<int> avant = clesAJourAvantChangement(d.IdGest, d.IdRes);
    // The door's use is checked in the transaction that deletes it.
    const store::Issue supprimee = supprimerPorte(d.IdAcces, d.IdCentrale);
    if (!supprimee && supprimee.cause() == store::Cause::Utilisee) {
        Avertir("MsgBox", "MsgInfoAccesAut",
                "Cet accès est utilisé par une ou plusieurs*/*autorisations, vous ne pouvez donc "
                "pas le supprimer!");
        return;
    }
    if (!supprimee) {
        avertirEcritureRefusee(supprimee.refus());
        return;
    }
    // Pass keys lose the door: those that held its code are out of date.
    annoncerClesAJour(d.IdGest, d.IdRes, avant);
    retourResidence();
}

void PTV0004::retourResidence() {
    ui->CmdSupprimer->setEnabled(true);
    etat().IdAcces = 0;
    ui->TxtNom->clear();
    ui->ChkProx->setChecked(false);
    ui->ChkHF->setChecked(false);
    Navigation::instance().remplacer(this, ecrans::kResidence);
}
