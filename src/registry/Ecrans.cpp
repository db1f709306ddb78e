// Registration of the registry's screens.
#include "registry/Ecrans.h"

#include "registry/PTV0002.h"
#include "registry/PTV0003.h"
#include "registry/PTV0004.h"
#include "registry/PTV0006.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"

// Each screen name gets a factory that makes a new screen object each time it is called.
void enregistrerEcransRegistry() {
    Navigation& navigation = Navigation::instance();
    navigation.enregistrer(ecrans::kListeResidences, [] { return new PTV0002; });
    navigation.enregistrer(ecrans::kResidence, [] { return new PTV0003; });
    navigation.enregistrer(ecrans::kPorte, [] { return new PTV0004; });
    navigation.enregistrer(ecrans::kAppartement, [] { return new PTV0006; });
}
