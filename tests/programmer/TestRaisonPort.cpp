// Why a port does not open, in plain words: the reason for each system error, and the reason the
// link adds to its port warning for a pseudo-terminal nobody may open, one another link holds and
// a device that is gone.
#include "BancSerie.h"

#include "programmer/EmiRecep.h"
#include "programmer/RaisonPort.h"
#include "programmer/Signalements.h"

#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct SignalementsNotes : Signalements {
    SignalementsNotes() { installerSignalements(this); }
    ~SignalementsNotes() override { installerSignalements(nullptr); }
    void portIndisponible(const QString& texte) override { avertissements.append(texte); }
    QStringList avertissements;
};

// The port warning of the link for port 1 behind `chemin`.
QString avertissementPour(const QString& chemin) {
    BancSerie banc;
    banc.brancher(1, chemin);
    SignalementsNotes notes;
    LiaisonSerie liaison;
    OpenPort(liaison, 1);
    if (EnsurePortOpen(liaison))
        return {};
    return notes.avertissements.value(0);
}

constexpr uid_t kPersonne = 65534;

// Runs `travail` without the rights of root: as is when the tests do not run as root, otherwise
// in a child process turned into the unprivileged user 65534. Empty optional: no way to drop
// the rights here (the reason is in `pourquoi`).
std::optional<QString> sansDroits(const std::function<QString()>& travail, QString& pourquoi) {
    if (::geteuid() != 0)
        return travail();
    int tube[2];
    if (::pipe(tube) != 0) {
        pourquoi = QStringLiteral("pipe: ") + QString::fromLocal8Bit(::strerror(errno));
        return std::nullopt;
    }
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        ::close(tube[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kPersonne) != 0 || ::setuid(kPersonne) != 0)
            ::_exit(3);
        const QByteArray texte = travail().toUtf8();
        const bool ecrit = ::write(tube[1], texte.constData(), texte.size()) == texte.size();
        ::_exit(ecrit ? 0 : 4);
    }
    ::close(tube[1]);
    QByteArray lu;
    char tampon[512];
    ssize_t n = 0;
    while ((n = ::read(tube[0], tampon, sizeof tampon)) > 0)
        lu.append(tampon, n);
    ::close(tube[0]);
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) == 3) {
        pourquoi = QStringLiteral("running as root and cannot become user 65534 (no CAP_SETUID)");
        return std::nullopt;
    }
    if (WEXITSTATUS(statut) != 0) {
        pourquoi =
            QStringLiteral("the unprivileged child failed with status %1").arg(WEXITSTATUS(statut));
        return std::nullopt;
    }
    return QString::fromUtf8(lu);
}

} // namespace

class TestRaisonPort : public QObject {
    Q_OBJECT

private slots:
    void raisonSelonErreur_data() {
        QTest::addColumn<int>("erreur");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("opens") << 0 << int(CausePort::Aucune) << QString();
        QTest::newRow("EACCES") << EACCES << int(CausePort::Permission)
                                << "Vous n'avez pas le droit d'ouvrir /dev/ttyPTV9";
        QTest::newRow("EPERM") << EPERM << int(CausePort::Permission) << "sudo adduser";
        QTest::newRow("EBUSY") << EBUSY << int(CausePort::Occupe)
                               << "/dev/ttyPTV9 est occupé : un autre programme l'utilise déjà.";
        QTest::newRow("ENOENT") << ENOENT << int(CausePort::Absent)
                                << "/dev/ttyPTV9 n'existe pas ou plus : le programmateur est "
                                   "débranché";
        QTest::newRow("ENXIO") << ENXIO << int(CausePort::Absent) << "n'existe pas ou plus";
        QTest::newRow("other") << EINVAL << int(CausePort::Autre)
                               << "/dev/ttyPTV9 ne s'ouvre pas : " +
                                      QString::fromLocal8Bit(::strerror(EINVAL));
    }
    void raisonSelonErreur() {
        QFETCH(int, erreur);
        QFETCH(int, cause);
        QFETCH(QString, attendu);
        QCOMPARE(int(causeOuverture(erreur)), cause);
        const QString raison = raisonOuverture(erreur, QStringLiteral("/dev/ttyPTV9"));
        if (attendu.isEmpty())
            QVERIFY(raison.isEmpty());
        else
            QVERIFY2(raison.contains(attendu), qPrintable(raison));
    }

    // A device nobody but root may open: the warning keeps its text and names the device's
    // group and how to join it.
    void pasLeDroit() {
        PseudoTerminal terminal;
        QCOMPARE(::chmod(QFile::encodeName(terminal.chemin()).constData(), 0), 0);
        const QString chemin = terminal.chemin();
        QString pourquoi;
        const std::optional<QString> texte =
            sansDroits([chemin] { return avertissementPour(chemin); }, pourquoi);
        if (!texte)
            QSKIP(qPrintable(pourquoi));
        QVERIFY2(texte->startsWith(QStringLiteral(
                     "Le programmateur (branché sur le port série COM1) n'est pas (plus) "
                     "disponible ! \r")),
                 qPrintable(*texte));
        QVERIFY2(texte->contains(QStringLiteral("\r\rVous n'avez pas le droit d'ouvrir ") + chemin +
                                 QStringLiteral(" : l'accès est réservé au groupe « ")),
                 qPrintable(*texte));
        QVERIFY2(texte->contains(QStringLiteral("sudo adduser ")), qPrintable(*texte));
    }

    // Another link holds the device: the second is told the port is busy.
    void occupeParUneAutreLiaison() {
        PseudoTerminal terminal;
        BancSerie banc;
        banc.brancher(1, terminal.chemin());
        LiaisonSerie premiere;
        QCOMPARE(OpenPort(premiere, 1), qint16(0));
        const QString texte = avertissementPour(terminal.chemin());
        QVERIFY2(texte.endsWith(terminal.chemin() + QStringLiteral(" est occupé : un autre "
                                                                   "programme l'utilise déjà. "
                                                                   "Fermez-le, ou débranchez et "
                                                                   "rebranchez le programmateur.")),
                 qPrintable(texte));
        ClosePort(premiere);
        QVERIFY(avertissementPour(terminal.chemin()).isEmpty());
    }

    // The device went away (a USB programmer unplugged).
    void peripheriqueParti() {
        QString chemin;
        {
            PseudoTerminal terminal;
            chemin = terminal.chemin();
        }
        // Another test process may have taken the same pseudo-terminal number meanwhile.
        if (QFileInfo::exists(chemin))
            chemin = QStringLiteral("/dev/ttyUSB-portiva-absent");
        const QString texte = avertissementPour(chemin);
        QVERIFY2(texte.contains(QStringLiteral("\r\r") + chemin +
                                QStringLiteral(" n'existe pas ou plus")),
                 qPrintable(texte));
    }
};

QTEST_GUILESS_MAIN(TestRaisonPort)
#include "TestRaisonPort.moc"
