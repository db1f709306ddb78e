// Registration of the registry's screens.
#include "registry/Ecrans.h"

#include "registry/PTV0002.h"
#include "registry/PTV0003.h"
#include "registry/PTV0004.h"
#include "registry/PTV0006.h"
#include "shell/Navigation.h"

void enregistrerEcransRegistry() {
    Navigation& navigation = Navigation::instance();
    navigation.enregistrer(QStringLiteral("PTV0002"), [] { return new PTV0002; });
    navigation.enregistrer(QStringLiteral("PTV0003"), [] { return new PTV0003; });
    navigation.enregistrer(QStringLiteral("PTV0004"), [] { return new PTV0004; });
    navigation.enregistrer(QStringLiteral("PTV0006"), [] { return new PTV0006; });
}
