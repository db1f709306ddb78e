// portiva-bench-perdues: opens the lost keys list in the main window on the generated registry
// (93,000 keys by default) with 1 % of its keys declared lost, and times it from the click to the
// first paint, beside the bare statement it reads. Then the same list with the replaced keys too,
// once a third of the losses have been closed by a replacement. --capture saves a picture of it.
#include "GenerateurBase.h"
#include "OutilsBench.h"

#include "keys/ClesPerdues.h"
#include "keys/Ecrans.h"
#include "keys/PTV0020.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "shell/PTV0001.h"
#include "store/Base.h"
#include "store/Requete.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using bench::chronometrer;
using bench::entier;
using bench::mediane;

QTextStream sortie(stdout);
QTextStream erreurs(stderr);

// Declares one key in `pas` lost, as many desks would have over a year, and closes one loss in
// `pasRemplacees` with a replacement. Gives the number of losses.
int declarerPertes(qint32 idGest, int pas, int pasRemplacees) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    store::Preparee insertion(store::instructionInsertion(
        QStringLiteral("ClesPerdues"), {{QStringLiteral("IDGEST"), {}},
                                        {QStringLiteral("IDCLE"), {}},
                                        {QStringLiteral("SERIAL"), {}},
                                        {QStringLiteral("TYPE"), {}},
                                        {QStringLiteral("COULEUR"), {}},
                                        {QStringLiteral("DATEPERTE"), {}},
                                        {QStringLiteral("DECLARANT"), {}},
                                        {QStringLiteral("COMMENTAIRE"), {}},
                                        {QStringLiteral("SERIALREMPLACANT"), {}},
                                        {QStringLiteral("DATEREMPLACEMENT"), {}}}));
    store::Requete cles(
        QStringLiteral("SELECT ID, SERIALGRAVE, TYPE, COULEUR FROM Cles ORDER BY ID"));
    const QDateTime debut = QDateTime::currentDateTimeUtc().addDays(-365);
    int rang = 0;
    int pertes = 0;
    while (cles.suivant()) {
        if (rang++ % pas != 0)
            continue;
        const QDateTime quand = debut.addSecs(qint64(pertes) * 3571);
        const bool remplacee = pasRemplacees > 0 && pertes % pasRemplacees == 0;
        const auto id = insertion.inserer(
            {idGest, cles.entier(QStringLiteral("ID")), cles.texte(QStringLiteral("SERIALGRAVE")),
             cles.entier(QStringLiteral("TYPE")), cles.texte(QStringLiteral("COULEUR")),
             quand.toString(Qt::ISODateWithMs), QStringLiteral("bench"),
             QStringLiteral("perdue n° %1").arg(pertes),
             remplacee ? QStringLiteral("FFFF%1").arg(pertes, 4, 16, QLatin1Char('0')) : QString(),
             remplacee ? quand.addDays(2).toString(Qt::ISODateWithMs) : QString()});
        if (!id)
            return -1;
        ++pertes;
    }
    return transaction.valider() ? pertes : -1;
}

// Opens the lost keys list in the main window, up to its first paint.
double ouvrirListe() {
    Navigation::instance().fermerEcrans();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return chronometrer([] {
        Navigation::instance().ouvrir(ecrans::kClesPerdues);
        QCoreApplication::processEvents();
    });
}

double avecRemplacees() {
    auto* choix = Navigation::instance().ecranCourant()->findChild<QCheckBox*>(
        QStringLiteral("ChkRemplacees"));
    const double ms = chronometrer([choix] {
        choix->setChecked(true);
        QCoreApplication::processEvents();
    });
    choix->setChecked(false);
    return ms;
}

QString ms(double valeur) {
    return QString::number(valeur, 'f', 2);
}

