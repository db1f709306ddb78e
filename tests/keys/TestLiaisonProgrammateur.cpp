// The programmer link in the program's windows: ports from Portiva.ini, the update notice, the
// progress window during a load, and the failure that ends the program.
#include "BancSerie.h"
#include "EnvironnementTest.h"

#include "keys/LiaisonProgrammateur.h"
#include "keys/LienAsynchrone.h"
#include "programmer/MemoireCle.h"
#include "programmer/Programmateur.h"
#include "shell/Declaration.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

using progsim::Panne;

namespace {

QByteArray image(int modele, int version) {
    QByteArray octets(kTailleImage, '\x11');
    octets[kOctetModeleImage] = static_cast<char>(modele);
    octets[kOctetVersionImage] = static_cast<char>(version);
    return octets;
}

// The QVERIFY here leaves only this helper when prog.prg cannot be opened; the failure is still
// recorded against the calling test, which goes on running.
void ecrireImage(EnvironnementTest& env, const QByteArray& octets) {
    QFile f(env.chemin("prog.prg"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

} // namespace

class TestLiaisonProgrammateur : public QObject {
    Q_OBJECT

private slots:
    // Ports listed under [Ports] map to the device given there. Spaces around "=" and the quotes
    // around a value are dropped, so COM12 gives a path with a space inside. A port that is not
    // listed falls back to /dev/ttyS(n-1): COM1 gives ttyS0 and COM16 gives ttyS15.
    void portsDuFichierDeConfiguration() {
        EnvironnementTest env;
        env.demarrerAvecBase();
        // The file uses CRLF line ends and puts a [System] section ahead of [Ports], so the reader
        // must find the section rather than read from the top.
        env.ecrireFichier("Portiva.ini", "[System]\r\nLangue=Fr\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n"
                                         "COM12 = \"/tmp/portiva com12\"\r\n");
        QCOMPARE(peripheriquePort(3), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(peripheriquePort(12), QStringLiteral("/tmp/portiva com12"));
        QCOMPARE(peripheriquePort(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(peripheriquePort(16), QStringLiteral("/dev/ttyS15"));
    }

    void miseAJourAvecFenetreDeProgression() {
        EnvironnementTest env;
        env.copierLangues();
        env.demarrerAvecBase();
        SignalementsEcran signalements;
        installerSignalements(&signalements);
        BancSerie banc;
        // The programmer starts at 81.07 and the image written next is 81.08, so CheckProgrammer
        // must load it; the last check shows the emulator reporting 81.08 afterwards.
        progsim::Emulateur& emulateur = banc.emulateur(2, 81, 7);
        ecrireImage(env, image(81, 8));

        int valeurVue = -1;
        QString texteVu;
        int appels = 0;
        // Looks at the window once, a good part of the way through the first region.
        QTimer sonde;
        // The probe acts once: valeurVue stops being -1 on the first tick where the bar has
        // reached 1000, and the bar's maximum of 3584 is checked at that same moment. It also
        // saves a picture of the window when PORTIVA_CAPTURES is set.
        QObject::connect(&sonde, &QTimer::timeout, [&] {
            auto* fenetre = signalements.fenetre();
            if (!fenetre || valeurVue >= 0)
                return;
            auto* barre = fenetre->findChild<QProgressBar*>("PrgMiseAJour");
            if (barre->value() < 1000)
                return;
            valeurVue = barre->value();
            texteVu = fenetre->findChild<QLabel*>("LblMiseAJour")->text();
            QVERIFY(fenetre->isVisible());
            QCOMPARE(barre->maximum(), 3584);
            if (qEnvironmentVariableIsSet("PORTIVA_CAPTURES"))
                fenetre->grab().save(qEnvironmentVariable("PORTIVA_CAPTURES") + "/mise-a-jour.png");
        });
        sonde.start(5);

        // A successful update must never end the program; this counter must still be 0 at the end.
        signalements.terminerProgramme = [&] { ++appels; };
        // Every answer of the emulator comes: wide limits cost nothing and outlast a loaded
        // machine.
        LiaisonSerie liaison(kFacteurLarge);
        // No event loop runs between this call and the checks below, so the probe can only have
        // seen the window if the update turns events itself while it loads.
        QVERIFY(CheckProgrammer(liaison, env.dossier()));
        // The signalements object is local, so it is unhooked before the checks and before it
        // leaves scope.
        installerSignalements(nullptr);

        QCOMPARE(env.dialogues.textes(),
                 QStringList("Votre programmateur va être mis à jour.\r\n"
                             "Cette opération peut prendre quelques minutes."));
        QCOMPARE(env.dialogues.messages.first().icone, Icone::Information);
        QVERIFY(valeurVue >= 1000);
        QCOMPARE(texteVu, QStringLiteral("Mise à jour du programmateur en cours..."));
        // The progress window is gone once CheckProgrammer returns.
        QVERIFY(!signalements.fenetre());
        QCOMPARE(appels, 0);
        QCOMPARE(emulateur.versionRapportee(), QStringLiteral("81.08"));
    }

    // The update a key screen starts runs on its link's own thread: the interface's thread keeps
    // running, the notice and the progress window are shown by it, and its longest turn of
    // events during the whole load is printed.
    void miseAJourSurLeFilDuLien() {
        EnvironnementTest env;
        env.copierLangues();
        env.demarrerAvecBase();
        // The link here is made by LienProgrammateur, not by a LiaisonSerie given a factor, so the
        // wide timing goes into the shared state instead.
        etat().TimingFactor = kFacteurLarge;
        SignalementsEcran signalements;
        installerSignalements(&signalements);
        BancSerie banc;
        progsim::Emulateur& emulateur = banc.emulateur(2, 81, 7);
        ecrireImage(env, image(81, 8));

        int valeurVue = -1;
        qint64 plusLongTour = 0;
        QElapsedTimer tour;
        tour.start();
        QTimer sonde;
        // A 1 ms precise timer turns each tick into a measure: tour.restart() returns the gap
        // since the previous tick, and plusLongTour keeps the largest gap seen during the load.
        sonde.setTimerType(Qt::PreciseTimer);
        QObject::connect(&sonde, &QTimer::timeout, [&] {
            plusLongTour = std::max(plusLongTour, tour.restart());
            auto* fenetre = signalements.fenetre();
            if (fenetre && valeurVue < 0) {
                const int valeur = fenetre->findChild<QProgressBar*>("PrgMiseAJour")->value();
                if (valeur >= 1000)
                    valeurVue = valeur;
            }
        });
        sonde.start(1);
        std::unique_ptr<LienAsynchrone> lien =
            lienAsynchrone(std::make_unique<LienProgrammateur>(env.dossier()));
        bool trouve = false;
        bool fini = false;
        // The first callback runs the check on the link's thread; the second only sets fini, which
        // the wait below turns the test thread's event loop to see, for up to 120 s.
        lien->demander([&trouve](LienCles& l) { trouve = l.verifierProgrammateur(); },
                       [&fini] { fini = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fini, 120000);
        // The probe stops and the link is destroyed before the signalements are unhooked, so
        // nothing in the load still reports to them afterwards.
        sonde.stop();
        lien.reset();
        installerSignalements(nullptr);
        qInfo("Plus long tour de la boucle d'événements pendant la mise à jour : %lld ms",
              plusLongTour);

        QVERIFY(trouve);
        QCOMPARE(env.dialogues.textes(),
                 QStringList("Votre programmateur va être mis à jour.\r\n"
                             "Cette opération peut prendre quelques minutes."));
        QVERIFY(valeurVue >= 1000);
        QVERIFY(!signalements.fenetre());
        QCOMPARE(emulateur.versionRapportee(), QStringLiteral("81.08"));
    }

    void echecTermineLeProgramme() {
        EnvironnementTest env;
        env.copierLangues();
        env.demarrerAvecBase();
        SignalementsEcran signalements;
        installerSignalements(&signalements);
        BancSerie banc;
        progsim::Emulateur& emulateur = banc.emulateur(1, 81, 7);
        // The fault added to the emulator makes the load fail. CheckProgrammer returns false,
        // terminerProgramme runs exactly once, and two messages appear: the update notice, then a
        // critical "Erreur de communication !".
        emulateur.ajouterPanne({Panne::Corrompre, 4, 0, 0, {}});
        ecrireImage(env, image(81, 8));
        int appels = 0;
        signalements.terminerProgramme = [&] { ++appels; };
        LiaisonSerie liaison(kFacteurLarge);
        QVERIFY(!CheckProgrammer(liaison, env.dossier()));
        installerSignalements(nullptr);
        QCOMPARE(appels, 1);
        QCOMPARE(env.dialogues.messages.size(), 2);
        QCOMPARE(env.dialogues.messages.last().texte, QStringLiteral("Erreur de communication !"));
        QCOMPARE(env.dialogues.messages.last().icone, Icone::Critique);
        QVERIFY(!signalements.fenetre());
    }

    // Each row gives an image that must be refused before anything on the programmer is erased.
    // The size must match exactly, so one byte fewer, two fewer or one extra all give the same
    // size reason; a model byte of 82 against a programmer of 81 gives the model reason.
    void imageRefuseeAvantEffacement_data() {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("raison");
        const QString taille = QStringLiteral(
            "L'image n'est pas une image de firmware du programmateur (114688 octets, version en "
            "1BFFC).");
        QTest::newRow("un octet de moins") << image(81, 8).chopped(1) << taille;
        QTest::newRow("deux octets de moins") << image(81, 8).chopped(2) << taille;
        QTest::newRow("un octet de plus") << image(81, 8) + '\x11' << taille;
        QTest::newRow("autre modele")
            << image(82, 8)
            << QStringLiteral("L'image V82.08 n'est pas pour ce programmateur (version 81.07).");
    }
    void imageRefuseeAvantEffacement() {
        QFETCH(QByteArray, octets);
        QFETCH(QString, raison);
        EnvironnementTest env;
        env.copierLangues();
        env.demarrerAvecBase();
        SignalementsEcran signalements;
        installerSignalements(&signalements);
        BancSerie banc(BancSerie::Ligne::Memoire);
        progsim::Emulateur& emulateur = banc.emulateur(1, 81, 7);
        ecrireImage(env, octets);
        LiaisonSerie liaison;
        // The programmer keeps its firmware and stays usable.
        QVERIFY(CheckProgrammer(liaison, env.dossier()));
        installerSignalements(nullptr);
        QVERIFY(ProgrammerFound(liaison));
        // Neither of these request counts moves and the version stays 81.07, so the refusal left
        // the firmware as it was.
        QCOMPARE(emulateur.nombreRequetes(2), 0);
        QCOMPARE(emulateur.nombreRequetes(3), 0);
        QCOMPARE(emulateur.versionRapportee(), QStringLiteral("81.07"));
        QCOMPARE(env.dialogues.messages.size(), 1);
        const MessageAffiche& message = env.dialogues.messages.first();
        // The message puts the path of prog.prg and the reason on two lines split by a bare \r,
        // and it is shown as a warning, not a critical error.
        QCOMPARE(message.texte, QStringLiteral("Le programmateur n'a pas été mis à jour avec « %1 "
                                               "» :\r%2")
                                    .arg(env.chemin("prog.prg"), raison));
        QCOMPARE(message.icone, Icone::Avertissement);
    }

    void avertissementDePort() {
        EnvironnementTest env;
        SignalementsEcran signalements;
        installerSignalements(&signalements);
        BancSerie banc;
        LiaisonSerie liaison;
        // EnsurePortOpen fails for the port opened here. It shows a single critical message with
        // only an Ok button, and that message names the port as COM4.
        OpenPort(liaison, 4);
        QVERIFY(!EnsurePortOpen(liaison));
        installerSignalements(nullptr);
        QCOMPARE(env.dialogues.messages.size(), 1);
        QVERIFY(env.dialogues.messages.first().texte.startsWith(
            QStringLiteral("Le programmateur (branché sur le port série COM4) n'est pas (plus)")));
        QCOMPARE(env.dialogues.messages.first().icone, Icone::Critique);
        QCOMPARE(env.dialogues.messages.first().boutons, Boutons::Ok);
    }

    void sorteDeCleNonTraitee() {
        EnvironnementTest env;
        SignalementsEcran signalements;
        installerSignalements(&signalements);
        LiaisonSerie liaison;
        ListeCanons liste;
        // Both calls return 1 for a kind of key they do not handle. Each shows a message naming
        // the function and the kind, with no icon and only Ok.
        QCOMPARE(GetCanons(liaison, QStringLiteral("7F3A9C21"), 18, {}, liste), 1);
        QCOMPARE(SetCanons(liaison, QStringLiteral("7F3A9C21"), 61, liste), 1);
        installerSignalements(nullptr);
        QCOMPARE(env.dialogues.textes(),
                 QStringList({QStringLiteral("GetCanons : Support '18' non encore traité"),
                              QStringLiteral("SetCanons : Support '61' non encore traité")}));
        for (const MessageAffiche& message : env.dialogues.messages) {
            QCOMPARE(message.icone, Icone::Aucune);
            QCOMPARE(message.boutons, Boutons::Ok);
        }
    }
};

QTEST_MAIN(TestLiaisonProgrammateur)
#include "TestLiaisonProgrammateur.moc"
