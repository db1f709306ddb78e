// portiva-bench-import [--appartements N] [--cles N] [--tours N]: times the import of a CSV file
// of N apartments with their keys (10,000 and 2 each by default) into an empty residence of a
// new SQLite database: the file read and checked (the preview's data), the import window showing
// that preview (drawn off screen), and the import itself in one transaction. Each figure is the
// median over the turns, every turn on a new database, in wall-clock time and in processor time
// of the process (what the program costs on a shared machine). Exit status 1 when the import
// failed.
#include "keys/CouleursCles.h"
#include "keys/Csv.h"
#include "registry/FenetreImport.h"
#include "registry/ImportAppartements.h"
#include "registry/Residences.h"
#include "shell/Comptes.h"
#include "store/Base.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>

namespace {

QList<QStringList> lignesDuSite(int appartements, int clesParAppartement) {
    QList<QStringList> lignes{
        {"Appartement", "Commentaire", "Numéro de série", "Type", "Couleur", "Autorisation"}};
    const int types[] = {2, 5, 13, 14, 15, 41};
    int serie = 0x10000000;
    for (int a = 0; a < appartements; ++a) {
        for (int k = 0; k < clesParAppartement; ++k) {
            ++serie;
            lignes.append({QStringLiteral("Bât. %1 - %2").arg(a / 100).arg(a),
                           k == 0 ? QStringLiteral("Étage %1").arg(a % 12) : QString(),
                           QString::number(serie, 16).toUpper(), QString::number(types[serie % 6]),
                           legendeCouleur(serie % (kDerniereCouleur + 1), Legende::ListesCles),
                           QString()});
        }
    }
    return lignes;
}

// Processor time of this process in ms: on a shared machine, what the program itself costs.
double processeur() {
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

struct Mesure {
    double apercu = 0;  // ms, read and checked
    double fenetre = 0; // ms, the window showing it
    double import = 0;  // ms
    double apercuCpu = 0;
    double fenetreCpu = 0;
    double importCpu = 0;
    int appels = 0; // progress reports
    bool ok = false;
};

// One turn on a new database in `dossier`.
Mesure tour(const QString& dossier, int n, const QString& fichier) {
    Mesure m;
    const QString base = dossier + QStringLiteral("/bench%1.mdb").arg(n);
    if (!store::schema::creerOuMettreAJourFichier(base) || !store::ouvrirBase(base, {}))
        return m;
    const qint32 gest = store::inserer("Gestionnaire", {{"\"USER\"", "bench"}});
    const auto res = registre::creerResidence(gest, {0, "Bench", {}, {}, {}, {}, {}});
    if (!res)
        return m;
    QElapsedTimer chrono;
    chrono.start();
    double cpu = processeur();
    const auto f = importappart::lireFichier(fichier);
    const auto apercu = f ? importappart::analyser(*f, res->id, res->idCage)
                          : store::Resultat<importappart::Apercu>(f.refus());
    m.apercu = chrono.nsecsElapsed() / 1e6;
    m.apercuCpu = processeur() - cpu;
    if (!apercu) {
        QTextStream(stderr) << "preview refused: " << apercu.erreur() << "\n";
        return m;
    }
    {
        FenetreImport fenetre(res->id, res->idCage, gest);
        fenetre.show();
        chrono.restart();
        cpu = processeur();
        fenetre.charger(fichier);
        fenetre.repaint();
        m.fenetre = chrono.nsecsElapsed() / 1e6;
        m.fenetreCpu = processeur() - cpu;
    }
    chrono.restart();
    cpu = processeur();
    const auto bilan = importappart::importer(*f, res->id, res->idCage, {gest, "bench"},
                                              [&m](int, int) { ++m.appels; });
    m.import = chrono.nsecsElapsed() / 1e6;
    m.importCpu = processeur() - cpu;
    if (!bilan)
        QTextStream(stderr) << "import refused: " << bilan.erreur() << "\n";
    m.ok = bilan.ok() && bilan->refusees == 0;
    store::fermerBase();
    return m;
}

double mediane(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"appartements", "apartments in the file", "N", "10000"});
    options.addOption({"cles", "keys per apartment", "N", "2"});
    options.addOption({"tours", "turns", "N", "3"});
    options.process(app);
    const int appartements = options.value("appartements").toInt();
    const int cles = options.value("cles").toInt();
    const int tours = std::max(1, options.value("tours").toInt());

    QTemporaryDir dossier;
    const QString fichier = dossier.filePath("site.csv");
    if (!csv::ecrire(fichier, lignesDuSite(appartements, cles)))
        return 1;
    QList<double> apercus, fenetres, imports, apercusCpu, fenetresCpu, importsCpu;
    int appels = 0;
    for (int n = 0; n < tours; ++n) {
        const Mesure m = tour(dossier.path(), n, fichier);
        if (!m.ok)
            return 1;
        apercus << m.apercu;
        fenetres << m.fenetre;
        imports << m.import;
        apercusCpu << m.apercuCpu;
        fenetresCpu << m.fenetreCpu;
        importsCpu << m.importCpu;
        appels = m.appels;
    }
    QTextStream out(stdout);
    out << QStringLiteral("%1 apartments, %2 keys, %3 turns (median)\n")
               .arg(appartements)
               .arg(appartements * cles)
               .arg(tours);
    auto ligne = [&out](const char* quoi, const QList<double>& temps, const QList<double>& cpu) {
        out << QStringLiteral("%1 %2 ms   processor %3 ms\n")
                   .arg(QLatin1String(quoi), -30)
                   .arg(mediane(temps), 8, 'f', 1)
                   .arg(mediane(cpu), 8, 'f', 1);
    };
    ligne("preview, read and checked", apercus, apercusCpu);
    ligne("preview, shown in the window", fenetres, fenetresCpu);
    ligne("import, one transaction", imports, importsCpu);
    out << QStringLiteral("progress reports during the import: %1 (the window shows them after "
                          "500 ms)\n")
               .arg(appels);
    return 0;
}
