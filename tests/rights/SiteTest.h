// Registry rows written straight into the test database: residences with their stairwell, doors
// with their terminal and central unit, apartments, keys and authorisations.
#pragma once

#include <QList>
#include <QString>

namespace site {

qint32 residence(qint32 idGest, const QString& nom);
// The residence's stairwell (created with it).
qint32 cage(qint32 idRes);
// A door wired to a new central unit with door code `serie`; `rattachee` false leaves it without
// a terminal (IDBORN = 0).
qint32 porte(qint32 idGest, qint32 idRes, const QString& nom, bool lect, bool hf,
             const QString& serie = QStringLiteral("00000001"), bool rattachee = true);

struct Droit {
    qint32 porte;
    int lect;
    int c1;
};
// An authorisation of manager `idGest` with one door row per right, all in residence `idRes`.
qint32 autorisation(qint32 idGest, const QString& nom, qint32 idRes, const QList<Droit>& droits);

qint32 appartement(qint32 idCage, const QString& nom);
qint32 cle(qint32 idAppart, const QString& serie, qint32 idAutoris);

} // namespace site
