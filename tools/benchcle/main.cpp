// portiva-bench-cle: times the exchanges of one key taken up and programmed (identification, the
// reads of the reading cycle, then identification again and the writes) against the emulated
// programmer pacing its line at 19200 baud, and compares the time taken with the time the bytes
// need on the line; then times the single key screen from a key laid to its row in Cles, and the
// batch screen in keys programmed per minute.
#include "EcranCle.h"
#include "Emulateur.h"
#include "SortesCles.h"

#include "programmer/Centrales.h"
#include "programmer/EmiRecep.h"
#include "programmer/IdentificationCle.h"
#include "programmer/MemoireCle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <ctime>

using namespace progsim;

namespace {

constexpr double kSecondesParOctet = 10.0 / 19200.0;

// Bytes on the line for the requests the emulator answered: each request frame and its answer.
int octetsSurLaLigne(const QList<int>& requetes) {
    int octets = 0;
    for (int code : requetes) {
        const DescriptionCommande* commande = descriptionCommande(quint8(code));
        if (commande)
            octets += commande->donneesRequete + commande->donneesReponse + 2 * kSurcoutTrame;
    }
    return octets;
}

// One key taken up and programmed as the key screens do it; empty text when all went well.
QString prendreEtProgrammer(LiaisonSerie& liaison, const QStringList& aAjouter) {
    QString serie;
    int type = 0, couleur = 0;
    if (IdentifyKey(liaison, serie, type, couleur) != 0)
        return QStringLiteral("identification");
    QByteArray zone;
    ListeCanons liste;
    if (ReadCodeArea(liaison, serie, type, zone) != 0 ||
        GetCanons(liaison, serie, type, zone, liste) != 0)
        return QStringLiteral("lecture des canons");
    CodeSmuc smuc;
    if ((type == 14 || type == 15) && ReadSmucCode(liaison, serie, type, smuc) != 0)
        return QStringLiteral("lecture du code SMUC");

    // The codes read, then those to add.
    ListeCanons aEcrire;
    int n = 0;
    for (int i = 0; i < kNombreCanons; ++i) {
        if (!liste[i].isEmpty())
            aEcrire[n++] = liste[i];
    }
    for (const QString& code : aAjouter)
        aEcrire[n++] = code;

    QString serieRelue;
    if (IdentifyKey(liaison, serieRelue, type, couleur) != 0 || serieRelue != serie)
        return QStringLiteral("seconde identification");
    if (type == 41 && WriteHfCodes(liaison, serie, type, aAjouter, {}))
        return QStringLiteral("enregistrement radio");
    if (SetCanons(liaison, serie, type, aEcrire) != 0)
        return QStringLiteral("écriture des canons");
    return {};
}

struct Mesure {
    int octets = 0;
    double reel = 0;  // seconds
    double ligne = 0; // seconds
    double cpu = 0;   // seconds of the whole process
};

} // namespace