// On a shared machine the minimum is the cost itself; the median adds what others took meanwhile.
void afficher(const QString& quoi, const std::vector<double>& ecran,
              const std::vector<double>& lecture) {
    sortie << quoi << ": median " << ms(mediane(ecran)) << " ms (min "
           << ms(*std::min_element(ecran.begin(), ecran.end())) << ", max "
           << ms(*std::max_element(ecran.begin(), ecran.end()))
           << "); the data module's read alone: median " << ms(mediane(lecture)) << " ms (min "
           << ms(*std::min_element(lecture.begin(), lecture.end())) << ")\n";
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Times the lost keys list on a generated registry with 1 % of its keys "
                       "lost."));
    options.addHelpOption();
    const QCommandLineOption tours(QStringLiteral("tours"), QStringLiteral("rounds (21)"),
                                   QStringLiteral("N"), QStringLiteral("21"));
    options.addOption(tours);
    const QCommandLineOption capture(
        QStringLiteral("capture"),
        QStringLiteral("saves a picture of the main window with the lost keys list open"),
        QStringLiteral("PNG"));
    options.addOption(capture);
    options.process(application);
    const int nombreTours = qMax(3, options.value(tours).toInt());

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("base.mdb"));
    QString erreur;
    const double construction = chronometrer([&] {
        if (!genererRegistre(chemin, TailleRegistre(), QStringLiteral("bench"),
                             QStringLiteral("bench"), nullptr, &erreur))
            erreurs << "portiva-bench-perdues: " << erreur << "\n";
    });
    if (!erreur.isEmpty())
        return 1;
    definirDossierApplication(dossier.path());
    if (const store::Diagnostic d = store::ouvrirBase(store::Emplacement::fichier(chemin), {});
        !d) {
        erreurs << "cannot open the database: " << d.detail << "\n";
        return 1;
    }
    const qint32 idGest = entier(QStringLiteral("SELECT ID FROM Gestionnaire ORDER BY ID LIMIT 1"));
    etat().IdGest = idGest;
    const int pertes = declarerPertes(idGest, 100, 0);
    if (pertes < 0) {
        erreurs << "cannot declare the lost keys\n";
        return 1;
    }
    // As a database in use is: its write-ahead log merged back into the file.
    store::executer(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    sortie << "database built in " << qRound(construction)
           << " ms: " << entier(QStringLiteral("SELECT count(*) FROM Cles")) << " keys, " << pertes
           << " lost\n";

    DialoguesQt dialoguesReels;
    installerDialogues(&dialoguesReels);
    enregistrerEcransKeys();
    PTV0001::ouvrir();
    QCoreApplication::processEvents();

    const auto mesurer = [&](const QString& quoi, const std::function<double()>& ecran,
                             bool avecRemplaceesLues) {
        std::vector<double> temps;
        std::vector<double> lecture;
        for (int i = -2; i < nombreTours; ++i) { // two rounds to warm up
            const double e = ecran();
            const double l =
                chronometrer([&] { (void)perdues::lister(idGest, avecRemplaceesLues); });
            if (i >= 0) {
                temps.push_back(e);
                lecture.push_back(l);
            }
        }
        afficher(quoi, temps, lecture);
    };
    mesurer(QStringLiteral("lost keys list opened (%1 lost)").arg(pertes), ouvrirListe, false);
    // The same screen for a manager without lost keys: what the form costs whatever the data.
    etat().IdGest = 0;
    mesurer(QStringLiteral("lost keys list opened empty (the form alone)"), ouvrirListe, false);
    etat().IdGest = idGest;

    // A third of the losses closed by a replacement, listed on demand.
    store::executer(QStringLiteral("DELETE FROM ClesPerdues"));
    const int toutes = declarerPertes(idGest, 100, 3);
    store::executer(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    ouvrirListe();
    mesurer(QStringLiteral("replaced keys shown too (%1 losses)").arg(toutes), avecRemplacees,
            true);
    mesurer(QStringLiteral("lost keys list opened (%1 losses, a third replaced)").arg(toutes),
            ouvrirListe, false);
    if (options.isSet(capture)) {
        ouvrirListe();
        QCoreApplication::processEvents();
        if (!PTV0001::instance()->grab().save(options.value(capture)))
            erreurs << "cannot save " << options.value(capture) << "\n";
    }
    return 0;
}
