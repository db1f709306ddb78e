// Registration of the key screens.
#include "keys/Ecrans.h"

#include "keys/PTV0007.h"
#include "keys/PTV0008.h"
#include "keys/PTV0009.h"
#include "keys/PTV0016.h"
#include "keys/PTV0020.h"
#include "keys/PTV0021.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"

void enregistrerEcransKeys() {
    // Each screen name is tied to a factory that builds a new screen of that kind. The screen is
    // made only when the navigation calls the lambda, not at registration.
    Navigation::instance().enregistrer(ecrans::kCle, [] { return new PTV0007; });
    Navigation::instance().enregistrer(ecrans::kClesPass, [] { return new PTV0008; });
    Navigation::instance().enregistrer(ecrans::kClePass, [] { return new PTV0009; });
    Navigation::instance().enregistrer(ecrans::kProgrammationLot, [] { return new PTV0016; });
    Navigation::instance().enregistrer(ecrans::kClesPerdues, [] { return new PTV0020; });
    Navigation::instance().enregistrer(ecrans::kClesAJour, [] { return new PTV0021; });
}
