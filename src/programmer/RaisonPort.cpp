// Reasons a serial device does not open, from the system's error number.
#include "programmer/RaisonPort.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The group owning the device, the one that gives access to serial ports (dialout on Debian)
// when the owner cannot be read.
QString groupeDuPeripherique(const QString& chemin) {
    // When stat fails, or the device's group is 0, or that group has no name, the message names
    // "dialout" instead.
    struct stat info {};
    if (::stat(QFile::encodeName(chemin).constData(), &info) == 0 && info.st_gid != 0)
        if (const group* g = ::getgrgid(info.st_gid))
            return QString::fromLocal8Bit(g->gr_name);
    return QStringLiteral("dialout");
}

QString utilisateurCourant() {
    // The effective user is named; with no password entry the literal "$USER" goes into the
    // suggested command, which a shell expands when the person runs it.
    if (const passwd* p = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(p->pw_name);
    return QStringLiteral("$USER");
}

} // namespace

// For example, ENXIO gives Absent and EBUSY gives Occupe; any number not listed gives Autre, which
// raisonOuverture words with the system's own text.
CausePort causeOuverture(int numeroErreur) {
    switch (numeroErreur) {
    case 0:
        return CausePort::Aucune;
    case EACCES:
    case EPERM:
    case EROFS:
        return CausePort::Permission;
    case EBUSY:
    case EAGAIN:
        return CausePort::Occupe;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
        return CausePort::Absent;
    default:
        return CausePort::Autre;
    }
}

int erreurOuverture(const QString& chemin, bool refuseParLaCoucheSerie) {
    // O_NOCTTY keeps the device from becoming the process's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting on a serial line's modem state; the descriptor exists only to
    // learn the error.
    const int fd =
        ::open(QFile::encodeName(chemin).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // errno is taken right after the failed open, before any other call can overwrite it.
    if (fd < 0)
        return errno;
    ::close(fd);
    // The device opened, so the system allows it; the refusal came from the serial layer, and
    // EBUSY makes raisonOuverture report the port as occupied.
    return refuseParLaCoucheSerie ? EBUSY : 0;
}

QString raisonOuverture(int numeroErreur, const QString& chemin) {
    switch (causeOuverture(numeroErreur)) {
    case CausePort::Aucune:
        return {};
    case CausePort::Permission: {
        const QString groupe = groupeDuPeripherique(chemin);
        return QStringLiteral(
                   "Vous n'avez pas le droit d'ouvrir %1 : l'accès est réservé au groupe « %2 ». "
                   "Ajoutez-vous à ce groupe (sudo adduser %3 %2), puis fermez la session et "
                   "rouvrez-la.")
            .arg(chemin, groupe, utilisateurCourant());
    }
    case CausePort::Occupe:
        return QStringLiteral("%1 est occupé : un autre programme l'utilise déjà. Fermez-le, ou "
                              "débranchez et rebranchez le programmateur.")
            .arg(chemin);
    case CausePort::Absent:
        return QStringLiteral("%1 n'existe pas ou plus : le programmateur est débranché ou le "
                              "port n'est pas celui-là (voir la section [Ports] de Portiva.ini).")
            .arg(chemin);
    case CausePort::Autre:
        break;
    }
    // Reached only for CausePort::Autre, e.g. "/dev/ttyUSB0 ne s'ouvre pas : " followed by
    // strerror's text.
    return QStringLiteral("%1 ne s'ouvre pas : %2.")
        .arg(chemin, QString::fromLocal8Bit(::strerror(numeroErreur)));
}

QString raisonPortFerme(const QString& chemin, bool refuseParLaCoucheSerie) {
    // An empty path gets an empty reason without any attempt to open it.
    if (chemin.isEmpty())
        return {};
    return raisonOuverture(erreurOuverture(chemin, refuseParLaCoucheSerie), chemin);
}
