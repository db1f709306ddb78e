// Fills a database with a large, realistic site registry: a manager with many residences, each
// with its doors (central unit, terminal, door), authorisations, apartments and keys.
#pragma once

#include <QString>

struct TailleRegistre {
    int residences = 300;
    int portesParResidence = 10;
    int appartementsParResidence = 100;
    int clesParAppartement = 3;
    // One more residence with this many apartments (0: none).
    int appartementsGrandeResidence = 1000;
};

struct RegistreGenere {
    qint32 idGest = 0;
    qint32 grandeResidence = 0; // the residence with many apartments
    qint32 grandeCage = 0;
};

// Creates the database file `chemin` (which must not exist yet) and fills it; the manager logs in
// as `identifiant` / `motDePasse`. False, with `erreur` set, when it could not.
bool genererRegistre(const QString& chemin, const TailleRegistre& taille,
                     const QString& identifiant, const QString& motDePasse,
                     RegistreGenere* resultat, QString* erreur);
