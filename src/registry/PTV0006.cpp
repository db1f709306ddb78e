// Apartment screen: creates, changes or deletes an apartment and lists its keys with their type
// picture and colour swatch.
#include "registry/PTV0006.h"

#include "ui_PTV0006.h"

#include "keys/CouleursCles.h"
#include "keys/DeleguesCles.h"
#include "keys/ImagesCles.h"
#include "keys/VueJournal.h"
#include "registry/Appartements.h"
#include "registry/Residences.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"

#include <QHeaderView>

using namespace registre;

namespace {
// Column indexes of the key grid: column 0 holds the serial written by remplirLigne, column 1 the
// type picture and column 2 the colour swatch; kHauteurLigne is the default row height and the
// fallback given to hauteurLigneCle.
constexpr int kColonneType = 1;
constexpr int kColonneCouleur = 2;
constexpr int kHauteurLigne = 34;
} // namespace

PTV0006::PTV0006(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0006>()) {
    ui->setupUi(this);
    definirBoutonsClavier(ui->CmdEnregistrerApp, ui->CmdRetour);
    const Declaration& d = etat();
    const auto nomRes = NomResidence(d.IdRes);
    // The title is set even when the residence name can't be read; only a database failure is
    // reported, and any other cause leaves the title with an empty name.
    if (!nomRes && nomRes.cause() == store::Cause::Base)
        avertirLectureRefusee(nomRes.refus());
    ui->LblTitre->setText(QStringLiteral("Résidence : ") + (nomRes ? *nomRes : QString()));
    preparerGrille(ui->MsgCle,
                   {LireTexte("TitreMsg", "CleSerie", "Série"),
                    LireTexte("TitreMsg", "CleType", "Type"),
                    LireTexte("TitreMsg", "CleCouleur", "Couleur")},
                   {40, 30, 30});
    ui->MsgCle->verticalHeader()->setDefaultSectionSize(kHauteurLigne);
    ui->MsgCle->setItemDelegateForColumn(kColonneType, new DelegueTypeCle(ui->MsgCle));
    ui->MsgCle->setItemDelegateForColumn(kColonneCouleur,
                                         new DeleguePastille(Legende::ListesCles, ui->MsgCle));

    preparerGrilleJournal(ui->MsgHistorique);

    connect(ui->CmdRetour, &QPushButton::clicked, this, &PTV0006::retourResidence);
    connect(ui->CmdEnregistrerApp, &QPushButton::clicked, this, &PTV0006::enregistrer);
    connect(ui->CmdSupprimerApp, &QPushButton::clicked, this, &PTV0006::supprimer);
    connect(ui->CmdCreerCle, &QPushButton::clicked, this, &PTV0006::creerCle);
    // The click handler gets a row index; clicCle treats a negative one as no row.
    surClicGrille(ui->MsgCle, this, [this](int ligne) { clicCle(ligne); });

    // IdAppart 0 marks a new apartment: there are no keys, attempts or journal to read yet and
    // nothing to delete, so setup stops after the new-apartment screen code.
    if (d.IdAppart == 0) {
        AffichCodeEcran(QStringLiteral("Ecran Ap001"));
        ui->LblTentatives->hide();
        ui->CmdSupprimerApp->setEnabled(false);
        return;
    }
    // An existing apartment fills its fields, then its keys, its unwritten attempts and its
    // journal.
    AffichCodeEcran(QStringLiteral("Ecran Ap002"));
    lireAppartement();
    AffichCles();
    afficherTentatives();
    afficherHistorique();
}

PTV0006::~PTV0006() = default;

void PTV0006::lireAppartement() {
    // Only a database failure is reported; any other refusal, such as an apartment deleted
    // meanwhile, leaves the name and comment fields empty.
    const auto a = registre::lireAppartement(etat().IdAppart);
    if (!a) {
        if (a.cause() == store::Cause::Base)
            avertirLectureRefusee(a.refus());
        return;
    }
    ui->TxtNom->setText(a->nom);
    ui->TxtComments->setPlainText(a->commentaires);
}

