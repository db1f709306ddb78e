// The authorisations of a residence: their list, the doors each one opens, and the writes of the
// authorisation screen. An authorisation belongs to a residence only through its door rows
// (AutoAcces.C2); names are unique within the residence without regard to letter case, checked in
// the transaction that writes.
#pragma once

#include "store/Base.h"
#include "store/Resultat.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

struct AutorisationListee {
    qint32 id = 0;
    QString nom;

    bool operator==(const AutorisationListee&) const = default;
};

// A door row of an authorisation as it is shown: the door's name (empty when the door is gone or
// belongs to another manager) and its two marks.
struct DroitPorte {
    QString porte;
    bool prox = false;
    bool hf = false;
};

// A door that an authorisation may open: one of the residence's doors with a reader and a central
// unit, with the marks an authorisation gives it.
struct PorteOfferte {
    qint32 id = 0;
    QString nom;
    bool lect = false; // the door has a proximity reader
    bool hf = false;   // the door has a radio receiver
    bool marqueProx = false;
    bool marqueHF = false;
};

// A door an authorisation opens, with how.
struct MarquePorte {
    qint32 porte = 0;
    bool prox = false;
    bool hf = false;
};

// The authorisations that have at least one door row in residence `idRes`, ordered by name.
// The list is not limited to the logged-in manager.
store::Resultat<QList<AutorisationListee>>
ListeAutorisations(qint32 idRes, const QSqlDatabase& db = store::base());

// NOM of authorisation `id` of manager `idGest`; Cause::Absente when there is none.
store::Resultat<QString> nomAutorisation(qint32 id, qint32 idGest);
// The door rows of authorisation `id`, doors named as manager `idGest` sees them, by door name
// (rows whose door is gone or another manager's last).
store::Resultat<QList<DroitPorte>> droitsDeLAutorisation(qint32 id, qint32 idGest,
                                                         const QSqlDatabase& db = store::base());
// The doors of residence `idRes` of manager `idGest` that an authorisation may open, by name,
// marked as authorisation `idMarques` opens them (none for 0).
store::Resultat<QList<PorteOfferte>> portesOffertes(qint32 idGest, qint32 idRes, qint32 idMarques);

// Saves authorisation `id` (0 creates one for manager `idGest`) of residence `idRes` under `nom`
// with exactly the doors `marques`, all or nothing, and gives its identifier. Cause::Doublon when
// another authorisation of the residence has that name, Cause::Absente when `id` no longer
// exists.
store::Resultat<qint32> enregistrerAutorisation(qint32 idGest, qint32 idRes, qint32 id,
                                                const QString& nom,
                                                const QList<MarquePorte>& marques);
// Authorisation `id` with its door rows; Cause::Utilisee, with nothing deleted, while a key uses
// it.
store::Issue supprimerAutorisation(qint32 id);
