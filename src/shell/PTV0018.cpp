// "Mon compte": the logged-in manager's account and password.
#include "shell/PTV0018.h"

#include "ui_PTV0018.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/Refus.h"

PTV0018::PTV0018(QWidget* parent)
    : Ecran(parent)
    , m_ui(std::make_unique<Ui::PTV0018>()) {
    // The widgets exist only once setupUi has run, so the connections and the first load come
    // after it.
    m_ui->setupUi(this);
    connect(m_ui->CmdEnregistrer, &QPushButton::clicked, this, &PTV0018::enregistrer);
    connect(m_ui->CmdChangerMotDePasse, &QPushButton::clicked, this, &PTV0018::changerMotDePasse);
    definirBoutonsClavier(m_ui->CmdEnregistrer, nullptr);
    // The account is loaded once, at construction; activer does not reload it, so a failed read
    // leaves the screen disabled.
    charger();
}

PTV0018::~PTV0018() = default;

void PTV0018::activer() {
    AffichCodeEcran(QStringLiteral("Ecran Cp001"));
}

ChampsFiche PTV0018::champsFiche() const {
    // One list serves showing, checking and reading the account, so all three always cover the
    // same fields in the same order.
    return {m_ui->TxtNom,     m_ui->TxtPrenom,   m_ui->TxtSociete, m_ui->TxtSecteur,
            m_ui->TxtAdresse, m_ui->TxtAdresse2, m_ui->TxtCP,      m_ui->TxtVille,
            m_ui->TxtPays,    m_ui->TxtTel,      m_ui->TxtFax,     m_ui->TxtEmail,
            m_ui->TxtSiret};
}

bool PTV0018::charger() {
    const store::Resultat<Compte> compte = lireCompte(etat().IdGest);
    if (!compte) {
        // Disabled so that neither a save nor a password change can start from fields that were
        // never filled.
        m_ui->FraCompte->setEnabled(false);
        m_ui->FraMotDePasse->setEnabled(false);
        avertirLectureRefusee(compte.refus());
        return false;
    }
    m_ui->TxtUser->setText(compte->identifiant);
    afficherFiche(champsFiche(), *compte);
    return true;
}

bool PTV0018::enregistrer() {
    // A refused field stops the save here, before anything is written.
    if (!verifierFiche(champsFiche()))
        return false;
    Compte compte;
    lireFiche(champsFiche(), &compte);
    const store::Issue fait = modifierCompte(etat().IdGest, compte);
    if (!fait) {
        avertirEcritureRefusee(fait.refus());
        return false;
    }
    // The fields show what was written: cleaned as it was saved.
    afficherFiche(champsFiche(), compte);
    dialogues().message(
        LireTexte("MsgBox", "MsgCompteEnregistre", "Les informations du compte sont enregistrées."),
        Icone::Information, Boutons::Ok);
    return true;
}

void PTV0018::viderMotsDePasse() {
    for (QLineEdit* e : {m_ui->TxtPwdActuel, m_ui->TxtPwd, m_ui->TxtPwdConfirm})
        e->clear();
}

bool PTV0018::changerMotDePasse() {
    if (m_ui->TxtPwdActuel->text().isEmpty()) {
        Avertir("MsgBox", "ErrMdp1", "Le mot de passe est obligatoire !");
        m_ui->TxtPwdActuel->setFocus();
        return false;
    }
    if (!verifierNouveauMotDePasse(m_ui->TxtPwd, m_ui->TxtPwdConfirm))
        return false;
    const store::Resultat<ChangementMotDePasse> change =
        ::changerMotDePasse(etat().IdGest, m_ui->TxtPwdActuel->text(), m_ui->TxtPwd->text());
    if (!change) {
        avertirEcritureRefusee(change.refus());
        return false;
    }
    // The current password is emptied before refuserChamp, which gives the field back its own
    // text, so it is left empty with the focus; the new password fields keep what was typed.
    if (*change == ChangementMotDePasse::ActuelFaux) {
        m_ui->TxtPwdActuel->clear();
        refuserChamp(m_ui->TxtPwdActuel,
                     LireTexte("MsgBox", "ErrMdpActuel", "Le mot de passe actuel est incorrect !"));
        return false;
    }
    if (*change == ChangementMotDePasse::Echec) {
        // Echec carries no refusal of the database's own, so the warning has no cause to add.
        avertirEcritureRefusee();
        return false;
    }
    // The fields are emptied only after a successful change; each refusal above leaves them as
    // typed.
    viderMotsDePasse();
    dialogues().message(LireTexte("MsgBox", "MsgMdpChange", "Le mot de passe a été changé."),
                        Icone::Information, Boutons::Ok);
    return true;
}
