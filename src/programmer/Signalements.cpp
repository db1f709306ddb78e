// The default signalements write to the log only.
#include "programmer/Signalements.h"

#include <QtGlobal>

namespace {

Signalements*& installees() {
    static Signalements* s = nullptr;
    return s;
}

} // namespace

void Signalements::portIndisponible(const QString& texte) {
    qWarning("%s", qPrintable(texte));
}

void Signalements::progressionMiseAJour(int, int) {}

void Signalements::supportNonTraite(const QString& texte) {
    qWarning("%s", qPrintable(texte));
}

void Signalements::echecMiseAJour() {
    qWarning("Erreur de communication !");
}

Signalements& signalements() {
    static Signalements parDefaut;
    return installees() ? *installees() : parDefaut;
}

void installerSignalements(Signalements* s) {
    installees() = s;
}
