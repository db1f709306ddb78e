// Registration of the authorisation layer's screens.
#include "rights/Ecrans.h"

#include "rights/PTV0010.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"

void enregistrerEcransRights() {
    Navigation::instance().enregistrer(ecrans::kAutorisations, [] { return new PTV0010; });
}
