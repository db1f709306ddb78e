// Registration of the search and report screens.
#include "reports/Ecrans.h"

#include "reports/Impressions.h"
#include "reports/PTV0012.h"
#include "reports/PTV0019.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"

// Each factory builds a new screen on every call. enregistrerImpression then installs the printout
// writer and viewer.
void enregistrerEcransReports() {
    Navigation::instance().enregistrer(ecrans::kRecherche, [] { return new PTV0012; });
    Navigation::instance().enregistrer(ecrans::kJournalModifs, [] { return new PTV0019; });
    enregistrerImpression();
}
