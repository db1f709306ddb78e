// Registers the screens of the authorisation layer with the navigation.
#pragma once

void enregistrerEcransRights();