void PTV0006::AffichCles() {
    // Unlike the reads above, every refusal is reported here, whatever its cause.
    const auto cles = clesDeLAppartement(etat().IdAppart);
    if (!cles) {
        avertirLectureRefusee(cles.refus());
        return;
    }
    QTableWidget* grille = ui->MsgCle;
    // The row count is set first, so each key writes into an existing row; rows follow the order
    // of the list.
    grille->setRowCount(int(cles->size()));
    int ligne = 0;
    for (const CleListee& cle : *cles) {
        // remplirLigne writes the serial into column 0 and ties the row to the key's id, which
        // clicCle reads back through idLigne.
        remplirLigne(grille, ligne, {cle.serie}, cle.id);
        // Only a valid lost date marks the serial cell.
        if (cle.perdue.isValid())
            marquerClePerdue(grille->item(ligne, 0), cle.perdue);
        // Every row gets new type and colour items, left empty when there is nothing to show, so
        // no data from an earlier fill stays in those cells.
        auto* celluleType = new QTableWidgetItem;
        // A null type, or one with no picture (ImageCle::Aucune), leaves the cell without the type
        // role, tooltip or accessible text.
        if (!cle.type.isNull() && CleImg(cle.type.toInt()) != ImageCle::Aucune) {
            celluleType->setData(kRoleTypeCle, cle.type.toInt());
            // The picture in words, for screen readers and the mouse pointer alike.
            const QString nomType = nomTypeCle(cle.type.toInt());
            celluleType->setData(Qt::AccessibleTextRole, nomType);
            celluleType->setToolTip(nomType);
        }
        grille->setItem(ligne, kColonneType, celluleType);
        auto* celluleCouleur = new QTableWidgetItem;
        // The stored colour becomes a code or nothing; the swatch data is set only when that code
        // is also accepted by couleurCle.
        const std::optional<int> code = codeCouleur(cle.couleur);
        if (code && couleurCle(*code)) {
            celluleCouleur->setData(kRoleCouleurCle, *code);
            const QString nomCouleur = legendeCouleur(*code, Legende::ListesCles);
            celluleCouleur->setData(Qt::AccessibleTextRole, nomCouleur);
            celluleCouleur->setToolTip(nomCouleur);
        }
        grille->setItem(ligne, kColonneCouleur, celluleCouleur);
        decrireLigne(grille, ligne);
        // A null type reaches hauteurLigneCle as 0, since QVariant::toInt gives 0 for a null
        // value.
        grille->setRowHeight(ligne, hauteurLigneCle(cle.type.toInt(), kHauteurLigne));
        ++ligne;
    }
}

// Under the keys, the serials of the keys a failed attempt may have written and that no key row
// holds: the person lays them again or takes them back.
void PTV0006::afficherTentatives() {
    // A failed read hides the label, so no list from an earlier display stays on screen.
    const auto series = journal::tentativesNonEnregistrees(etat().IdAppart);
    if (!series) {
        avertirLectureRefusee(series.refus());
        ui->LblTentatives->hide();
        return;
    }
    ui->LblTentatives->setVisible(!series->isEmpty());
    if (series->isEmpty())
        return;
    QStringList marquees;
    // Each serial gets a warning sign; for example, serials A1 and B2 are shown after the label
    // text as "⚠ A1, ⚠ B2".
    for (const QString& serie : *series)
        marquees << QStringLiteral("⚠ ") + serie;
    ui->LblTentatives->setText(
        LireTexte("TitreMsg", "CleNonEnregistrees",
                  "Programmées mais pas enregistrées (elles peuvent ouvrir des portes : "
                  "reposez-les sur le programmateur ou reprenez-les) :") +
        QStringLiteral(" ") + marquees.join(QStringLiteral(", ")));
}

