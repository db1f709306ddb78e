// portiva-bench-sauvegarde [FILE]: times the automatic backup of a large database (FILE, or one
// portiva-genbase's default site built in a temporary folder) as the program runs it, and how long
// the interface thread's event loop stops meanwhile: a timer asks for a turn every millisecond,
// and the longest gap between two turns is what a person would feel. The same gap over one second
// before the backup shows what the machine itself takes (a shared, loaded machine stops every
// thread now and then). Exit status 1 when the
// backup fails, takes 2 s or more, or the event loop stops for 16 ms or more.
#include "GenerateurBase.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/SauvegardeAuto.h"
#include "store/Base.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {
constexpr qint64 kArretMaxMs = 16;
constexpr qint64 kDureeMaxMs = 2000;
} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    const QStringList args = application.arguments();
    if (args.size() > 2 || (args.size() == 2 && args.at(1).startsWith(QLatin1Char('-')))) {
        erreurs << "usage: portiva-bench-sauvegarde [FILE]\n";
        return 2;
    }
    QTemporaryDir dossier;
    const QString base = dossier.filePath(QStringLiteral("base.mdb"));
    QString erreur;
    if (args.size() == 2) {
        if (!QFile::copy(args.at(1), base)) {
            erreurs << "portiva-bench-sauvegarde: " << args.at(1) << ": cannot be copied\n";
            return 1;
        }
    } else {
        RegistreGenere r;
        sortie << "building the default large site...\n";
        sortie.flush();
        if (!genererRegistre(base, TailleRegistre{}, QStringLiteral("bench"),
                             QStringLiteral("bench"), &r, &erreur)) {
            erreurs << "portiva-bench-sauvegarde: " << erreur << "\n";
            return 1;
        }
    }
    definirDossierApplication(dossier.path());
    Declaration& d = etat();
    d.CheminIni = dossier.filePath(QStringLiteral("Portiva.ini"));
    d.CheminBase = base;
    d.EmplacementBase = store::Emplacement::fichier(base);
    if (const store::Diagnostic ouverte = store::ouvrirBase(base, {}); !ouverte) {
        erreurs << "portiva-bench-sauvegarde: " << base << ": " << ouverte.detail << "\n";
        return 1;
    }

    SauvegardeAutomatique sauvegarde;
    QElapsedTimer chrono;
    QElapsedTimer depuisTour;
    qint64 arretMax = 0;
    QTimer tour;
    tour.setInterval(1);
    QObject::connect(&tour, &QTimer::timeout, [&] {
        arretMax = std::max(arretMax, depuisTour.elapsed());
        depuisTour.restart();
    });
    bool reussie = false;
    qint64 duree = 0;
    QObject::connect(&sauvegarde, &SauvegardeAutomatique::terminee, [&](bool ok) {
        duree = chrono.elapsed();
        reussie = ok;
        QCoreApplication::quit();
    });
    qint64 arretAuRepos = 0;
    QTimer::singleShot(0, [&] {
        depuisTour.start();
        tour.start();
    });
    QTimer::singleShot(1000, [&] {
        arretAuRepos = arretMax;
        arretMax = 0;
        chrono.start();
        if (!sauvegarde.lancerSiDue())
            QCoreApplication::exit(1);
    });
    if (QApplication::exec() != 0 || !reussie) {
        erreurs << "portiva-bench-sauvegarde: the backup failed\n";
        return 1;
    }
    const auto liste = store::sauvegardes::lister(lireReglagesSauvegarde().dossier);
    const qint64 lignes = liste.isEmpty() ? 0 : liste.first().manifeste.totalLignes();
    const qint64 cles = liste.isEmpty() ? 0 : liste.first().manifeste.lignes.value("Cles");
    sortie << "verified backup of " << cles << " keys (" << lignes << " rows, "
           << (liste.isEmpty() ? 0 : liste.first().manifeste.taille) << " bytes) in " << duree
           << " ms (limit " << kDureeMaxMs << ")\n"
           << "longest stop of the interface thread meanwhile: " << arretMax << " ms (limit "
           << kArretMaxMs << "); over one second before it, with no backup: " << arretAuRepos
           << " ms\n";
    return duree < kDureeMaxMs && arretMax < kArretMaxMs ? 0 : 1;
}
