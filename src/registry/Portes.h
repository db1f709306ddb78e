// The doors of a residence, each with its central unit and terminal: their list and the writes of
// the door screen. Door names are unique within the residence; the check runs in the transaction
// that writes.
#pragma once

#include "store/Resultat.h"

#include <QList>
#include <QString>

namespace registre {

struct Porte {
    qint32 id = 0;         // Acces.ID, 0 for a door not saved yet
    qint32 idCentrale = 0; // its central unit
    QString nom;
    QString code; // the central unit's serial number
    bool prox = false;
    bool hf = false;
};

// The doors of residence `idRes` that no stairwell owns, ordered by name.
store::Resultat<QList<Porte>> portesDeLaResidence(qint32 idRes);
// Door `idAcces` with its central unit; Cause::Absente when there is none.
store::Resultat<Porte> lirePorte(qint32 idAcces);

// Creates door `p` of residence `idRes` with a central unit named `nomCentrale` and its terminal,
// all or nothing; a radio door (`p.hf`) gets a radio central unit and receiver, any other a
// proximity one. Gives the door with its new identifiers; Cause::Doublon when the residence
// has a door of that name.
store::Resultat<Porte> creerPorte(qint32 idGest, qint32 idRes, const QString& nomCentrale,
                                  const Porte& p);
// Renames door `p.id` of residence `idRes` and gives its central unit `p.code`; Cause::Doublon
// when another door of the residence has that name, Cause::Absente when the door or its central
// unit no longer exists.
store::Issue modifierPorte(qint32 idRes, const Porte& p);

// Door `idAcces` with its authorisation rows, its central unit `idCentrale` and its pass-key
// rows; its terminal stays, detached. Cause::Utilisee, with nothing deleted, while an
// authorisation uses the door.
store::Issue supprimerPorte(qint32 idAcces, qint32 idCentrale);

} // namespace registre
