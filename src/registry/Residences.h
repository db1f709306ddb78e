// The residences: their list, one residence with its stairwell, and the writes of the residence
// screen. Names are unique over every manager; the check runs in the transaction that writes.
#pragma once

#include "store/Resultat.h"

#include <QList>
#include <QString>

namespace registre {

struct ResidenceListee {
    qint32 id = 0;
    qint32 idCage = 0;
    QString nom;
    QString adresse;
    QString adresse2;
};

struct Residence {
    qint32 id = 0; // 0 for a residence not saved yet
    QString nom;
    QString adresse;
    QString adresse2;
    QString codePostal;
    QString ville;
    QString commentaires;
};

struct ResidenceCreee {
    qint32 id = 0;
    qint32 idCage = 0;
};

// The residences of manager `idGest` with their stairwell, ordered by name.
store::Resultat<QList<ResidenceListee>> residencesDuGestionnaire(qint32 idGest);

// Residence `id`; Cause::Absente when there is none.
store::Resultat<Residence> lireResidence(qint32 id);
// NOM of residence `id`; Cause::Absente when there is none.
store::Resultat<QString> NomResidence(qint32 id);

// Creates the residence of manager `idGest` with its stairwell, both or neither;
// Cause::Doublon when another residence has its name.
store::Resultat<ResidenceCreee> creerResidence(qint32 idGest, const Residence& r);
// Saves residence `r.id`; Cause::Doublon when another residence has its name, Cause::Absente
// when it no longer exists.
store::Issue modifierResidence(const Residence& r);

// The statements that delete a residence, in their order; each takes the residence's ID as its
// one bound value.
QStringList instructionsSuppressionResidence();

// Residence `idRes`: its central units and their terminals, its authorisations and every row that
// names one of its doors, its apartments with their keys and resident cards, its stairwell, its
// doors and itself, all or nothing. Terminals of its doors that belong elsewhere stay, detached.
store::Issue supprimerResidence(qint32 idRes);

} // namespace registre
