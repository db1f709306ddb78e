// The key screens, made known to the navigation by name.
#pragma once

// Registers the single key screen.
void enregistrerEcransKeys();
