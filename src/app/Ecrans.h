// Registers every screen of the program with the navigation, by name.
#pragma once

void enregistrerTousLesEcrans();
