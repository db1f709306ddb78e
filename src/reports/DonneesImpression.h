// What the residence printout shows, read from the database in one go: every read is checked, so
// that a report is either whole or not made at all.
#pragma once

#include "rights/Autorisations.h"
#include "store/Base.h"
#include "store/Resultat.h"

#include <QList>
#include <QString>

struct PorteImprimee {
    QString nom;
    QString serie; // the code of its central unit
    bool prox = false;
    bool hf = false;
};

struct AutorisationImprimee {
    QString nom;
    QList<DroitPorte> droits;
};

struct CleImprimee {
    QString serie;
    QString autorisation; // empty when the authorisation no longer exists
};

struct AppartementImprime {
    QString nom;
    QList<CleImprimee> cles;
};

struct DonneesImpression {
    QList<PorteImprimee> portes;               // the residence's own doors, by name
    QList<AutorisationImprimee> autorisations; // by name, doors as manager `idGest` sees them
    QList<AppartementImprime> appartements;    // of the first stairwell, by name
};

// The printout's data for residence `idRes`, authorisations read as manager `idGest` sees them;
// the database's refusal when any read fails.
store::Resultat<DonneesImpression> lireDonneesImpression(qint32 idRes, qint32 idGest,
                                                         const QSqlDatabase& db = store::base());
