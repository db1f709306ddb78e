// The export of a residence's keys and of its journal of key programming as CSV files, for the
// residence screen and `portiva-base --export-keys`.
#pragma once

#include "store/Resultat.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace exportcles {

// The residence's keys, a heading row first: stairwell, apartment, serial, type, colour name,
// authorisation, date (UTC ISO 8601) and manager of the key's last successful programming, the
// date it was declared lost (UTC ISO 8601, empty unless lost and not yet replaced) and the serial
// of the key it replaces, as written in its entry 10. In stairwell, apartment and key order.
store::Resultat<QList<QStringList>> lignesCles(qint32 idRes);
// Every journal row of the residence's keys, oldest first, a heading row first; each row ends
// with its hash in the journal's chain, so that the file records the chain as it was.
store::Resultat<QList<QStringList>> lignesJournal(qint32 idRes);

// Reads and writes one of the lists above to `chemin`, whole or not at all; false with the
// database's or the system's reason in `erreur`.
bool exporterCles(qint32 idRes, const QString& chemin, QString* erreur);
bool exporterJournal(qint32 idRes, const QString& chemin, QString* erreur);

} // namespace exportcles
