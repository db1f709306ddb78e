// The authorisations of a residence: the list that the authorisation screen, the key screens and
// the residence printout all show.
#pragma once

#include "store/Base.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

struct AutorisationListee {
    qint32 id = 0;
    QString nom;

    bool operator==(const AutorisationListee&) const = default;
};

// The authorisations that have at least one door row in residence `idRes`, ordered by name.
// An authorisation belongs to a residence only through its door rows; the list is not limited to
// the logged-in manager.
QList<AutorisationListee> ListeAutorisations(qint32 idRes, const QSqlDatabase& db = store::base());
