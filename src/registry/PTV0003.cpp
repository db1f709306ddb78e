// Residence screen: creates, changes or deletes a residence and leads to its doors and apartments.
#include "registry/PTV0003.h"

#include "keys/ClesAJour.h"
#include "keys/ExportCles.h"

#include "ui_PTV0003.h"

#include "registry/Appartements.h"
#include "registry/CreationAppartements.h"
#include "registry/FenetreImport.h"
#include "registry/Portes.h"
#include "registry/Residences.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/Refus.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace registre;

namespace {

// Type column of the door grid.
QString typePorte(const Porte& p) {
    // Prox is tested first, so a door flagged both ways shows "Prox". A door with neither flag
    // shows an empty cell.
    if (p.prox)
        return QStringLiteral("Prox");
    if (p.hf)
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
    const auto nomRes = NomResidence(d.IdRes);
    // Only a database refusal is reported. Any other failure, such as a residence that is no
    // longer there, just leaves the title without a name.
    if (!nomRes && nomRes.cause() == store::Cause::Base)
        avertirLectureRefusee(nomRes.refus());
    ui->LblTitre->setText(QStringLiteral("Résidence : ") + (nomRes ? *nomRes : QString()));
    preparerGrille(ui->MsgPorte,
                   {LireTexte("TitreMsg", "PorteNom", "Nom"),
                    LireTexte("TitreMsg", "NumeroCanon", "N° de canon"),
                    LireTexte("TitreMsg", "Type", "Type")},
                   {45, 35, 20});
    preparerGrille(ui->MsgAppart,
                   {LireTexte("TitreMsg", "Appartnom", "Nom"),
                    LireTexte("TitreMsg", "AppartnbCle", "Nombre de clés")},
                   {55, 45});
    // An existing residence fills its fields, its apartments and the out-of-date keys button. A
    // new one only loses its delete button, since there is nothing to delete yet.
    if (d.IdRes != 0) {
        AffichCodeEcran(QStringLiteral("Ecran Re003"));
        remplirResidence();
        remplirAppartements();
        afficherClesAJour();
    } else {
        AffichCodeEcran(QStringLiteral("Ecran Re002"));
        ui->CmdSupprimerRes->setEnabled(false);
    }
    // Doors are read in both cases, with IdRes still 0 for a new residence.
    remplirPortes();
    // A new residence never reaches afficherClesAJour, so the button is hidden here instead.
    if (d.IdRes == 0)
        ui->CmdClesAJour->hide();

    connect(ui->CmdClesAJour, &QPushButton::clicked, this,
            [this] { Navigation::instance().remplacer(this, ecrans::kClesAJour); });
    connect(ui->CmdRetour, &QPushButton::clicked, this, &PTV0003::retour);
    connect(ui->CmdEnregistrerRes, &QPushButton::clicked, this, &PTV0003::enregistrer);
    connect(ui->CmdSupprimerRes, &QPushButton::clicked, this, &PTV0003::supprimer);
    connect(ui->CmdAjouterCentrale, &QPushButton::clicked, this, &PTV0003::ajouterCentrale);
    connect(ui->CmdCreerAppart, &QPushButton::clicked, this, &PTV0003::creerAppartement);
    connect(ui->CmdCreationAuto, &QPushButton::clicked, this, &PTV0003::creationAutomatique);
    connect(ui->CmdExporterCles, &QPushButton::clicked, this, &PTV0003::exporterCles);
    connect(ui->CmdImporterApparts, &QPushButton::clicked, this, &PTV0003::importerAppartements);
    surClicGrille(ui->MsgPorte, this, [this](int ligne) { clicPorte(ligne); });
    surClicGrille(ui->MsgAppart, this, [this](int ligne) { clicAppartement(ligne); });
}

PTV0003::~PTV0003() = default;

void PTV0003::remplirResidence() {
    const auto r = lireResidence(etat().IdRes);
    if (!r) {
        // Failures other than a database refusal leave the fields empty without a warning.
        if (r.cause() == store::Cause::Base)
            avertirLectureRefusee(r.refus());
        return;
    }
    ui->TxtNom->setText(r->nom);
    ui->TxtAdr->setText(r->adresse);
    ui->TxtAdr2->setText(r->adresse2);
    ui->TxtCP->setText(r->codePostal);
    ui->TxtVille->setText(r->ville);
    ui->TxtComments->setPlainText(r->commentaires);
}

void PTV0003::remplirPortes() {
    const auto portes = portesDeLaResidence(etat().IdRes);
    if (!portes) {
        avertirLectureRefusee(portes.refus());
        return;
    }
    QTableWidget* grille = ui->MsgPorte;
    grille->setRowCount(int(portes->size()));
    int ligne = 0;
    for (const Porte& p : *portes)
        remplirLigne(grille, ligne++, {p.nom, p.code, typePorte(p)}, p.id);
}

void PTV0003::remplirAppartements() {
    // Apartments are read by stairwell (IdCage), not by residence.
    const auto appartements = appartementsDeLaCage(etat().IdCage);
    if (!appartements) {
        avertirLectureRefusee(appartements.refus());
        return;
    }
    QTableWidget* grille = ui->MsgAppart;
    grille->setUpdatesEnabled(false);
    grille->setRowCount(int(appartements->size()));
    int ligne = 0;
    for (const Appartement& a : *appartements)
        remplirLigne(grille, ligne++, {a.nom, QString::number(a.nombreCles)}, a.id);
    grille->setUpdatesEnabled(true);
}

void PTV0003::afficherClesAJour() {
    const auto nombre = clesAJour::nombreDansResidence(etat().IdRes);
    if (!nombre)
        avertirLectureRefusee(nombre.refus());
    // A refused count has already been reported and is then treated as 0, which hides the button.
    const int n = nombre ? *nombre : 0;
    ui->CmdClesAJour->setText(
        LireTexte("TitreMsg", "AJourBouton", "%1 clé(s) à mettre à &jour...").arg(n));
    ui->CmdClesAJour->setVisible(n > 0);
}

void PTV0003::refuserNom(const QString& nom) {
    ui->TxtNom->setText(nom);
    ui->TxtNom->selectAll();
    ui->TxtNom->setFocus();
}

void PTV0003::enregistrer() {
    Declaration& d = etat();
    const QString nomTape = ui->TxtNom->text();
    // The checks use the cleaned name, but the typed name is what gets saved. A name that cleans
    // to empty clears the field.
    const QString nom = NettoieChaine(nomTape);
    if (nom.isEmpty()) {
        Avertir("MsgBox", "ErrNomResVid", "Le nom de la résidence n'est pas valide !");
        ui->TxtNom->clear();
        ui->TxtNom->setFocus();
        return;
    }
    // The length is that of the cleaned name, so 41 characters are refused and 40 are accepted.
    if (nom.size() > 40) {
        Avertir("MsgBox", "ErrNomResLong",
                "La longueur du nom doit être inférieure à 40 caractères");
        ui->TxtNom->setFocus();
        return;
    }
    // Residence names are unique over every manager: the save refuses a name taken.
    const Residence residence{d.IdRes,
                              nomTape,
                              ui->TxtAdr->text(),
                              ui->TxtAdr2->text(),
                              ui->TxtCP->text(),
                              ui->TxtVille->text(),
                              ui->TxtComments->toPlainText()};
    // An existing residence is updated, then the screen goes back to the list. A new one is
    // created, and its id, name and stairwell are kept in the shared state. The screen stays open
    // so that doors, apartments and exports can use it.
    if (d.IdRes != 0) {
        const store::Issue ecrite = modifierResidence(residence);
        if (!ecrite) {
            refuserEnregistrement(ecrite.refus(), nom);
            return;
        }
        retour();
    } else {
        const auto creee = creerResidence(d.IdGest, residence);
        if (!creee) {
            refuserEnregistrement(creee.refus(), nom);
            return;
        }
        d.IdRes = creee->id;
        d.NomRes = nomTape;
        d.IdCage = creee->idCage;
        ui->CmdSupprimerRes->setEnabled(true);
    }
    // Both successful branches end here, showing the authorisations entry that the list screen had
    // hidden.
    Navigation::instance().afficherEntreeAutorisations(true);
}

void PTV0003::refuserEnregistrement(const store::Refus& refus, const QString& nom) {
    switch (refus.cause) {
    case store::Cause::Doublon:
        Avertir("MsgBox", "ErrNomResExist", "Ce nom de résidence est déjà utilisée !");
        refuserNom(nom);
        return;
    case store::Cause::Absente:
        // Another desk deleted the residence: nothing to save it into, back to the list.
        Avertir("MsgBox", "ErrResAbsente",
                "Cette résidence n'existe plus : elle a été supprimée depuis un autre poste !");
        // This leaves the screen: retour resets IdRes and goes back to the list.
        retour();
        return;
    default:
        avertirEcritureRefusee(refus);
    }
}

void PTV0003::supprimer() {
    if (!dialogues().confirmer(
            LireTexte("MsgBox", "MsgSupElt", "Voulez vous vraiment supprimer ?")))
        return;
    // Nothing is deleted unless the person confirms. After a refusal the screen stays on the
    // residence.
    if (const store::Issue supprimee = supprimerResidence(etat().IdRes); !supprimee) {
        avertirEcritureRefusee(supprimee.refus());
        return;
    }
    retour();
}

void PTV0003::retour() {
    // IdRes and the fields are cleared before leaving, so nothing of this residence carries over
    // to the next screen.
    etat().IdRes = 0;
    for (QLineEdit* champ : {ui->TxtNom, ui->TxtAdr, ui->TxtAdr2, ui->TxtCP, ui->TxtVille})
        champ->clear();
    ui->TxtComments->clear();
    Navigation::instance().remplacer(this, ecrans::kListeResidences);
}

void PTV0003::clicPorte(int ligne) {
    // The same reset-first pattern as the residence list: a negative row leaves no door chosen.
    etat().IdAcces = 0;
    if (ligne < 0)
        return;
    etat().IdAcces = idLigne(ui->MsgPorte, ligne);
    Navigation::instance().remplacer(this, ecrans::kPorte);
}

void PTV0003::clicAppartement(int ligne) {
    // A negative row leaves IdAppart at 0 and stays on this screen.
    etat().IdAppart = 0;
    if (ligne < 0)
        return;
    etat().IdAppart = idLigne(ui->MsgAppart, ligne);
    Navigation::instance().remplacer(this, ecrans::kAppartement);
}

bool PTV0003::residenceEnregistree() {
    // enregistrer returns nothing, so success is judged by IdRes being set afterwards. An existing
    // residence is not saved again here, so edits still in the fields are not written.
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

namespace {
// A file name proposed from a residence name: characters that file systems refuse are replaced.
QString nomDeFichier(const QString& prefixe, const QString& residence) {
    // simplified() collapses runs of whitespace and trims the ends. The prefix and the name are
    // joined by one space.
    QString nom = prefixe + QLatin1Char(' ') + residence.simplified();
    // Slash, backslash, colon, asterisk, question mark, double quote, angle brackets, pipe and
    // control characters 0x00 to 0x1f each become an underscore. For example, "Les Tilleuls: A/B"
    // gives "Clés Les Tilleuls_ A_B.csv" in the user's Documents folder.
    static const QRegularExpression interdits(QStringLiteral(R"([/\\:*?"<>|\x00-\x1f])"));
    nom.replace(interdits, QStringLiteral("_"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(nom + QStringLiteral(".csv"));
}
} // namespace

bool PTV0003::exporterVers(const QString& nomPropose,
                           bool (*ecrire)(qint32 idRes, const QString& chemin, QString* erreur)) {
    // While the file dialog is open the screen may be destroyed. The guard then turns null, and
    // the method returns before touching this.
    const QPointer<PTV0003> garde(this);
    QString chemin = dialogues().choisirFichierEnregistrement(
        nomPropose, {QStringLiteral("Fichiers CSV (*.csv)")}, 0);
    if (!garde || chemin.isEmpty())
        return false;
    // A name with no suffix gets ".csv" added, so "cles" becomes "cles.csv", while "cles.txt" is
    // kept as typed.
    if (QFileInfo(chemin).suffix().isEmpty())
        chemin += QStringLiteral(".csv");
    QString erreur;
    // The writer gets the residence id and the chosen path, and fills erreur on failure. The
    // warning shows the message, the native path and that error on separate lines.
    if (!ecrire(etat().IdRes, chemin, &erreur)) {
        dialogues().avertir(
            LireTexte("MsgBox", "ErrExportCles", "Le fichier n'a pas pu être écrit !") +
            QStringLiteral("\r\n") + QDir::toNativeSeparators(chemin) + QStringLiteral("\r\n") +
            erreur);
        return false;
    }
    return true;
}

void PTV0003::exporterCles() {
    if (!residenceEnregistree())
        return;
    // A second guard covers the question dialog shown after the keys are written.
    const QPointer<PTV0003> garde(this);
    // The proposed file names use the name as typed in the field, not as stored.
    const QString residence = ui->TxtNom->text();
    if (!exporterVers(nomDeFichier(QStringLiteral("Clés"), residence), exportcles::exporterCles))
        return;
    const bool journal =
        dialogues().message(LireTexte("MsgBox", "MsgExportJournal",
                                      "Les clés de la résidence ont été exportées.*/*Exporter "
                                      "aussi le journal de programmation des clés ?"),
                            Icone::Question, Boutons::OuiNon) == Reponse::Oui;
    // The journal is offered only once the keys file is written. It is exported only on Oui, and
    // only while the screen still exists.
    if (!garde || !journal)
        return;
    if (exporterVers(nomDeFichier(QStringLiteral("Journal"), residence),
                     exportcles::exporterJournal))
        dialogues().message(LireTexte("MsgBox", "MsgExportJournalFait",
                                      "Le journal de programmation a été exporté."),
                            Icone::Information, Boutons::Ok);
}

void PTV0003::importerAppartements() {
    if (!residenceEnregistree())
        return;
    const Declaration& d = etat();
    // The window is parented to this screen and deletes itself when closed. Once an import is
    // accepted, the apartment grid is refilled.
    auto* fenetre = new FenetreImport(d.IdRes, d.IdCage, d.IdGest, this);
    fenetre->setAttribute(Qt::WA_DeleteOnClose);
    connect(fenetre, &QDialog::accepted, this, &PTV0003::remplirAppartements);
    fenetre->open();
    // open() shows the window and returns at once, so the file choice opens over it straight away.
    fenetre->choisirFichier();
}
