// Password hashing.
#include "shell/MotDePasse.h"

#include <sodium.h>

#include <QByteArray>

namespace {
struct Cout {
    unsigned long long operations = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t memoire = crypto_pwhash_MEMLIMIT_INTERACTIVE;
};

Cout& cout() {
    static Cout c;
    return c;
}

bool sodiumPret() {
    static const bool pret = sodium_init() >= 0;
    return pret;
}
} // namespace

QString hacherMotDePasse(const QString& motDePasse) {
    if (!sodiumPret())
        return {};
    const QByteArray clair = motDePasse.toUtf8();
    char hache[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hache, clair.constData(), static_cast<unsigned long long>(clair.size()),
                          cout().operations, cout().memoire) != 0)
        return {};
    return QString::fromLatin1(hache);
}

bool verifierMotDePasse(const QString& hache, const QString& motDePasse) {
    if (!sodiumPret() || hache.isEmpty())
        return false;
    const QByteArray stocke = hache.toLatin1();
    const QByteArray clair = motDePasse.toUtf8();
    return crypto_pwhash_str_verify(stocke.constData(), clair.constData(),
                                    static_cast<unsigned long long>(clair.size())) == 0;
}

void utiliserHachageRapide() {
    cout() = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}
