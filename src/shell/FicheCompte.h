// The fields of a manager's account as the account creation and "Mon compte" show them, and the
// checks both make, in the same order and with the same messages.
#pragma once

#include "shell/Comptes.h"

class QLineEdit;

// Every field but the identifier and the passwords.
struct ChampsFiche {
    QLineEdit* nom;
    QLineEdit* prenom;
    QLineEdit* societe;
    QLineEdit* secteur;
    QLineEdit* adresse;
    QLineEdit* adresse2;
    QLineEdit* codePostal;
    QLineEdit* ville;
    QLineEdit* pays;
    QLineEdit* telephone;
    QLineEdit* fax;
    QLineEdit* email;
    QLineEdit* siret;
};

// Checks the fields: the mandatory ones filled, the telephone a whole number, the fax, e-mail and
// Siret valid. Warns about the first that is not and gives it the focus.
bool verifierFiche(const ChampsFiche& champs);
// Checks a new password typed twice: each filled with at least 4 characters, both the same.
bool verifierNouveauMotDePasse(QLineEdit* motDePasse, QLineEdit* confirmation);

// The fields' cleaned texts into `compte` (its identifier and hash untouched).
void lireFiche(const ChampsFiche& champs, Compte* compte);
// The account's values into the fields.
void afficherFiche(const ChampsFiche& champs, const Compte& compte);
