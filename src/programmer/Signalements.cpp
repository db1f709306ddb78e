// The default signalements write to the log only.
#include "programmer/Signalements.h"

#include <QtGlobal>

namespace {

// A function-local static, so the installed pointer is null from its first use whatever the order
// in which globals start up.
Signalements*& installees() {
    static Signalements* s = nullptr;
    return s;
}

} // namespace

void Signalements::portIndisponible(const QString& texte) {
    qWarning("%s", qPrintable(texte));
}

// The default ignores progress; only installed signalements show it.
void Signalements::progressionMiseAJour(int, int) {}

void Signalements::supportNonTraite(const QString& texte) {
    qWarning("%s", qPrintable(texte));
}

void Signalements::imageRefusee(const QString& fichier, const QString& raison) {
    qWarning("%s", qPrintable(TexteImageRefusee(fichier, raison)));
}

QString TexteImageRefusee(const QString& fichier, const QString& raison) {
    return QStringLiteral("Le programmateur n'a pas été mis à jour avec « %1 » :\r%2")
        .arg(fichier, raison);
}

void Signalements::echecMiseAJour() {
    qWarning("Erreur de communication !");
}

namespace {
// Each thread has its own pointer, null until installerSignalementsDuFil sets it on that thread.
thread_local Signalements* signalementsDuFil = nullptr;
} // namespace

// Precedence: the calling thread's signalements, then the installed ones, then a default made on
// first call.
Signalements& signalements() {
    static Signalements parDefaut;
    if (signalementsDuFil)
        return *signalementsDuFil;
    return installees() ? *installees() : parDefaut;
}

void installerSignalementsDuFil(Signalements* s) {
    signalementsDuFil = s;
}

void installerSignalements(Signalements* s) {
    installees() = s;
}
