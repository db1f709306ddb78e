// Registration of the key screens.
#include "keys/Ecrans.h"

#include "keys/PTV0007.h"
#include "keys/PTV0016.h"
#include "shell/Navigation.h"

void enregistrerEcransKeys() {
    Navigation::instance().enregistrer(QStringLiteral("PTV0007"), [] { return new PTV0007; });
    Navigation::instance().enregistrer(QStringLiteral("PTV0016"), [] { return new PTV0016; });
}
