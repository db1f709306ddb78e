// Residence screen: creates, changes or deletes a residence and leads to its doors and apartments.
#include "registry/PTV0003.h"

#include "ui_PTV0003.h"

#include "registry/CreationAppartements.h"
#include "registry/Suppressions.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"
#include "store/Requete.h"

using namespace registre;

namespace {

// Type column of the door grid.
QString typePorte(int lect, int hf) {
    if (lect == 1)
        return QStringLiteral("Prox");
    if (hf == 1)
        return QStringLiteral("HF");
    return {};
}
} // namespace

PTV0003::PTV0003(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0003>()) {
    ui->setupUi(this);
    definirBoutonsClavier(ui->CmdEnregistrerRes, ui->CmdRetour);
    const Declaration& d = etat();
    if (d.AspectBravena)
        ui->FraPortes->setTitle(QStringLiteral("Centrales Bravena Pass / Bravena HF"));
    ui->LblTitre->setText(QStringLiteral("Résidence : ") + store::NomResidence(d.IdRes));
    preparerGrille(ui->MsgPorte,
                   {LireTexte("TitreMsg", "PorteNom", "Nom"),
                    LireTexte("TitreMsg", "NumeroCanon", "N° de canon"),
                    LireTexte("TitreMsg", "Type", "Type")},
                   {45, 35, 20});
    preparerGrille(ui->MsgAppart,
                   {LireTexte("TitreMsg", "Appartnom", "Nom"),
                    LireTexte("TitreMsg", "AppartnbCle", "Nombre de clés")},
                   {55, 45});
    if (d.IdRes != 0) {
        AffichCodeEcran(QStringLiteral("Ecran Re003"));
        remplirResidence();
        remplirAppartements();
    } else {
        AffichCodeEcran(QStringLiteral("Ecran Re002"));
        ui->CmdSupprimerRes->setEnabled(false);
    }
    remplirPortes();

    connect(ui->CmdRetour, &QPushButton::clicked, this, &PTV0003::retour);
    connect(ui->CmdEnregistrerRes, &QPushButton::clicked, this, &PTV0003::enregistrer);
    connect(ui->CmdSupprimerRes, &QPushButton::clicked, this, &PTV0003::supprimer);
    connect(ui->CmdAjouterCentrale, &QPushButton::clicked, this, &PTV0003::ajouterCentrale);
    connect(ui->CmdCreerAppart, &QPushButton::clicked, this, &PTV0003::creerAppartement);
    connect(ui->CmdCreationAuto, &QPushButton::clicked, this, &PTV0003::creationAutomatique);
    surClicGrille(ui->MsgPorte, this, [this](int ligne) { clicPorte(ligne); });
    surClicGrille(ui->MsgAppart, this, [this](int ligne) { clicAppartement(ligne); });
}

PTV0003::~PTV0003() = default;

void PTV0003::remplirResidence() {
    store::Requete q(QStringLiteral("SELECT ID, NOM, ADR, ADR2, CP, VILLE, COMMENTS "
                                    "FROM Residence WHERE ID = ?"),
                     {etat().IdRes});
    if (!q.suivant())
        return;
    ui->TxtNom->setText(q.texte(QStringLiteral("NOM")));
    ui->TxtAdr->setText(q.texte(QStringLiteral("ADR")));
    ui->TxtAdr2->setText(q.texte(QStringLiteral("ADR2")));
    ui->TxtCP->setText(q.texte(QStringLiteral("CP")));
    ui->TxtVille->setText(q.texte(QStringLiteral("VILLE")));
    ui->TxtComments->setPlainText(q.texte(QStringLiteral("COMMENTS")));
}

void PTV0003::remplirPortes() {
    store::Requete q(QStringLiteral("SELECT a.ID, a.NOM, a.LECT, a.HF, c.ID AS CID, c.SERIE "
                                    "FROM Acces a, Bornier b, Centrale c "
                                    "WHERE a.IDRES = ? AND a.IDBORN = b.ID "
                                    "AND b.IDCENTRALE = c.ID AND a.IDCAG = 0 ORDER BY a.NOM"),
                     {etat().IdRes});
    QTableWidget* grille = ui->MsgPorte;
    grille->setRowCount(q.nombre());
    for (int ligne = 0; q.suivant(); ++ligne) {
        remplirLigne(grille, ligne,
                     {q.texte(QStringLiteral("NOM")), q.texte(QStringLiteral("SERIE")),
                      typePorte(q.entier(QStringLiteral("LECT")), q.entier(QStringLiteral("HF")))},
                     q.entier(QStringLiteral("ID")));
    }
}

void PTV0003::remplirAppartements() {
    // One statement gives each apartment with its number of keys.
    store::Requete q(
        QStringLiteral("SELECT A.ID, A.NOM, "
                       "(SELECT count(*) FROM Cles C WHERE C.IDAPPART = A.ID) AS NbCle "
                       "FROM Appart A WHERE A.IDCAGE = ? ORDER BY A.NOM"),
        {etat().IdCage});
    QTableWidget* grille = ui->MsgAppart;
    grille->setUpdatesEnabled(false);
    grille->setRowCount(q.nombre());
    QSqlQuery& lignes = q.sql();
    for (int ligne = 0; lignes.next(); ++ligne) {
        remplirLigne(grille, ligne, {lignes.value(1).toString(), lignes.value(2).toString()},
                     lignes.value(0).toInt());
    }
    grille->setUpdatesEnabled(true);
}

