// Manager accounts: the login's lookup and the creation of an account. Identifiers compare
// without regard to case; passwords against their stored hash.
#pragma once

#include "store/Resultat.h"

#include <QString>

struct Compte {
    QString identifiant;
    QString hache; // the password's salted hash
    QString nom;
    QString prenom;
    QString societe;
    QString secteur;
    QString adresse;
    QString adresse2;
    QString codePostal;
    QString ville;
    QString pays;
    QString telephone;
    QString fax;
    QString email;
    QString siret;
};

// The account named `identifiant` whose password is `motDePasse`; 0 when there is none.
store::Resultat<qint32> chercherCompte(const QString& identifiant, const QString& motDePasse);
// Whether an account is named `identifiant`.
store::Resultat<bool> identifiantPris(const QString& identifiant);
// Creates account `c` and gives its identifier; Cause::Doublon when its name is taken, checked in
// the transaction that writes.
store::Resultat<qint32> creerCompte(const Compte& c);
