// Manager passwords are kept only as salted hashes (Argon2id from libsodium).
#pragma once

#include <QString>

#include <functional>

// The hash to store for `motDePasse`; empty text when hashing failed (out of memory).
QString hacherMotDePasse(const QString& motDePasse);
// Whether `motDePasse` matches a stored hash.
bool verifierMotDePasse(const QString& hache, const QString& motDePasse);
// Spends the time of one verification against a fixed hash of the cost new accounts get, and
// fails: a login whose identifier matches no account takes as long as a wrong password.
bool verifierSansCompte(const QString& motDePasse);
// Lowest hashing cost, for tests that create many accounts; stored hashes carry their own cost.
void utiliserHachageRapide();

// Called with the stored hash before each verification; tests watch which hashes a login checks.
using TemoinVerification = std::function<void(const QString& hache)>;
void definirTemoinVerification(TemoinVerification temoin);
