// Pass key list: the manager's pass keys; a row or "Créer" opens the pass key screen.
#include "keys/PTV0008.h"

#include "ui_PTV0008.h"

#include "keys/DeleguesCles.h"
#include "keys/ImagesCles.h"
#include "keys/RegistrePass.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"

#include <QHeaderView>

namespace {
// Columns 0 and 1 (name and serial) are filled by `remplirLigne`. Columns 2 and 3 are drawn by the
// delegates set in the constructor, from the type and colour roles.
constexpr int kColonneType = 2;
constexpr int kColonneCouleur = 3;
// This is the default row height and also the base handed to `hauteurLigneCle` for each row.
constexpr int kHauteurLigne = 34;
} // namespace

PTV0008::PTV0008(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0008>()) {
    ui->setupUi(this);
    definirBoutonsClavier(ui->CmdCreerClePass, nullptr);
    AffichCodeEcran(QStringLiteral("Ecran Pa001"));
    preparerGrille(
        ui->MsgClePass,
        {LireTexte("TitreMsg", "CleNom", "Nom"), LireTexte("TitreMsg", "CleSerie", "Série"),
         LireTexte("TitreMsg", "CleType", "Type"), LireTexte("TitreMsg", "CleCouleur", "Couleur")},
        {25, 25, 25, 25});
    ui->MsgClePass->verticalHeader()->setDefaultSectionSize(kHauteurLigne);
    ui->MsgClePass->setItemDelegateForColumn(kColonneType, new DelegueTypeCle(ui->MsgClePass));
    ui->MsgClePass->setItemDelegateForColumn(
        kColonneCouleur, new DeleguePastille(Legende::ClesPasse, ui->MsgClePass));

    // Id 0 makes the pass key screen open a new pass key, since it reads a recorded one only when
    // `IdPass` is not 0.
    connect(ui->CmdCreerClePass, &QPushButton::clicked, this, [this] { ouvrirPasse(0); });
    // A negative row, meaning the click hit no row, opens nothing. Any other row opens the id that
    // `remplirLigne` stored for it.
    surClicGrille(ui->MsgClePass, this, [this](int ligne) {
        if (ligne >= 0)
            ouvrirPasse(idLigne(ui->MsgClePass, ligne));
    });
    remplirListe();
}

PTV0008::~PTV0008() = default;

void PTV0008::remplirListe() {
    const auto passes = registrePass::listePasses(etat().IdGest);
    // On a failed read the grid keeps whatever it held, which is empty when the screen has just
    // opened.
    if (!passes.ok()) {
        dialogues().avertir(QStringLiteral("La base de données n'a pas pu être lue : ") +
                            passes.erreur);
        return;
    }
    QTableWidget* grille = ui->MsgClePass;
    grille->setRowCount(static_cast<int>(passes.valeur.size()));
    int ligne = 0;
    for (const registrePass::PasseListee& p : passes.valeur) {
        remplirLigne(grille, ligne, {p.nom, p.serie}, p.id);
        if (p.perdue.isValid())
            marquerClePerdue(grille->item(ligne, 1), p.perdue);
        auto* celluleType = new QTableWidgetItem;
        // The cell is created even without a type or picture, so that every row has a type cell.
        // The delegate then finds no role to draw.
        if (p.type && CleImg(*p.type) != ImageCle::Aucune) {
            celluleType->setData(kRoleTypeCle, *p.type);
            // The picture in words, for screen readers and the mouse pointer alike.
            const QString nomType = nomTypeCle(*p.type);
            celluleType->setData(Qt::AccessibleTextRole, nomType);
            celluleType->setToolTip(nomType);
        }
        grille->setItem(ligne, kColonneType, celluleType);
        auto* celluleCouleur = new QTableWidgetItem;
        if (p.couleur && couleurCle(*p.couleur)) {
            celluleCouleur->setData(kRoleCouleurCle, *p.couleur);
            const QString nomCouleur = legendeCouleur(*p.couleur, Legende::ClesPasse);
            celluleCouleur->setData(Qt::AccessibleTextRole, nomCouleur);
            celluleCouleur->setToolTip(nomCouleur);
        }
        grille->setItem(ligne, kColonneCouleur, celluleCouleur);
        decrireLigne(grille, ligne);
        // A pass key without a type is sized as type 0.
        grille->setRowHeight(ligne, hauteurLigneCle(p.type.value_or(0), kHauteurLigne));
        ++ligne;
    }
}

void PTV0008::ouvrirPasse(qint32 idPass) {
    // `IdPass` is set before the screen is replaced, because the pass key screen reads it as it
    // opens.
    etat().IdPass = idPass;
    // The pass key screen comes back to this list.
    etat().OrigineEcranCle = 0;
    Navigation::instance().remplacer(this, ecrans::kClePass);
}
