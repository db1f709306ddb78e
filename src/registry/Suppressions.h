// Deletion of a residence, a door or an apartment with everything that hangs on it. Each runs as
// one transaction: either every dependent row goes, or nothing changes.
#pragma once

#include <QStringList>

namespace registre {

// The statements that delete a residence, in their order; each takes the residence's ID as its
// one bound value.
QStringList instructionsSuppressionResidence();

// Residence `idRes`: its central units and their terminals, its authorisations and every row that
// names one of its doors, its apartments with their keys and resident cards, its stairwell, its
// doors and itself. Terminals of its doors that belong elsewhere stay, detached.
bool supprimerResidence(qint32 idRes);

// Number of authorisation rows that use door `idAcces`; such a door is not deleted.
int autorisationsDeLaPorte(qint32 idAcces);
// Door `idAcces` with its authorisation rows, its central unit `idCentrale` and its pass-key rows;
// its terminal stays, detached.
bool supprimerPorte(qint32 idAcces, qint32 idCentrale);

// Apartment `idAppart` and its keys (its resident cards stay).
bool supprimerAppartement(qint32 idAppart);

} // namespace registre
