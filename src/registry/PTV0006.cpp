// Apartment screen: creates, changes or deletes an apartment and lists its keys with their type
// picture and colour swatch.
#include "registry/PTV0006.h"

#include "ui_PTV0006.h"

#include "keys/CouleursCles.h"
#include "keys/DeleguesCles.h"
#include "keys/ImagesCles.h"
#include "registry/Suppressions.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"
#include "store/Requete.h"

#include <QHeaderView>

using namespace registre;

namespace {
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
    ui->LblTitre->setText(QStringLiteral("Résidence : ") + store::NomResidence(d.IdRes));
    preparerGrille(ui->MsgCle,
                   {LireTexte("TitreMsg", "CleSerie", "Série"),
                    LireTexte("TitreMsg", "CleType", "Type"),
                    LireTexte("TitreMsg", "CleCouleur", "Couleur")},
                   {40, 30, 30});
    ui->MsgCle->verticalHeader()->setDefaultSectionSize(kHauteurLigne);
    ui->MsgCle->setItemDelegateForColumn(kColonneType, new DelegueTypeCle(ui->MsgCle));
    ui->MsgCle->setItemDelegateForColumn(kColonneCouleur,
                                         new DeleguePastille(Legende::ListesCles, ui->MsgCle));

    connect(ui->CmdRetour, &QPushButton::clicked, this, &PTV0006::retourResidence);
    connect(ui->CmdEnregistrerApp, &QPushButton::clicked, this, &PTV0006::enregistrer);
    connect(ui->CmdSupprimerApp, &QPushButton::clicked, this, &PTV0006::supprimer);
    connect(ui->CmdCreerCle, &QPushButton::clicked, this, &PTV0006::creerCle);
    surClicGrille(ui->MsgCle, this, [this](int ligne) { clicCle(ligne); });

    if (d.IdAppart == 0) {
        AffichCodeEcran(QStringLiteral("Ecran Ap001"));
        ui->CmdSupprimerApp->setEnabled(false);
        return;
    }
    AffichCodeEcran(QStringLiteral("Ecran Ap002"));
    lireAppartement();
    AffichCles();
}

PTV0006::~PTV0006() = default;

void PTV0006::lireAppartement() {
    store::Requete q(QStringLiteral("SELECT ID, NOM, COMMENTS FROM Appart WHERE ID = ?"),
                     {etat().IdAppart});
    if (!q.suivant())
        return;
    ui->TxtNom->setText(q.texte(QStringLiteral("NOM")));
    ui->TxtComments->setPlainText(q.texte(QStringLiteral("COMMENTS")));
}

void PTV0006::AffichCles() {
    store::Requete q(QStringLiteral("SELECT * FROM Cles WHERE IDAPPART = ?"), {etat().IdAppart});
    QTableWidget* grille = ui->MsgCle;
    grille->setRowCount(q.nombre());
    for (int ligne = 0; q.suivant(); ++ligne) {
        remplirLigne(grille, ligne, {q.texte(QStringLiteral("SERIALGRAVE"))},
                     q.entier(QStringLiteral("ID")));
        const QVariant type = q.valeur(QStringLiteral("TYPE"));
        auto* celluleType = new QTableWidgetItem;
        if (!type.isNull() && CleImg(type.toInt()) != ImageCle::Aucune) {
            celluleType->setData(kRoleTypeCle, type.toInt());
            celluleType->setToolTip(type.toString());
        }
        grille->setItem(ligne, kColonneType, celluleType);
        auto* celluleCouleur = new QTableWidgetItem;
        const std::optional<int> code = codeCouleur(q.valeur(QStringLiteral("COULEUR")));
        if (code && couleurCle(*code)) {
            celluleCouleur->setData(kRoleCouleurCle, *code);
            celluleCouleur->setToolTip(legendeCouleur(*code, Legende::ListesCles));
        }
        grille->setItem(ligne, kColonneCouleur, celluleCouleur);
        grille->setRowHeight(ligne, hauteurLigneCle(type.toInt(), kHauteurLigne));
    }
}

void PTV0006::enregistrer() {
    Declaration& d = etat();
    const QString nom = ui->TxtNom->text();
    // Apartment names are unique within the stairwell; the name is taken as typed.
    store::Requete autres(
        QStringLiteral("SELECT ID FROM Appart WHERE IDCAGE = ? AND NOM = ? AND NOT ID = ?"),
        {d.IdCage, nom, d.IdAppart});
    const int nombreAutres = autres.nombre();
    if (nom.isEmpty()) {
        Avertir("MsgBox", "ErrNomAppVide", "Ce nom d'appartement n'est pas valide !");
        return;
    }
    if (nombreAutres != 0) {
        Avertir("MsgBox", "ErrNomAppExist", "Ce nom d'accès est déjà utilisé !");
        return;
    }
    const QString commentaire = ui->TxtComments->toPlainText();
    if (d.IdAppart != 0) {
        if (!store::executer(QStringLiteral("UPDATE Appart SET NOM = ?, COMMENTS = ? WHERE ID = ?"),
                             {nom, commentaire, d.IdAppart})) {
            avertirBaseRefusee();
            return;
        }
        retourResidence();
        return;
    }
    // A new apartment stays on screen, so that its keys can be created at once.
    const qint32 id =
        store::inserer(QStringLiteral("Appart"), {{QStringLiteral("IDCAGE"), d.IdCage},
                                                  {QStringLiteral("NOM"), nom},
                                                  {QStringLiteral("COMMENTS"), commentaire}});
    if (id == 0) {
        avertirBaseRefusee();
        return;
    }
    d.IdAppart = id;
}

void PTV0006::supprimer() {
    if (!dialogues().confirmer(
            LireTexte("MsgBox", "MsgSupElt", "Voulez vous vraiment supprimer ?")))
        return;
    if (!supprimerAppartement(etat().IdAppart)) {
        avertirBaseRefusee();
        return;
    }
    retourResidence();
}

void PTV0006::retourResidence() {
    ui->CmdSupprimerApp->setEnabled(true);
    etat().IdAppart = 0;
    ui->TxtNom->clear();
    ui->TxtComments->clear();
    Navigation::instance().remplacer(this, ecrans::kResidence);
}

void PTV0006::clicCle(int ligne) {
    etat().IdCle = 0;
    if (ligne < 0)
        return;
    etat().IdCle = idLigne(ui->MsgCle, ligne);
    ouvrirCle();
}

void PTV0006::creerCle() {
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
