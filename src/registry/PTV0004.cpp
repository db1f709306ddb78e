// Door screen: creates a door with its central unit and terminal, renames it, changes its door
// code or deletes it.
#include "registry/PTV0004.h"

#include "ui_PTV0004.h"

#include "registry/Suppressions.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"
#include "store/Requete.h"

using namespace registre;

namespace {
// Central unit kinds (Centrale.TYPE) and terminal hardware (Bornier.IDMATOS).
constexpr int kCentraleProx = 5;
constexpr int kCentraleHF = 6;
constexpr int kLecteurProx = 3;
constexpr int kRecepteurHF = 2;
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
        ui->ChkProx->setText(QStringLiteral("Centrale Bravena Pass"));
        ui->ChkHF->setText(QStringLiteral("Centrale Bravena HF"));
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
    store::Requete q(QStringLiteral("SELECT a.ID, a.NOM, a.LECT, a.HF, c.ID AS CID, c.SERIE "
                                    "FROM Acces a, Bornier b, Centrale c "
                                    "WHERE a.ID = ? AND a.IDBORN = b.ID AND b.IDCENTRALE = c.ID"),
                     {d.IdAcces});
    if (!q.suivant())
        return;
    ui->TxtNom->setText(q.texte(QStringLiteral("NOM")));
    ui->TxtSerie->setText(q.texte(QStringLiteral("SERIE")));
    d.IdCentrale = q.entier(QStringLiteral("CID"));
    ui->ChkProx->setChecked(q.entier(QStringLiteral("LECT")) == 1);
    ui->ChkHF->setChecked(q.entier(QStringLiteral("HF")) == 1);
}

void PTV0004::enregistrer() {
    const Declaration& d = etat();
    const QString nomTape = ui->TxtNom->text();
    const QString codeTape = ui->TxtSerie->text();
    const QString nom = NettoieChaine(nomTape);
    const QString code = NettoieChaine(codeTape);
    // Door names are unique within the residence.
    store::Requete autres(
        QStringLiteral("SELECT ID FROM Acces WHERE NOM = ? AND NOT ID = ? AND IDRES = ?"),
        {nomTape, d.IdAcces, d.IdRes});
    const int nombreAutres = autres.nombre();
    if (nom.isEmpty()) {
        Avertir("MsgBox", "ErrNomPorteVid", "Ce nom d'accès n'est pas valide !");
        ui->TxtNom->setFocus();
        return;
    }
    if (nombreAutres != 0) {
        refuserChamp(ui->TxtNom,
                     LireTexte("MsgBox", "ErrNomPorteExist", "Ce nom d'accès est déjà utilisé !"),
                     nom);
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
    const bool ok =
        d.IdAcces != 0 ? modifierPorte(nomTape, codeTape) : creerPorte(nom, nomTape, code);
    if (!ok) {
        avertirBaseRefusee();
        return;
    }
    retourResidence();
}

bool PTV0004::modifierPorte(const QString& nomTape, const QString& codeTape) {
    const Declaration& d = etat();
    store::Transaction transaction;
    return store::executer(QStringLiteral("UPDATE Acces SET NOM = ? WHERE ID = ?"),
                           {nomTape, d.IdAcces}) &&
           store::executer(QStringLiteral("UPDATE Centrale SET SERIE = ? WHERE ID = ?"),
                           {codeTape, d.IdCentrale}) &&
           transaction.valider();
}

bool PTV0004::creerPorte(const QString& nom, const QString& nomTape, const QString& code) {
    Declaration& d = etat();
    const bool radio = ui->ChkHF->isChecked();
    // Central unit, terminal and door exist together or not at all.
    store::Transaction transaction;
    const qint32 idCentrale =
        store::inserer(QStringLiteral("Centrale"),
                       {{QStringLiteral("IDGEST"), d.IdGest},
                        {QStringLiteral("IDCENTRALE"), d.IdRes},
                        {QStringLiteral("NOM"), nom},
                        {QStringLiteral("SERIE"), code},
                        {QStringLiteral("TYPE"), radio ? kCentraleHF : kCentraleProx}});
    if (idCentrale == 0)
        return false;
    const qint32 idBornier =
        store::inserer(QStringLiteral("Bornier"),
                       {{QStringLiteral("IDCENTRALE"), idCentrale},
                        {QStringLiteral("NUM"), 1},
                        {QStringLiteral("IDMATOS"), radio ? kRecepteurHF : kLecteurProx},
                        {QStringLiteral("LECT"), radio ? 0 : 1},
                        {QStringLiteral("HF"), radio ? 1 : 0}});
    if (idBornier == 0)
        return false;
    const qint32 idAcces = store::inserer(
        QStringLiteral("Acces"), {{QStringLiteral("IDGEST"), d.IdGest},
                                  {QStringLiteral("IDRES"), d.IdRes},
                                  {QStringLiteral("IDBORN"), idBornier},
                                  {QStringLiteral("NOM"), nomTape},
                                  {QStringLiteral("LECT"), ui->ChkProx->isChecked() ? 1 : 0},
                                  {QStringLiteral("HF"), radio ? 1 : 0}});
    if (idAcces == 0 ||
        !store::executer(QStringLiteral("UPDATE Bornier SET IDACCES = ? WHERE ID = ?"),
                         {idAcces, idBornier}) ||
        !transaction.valider())
        return false;
    d.IdCentrale = idCentrale;
    d.IdAcces = idAcces;
    return true;
}

void PTV0004::supprimer() {
    const Declaration& d = etat();
    const int autorisations = autorisationsDeLaPorte(d.IdAcces);
    if (!dialogues().confirmer(
            LireTexte("MsgBox", "MsgSupElt", "Voulez-vous vraiment supprimer ?")))
        return;
    if (autorisations != 0) {
        Avertir("MsgBox", "MsgInfoAccesAut",
                "Cet accès est utilisé par une ou plusieurs*/*autorisations, vous ne pouvez donc "
                "pas le supprimer!");
        return;
    }
    if (!supprimerPorte(d.IdAcces, d.IdCentrale)) {
        avertirBaseRefusee();
        return;
    }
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
