// The apartment keys in the database: a recorded key, the door codes an authorisation or a pass
// key gives, the duplicate test of a serial and the key's row written or deleted. Small structs,
// no widgets; a read that fails is reported with the database's message, never as "no rows".
#pragma once

#include "keys/Journal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace registreCles {

// A value, or the database's message when the statement failed.
template <class T> struct Resultat {
    T valeur{};
    QString erreur;
    bool ok() const { return erreur.isEmpty(); }
};

// A row of Cles as the key screens show it.
struct CleEnregistree {
    qint32 id = 0;
    qint32 idAppart = 0;
    QString serie; // SERIALGRAVE, empty when null
    QString smuc;  // SERIALFLASH, empty when null
    int type = 0;
    int couleur = 0;
    int hf = 0;
    qint32 idAutorisation = 0;
};
// Key `idCle`; no value when there is no such row.
Resultat<std::optional<CleEnregistree>> lireCle(qint32 idCle);

// The residence and stairwell of an apartment; no value when the apartment is not found.
struct Emplacement {
    qint32 idRes = 0;
    qint32 idCage = 0;
};
Resultat<std::optional<Emplacement>> emplacementAppartement(qint32 idAppart);

// Door codes to write: proximity codes and radio (HF) codes, in the order found.
struct CodesPortes {
    QStringList prox;
    QStringList hf;
};
// The codes an authorisation gives: the SERIE of each distinct central unit wired to one of its
// doors, with the proximity right (LECT = 1) or the radio right (C1 = 1).
Resultat<CodesPortes> codesAutorisation(qint32 idAutorisation);
// The codes of a pass key's doors, in the order given: a door with a reader gives a proximity
// code, else a door with an HF receiver gives a radio code. A door without a central unit gives
// none.
Resultat<CodesPortes> codesPortesPasse(const QList<qint32>& portes);

// Keys of stairwell `idCage` with serial `serie`, key `idCleExclue` left out.
Resultat<int> compterDoublons(const QString& serie, qint32 idCage, qint32 idCleExclue);

// What the key screens record for a key.
struct CleAEnregistrer {
    QString serie;
    QString smuc;
    int type = 0;
    int couleur = 0;
    int hf = 0;
    qint32 idAutorisation = 0;
};
enum class Issue { Enregistree, Doublon, Refusee };
struct Enregistrement {
    Issue issue = Issue::Refusee;
    qint32 idCle = 0; // the row written
    QString erreur;   // the database's message when refused
};
// Updates key `idCle` (a recorded key keeps its apartment) or, when `idCle` is 0, inserts a key of
// apartment `idAppart`. The duplicate test of the serial within stairwell `idCage` runs in the
// same transaction as the write, so that no second row with the serial slips in between. The
// journal row `entree`, given the key's row, is added in that transaction too: both rows are
// written or neither. When the journal row names a replaced key, that key's loss is closed there
// as well. `entreeDix` is the serial the write left in the key's entry 10 (the key it replaces);
// none leaves the recorded one.
Enregistrement enregistrerCle(const CleAEnregistrer& cle, qint32 idCle, qint32 idAppart,
                              qint32 idCage,
                              const std::optional<journal::Entree>& entree = std::nullopt,
                              const std::optional<QString>& entreeDix = std::nullopt);

// Deletes the row of key `idCle`; the database's message on failure, else empty text.
QString supprimerCle(qint32 idCle);

// A stairwell of one of the manager's residences, as the batch screen lists it.
struct CageListee {
    qint32 idRes = 0;
    qint32 idCage = 0;
    QString nomRes;
};
// One entry per stairwell of manager `idGest`'s residences, by residence name.
Resultat<QList<CageListee>> cagesDuGestionnaire(qint32 idGest);

// An apartment of a stairwell with its number of recorded keys.
struct AppartementCompte {
    qint32 id = 0;
    QString nom;
    int nombreCles = 0;
};
// The apartments of stairwell `idCage` in ascending id.
Resultat<QList<AppartementCompte>> appartementsDeCage(qint32 idCage);

} // namespace registreCles
