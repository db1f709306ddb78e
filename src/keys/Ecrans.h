// The key screens, made known to the navigation by name.
#pragma once

// Registers the key screens.
void enregistrerEcransKeys();
