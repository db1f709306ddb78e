// Why a serial device that the link could not open stays closed, in plain words for the person:
// no permission (and the group that gives it), another program holding it, or the device gone.
// Kept apart from the link itself: it needs only the device path and the system's error number.
#pragma once

#include <QString>

enum class CausePort { Aucune, Permission, Occupe, Absent, Autre };

// The kind of a system error number (errno) returned by opening a device.
CausePort causeOuverture(int numeroErreur);

// The system error number of opening `chemin` for reading and writing, 0 when it opens (it is
// closed again at once). `refuseParLaCoucheSerie`: the serial layer refused the port although
// the device opens, which happens when another program holds the port's lock: EBUSY then.
int erreurOuverture(const QString& chemin, bool refuseParLaCoucheSerie = false);

// The reason in plain words for `numeroErreur` on `chemin`, empty for 0. For a permission
// refusal it names the group that owns the device and how to join it.
QString raisonOuverture(int numeroErreur, const QString& chemin);

// The reason `chemin` does not open now, empty when it opens or the path is empty.
QString raisonPortFerme(const QString& chemin, bool refuseParLaCoucheSerie = false);
