// Registration of the search and report screens.
#include "reports/Ecrans.h"

#include "reports/Impressions.h"
#include "reports/PTV0012.h"
#include "shell/Navigation.h"

void enregistrerEcransReports() {
    Navigation::instance().enregistrer(QStringLiteral("PTV0012"), [] { return new PTV0012; });
    enregistrerImpression();
}
