// The apartments of a stairwell: their list with their keys, and the writes of the apartment
// screen and of automatic creation. Names are unique within the stairwell (without regard to
// ASCII letter case, as the database compares them); the check runs in the transaction that
// writes.
#pragma once

#include "store/Resultat.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace registre {

struct Appartement {
    qint32 id = 0; // 0 for an apartment not saved yet
    qint32 idCage = 0;
    QString nom;
    QString commentaires;
    int nombreCles = 0; // filled by the stairwell's list only
};

// A key of an apartment as its list shows it; type and colour are null when the row has none.
struct CleListee {
    qint32 id = 0;
    QString serie;
    QVariant type;
    QVariant couleur;
    QDateTime perdue; // when it was declared lost; invalid unless lost and not yet replaced
};

// Result of an automatic creation.
struct BilanCreation {
    int creees = 0;
    int ignorees = 0; // names the stairwell already had
};

// The apartments of stairwell `idCage` with their number of keys, ordered by name.
store::Resultat<QList<Appartement>> appartementsDeLaCage(qint32 idCage);
// Apartment `id`; Cause::Absente when there is none.
store::Resultat<Appartement> lireAppartement(qint32 id);
// The keys of apartment `idAppart`, in the order they were made.
store::Resultat<QList<CleListee>> clesDeLAppartement(qint32 idAppart);

// Creates apartment `a` and gives its identifier; Cause::Doublon when the stairwell has one of
// that name.
store::Resultat<qint32> creerAppartement(const Appartement& a);
// Saves apartment `a.id`; Cause::Doublon when another apartment of the stairwell has that name,
// Cause::Absente when it no longer exists.
store::Issue modifierAppartement(const Appartement& a);
// Apartment `idAppart` and its keys (its resident cards stay), both or neither.
store::Issue supprimerAppartement(qint32 idAppart);

// Creates apartments `noms` in stairwell `idCage`, all or none, skipping the names that the
// stairwell already has.
store::Resultat<BilanCreation> creerAppartementsEnSerie(qint32 idCage, const QStringList& noms);

} // namespace registre
