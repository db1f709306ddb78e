// Registration of the search and report screens.
#pragma once

void enregistrerEcransReports();
