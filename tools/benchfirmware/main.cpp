// portiva-bench-firmware: a full firmware update against the emulated programmer pacing its line at
// 19200 baud; prints the time taken, the time the bytes need on the line, their ratio and the
// processor time the program itself used.
#include "Emulateur.h"

#include "programmer/Centrales.h"
#include "programmer/EmiRecep.h"
#include "programmer/Programmateur.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

using namespace progsim;

namespace {

// Seconds one byte takes on the paced line: 10 / 19200 is about 0.000521 s, so 96 000 bytes would
// need 50 s.
constexpr double kSecondesParOctet = 10.0 / 19200.0;

// Reads the given clock as seconds. The timespec starts zeroed, so a failing clock_gettime gives
// 0.0. Only differences of two readings are used below.
double tempsProcesseur(clockid_t horloge) {
    timespec t{};
    clock_gettime(horloge, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Bytes on the line for the requests the emulator answered: each request frame and its answer.
qint64 octetsSurLaLigne(const QList<int>& requetes) {
    // Codes with no description add nothing. For example, a request of 3 data bytes answered with
    // 5 counts 8 + 2 × kSurcoutTrame bytes, one overhead for each frame.
    qint64 octets = 0;
    for (int code : requetes) {
        const DescriptionCommande* commande = descriptionCommande(static_cast<quint8>(code));
        if (commande)
            octets += commande->donneesRequete + commande->donneesReponse + 2 * kSurcoutTrame;
    }
    return octets;
}

QByteArray imageDeTest() {
    QByteArray image(kTailleImage, '\0');
    // The i >> 9 term moves the pattern by one every 512 bytes. Since 31 × 512 = 15872 is a
    // multiple of 256, bytes i and i + 512 would otherwise be equal; with the term, byte 512 is 1
    // rather than 0.
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 31 + (i >> 9)) & 0xFF);
    // The model and version bytes are set after the fill so the pattern cannot overwrite them.
    image[kOctetModeleImage] = 81;
    image[kOctetVersionImage] = 8;
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    Emulateur emulateur(81, 7);
    emulateur.definirCadence(true);
    QString erreur;
    if (!emulateur.demarrer(&erreur)) {
        std::fprintf(stderr, "Émulateur : %s\n", qPrintable(erreur));
        return 1;
    }
    const QString peripherique = emulateur.cheminPeripherique();
    // Port number 1 resolves to the emulator's device and any other number to an empty path, so
    // the probe and the load below must both use port 1.
    definirResolveurPort([peripherique](int n) { return n == 1 ? peripherique : QString(); });

    LiaisonSerie liaison;
    if (ProbePort(liaison, 1) != 0) {
        std::fprintf(stderr, "Le programmateur émulé ne répond pas.\n");
        return 1;
    }
    const QByteArray image = imageDeTest();
    // Emptied after the probe so that requetes() later lists only the requests of the firmware
    // load, which the line time is computed from.
    emulateur.effacerJournal();

    std::printf("Mise à jour complète du firmware, ligne cadencée à 19200 bauds...\n");
    std::fflush(stdout);
    QElapsedTimer horloge;
    horloge.start();
    // Thread time counts only this thread's work. Process time counts every thread of the process,
    // and the difference of the two is printed as the emulator's share.
    const double cpuFil0 = tempsProcesseur(CLOCK_THREAD_CPUTIME_ID);
    const double cpuProcessus0 = tempsProcesseur(CLOCK_PROCESS_CPUTIME_ID);
    const int resultat = ChargerFirmware(liaison, image);
    const double cpuFil = tempsProcesseur(CLOCK_THREAD_CPUTIME_ID) - cpuFil0;
    const double cpuProcessus = tempsProcesseur(CLOCK_PROCESS_CPUTIME_ID) - cpuProcessus0;
    const double mur = static_cast<double>(horloge.nsecsElapsed()) / 1e9;

    // A zero result is not enough: the emulator's firmware memory must also equal the image byte
    // for byte.
    if (resultat != 0 || emulateur.memoireFirmware() != image) {
        std::fprintf(stderr, "Le chargement a échoué (résultat %d).\n", resultat);
        return 1;
    }
    const QList<int> requetes = emulateur.requetes();
    const double ligne = static_cast<double>(octetsSurLaLigne(requetes)) * kSecondesParOctet;
    // The rest after each region is part of the procedure, not of the line.
    const double repos = 2 * 0.2;
    std::printf("Requêtes                   : %lld (dont %lld morceaux)\n",
                static_cast<long long>(requetes.size()),
                static_cast<long long>(requetes.count(static_cast<int>(Commande::LoadChunk))));
    std::printf("Temps réel                 : %.3f s\n", mur);
    std::printf("Temps sur la ligne         : %.3f s\n", ligne);
    std::printf("Rapport réel / ligne       : %.4f\n", mur / ligne);
    // For example, 10.4 s real against 10 s on the line gives 1.0400, and 1.0000 once the 0.4 s of
    // rests are taken off.
    std::printf("  sans les 2 repos de 0,2 s: %.4f\n", (mur - repos) / ligne);
    std::printf("Processeur du programme    : %.3f s (%.2f %% du temps réel)\n", cpuFil,
                100.0 * cpuFil / mur);
    std::printf("Processeur de l'émulateur  : %.3f s\n", cpuProcessus - cpuFil);
    ClosePort(liaison);
    return 0;
}
