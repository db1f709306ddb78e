// A small site written straight into the test database: residences with their stairwell, doors
// with their terminal and central unit, apartments, keys and authorisations. One builder for
// every test folder.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace site {

// A residence of manager `idGest` with its stairwell (its ID in `idCage` when asked).
qint32 residence(qint32 idGest, const QString& nom, qint32* idCage = nullptr,
                 const QString& adr = {}, const QString& adr2 = {});
// The residence's stairwell (created with it).
qint32 cage(qint32 idRes);

struct Porte {
    qint32 acces = 0;
    qint32 bornier = 0;
    qint32 centrale = 0;
    operator qint32() const { return acces; }
};
// A door with the marks `lect` and `hf`, wired as the door screen wires it: a radio central unit
// and receiver when `hf`, otherwise a proximity one, with door code `serie`. `rattachee` false
// leaves the door without a terminal (IDBORN = 0).
Porte porte(qint32 idGest, qint32 idRes, const QString& nom, bool lect = true, bool hf = false,
            const QString& serie = QStringLiteral("00000001"), bool rattachee = true);

struct Droit {
    qint32 porte;
    int lect;
    int c1;
};
// An authorisation of manager `idGest` without doors.
qint32 autorisation(qint32 idGest, const QString& nom);
// An authorisation with one door row per right, all in residence `idRes`.
qint32 autorisation(qint32 idGest, const QString& nom, qint32 idRes, const QList<Droit>& droits);
// Adds door `idAcces` of residence `idRes` to authorisation `idAutoris` (proximity mark).
void autoriser(qint32 idAutoris, qint32 idAcces, qint32 idRes);

qint32 appartement(qint32 idCage, const QString& nom);
// A key of the apartment holding authorisation `idAutoris`.
qint32 cle(qint32 idAppart, const QString& serie, qint32 idAutoris);
// A key of the apartment with a type and a colour (either left out when invalid).
qint32 cle(qint32 idAppart, const QString& serie, const QVariant& type, const QVariant& couleur);

} // namespace site