void PTV0003::enregistrer() {
    Declaration& d = etat();
    const QString nomTape = ui->TxtNom->text();
    const QString nom = NettoieChaine(nomTape);
    // Residence names are unique over every manager.
    store::Requete autres(QStringLiteral("SELECT ID FROM Residence WHERE NOM = ? AND NOT ID = ?"),
                          {nomTape, d.IdRes});
    const int nombreAutres = autres.nombre();
    if (nom.isEmpty()) {
        Avertir("MsgBox", "ErrNomResVid", "Le nom de la résidence n'est pas valide !");
        ui->TxtNom->clear();
        ui->TxtNom->setFocus();
        return;
    }
    if (nom.size() > 40) {
        Avertir("MsgBox", "ErrNomResLong",
                "La longueur du nom doit être inférieure à 40 caractères");
        ui->TxtNom->setFocus();
        return;
    }
    if (nombreAutres != 0) {
        refuserChamp(
            ui->TxtNom,
            LireTexte("MsgBox", "ErrNomResExist", "Ce nom de résidence est déjà utilisée !"), nom);
        return;
    }

    const QVariantList champs{
        nomTape,           ui->TxtAdr->text(),   ui->TxtAdr2->text(),
        ui->TxtCP->text(), ui->TxtVille->text(), ui->TxtComments->toPlainText()};
    if (d.IdRes != 0) {
        if (!store::executer(QStringLiteral("UPDATE Residence SET NOM = ?, ADR = ?, ADR2 = ?, "
                                            "CP = ?, VILLE = ?, COMMENTS = ? WHERE ID = ?"),
                             champs + QVariantList{d.IdRes})) {
            avertirBaseRefusee();
            return;
        }
        retour();
    } else {
        // The residence and its stairwell exist together or not at all.
        store::Transaction transaction;
        const qint32 idRes =
            store::inserer(QStringLiteral("Residence"), {{QStringLiteral("IDGEST"), d.IdGest},
                                                         {QStringLiteral("NOM"), champs[0]},
                                                         {QStringLiteral("ADR"), champs[1]},
                                                         {QStringLiteral("ADR2"), champs[2]},
                                                         {QStringLiteral("CP"), champs[3]},
                                                         {QStringLiteral("VILLE"), champs[4]},
                                                         {QStringLiteral("COMMENTS"), champs[5]}});
        const qint32 idCage =
            idRes == 0 ? 0
                       : store::inserer(QStringLiteral("Cage"), {{QStringLiteral("IDRES"), idRes},
                                                                 {QStringLiteral("NOM"), nomTape}});
        if (idCage == 0 || !transaction.valider()) {
            avertirBaseRefusee();
            return;
        }
        d.IdRes = idRes;
        d.NomRes = nomTape;
        d.IdCage = idCage;
        ui->CmdSupprimerRes->setEnabled(true);
    }
    Navigation::instance().afficherEntreeAutorisations(true);
}

void PTV0003::supprimer() {
    if (!dialogues().confirmer(
            LireTexte("MsgBox", "MsgSupElt", "Voulez vous vraiment supprimer ?")))
        return;
    if (!supprimerResidence(etat().IdRes)) {
        avertirBaseRefusee();
        return;
    }
    retour();
}

void PTV0003::retour() {
    etat().IdRes = 0;
    for (QLineEdit* champ : {ui->TxtNom, ui->TxtAdr, ui->TxtAdr2, ui->TxtCP, ui->TxtVille})
        champ->clear();
    ui->TxtComments->clear();
    Navigation::instance().remplacer(this, ecrans::kListeResidences);
}

void PTV0003::clicPorte(int ligne) {
    etat().IdAcces = 0;
    if (ligne < 0)
        return;
    etat().IdAcces = idLigne(ui->MsgPorte, ligne);
    Navigation::instance().remplacer(this, ecrans::kPorte);
}

void PTV0003::clicAppartement(int ligne) {
    etat().IdAppart = 0;
    if (ligne < 0)
        return;
    etat().IdAppart = idLigne(ui->MsgAppart, ligne);
    Navigation::instance().remplacer(this, ecrans::kAppartement);
}

bool PTV0003::residenceEnregistree() {
    if (etat().IdRes == 0)
        enregistrer();
    return etat().IdRes != 0;
}

void PTV0003::ajouterCentrale() {
    if (!residenceEnregistree())
        return;
    etat().IdAcces = 0;
    Navigation::instance().remplacer(this, ecrans::kPorte);
}

void PTV0003::creerAppartement() {
    if (!residenceEnregistree())
        return;
    etat().IdAppart = 0;
    Navigation::instance().remplacer(this, ecrans::kAppartement);
}

void PTV0003::creationAutomatique() {
    if (!residenceEnregistree())
        return;
    // Opened again, the screen lists the new apartments.
    if (creationAutomatiqueAppartements(etat().IdCage))
        Navigation::instance().remplacer(this, ecrans::kResidence);
}
