// Login screen: a manager logs in, or creates a manager account on the second panel.
#include "shell/PTV0014.h"

#include "ui_PTV0014.h"

#include "shell/Comptes.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/FicheCompte.h"
#include "shell/Fichiers.h"
#include "shell/MotDePasse.h"
#include "shell/PTV0001.h"
#include "shell/Refus.h"
#include "shell/TouchesFonction.h"

#include <QFocusEvent>
#include <QScreen>
#include <QTimer>

namespace {
// The password pre-filled beside "admin" when Portiva.ini does not name one (an older file).
const QString kMotDePasseConnexionParDefaut = QStringLiteral("2580");
} // namespace

// Starts on the login panel with the password field pre-filled from the settings file; the two
// login fields get this screen's event filter.
PTV0014::PTV0014(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0014>()) {
    ui->setupUi(this);
    // The value is read under the System section, key MotDePasseConnexion, of the file at
    // etat().CheminIni; kMotDePasseConnexionParDefaut is used when the file gives none.
    ui->TxtMotDePasse->setText(LireIni(etat().CheminIni, QStringLiteral("System"),
                                       QStringLiteral("MotDePasseConnexion"),
                                       kMotDePasseConnexionParDefaut, false));
    ui->FraCompte->hide();
    // eventFilter casts its object to QLineEdit because only these two fields are filtered here.
    for (QLineEdit* champ : {ui->TxtIdentifiant, ui->TxtMotDePasse})
        champ->installEventFilter(this);

    connect(ui->CmdConnexion, &QPushButton::clicked, this, &PTV0014::connecter);
    connect(ui->CmdCreerCompte, &QPushButton::clicked, this, &PTV0014::afficherCompte);
    connect(ui->CmdEnregistrer, &QPushButton::clicked, this, &PTV0014::creerCompte);
    connect(ui->CmdRetour, &QPushButton::clicked, this, &PTV0014::afficherConnexion);
    // Each button shows on one panel only: Enter logs in on the login panel, Escape goes back
    // from the account panel.
    definirBoutonsClavier(ui->CmdConnexion, ui->CmdRetour);
    ui->CmdConnexion->setDefault(true);
}

PTV0014::~PTV0014() = default;

bool PTV0014::eventFilter(QObject* objet, QEvent* evenement) {
    // Entering a login field selects its whole text, however the focus came.
    if (evenement->type() == QEvent::FocusIn) {
        auto* champ = qobject_cast<QLineEdit*>(objet);
        // The selection waits for the event loop, so a mouse press that gave the focus and then
        // places the cursor does not undo it; the timer's context is the field, so a field
        // destroyed first gets no call.
        QTimer::singleShot(0, champ, [champ] { champ->selectAll(); });
    }
    return Ecran::eventFilter(objet, evenement);
}

void PTV0014::refuser(const QString& texte, QLineEdit* champ) {
    dialogues().avertir(texte);
    champ->setFocus();
}

bool PTV0014::connecter() {
    const QString identifiant = NettoieChaine(ui->TxtIdentifiant->text());
    const QString motDePasse = ui->TxtMotDePasse->text();
    // Reset before any check, so every early return below leaves nobody logged in.
    etat().IdGest = 0;

    if (identifiant.isEmpty()) {
        Avertir("MsgBox", "ErrIdentif1", "L'identifiant est obligatoire !");
        ui->TxtIdentifiant->setFocus();
        return false;
    }
    if (motDePasse.isEmpty()) {
        Avertir("MsgBox", "ErrMdp1", "Le mot de passe est obligatoire !");
        ui->TxtMotDePasse->setFocus();
        return false;
    }
    // Lengths are counted in QString characters: an identifier of 3 is refused here, one of 4 goes
    // on.
    if (identifiant.size() < 4) {
        refuserChamp(ui->TxtIdentifiant,
                     LireTexte("MsgBox", "ErrIdentif2",
                               "L'identifiant doit comporter au moins 4 caractères !"),
                     identifiant);
        return false;
    }
    if (motDePasse.size() < 4) {
        refuserChamp(ui->TxtMotDePasse,
                     LireTexte("MsgBox", "ErrMdp2",
                               "Le mot de passe doit comporter au moins 4 caractères !"));
        return false;
    }
    // Only a well-formed attempt reaches the accounts and counts when it fails.
    const store::Resultat<Connexion> connexion =
        connecterCompte(identifiant, motDePasse, QDateTime::currentDateTimeUtc());
    // A failed read of the accounts is reported as such and is not taken for a wrong password.
    if (!connexion) {
        avertirLectureRefusee(connexion.refus());
        return false;
    }
    // A lock-out wins over the identity check; its UTC time is shown in local time, as hours,
    // minutes and seconds.
    if (connexion->refuseJusqua.isValid()) {
        refuser(
            LireTexte("MsgBox", "ErrConnexionAttente",
                      "Trop de mots de passe erronés pour cet identifiant :*/*nouvel essai "
                      "possible à partir de %1.")
                .arg(connexion->refuseJusqua.toLocalTime().toString(QStringLiteral("HH:mm:ss"))),
            ui->TxtIdentifiant);
        return false;
    }
    // An id of 0 means no match; the text is the same for a wrong identifier or a wrong password,
    // and focus goes back to the identifier.
    if (connexion->id == 0) {
        refuser(QStringLiteral("L'identifiant ou le mot de passe est incorrect !"),
                ui->TxtIdentifiant);
        return false;
    }
    etat().IdGest = connexion->id;
    reussir();
    return true;
}

