// The fields of a manager's account and their checks.
#include "shell/FicheCompte.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Refus.h"

#include <QLineEdit>

namespace {
// Every field is read through NettoieChaine, both for the checks and for what is stored.
QString texte(const QLineEdit* champ) {
    return NettoieChaine(champ->text());
}

// Warns, then puts the focus on the faulty field so the person can correct it.
void refuser(const QString& message, QLineEdit* champ) {
    dialogues().avertir(message);
    champ->setFocus();
}

// Whether the validator accepted the field; warns with its message when it did not.
bool accepter(const Verdict& verdict, QLineEdit* champ) {
    if (verdict.valide)
        return true;
    refuser(verdict.message, champ);
    return false;
}
} // namespace

bool verifierFiche(const ChampsFiche& c) {
    const QString vide = LireTexte("MsgBox", "ErrChpVide", "Ce Champ est obligatoire !");
    // Checked in this order and only the first empty field is refused; adresse2 is never required.
    for (QLineEdit* e : {c.nom, c.prenom, c.societe, c.secteur, c.adresse, c.codePostal, c.ville,
                         c.pays, c.telephone}) {
        if (texte(e).isEmpty()) {
            refuser(vide, e);
            return false;
        }
    }
    // Two checks with separate messages: EstNumerique first, then QueChiffres.
    const QString telephone = texte(c.telephone);
    if (!EstNumerique(telephone)) {
        refuser(LireTexte("MsgBox", "ErrNumTel1", "Le Numero de téléphone doit être numerique !"),
                c.telephone);
        return false;
    }
    if (!QueChiffres(telephone)) {
        refuser(LireTexte("MsgBox", "ErrNumTel2", "Le Numero de téléphone  est un nombre entier !"),
                c.telephone);
        return false;
    }
    // The fax is optional and validated only when something was typed.
    const QString fax = texte(c.fax);
    if (!fax.isEmpty() && !accepter(VerifFax(fax), c.fax))
        return false;
    const QString email = texte(c.email);
    // Email and SIRET are required but come after the phone and fax checks, so an empty email is
    // reported only once those pass.
    if (email.isEmpty()) {
        refuser(vide, c.email);
        return false;
    }
    if (!accepter(VerifEmail(email), c.email))
        return false;
    const QString siret = texte(c.siret);
    if (siret.isEmpty()) {
        refuser(vide, c.siret);
        return false;
    }
    return accepter(VerifSiret(siret), c.siret);
}

bool verifierNouveauMotDePasse(QLineEdit* motDePasse, QLineEdit* confirmation) {
    // The raw text is checked, not cleaned; each field gets both the empty and the length checks
    // before the next one, so a short confirmation is reported only after the first field passes.
    for (QLineEdit* e : {motDePasse, confirmation}) {
        if (e->text().isEmpty()) {
            refuser(LireTexte("MsgBox", "ErrMdp1", "Le mot de passe est obligatoire !"), e);
            return false;
        }
        if (e->text().size() < kLongueurMinMotDePasse) {
            refuserChamp(e, LireTexte("MsgBox", "ErrMdp2",
                                      "Le mot de passe doit comporter au moins 4 caractères !"));
            return false;
        }
    }
    // Compared exactly as typed, case and spaces included.
    if (motDePasse->text() != confirmation->text()) {
        refuserChamp(
            confirmation,
            LireTexte("MsgBox", "ErrMdp5", "Le deuxième mot de passe est différent du premier !"));
        return false;
    }
    return true;
}

// Optional fields are copied too, so an empty fax field stores empty text.
void lireFiche(const ChampsFiche& c, Compte* compte) {
    compte->nom = texte(c.nom);
    compte->prenom = texte(c.prenom);
    compte->societe = texte(c.societe);
    compte->secteur = texte(c.secteur);
    compte->adresse = texte(c.adresse);
    compte->adresse2 = texte(c.adresse2);
    compte->codePostal = texte(c.codePostal);
    compte->ville = texte(c.ville);
    compte->pays = texte(c.pays);
    compte->telephone = texte(c.telephone);
    compte->fax = texte(c.fax);
    compte->email = texte(c.email);
    compte->siret = texte(c.siret);
}

// Values are shown exactly as stored, with no cleaning.
void afficherFiche(const ChampsFiche& c, const Compte& compte) {
    c.nom->setText(compte.nom);
    c.prenom->setText(compte.prenom);
    c.societe->setText(compte.societe);
    c.secteur->setText(compte.secteur);
    c.adresse->setText(compte.adresse);
    c.adresse2->setText(compte.adresse2);
    c.codePostal->setText(compte.codePostal);
    c.ville->setText(compte.ville);
    c.pays->setText(compte.pays);
    c.telephone->setText(compte.telephone);
    c.fax->setText(compte.fax);
    c.email->setText(compte.email);
    c.siret->setText(compte.siret);
}
