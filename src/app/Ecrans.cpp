// Registers every screen of the program with the navigation: one call per layer.
#include "Ecrans.h"

#include "registry/Ecrans.h"

void enregistrerTousLesEcrans() {
    enregistrerEcransRegistry();
}