void PTV0006::afficherHistorique() {
    const auto entrees = journal::historiqueAppartement(etat().IdAppart);
    if (!entrees) {
        avertirLectureRefusee(entrees.refus());
        return;
    }
    remplirGrilleJournal(ui->MsgHistorique, *entrees);
}

void PTV0006::enregistrer() {
    Declaration& d = etat();
    const QString nom = ui->TxtNom->text();
    // Only an empty name is refused here; a name made of spaces is passed on, as typed.
    if (nom.isEmpty()) {
        Avertir("MsgBox", "ErrNomAppVide", "Ce nom d'appartement n'est pas valide !");
        return;
    }
    // Apartment names are unique within the stairwell (the save refuses a name taken); the name
    // is taken as typed.
    const Appartement appartement{d.IdAppart, d.IdCage, nom, ui->TxtComments->toPlainText()};
    // A successful change to an existing apartment leaves the screen; retourResidence also clears
    // IdAppart.
    if (d.IdAppart != 0) {
        const store::Issue ecrit = modifierAppartement(appartement);
        if (!ecrit) {
            refuserEnregistrement(ecrit.refus());
            return;
        }
        retourResidence();
        return;
    }
    // A new apartment stays on screen, so that its keys can be created at once.
    const auto id = creerAppartement(appartement);
    if (!id) {
        refuserEnregistrement(id.refus());
        return;
    }
    // Storing the new id makes later saves changes rather than creations and lets creerCle go on
    // to the key screen.
    d.IdAppart = *id;
}

void PTV0006::refuserEnregistrement(const store::Refus& refus) {
    // Doublon means the name is taken; the apartment stays on screen so it can be renamed.
    switch (refus.cause) {
    case store::Cause::Doublon:
        Avertir("MsgBox", "ErrNomAppExist", "Ce nom d'accès est déjà utilisé !");
        return;
    case store::Cause::Absente:
        // Another desk deleted the apartment: back to the residence and its list.
        Avertir("MsgBox", "ErrAppAbsent",
                "Cet appartement n'existe plus : il a été supprimé depuis un autre poste !");
        retourResidence();
        return;
    // Any other cause gets the general write warning and keeps the screen as it is.
    default:
        avertirEcritureRefusee(refus);
    }
}

void PTV0006::supprimer() {
    // Nothing is deleted unless the user confirms.
    if (!dialogues().confirmer(
            LireTexte("MsgBox", "MsgSupElt", "Voulez vous vraiment supprimer ?")))
        return;
    if (const store::Issue supprime = supprimerAppartement(etat().IdAppart); !supprime) {
        avertirEcritureRefusee(supprime.refus());
        return;
    }
    retourResidence();
}

void PTV0006::retourResidence() {
    // The shared state is reset before leaving, so it no longer points at this apartment and the
    // delete button is enabled again.
    ui->CmdSupprimerApp->setEnabled(true);
    etat().IdAppart = 0;
    ui->TxtNom->clear();
    ui->TxtComments->clear();
    Navigation::instance().remplacer(this, ecrans::kResidence);
}

void PTV0006::clicCle(int ligne) {
    // IdCle is cleared first, so a click outside any row leaves no key selected and opens nothing.
    etat().IdCle = 0;
    if (ligne < 0)
        return;
    etat().IdCle = idLigne(ui->MsgCle, ligne);
    ouvrirCle();
}

void PTV0006::creerCle() {
    // A new apartment is saved first; if that save is refused (empty or taken name, failed write)
    // IdAppart is still 0, and the second check stops before a key is opened for an apartment that
    // doesn't exist.
    if (etat().IdAppart == 0)
        enregistrer();
    if (etat().IdAppart == 0)
        return;
    etat().IdCle = 0;
    ouvrirCle();
}

void PTV0006::ouvrirCle() {
    // The single key screen shows this apartment's key (or a new one) and comes back here.
    etat().OrigineEcranCle = 0;
    Navigation::instance().remplacer(this, ecrans::kCle);
}
