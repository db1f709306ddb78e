// Login screen: a manager logs in, or creates a manager account on the second panel.
#include "shell/PTV0014.h"

#include "ui_PTV0014.h"

#include "shell/Comptes.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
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

PTV0014::PTV0014(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0014>()) {
    ui->setupUi(this);
    ui->TxtMotDePasse->setText(LireIni(etat().CheminIni, QStringLiteral("System"),
                                       QStringLiteral("MotDePasseConnexion"),
                                       kMotDePasseConnexionParDefaut, false));
    ui->FraCompte->hide();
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
        QTimer::singleShot(0, champ, [champ] { champ->selectAll(); });
    }
    return Ecran::eventFilter(objet, evenement);
}

qint32 PTV0014::chercherGestionnaire(const QString& identifiant, const QString& motDePasse) const {
    const store::Resultat<qint32> id = chercherCompte(identifiant, motDePasse);
    if (!id) {
        avertirLectureRefusee(id.refus());
        return 0;
    }
    return *id;
}

void PTV0014::refuser(const QString& texte, QLineEdit* champ) {
    dialogues().avertir(texte);
    champ->setFocus();
}

bool PTV0014::connecter() {
    const QString identifiant = NettoieChaine(ui->TxtIdentifiant->text());
    const QString motDePasse = ui->TxtMotDePasse->text();
    etat().IdGest = chercherGestionnaire(identifiant, motDePasse);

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
    if (etat().IdGest == 0) {
        refuser(QStringLiteral("L'identifiant ou le mot de passe est incorrect !"),
                ui->TxtIdentifiant);
        return false;
    }
    reussir();
    return true;
}

bool PTV0014::creerCompte() {
    const auto champ = [](const QLineEdit* e) { return NettoieChaine(e->text()); };
    const QString identifiant = champ(ui->TxtUser);
    const QString motDePasse = ui->TxtPwd->text();
    const QString confirmation = ui->TxtPwdConfirm->text();
    const QString fax = champ(ui->TxtFax);
    const QString email = champ(ui->TxtEmail);
    const QString siret = champ(ui->TxtSiret);
    const QString telephone = champ(ui->TxtTel);

    const Verdict verdictEmail = email.isEmpty() ? Verdict{} : VerifEmail(email);
    const Verdict verdictSiret = siret.isEmpty() ? Verdict{} : VerifSiret(siret);
    const Verdict verdictFax = fax.isEmpty() ? Verdict{} : VerifFax(fax);
    // A name taken meanwhile is refused again by the save itself.
    const store::Resultat<bool> lecturePris = ::identifiantPris(identifiant);
    const bool pris = lecturePris.ok() && *lecturePris;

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
    for (QLineEdit* e : {ui->TxtPwd, ui->TxtPwdConfirm}) {
        if (e->text().isEmpty()) {
            refuser(LireTexte("MsgBox", "ErrMdp1", "Le mot de passe est obligatoire !"), e);
            return false;
        }
        if (e->text().size() < 4) {
            refuserChamp(e, LireTexte("MsgBox", "ErrMdp2",
                                      "Le mot de passe doit comporter au moins 4 caractères !"));
            return false;
        }
    }
    if (motDePasse != confirmation) {
        refuserChamp(
            ui->TxtPwdConfirm,
            LireTexte("MsgBox", "ErrMdp5", "Le deuxième mot de passe est différent du premier !"));
        return false;
    }
    const QString vide = LireTexte("MsgBox", "ErrChpVide", "Ce Champ est obligatoire !");
    for (QLineEdit* e : {ui->TxtNom, ui->TxtPrenom, ui->TxtSociete, ui->TxtSecteur, ui->TxtAdresse,
                         ui->TxtCP, ui->TxtVille, ui->TxtPays, ui->TxtTel}) {
        if (champ(e).isEmpty()) {
            refuser(vide, e);
            return false;
        }
    }
    if (!EstNumerique(telephone)) {
        refuser(LireTexte("MsgBox", "ErrNumTel1", "Le Numero de téléphone doit être numerique !"),
                ui->TxtTel);
        return false;
    }
    if (!QueChiffres(telephone)) {
        refuser(LireTexte("MsgBox", "ErrNumTel2", "Le Numero de téléphone  est un nombre entier !"),
                ui->TxtTel);
        return false;
    }
    if (!verdictFax.valide) {
        refuser(verdictFax.message, ui->TxtFax);
        return false;
    }
    if (email.isEmpty()) {
        refuser(vide, ui->TxtEmail);
        return false;
    }
    if (!verdictEmail.valide) {
        refuser(verdictEmail.message, ui->TxtEmail);
        return false;
    }
    if (siret.isEmpty()) {
        refuser(vide, ui->TxtSiret);
        return false;
    }
    if (!verdictSiret.valide) {
        refuser(verdictSiret.message, ui->TxtSiret);
        return false;
    }

    const QString hache = hacherMotDePasse(motDePasse);
    const Compte compte{identifiant,
                        hache,
                        champ(ui->TxtNom),
                        champ(ui->TxtPrenom),
                        champ(ui->TxtSociete),
                        champ(ui->TxtSecteur),
                        champ(ui->TxtAdresse),
                        champ(ui->TxtAdresse2),
                        champ(ui->TxtCP),
                        champ(ui->TxtVille),
                        champ(ui->TxtPays),
                        telephone,
                        fax,
                        email,
                        siret};
    const store::Resultat<qint32> id =
        hache.isEmpty() ? store::refusBase(QString()) : ::creerCompte(compte);
    if (!id && id.cause() == store::Cause::Doublon) {
        refuserChamp(ui->TxtUser,
                     LireTexte("MsgBox", "ErrIdentif3", "Cet identifiant est déjà utilisé !"),
                     identifiant);
        return false;
    }
    if (!id) {
        // The database refused the row: say so rather than log in to an account that is not there.
        dialogues().message(
            QStringLiteral("Le compte n'a pas pu être enregistré.") +
                (id.erreur().isEmpty() ? QString() : QStringLiteral("\r\n") + id.erreur()),
            Icone::Critique, Boutons::Ok);
        return false;
    }
    etat().IdGest = *id;
    reussir();
    return true;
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

void PTV0014::centrer() {
    adjustSize();
    if (const QScreen* ecran = screen())
        move(ecran->availableGeometry().center() - rect().center());
}

void PTV0014::reussir() {
    PTV0001::ouvrir();
    emit connecte();
    close();
}
