// Manager accounts: the login's lookup, the creation of an account, its upkeep by its manager
// ("Mon compte") and the reset of a forgotten password from the command line. Identifiers compare
// without regard to case; passwords against their stored hash.
//
// Wrong passwords are counted per identifier in the database, whether an account has it or not,
// so that a restart or another desk does not reset the count and the refusal does not tell which
// identifiers exist: after kEchecsAvantAttente wrong passwords within kFenetreEchecs, the
// identifier is refused until a delay has passed (kPremiereAttente, doubled at each new refusal,
// at most kAttenteMaximale). Each wrong password after the first refusal starts the next, longer
// one; a right password once the delay is over clears the count.
#pragma once

#include "store/Resultat.h"

#include <QDateTime>
#include <QString>

#include <chrono>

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

inline constexpr int kEchecsAvantAttente = 5;
inline constexpr std::chrono::minutes kFenetreEchecs{10};
inline constexpr std::chrono::seconds kPremiereAttente{30};
inline constexpr std::chrono::minutes kAttenteMaximale{15};

// A login attempt: the account found (0 for none), or the time until which the identifier is
// refused (valid only then; UTC).
struct Connexion {
    qint32 id = 0;
    QDateTime refuseJusqua;
};

// From now on, the changes made at this desk are journaled under account `id` (`identifiant`).
void journaliserSous(qint32 id, const QString& identifiant);

// The account named `identifiant` whose password is `motDePasse` at time `maintenant` (UTC), the
// wrong passwords counted as said above.
store::Resultat<Connexion> connecterCompte(const QString& identifiant, const QString& motDePasse,
                                           const QDateTime& maintenant);
// The same without the count: the account named `identifiant` whose password is `motDePasse`; 0
// when there is none.
store::Resultat<qint32> chercherCompte(const QString& identifiant, const QString& motDePasse);
// Whether an account is named `identifiant`.
store::Resultat<bool> identifiantPris(const QString& identifiant);
// Creates account `c` and gives its identifier; Cause::Doublon when its name is taken, checked in
// the transaction that writes.
store::Resultat<qint32> creerCompte(const Compte& c);

// Account `id`, its hash left empty; Cause::Absente when it no longer exists.
store::Resultat<Compte> lireCompte(qint32 id);
// Writes every field of account `id` from `c` but its identifier and password.
store::Issue modifierCompte(qint32 id, const Compte& c);

enum class ChangementMotDePasse {
    Fait,
    ActuelFaux, // `actuel` is not the account's password
    Echec,      // the hash could not be made
};
// Replaces the password of account `id` by `nouveau` when `actuel` is its password now;
// Cause::Absente when the account is gone or its password was changed meanwhile.
store::Resultat<ChangementMotDePasse> changerMotDePasse(qint32 id, const QString& actuel,
                                                        const QString& nouveau);
// Sets the password of the one account named `identifiant` to `nouveau` and clears its count of
// wrong passwords (a forgotten password reset by whoever may open the database); Cause::Absente
// when no account has that name, Cause::Doublon when several have.
store::Issue reinitialiserMotDePasse(const QString& identifiant, const QString& nouveau);

// The passwords the program accepts: 4 to 8 characters.
inline constexpr int kLongueurMinMotDePasse = 4;
inline constexpr int kLongueurMaxMotDePasse = 8;
