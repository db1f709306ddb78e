// Registration of the authorisation layer's screens.
#include "rights/Ecrans.h"

#include "rights/PTV0010.h"
#include "shell/Navigation.h"

void enregistrerEcransRights() {
    Navigation::instance().enregistrer(QStringLiteral("PTV0010"), [] { return new PTV0010; });
}