int main(int argc, char** argv) {
    // The key screen is a window: without a display it is drawn off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    int tours = 10;
    int cles = 5;
    int lot = 10;
    bool pleineVitesse = false;
    QStringList arguments = app.arguments().mid(1);
    bool compris = true;
    while (compris && !arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--tours") && !arguments.isEmpty())
            tours = arguments.takeFirst().toInt(&compris);
        else if (argument == QLatin1String("--cles") && !arguments.isEmpty())
            cles = arguments.takeFirst().toInt(&compris);
        else if (argument == QLatin1String("--lot") && !arguments.isEmpty())
            lot = arguments.takeFirst().toInt(&compris);
        else if (argument == QLatin1String("--full-speed"))
            pleineVitesse = true;
        else
            compris = false;
    }
    if (!compris || tours < 1 || cles < 0 || lot < 0) {
        erreurs
            << "Usage : portiva-bench-cle [--tours N] [--cles N] [--lot N] [--full-speed]\n"
               "  --tours N       clés de chaque sorte (10 par défaut)\n"
               "  --cles N        clés posées sur l'écran d'une clé (5 par défaut, 0 : aucune)\n"
               "  --lot N         clés programmées par lot (10 par défaut, 0 : aucune)\n"
               "  --full-speed    émulateur sans cadence : le coût propre du programme\n";
        return 2;
    }

    Emulateur emulateur;
    QString erreur;
    if (!emulateur.demarrer(&erreur)) {
        erreurs << "Emulateur : " << erreur << "\n";
        return 5;
    }
    emulateur.definirCadence(!pleineVitesse);
    definirResolveurPort([&emulateur](int) { return emulateur.cheminPeripherique(); });
    LiaisonSerie liaison;
    if (OpenPort(liaison, 1) != 0) {
        erreurs << "Le port de l'émulateur ne s'ouvre pas.\n";
        return 5;
    }

    const QStringList aAjouter{QStringLiteral("10000001"), QStringLiteral("10000002"),
                               QStringLiteral("10000003")};
    const QList<std::pair<QString, int>> sortes{{QStringLiteral("mifare"), 3},
                                                {QStringLiteral("hf868"), 10},
                                                {QStringLiteral("ultralight"), 0},
                                                {QStringLiteral("badge-tiers-b"), 12}};
    sortie << "Une clé prise et programmée, émulateur "
           << (pleineVitesse ? "à pleine vitesse" : "cadencé à 19200 bauds") << ", " << tours
           << " clés par sorte\n";
    Mesure total;
    for (const auto& [sorte, couleur] : sortes) {
        Mesure mesure;
        for (int tour = 0; tour < tours; ++tour) {
            DescriptionCle description;
            description.sorte = sorte;
            description.serie = QStringLiteral("7F3A%1").arg(tour, 4, 16, QLatin1Char('0'));
            description.couleur = couleur;
            description.canons = {QStringLiteral("20000001"), QStringLiteral("20000002")};
            emulateur.poserCle(fabriquerCle(description, nullptr));
            emulateur.effacerJournal();

            QElapsedTimer horloge;
            const std::clock_t cpuAvant = std::clock();
            horloge.start();
            const QString echec = prendreEtProgrammer(liaison, aAjouter);
            const double reel = horloge.nsecsElapsed() / 1e9;
            const double cpu = double(std::clock() - cpuAvant) / CLOCKS_PER_SEC;
            if (!echec.isEmpty()) {
                erreurs << "Clé " << sorte << " : échec à l'étape " << echec << "\n";
                return 5;
            }
            const int octets = octetsSurLaLigne(emulateur.requetes());
            mesure.octets = octets;
            mesure.reel += reel;
            mesure.ligne += octets * kSecondesParOctet;
            mesure.cpu += cpu;
        }
        sortie << QStringLiteral("  %1 : %2 octets par clé, ligne %3 ms, réel %4 ms, rapport %5, "
                                 "CPU %6 %\n")
                      .arg(sorte.leftJustified(14))
                      .arg(mesure.octets)
                      .arg(1000 * mesure.ligne / tours, 0, 'f', 1)
                      .arg(1000 * mesure.reel / tours, 0, 'f', 1)
                      .arg(mesure.reel / mesure.ligne, 0, 'f', 3)
                      .arg(100 * mesure.cpu / mesure.reel, 0, 'f', 1);
        total.reel += mesure.reel;
        total.ligne += mesure.ligne;
        total.cpu += mesure.cpu;
    }
    sortie << QStringLiteral("Ensemble : ligne %1 s, réel %2 s, rapport %3, CPU %4 % (programme "
                             "et émulateur)\n")
                  .arg(total.ligne, 0, 'f', 3)
                  .arg(total.reel, 0, 'f', 3)
                  .arg(total.reel / total.ligne, 0, 'f', 3)
                  .arg(100 * total.cpu / total.reel, 0, 'f', 1);
    ClosePort(liaison);
    const bool echangesBons = pleineVitesse || total.reel / total.ligne < 1.05;
    // The key screen's floor is the paced line's: it is timed only against a paced emulator.
    const bool ecranBon =
        pleineVitesse || cles == 0 || mesurerEcranCle(emulateur, cles, sortie, erreurs);
    const bool lotBon = pleineVitesse || lot == 0 || mesurerLot(emulateur, lot, sortie, erreurs);
    emulateur.arreter();
    return echangesBons && ecranBon && lotBon ? 0 : 1;
}
