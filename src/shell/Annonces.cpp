// Changes a screen reader must hear as they happen.
#include "shell/Annonces.h"

#include <QAccessible>

namespace {
// Qt's updateAccessibility is the default; remplacerDiffuseurAccessibilite swaps in another sink.
DiffuseurAccessibilite g_diffuseur = &QAccessible::updateAccessibility;
} // namespace

void annoncerNomChange(QObject* objet) {
    // The event lives on the stack for this call only, so a sink must use it before returning.
    QAccessibleEvent evenement(objet, QAccessible::NameChanged);
    g_diffuseur(&evenement);
}

DiffuseurAccessibilite remplacerDiffuseurAccessibilite(DiffuseurAccessibilite diffuseur) {
    const DiffuseurAccessibilite precedent = g_diffuseur;
    // Null puts Qt's function back, so g_diffuseur is never null when annoncerNomChange calls it.
    g_diffuseur = diffuseur ? diffuseur : &QAccessible::updateAccessibility;
    return precedent;
}
