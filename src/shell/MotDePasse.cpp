// Password hashing.
#include "shell/MotDePasse.h"

#include <sodium.h>

#include <QByteArray>

#include <utility>

namespace {
// The cost given to new hashes. utiliserHachageRapide replaces all three fields together, so the
// fixed hash always has the cost new hashes get.
struct Cout {
    unsigned long long operations = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t memoire = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // A hash of a random password nobody knows, made once at this cost.
    const char* hacheFictif = "$argon2id$v=19$m=65536,t=2,p=1$G/WAAlhCNp18Sfmk3aFqgA$"
                              "d5USQErCloUs5lugjOAVWH/v1a7a4FiqmfVQer7i4/s";
};

// The fixed hash below carries the interactive cost in its parameters (m=65536 KiB, t=2).
static_assert(crypto_pwhash_OPSLIMIT_INTERACTIVE == 2 &&
                  crypto_pwhash_MEMLIMIT_INTERACTIVE == 65536ULL * 1024,
              "make the fixed hash again at the new interactive cost");

// Function-local statics, built on first use; the cost and the witness are shared by every call in
// the process.
Cout& cout() {
    static Cout c;
    return c;
}

TemoinVerification& temoin() {
    static TemoinVerification t;
    return t;
}

bool sodiumPret() {
    // sodium_init runs once and its result is kept; when it fails, hashing gives empty text and
    // each verification fails.
    static const bool pret = sodium_init() >= 0;
    return pret;
}
} // namespace

QString hacherMotDePasse(const QString& motDePasse) {
    if (!sodiumPret())
        return {};
    const QByteArray clair = motDePasse.toUtf8();
    // Sized by the library for the text it writes, which is ASCII, so the Latin-1 conversion keeps
    // it unchanged.
    char hache[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hache, clair.constData(), static_cast<unsigned long long>(clair.size()),
                          cout().operations, cout().memoire) != 0)
        return {};
    return QString::fromLatin1(hache);
}

bool verifierMotDePasse(const QString& hache, const QString& motDePasse) {
    // The witness sees the hash even when the verification then fails at once.
    if (temoin())
        temoin()(hache);
    if (!sodiumPret() || hache.isEmpty())
        return false;
    const QByteArray stocke = hache.toLatin1();
    const QByteArray clair = motDePasse.toUtf8();
    return crypto_pwhash_str_verify(stocke.constData(), clair.constData(),
                                    static_cast<unsigned long long>(clair.size())) == 0;
}

bool verifierSansCompte(const QString& motDePasse) {
    // The result is ignored; only the time spent matters, and the answer is false whatever was
    // typed.
    verifierMotDePasse(QString::fromLatin1(cout().hacheFictif), motDePasse);
    return false;
}

void utiliserHachageRapide() {
    cout() = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN,
              "$argon2id$v=19$m=8,t=1,p=1$56IAq+7vHkJmG1mE+gshSA$"
              "fUlIpdeUIvqTtov/vsU83xK7R1GeWVVRZG8uz6awiig"};
}

void definirTemoinVerification(TemoinVerification t) {
    temoin() = std::move(t);
}
