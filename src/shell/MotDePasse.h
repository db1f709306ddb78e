// Manager passwords are kept only as salted hashes (Argon2id from libsodium).
#pragma once

#include <QString>

// The hash to store for `motDePasse`; empty text when hashing failed (out of memory).
QString hacherMotDePasse(const QString& motDePasse);
// Whether `motDePasse` matches a stored hash.
bool verifierMotDePasse(const QString& hache, const QString& motDePasse);
// Lowest hashing cost, for tests that create many accounts; stored hashes carry their own cost.
void utiliserHachageRapide();
