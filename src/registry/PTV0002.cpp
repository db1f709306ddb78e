// Residence list: the manager's residences by name; a click opens one, a button creates one.
#include "registry/PTV0002.h"

#include "ui_PTV0002.h"

#include "shell/Declaration.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "store/Requete.h"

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
    store::Requete q(QStringLiteral("SELECT r.ID, r.NOM, r.ADR, r.ADR2, c.ID AS CID "
                                    "FROM Residence r, Cage c "
                                    "WHERE r.IDGEST = ? AND r.ID = c.IDRES ORDER BY r.NOM"),
                     {etat().IdGest});
    QTableWidget* grille = ui->MsgResidence;
    grille->setUpdatesEnabled(false);
    grille->setRowCount(q.nombre());
    for (int ligne = 0; q.suivant(); ++ligne) {
        const QString adresse =
            q.texte(QStringLiteral("ADR")) + QLatin1Char(' ') + q.texte(QStringLiteral("ADR2"));
        remplirLigne(grille, ligne, {q.texte(QStringLiteral("NOM")), adresse},
                     q.entier(QStringLiteral("ID")), q.entier(QStringLiteral("CID")));
    }
    grille->setUpdatesEnabled(true);
}

void PTV0002::clicLigne(int ligne) {
    Navigation::instance().afficherEntreeAutorisations(true);
    Declaration& d = etat();
    d.IdRes = 0;
    if (ligne < 0)
        return;
    d.IdRes = idLigne(ui->MsgResidence, ligne);
    d.NomRes = ui->MsgResidence->item(ligne, 0)->text();
    d.IdCage = id2Ligne(ui->MsgResidence, ligne);
    Navigation::instance().remplacer(this, ecrans::kResidence);
}

void PTV0002::creerResidence() {
    etat().IdRes = 0;
    Navigation::instance().remplacer(this, ecrans::kResidence);
}
