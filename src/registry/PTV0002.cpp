// Residence list: the manager's residences by name; a click opens one, a button creates one.
#include "registry/PTV0002.h"

#include "ui_PTV0002.h"

#include "registry/Residences.h"
#include "shell/Declaration.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"

using namespace registre;

// Column widths are given as 50 and 50, so name and address share the grid evenly. The list is
// filled before the click handler is connected.
PTV0002::PTV0002(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0002>()) {
    ui->setupUi(this);
    definirBoutonsClavier(ui->CmdCreerRes, nullptr);
    AffichCodeEcran(QStringLiteral("Ecran Re001"));
    preparerGrille(
        ui->MsgResidence,
        {LireTexte("TitreMsg", "ResNom", "Nom"), LireTexte("TitreMsg", "ResAdresse", "Adresse")},
        {50, 50});
    remplirListe();
    surClicGrille(ui->MsgResidence, this, [this](int ligne) { clicLigne(ligne); });
    connect(ui->CmdCreerRes, &QPushButton::clicked, this, &PTV0002::creerResidence);
    // The entry has nothing to act on until a residence is chosen; the alternate look keeps it.
    if (!etat().AspectBravena)
        Navigation::instance().afficherEntreeAutorisations(false);
}

PTV0002::~PTV0002() = default;

void PTV0002::remplirListe() {
    // When the read is refused, a warning is shown and the grid keeps whatever rows it had.
    const auto residences = residencesDuGestionnaire(etat().IdGest);
    if (!residences) {
        avertirLectureRefusee(residences.refus());
        return;
    }
    QTableWidget* grille = ui->MsgResidence;
    // Updates are turned off while the rows are filled, so the grid repaints once at the end.
    grille->setUpdatesEnabled(false);
    grille->setRowCount(int(residences->size()));
    int ligne = 0;
    for (const ResidenceListee& r : *residences) {
        // Each row keeps the residence id and its stairwell id, which clicLigne reads back with
        // idLigne and id2Ligne. The address column is adresse, a space, then adresse2.
        remplirLigne(grille, ligne++, {r.nom, r.adresse + QLatin1Char(' ') + r.adresse2}, r.id,
                     r.idCage);
    }
    grille->setUpdatesEnabled(true);
}

void PTV0002::clicLigne(int ligne) {
    Navigation::instance().afficherEntreeAutorisations(true);
    Declaration& d = etat();
    // IdRes is reset before the row check, so a negative row leaves no residence chosen.
    d.IdRes = 0;
    if (ligne < 0)
        return;
    d.IdRes = idLigne(ui->MsgResidence, ligne);
    d.NomRes = ui->MsgResidence->item(ligne, 0)->text();
    d.IdCage = id2Ligne(ui->MsgResidence, ligne);
    Navigation::instance().remplacer(this, ecrans::kResidence);
}

void PTV0002::creerResidence() {
    // An IdRes of 0 makes the residence screen open in creation mode.
    etat().IdRes = 0;
    Navigation::instance().remplacer(this, ecrans::kResidence);
}
