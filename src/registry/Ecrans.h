// The registry's screens, made known to the navigation by name.
#pragma once

// Registers the residence list, residence, door and apartment screens.
void enregistrerEcransRegistry();
