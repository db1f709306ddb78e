// portiva-bench-ajour: times the keys out of date on a large registry: the manager's list ("Clés à
// mettre à jour") and the residence screen's count, first with every key up to date, then after
// one door of the largest residence got a new central unit code (every key of its authorisation
// is then out of date).
#include "GenerateurBase.h"
#include "OutilsBench.h"

#include "keys/ClesAJour.h"
#include "registry/Portes.h"
#include "store/Base.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using bench::chronometrer;
using bench::entier;

// Both streams are shared by mesurer and main, so every figure and error goes through them in the
// order the measures run.
QTextStream sortie(stdout);
QTextStream erreurs(stderr);

// Median and fastest of `tours` runs of `f` after one run to warm up; `f` gives its count.
void mesurer(const QString& quoi, int tours, const std::function<int()>& f) {
    // The warm-up run also sets nombre, so the count printed is the one from the last timed run.
    int nombre = f();
    std::vector<double> ms;
    for (int i = 0; i < tours; ++i)
        ms.push_back(chronometrer([&] { nombre = f(); }));
    // After sorting, the element at size/2 is the median. With the default of 10 runs it is index
    // 5, the upper of the two middle values. main keeps tours at 3 or more, so ms is never empty
    // here.
    std::sort(ms.begin(), ms.end());
    sortie << QStringLiteral("%1: %2 keys, median %3 ms, fastest %4 ms\n")
                  .arg(quoi)
                  .arg(nombre)
                  .arg(ms[ms.size() / 2], 0, 'f', 1)
                  .arg(ms.front(), 0, 'f', 1);
    // Flushed after each line so every result shows up as soon as it is measured, before the next
    // measure starts.
    sortie.flush();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Times the list of keys out of date and the residence screen's count on a copy of FILE "
        "(a database built by portiva-genbase; one is built when FILE is not given)."));
    options.addHelpOption();
    options.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("database to copy"),
                                  QStringLiteral("[FILE]"));
    const QCommandLineOption tours(QStringLiteral("tours"),
                                   QStringLiteral("timed runs of each measure (10)"),
                                   QStringLiteral("N"), QStringLiteral("10"));
    options.addOption(tours);
    options.process(application);
    // There are never fewer than 3 timed runs. For example, "--tours 1" and a non-numeric value
    // (toInt gives 0) both become 3.
    const int nombreTours = qMax(3, options.value(tours).toInt());

    // The temporary directory and the copy inside it are removed when main returns, so the given
    // FILE itself is never modified.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("base.mdb"));
    if (!options.positionalArguments().isEmpty()) {
        if (!QFile::copy(options.positionalArguments().constFirst(), chemin)) {
            erreurs << "cannot copy " << options.positionalArguments().constFirst() << "\n";
            return 1;
        }
        // The copy may keep the source's permissions. Giving the owner read and write lets the
        // schema upgrade and the door change write to it.
        QFile::setPermissions(chemin, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        QString erreur;
        if (!genererRegistre(chemin, TailleRegistre(), QStringLiteral("bench"),
                             QStringLiteral("bench"), nullptr, &erreur)) {
            erreurs << "portiva-bench-ajour: " << erreur << "\n";
            return 1;
        }
    }
    // A database of an older schema gets its indexes first, as portiva-base would.
    QString erreur;
    // The lambda cannot return from main, so a failure is reported through erreur and checked
    // right after the timing.
    const double miseAJour = chronometrer([&] {
        if (!store::schema::creerOuMettreAJourFichier(chemin, &erreur))
            erreurs << "cannot upgrade the database: " << erreur << "\n";
    });
    if (!erreur.isEmpty())
        return 1;
    // d converts to false when opening fails, and its detail gives the reason.
    if (const store::Diagnostic d = store::ouvrirBase(chemin, QString()); !d) {
        erreurs << "cannot open the database: " << d.detail << "\n";
        return 1;
    }
    sortie << entier(QStringLiteral("SELECT count(*) FROM Cles")) << " keys, "
           << entier(QStringLiteral("SELECT count(*) FROM Autorisation"))
           << " authorisations; schema brought up to date in " << qRound(miseAJour) << " ms\n";

    // Both measures run as the manager with the lowest ID.
    const qint32 idGest = entier(QStringLiteral("SELECT ID FROM Gestionnaire ORDER BY ID LIMIT 1"));
    // This picks the cage with the most apartments. The residence it belongs to is what the output
    // calls the largest residence.
    const qint32 grandeCage = entier(
        QStringLiteral("SELECT IDCAGE FROM Appart GROUP BY IDCAGE ORDER BY count(*) DESC LIMIT 1"));
    const qint32 grande =
        entier(QStringLiteral("SELECT IDRES FROM Cage WHERE ID = ?"), {grandeCage});
    // This is the residence with the lowest ID other than the largest one. It serves as an
    // untouched residence for comparison after the change.
    const qint32 petite = entier(
        QStringLiteral("SELECT ID FROM Residence WHERE ID <> ? ORDER BY ID LIMIT 1"), {grande});

    // -1 stands for a refused list, so a failure shows in the printed count instead of passing for
    // an empty list.
    const auto liste = [&] {
        const auto cles = clesAJour::clesAMettreAJour(idGest);
        if (!cles)
            erreurs << "list refused: " << cles.erreur() << "\n";
        return cles ? int(cles->size()) : -1;
    };
    // Each call returns a new function that captures idRes by value, so every measure stays bound
    // to its own residence.
    const auto compte = [&](qint32 idRes) {
        return [idRes] {
            const auto n = clesAJour::nombreDansResidence(idRes);
            return n ? *n : -1;
        };
    };
    // These two measures run before the door change, so they time the case where every key is up
    // to date.
    mesurer(QStringLiteral("list, every key up to date"), nombreTours, liste);
    mesurer(QStringLiteral("count of the largest residence, up to date"), nombreTours,
            compte(grande));

    // The door of the largest residence that the fewest authorisations hold but one.
    const qint32 porte = entier(
        QStringLiteral("SELECT a.ID FROM Acces a JOIN AutoAcces aa ON aa.IDACCES = a.ID WHERE "
                       "a.IDRES = ? AND a.LECT = 1 GROUP BY a.ID HAVING count(*) = 1 ORDER BY "
                       "a.ID LIMIT 1"),
        {grande});
    // If no door matched the query or it cannot be read, the run stops with status 1 before
    // anything is modified.
    const auto lue = registre::lirePorte(porte);
    if (!lue) {
        erreurs << "no door to change in the largest residence\n";
        return 1;
    }
    registre::Porte changee = *lue;
    changee.code = QStringLiteral("99999999");
    // The result of modifierPorte is discarded. The time covers the whole call, including whatever
    // it does to mark keys out of date.
    const double ms = chronometrer([&] { (void)registre::modifierPorte(grande, changee); });
    sortie << "door '" << changee.nom << "' of the largest residence given a new code in "
           << qRound(ms) << " ms\n";

    // Same measures as before the change. Comparing the two shows the cost of keys that are out of
    // date.
    mesurer(QStringLiteral("list after the door change"), nombreTours, liste);
    mesurer(QStringLiteral("count of the largest residence after the change"), nombreTours,
            compte(grande));
    // Shows whether a residence untouched by the change costs the same as before.
    mesurer(QStringLiteral("count of another residence"), nombreTours, compte(petite));
    // Closed before the temporary directory holding the file is removed at the end of main.
    store::fermerBase();
    return 0;
}
