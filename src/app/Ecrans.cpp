// Registers every screen of the program with the navigation: one call per layer.
#include "Ecrans.h"

#include "keys/Ecrans.h"
#include "registry/Ecrans.h"
#include "reports/Ecrans.h"
#include "rights/Ecrans.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/PTV0017.h"
#include "shell/PTV0018.h"

void enregistrerTousLesEcrans() {
    enregistrerEcransRegistry();
    Navigation::instance().enregistrer(ecrans::kSauvegarde, [] { return new PTV0017; });
    Navigation::instance().enregistrer(ecrans::kMonCompte, [] { return new PTV0018; });
    enregistrerEcransRights();
    enregistrerEcransKeys();
    enregistrerEcransReports();
}