bool PTV0014::creerCompte() {
    const QString identifiant = NettoieChaine(ui->TxtUser->text());
    const QString motDePasse = ui->TxtPwd->text();
    // A name taken meanwhile is refused again by the save itself.
    const store::Resultat<bool> lecturePris = ::identifiantPris(identifiant);
    // A failed read counts as not taken, so the checks go on and a duplicate is caught by the
    // save's Doublon cause below.
    const bool pris = lecturePris.ok() && *lecturePris;

    // Checks run in this order: empty identifier, fewer than 4 characters, identifier taken, then
    // the new password pair and the record fields; the first failure stops.
    if (identifiant.isEmpty()) {
        Avertir("MsgBox", "ErrIdentif1", "L'identifiant est obligatoire !");
        ui->TxtUser->setFocus();
        return false;
    }
    if (identifiant.size() < 4) {
        refuserChamp(ui->TxtUser,
                     LireTexte("MsgBox", "ErrIdentif2",
                               "L 'identifiant doit comporter au moins 4 caractères !"),
                     identifiant);
        return false;
    }
    if (pris) {
        refuserChamp(ui->TxtUser,
                     LireTexte("MsgBox", "ErrIdentif3", "Cet identifiant est déjà utilisé !"),
                     identifiant);
        return false;
    }
    if (!verifierNouveauMotDePasse(ui->TxtPwd, ui->TxtPwdConfirm) || !verifierFiche(champsFiche()))
        return false;

    const QString hache = hacherMotDePasse(motDePasse);
    Compte compte;
    compte.identifiant = identifiant;
    compte.hache = hache;
    lireFiche(champsFiche(), &compte);
    // An empty hash skips the save and yields a refusal with an empty error, so the message below
    // shows its first sentence alone.
    const store::Resultat<qint32> id =
        hache.isEmpty() ? store::refusBase(QString()) : ::creerCompte(compte);
    if (!id && id.cause() == store::Cause::Doublon) {
        refuserChamp(ui->TxtUser,
                     LireTexte("MsgBox", "ErrIdentif3", "Cet identifiant est déjà utilisé !"),
                     identifiant);
        return false;
    }
    // Any other refusal ends here with a critical message; the error text follows on a new line
    // only when it is not empty.
    if (!id) {
        // The database refused the row: say so rather than log in to an account that is not there.
        dialogues().message(
            QStringLiteral("Le compte n'a pas pu être enregistré.") +
                (id.erreur().isEmpty() ? QString() : QStringLiteral("\r\n") + id.erreur()),
            Icone::Critique, Boutons::Ok);
        return false;
    }
    // The new id becomes the logged-in manager before the creation is journalled under it and the
    // main window opens.
    etat().IdGest = *id;
    journaliserSous(*id, identifiant);
    reussir();
    return true;
}

// The same list, in this order, serves verifierFiche and lireFiche, so the fields checked are the
// fields read into the account.
ChampsFiche PTV0014::champsFiche() const {
    return {ui->TxtNom,      ui->TxtPrenom, ui->TxtSociete, ui->TxtSecteur, ui->TxtAdresse,
            ui->TxtAdresse2, ui->TxtCP,     ui->TxtVille,   ui->TxtPays,    ui->TxtTel,
            ui->TxtFax,      ui->TxtEmail,  ui->TxtSiret};
}

void PTV0014::afficherCompte() {
    ui->FraConnexion->hide();
    ui->FraCompte->show();
    centrer();
    ui->TxtUser->setFocus();
}

void PTV0014::afficherConnexion() {
    ui->FraCompte->hide();
    ui->FraConnexion->show();
    centrer();
    ui->TxtIdentifiant->setFocus();
}

// adjustSize comes first so that rect() reflects the panel now shown; with no screen the window
// stays where it is.
void PTV0014::centrer() {
    adjustSize();
    if (const QScreen* ecran = screen())
        move(ecran->availableGeometry().center() - rect().center());
}

// The main window opens before connecte is emitted, so its receivers find it open; this screen
// closes only after they have run.
void PTV0014::reussir() {
    PTV0001::ouvrir();
    emit connecte();
    close();
}
