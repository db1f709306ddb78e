// The key screens, made known to the navigation by name.
#pragma once

// Registers the single key screen and the pass key screens.
void enregistrerEcransKeys();
