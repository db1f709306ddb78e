// portiva-prog: the key programmer from the command line, for technicians. Data on standard
// output (one JSON object with --json), messages on standard error, fixed exit statuses.
#include "CommandesCle.h"

#include "keys/LiaisonProgrammateur.h"
#include "programmer/Centrales.h"
#include "programmer/EmiRecep.h"
#include "programmer/Programmateur.h"
#include "programmer/RaisonPort.h"
#include "programmer/Resultats.h"
#include "programmer/Signalements.h"
#include "shell/Declaration.h"
#include "shell/Demarrage.h"
#include "shell/Fichiers.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSerialPort>

#include <cstdio>
#include <optional>

namespace {

// The exit statuses are aliases of the shared kStatut values, so the codes returned here match the
// status list that texteUsage builds from the same constants.
constexpr int kSucces = kStatutSucces;
constexpr int kUsage = kStatutUsage;
constexpr int kIntrouvable = kStatutIntrouvable;
constexpr int kEchange = kStatutEchange;
constexpr int kPortFerme = kStatutPortFerme;

// The usage text without its status line; texteUsage appends the statuses, each with its text from
// TexteResultat.
const char* kUsageDebut =
    "Usage : portiva-prog [--port N | --device CHEMIN] [--json] [--trace] COMMANDE\n"
    "Commandes :\n"
    "  ports            les ports série qui s'ouvrent (1 à 16)\n"
    "  find             cherche le programmateur (port mémorisé, puis balayage), affiche son\n"
    "                   port et sa version et mémorise le port\n"
    "  version          version du programmateur (sur --port, --device ou le port mémorisé)\n"
    "  firmware FICHIER charge l'image FICHIER dans le programmateur\n"
    "  identify         la clé posée : série, type, couleur (et code SMUC des types 2, 4, 14,\n"
    "                   15)\n"
    "  read             la clé posée et ses canons (entrées 0 à 9) et la clé qu'elle remplace\n"
    "  write CANON... [--replaces SERIE] [--hf CODE...]\n"
    "                   écrit exactement ces canons (10 au plus), la clé remplacée et, pour\n"
    "                   une clé à partie radio (types 4 et 41), l'enregistrement radio\n"
    "                   (5 codes au plus) ; puis relit la clé\n"
    "Options :\n"
    "  --port N         le port N seulement (COM<N> de la section [Ports] de Portiva.ini)\n"
    "  --device CHEMIN  le périphérique CHEMIN, vu comme le port N (1 sans --port) ; le port\n"
    "                   n'est alors pas mémorisé\n"
    "  --json           un objet JSON sur la sortie standard\n"
    "  --trace          chaque trame envoyée et reçue sur l'erreur standard (octets, commande,\n"
    "                   millisecondes depuis l'ouverture du port)\n";

// The usage text, its exit statuses from the table of the link's results.
QByteArray texteUsage() {
    // Each status is listed as its number followed by its text, in this fixed order, and the
    // entries are joined by ", " on one line.
    QStringList statuts;
    for (int statut : {kStatutSucces, kStatutUsage, kStatutIntrouvable, kStatutSansCle,
                       kStatutEchange, kStatutPortFerme})
        statuts << QStringLiteral("%1 %2").arg(statut).arg(
            TexteResultat(FamilleResultat::Commande, statut));
    return QByteArray(kUsageDebut) + "Statut : " + statuts.join(QStringLiteral(", ")).toUtf8() +
           ".\n";
}

// The parsed command line: port unset means no --port, an empty peripherique means no --device,
// and arguments holds every word that follows the command.
struct Options {
    std::optional<int> port;
    QString peripherique;
    bool json = false;
    bool trace = false;
    QString commande;
    QStringList arguments;
};

// With json set, erreur prints the message on standard error and also prints {"error","status"} on
// standard output, so a JSON caller always gets one object. It returns the status, so a caller can
// write return sortie.erreur(...).
struct Sortie {
    bool json = false;

    int erreur(int statut, const QString& message) const {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        if (json)
            donnees({{QStringLiteral("error"), message}, {QStringLiteral("status"), statut}}, {});
        return statut;
    }
    // In JSON mode the object goes out compact on one line; otherwise the text is printed, or
    // nothing when it is empty. The flush pushes the data into a pipe before the process exits.
    void donnees(const QJsonObject& objet, const QString& texte) const {
        if (json)
            std::printf("%s\n", QJsonDocument(objet).toJson(QJsonDocument::Compact).constData());
        else if (!texte.isEmpty())
            std::printf("%s\n", qPrintable(texte));
        std::fflush(stdout);
    }
};

// Warnings of the link go to standard error.
struct SignalementsConsole : Signalements {
    // Carriage returns become newlines, so a multi-line warning shows as separate lines instead of
    // lines that overwrite each other.
    void portIndisponible(const QString& texte) override {
        QString ligne = texte;
        std::fprintf(stderr, "%s\n",
                     qPrintable(ligne.replace(QLatin1Char('\r'), QLatin1Char('\n'))));
    }
};

// The first word that does not start with '-' becomes the command. After it, every word except the
// four options is an argument, so "write 1 2 --replaces 5" gives command write with arguments [1,
// 2, --replaces, 5]. It returns nullopt for a bad --port value or for an unknown dashed word
// before the command.
std::optional<Options> lireOptions(QStringList args) {
    Options options;
    // Drops the program name.
    args.removeFirst();
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--json")) {
            options.json = true;
        } else if (a == QLatin1String("--trace")) {
            options.trace = true;
        } else if (a == QLatin1String("--port") && !args.isEmpty()) {
            bool nombre = false;
            const int port = args.takeFirst().toInt(&nombre);
            // "--port x" fails toInt and returns nullopt, as does any value outside 0 to kPortMax.
            if (!nombre || port < 0 || port > kPortMax)
                return std::nullopt;
            options.port = port;
        } else if (a == QLatin1String("--device") && !args.isEmpty()) {
            options.peripherique = args.takeFirst();
        } else if (a.startsWith(QLatin1String("-")) || !options.commande.isEmpty()) {
            if (options.commande.isEmpty())
                return std::nullopt;
            options.arguments.append(a);
        } else {
            options.commande = a;
        }
    }
    return options;
}

// Gives "COM<n> (path)", with the path from cheminPort; under --device the resolver makes the path
// the given device.
QString nomPort(int port) {
    return QStringLiteral("COM%1 (%2)").arg(port).arg(cheminPort(port));
}

// The programmer's port: the one given, else the remembered one then the scan (`chercher`), else
// the remembered one alone. 0 when no programmer answers.
int localiser(LiaisonSerie& liaison, const Options& options, bool chercher) {
    // A given port or device is probed alone, and --device without --port counts as port 1. The
    // port is returned only when ProbePort gives 0.
    if (options.port || !options.peripherique.isEmpty()) {
        const int port = options.port.value_or(1);
        return ProbePort(liaison, port) == 0 ? port : 0;
    }
    // After a successful search the port comes from the link, which is left open on it.
    if (chercher)
        return ChercherProgrammateur(liaison) ? liaison.port() : 0;
    // A remembered port of 0 means none, so nothing is probed and 0 is returned.
    const int memorise = PortMemorise();
    return memorise > 0 && ProbePort(liaison, memorise) == 0 ? memorise : 0;
}

// Up to three attempts, stopping at the first non-empty answer; the result is empty when all three
// fail.
QString lireVersion(LiaisonSerie& liaison) {
    QString version;
    for (int essai = 0; essai < 3 && version.isEmpty(); ++essai)
        version = ReadProgrammerVersion(liaison);
    return version;
}

int commandePorts(const Sortie& sortie) {
    // The link is paced by the TimingFactor of the shared state.
    LiaisonSerie liaison(etat().TimingFactor);
    const QList<int> ports = ListPorts(liaison);
    QJsonArray liste;
    QStringList lignes;
    for (int port : ports) {
        liste.append(port);
        lignes.append(nomPort(port));
    }
    // Succeeds even when no port opens: the JSON array is then empty and the text says so.
    sortie.donnees({{QStringLiteral("ports"), liste}},
                   lignes.isEmpty() ? QStringLiteral("Aucun port série disponible.")
                                    : lignes.join('\n'));
    return kSucces;
}

// Why port `port` does not open, empty when it opens or does not exist (absent ports are only
// worth telling about when the port was named).
QString raisonPort(int port, bool memeAbsent) {
    // A default link is opened and closed at once, only to get the error code of the opening.
    LiaisonSerie liaison;
    const qint16 erreur = OpenPort(liaison, port);
    ClosePort(liaison);
    if (erreur == 0)
        return {};
    const QString chemin = cheminPort(port);
    // The QSerialPort error and the path are turned into a number that causeOuverture and
    // raisonOuverture interpret.
    const int numero = erreurOuverture(chemin, erreur == QSerialPort::PermissionError);
    // For a scanned port only a permission or busy failure is worth reporting; other failures, an
    // absent port among them, stay silent. For a named port every reason is kept.
    if (!memeAbsent && causeOuverture(numero) != CausePort::Permission &&
        causeOuverture(numero) != CausePort::Occupe)
        return {};
    const QString raison = raisonOuverture(numero, chemin);
    return raison.isEmpty()
               ? QString()
               : QStringLiteral("Le port %1 ne s'ouvre pas. %2").arg(nomPort(port), raison);
}

// The ports behind a failed search that exist but do not open, with their reasons.
QStringList portsFermes(const Options& options, bool chercher) {
    // The ports examined are the given port or device; otherwise, when there was no search, the
    // remembered port; otherwise the whole list range.
    QList<int> ports;
    if (options.port || !options.peripherique.isEmpty())
        ports.append(options.port.value_or(1));
    else if (!chercher && PortMemorise() > 0)
        ports.append(PortMemorise());
    // Whether the ports were named decides whether absent ports are reported.
    const bool nomme = !ports.isEmpty();
    if (!nomme)
        for (int n = kPremierPortListe; n <= kDernierPortListe; ++n)
            ports.append(n);
    QStringList raisons;
    for (int port : ports)
        if (const QString raison = raisonPort(port, nomme); !raison.isEmpty())
            raisons.append(raison);
    return raisons;
}

// `liaison` is the link the search used: closed first, so that the port it may still hold does
// not count as busy.
int introuvable(const Sortie& sortie, LiaisonSerie& liaison, const Options& options,
                bool chercher) {
    // Closed first; otherwise the port the search left open would show up as busy.
    ClosePort(liaison);
    // Ports that exist but do not open take precedence, with one line per port and the kPortFerme
    // status.
    if (const QStringList raisons = portsFermes(options, chercher); !raisons.isEmpty())
        return sortie.erreur(kPortFerme, raisons.join(QLatin1Char('\n')));
    // When nothing is given, there is no search and no port is remembered, the message points to
    // find or --port rather than a bare "not found".
    if (!chercher && !options.port && options.peripherique.isEmpty() && PortMemorise() == 0)
        return sortie.erreur(kIntrouvable,
                             QStringLiteral("Aucun port mémorisé : lancez « portiva-prog "
                                            "find » ou donnez --port N."));
    return sortie.erreur(kIntrouvable, QStringLiteral("Le programmateur n'a pas été trouvé !"));
}

// Serves both find (chercher true: search and remember) and version (given or remembered port
// only).
int commandeVersion(const Sortie& sortie, const Options& options, bool chercher) {
    LiaisonSerie liaison(etat().TimingFactor);
    const int port = localiser(liaison, options, chercher);
    if (port == 0)
        return introuvable(sortie, liaison, options, chercher);
    // Only find remembers the port, and never under --device, where the number only labels the
    // device. find --port N does remember N once it answers.
    if (chercher && options.peripherique.isEmpty())
        MemoriserPort(port);
    const QString version = lireVersion(liaison);
    if (version.isEmpty())
        return sortie.erreur(kEchange,
                             QStringLiteral("La version du programmateur n'a pas pu être lue."));
    // JSON output is the same for both commands; the text for find names the port, while version
    // prints the bare version.
    sortie.donnees({{QStringLiteral("port"), port}, {QStringLiteral("version"), version}},
                   chercher ? QStringLiteral("Programmateur trouvé sur le port %1, version %2")
                                  .arg(nomPort(port), version)
                            : version);
    return kSucces;
}

// The argument count, the file read and the image's own check (RefusImage without a version) all
// come before any port is touched. The second check needs the programmer's current version.
int commandeFirmware(const Sortie& sortie, const Options& options) {
    if (options.arguments.size() != 1)
        return sortie.erreur(kUsage, QStringLiteral("firmware : donnez le fichier de l'image."));
    const QString chemin = options.arguments.first();
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return sortie.erreur(kUsage, QStringLiteral("Impossible de lire « %1 ».").arg(chemin));
    const QByteArray image = fichier.readAll();
    // The image's version is read before the checks, only for the progress message.
    const QString versionImage = FirmwareVersionText(image);
    if (const QString refus = RefusImage(image); !refus.isEmpty())
        return sortie.erreur(kUsage, QStringLiteral("« %1 » : %2").arg(chemin, refus));

    LiaisonSerie liaison(etat().TimingFactor);
    // It always searches like find, but it never remembers the port.
    const int port = localiser(liaison, options, true);
    if (port == 0)
        return introuvable(sortie, liaison, options, true);
    const QString avant = lireVersion(liaison);
    if (avant.isEmpty())
        return sortie.erreur(kEchange,
                             QStringLiteral("La version du programmateur n'a pas pu être lue."));
    // Refuses an image that does not suit the version the programmer runs now.
    if (const QString refus = RefusImage(image, avant); !refus.isEmpty())
        return sortie.erreur(kUsage, refus);

    std::fprintf(stderr, "Programmateur sur le port %s, version %s ; chargement de %s.\n",
                 qPrintable(nomPort(port)), qPrintable(avant), qPrintable(versionImage));
    // Progress is printed only when the whole percent changes, and always for the last chunk. With
    // 400 chunks, chunk 1 prints 0 %, chunks 2 and 3 are skipped, and chunk 4 prints 1 %. The "\r"
    // makes each print overwrite the line.
    int dernierPourcent = -1;
    const int resultat = ChargerFirmware(liaison, image, [&](int faits, int total) {
        const int pourcent = faits * 100 / total;
        if (pourcent == dernierPourcent && faits != total)
            return;
        dernierPourcent = pourcent;
        std::fprintf(stderr, "\rChargement : %d/%d morceaux (%d %%)", faits, total, pourcent);
        std::fflush(stderr);
    });
    // Ends the progress line before any later message.
    std::fprintf(stderr, "\n");
    if (resultat != 0)
        return sortie.erreur(kEchange, QStringLiteral("Erreur de communication !"));
    // The version is read again after loading, so the output reports what the programmer now says
    // it runs.
    const QString apres = lireVersion(liaison);
    if (apres.isEmpty())
        return sortie.erreur(kEchange,
                             QStringLiteral("La version du programmateur n'a pas pu être lue."));
    sortie.donnees(
        {{QStringLiteral("port"), port}, {QStringLiteral("version"), apres}},
        QStringLiteral("Firmware chargé ; le programmateur indique la version %1").arg(apres));
    return kSucces;
}

// identify, read and write: the key on the programmer found by --port, --device or the
// remembered port.
int commandeCle(const Sortie& sortie, const Options& options) {
    // The write request is parsed before any port is opened, so a usage error never touches the
    // line.
    const QString& commande = options.commande;
    DemandeEcriture demande;
    QString message;
    if (commande == QLatin1String("write") &&
        !lireDemandeEcriture(options.arguments, demande, message))
        return sortie.erreur(kUsage, message);
    // identify and read refuse any word after them.
    if (commande != QLatin1String("write") && !options.arguments.isEmpty())
        return sortie.erreur(kUsage, QStringLiteral("%1 ne prend pas d'argument.").arg(commande));

    LiaisonSerie liaison(etat().TimingFactor);
    // No search here: only the given port or the remembered one.
    if (localiser(liaison, options, false) == 0)
        return introuvable(sortie, liaison, options, false);
    RapportCle rapport;
    IssueCommande issue;
    // Any other command that reaches this point is write, since main only calls this for the three
    // key commands.
    if (commande == QLatin1String("identify"))
        issue = identifierCle(liaison, rapport);
    else if (commande == QLatin1String("read"))
        issue = lireCle(liaison, rapport);
    else
        issue = ecrireCle(liaison, demande, rapport);
    // Failures carry their own status and message from the command.
    if (issue.sortie != kSucces)
        return sortie.erreur(issue.sortie, issue.message);
    // The key's fields in their documented order, which QJsonObject would not keep.
    const QByteArray texte = sortie.json ? jsonRapport(rapport) : texteRapport(rapport).toUtf8();
    // The report is already built as bytes, so it is written as is.
    std::fwrite(texte.constData(), 1, size_t(texte.size()), stdout);
    std::fflush(stdout);
    return kSucces;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // --help or -h anywhere on the line, even after a command, prints the usage on standard output
    // with success. It is checked before parsing, so a bad option cannot hide it.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(texteUsage().constData(), stdout);
        return kSucces;
    }
    const std::optional<Options> options = lireOptions(args);
    // Built even when parsing failed, with json false in that case.
    Sortie sortie{options && options->json};
    // A parse failure or a missing command prints the usage on standard error and gives the usage
    // status.
    if (!options || options->commande.isEmpty()) {
        std::fputs(texteUsage().constData(), stderr);
        return kUsage;
    }

    choisirDossierApplication(false);
    if (options->trace) {
        // The frames of the link, one line each, on standard error.
        QLoggingCategory::setFilterRules(QStringLiteral("portiva.liaison.debug=true"));
        qSetMessagePattern(QStringLiteral("trace: %{message}"));
    }
    // The path of Portiva.ini goes into the shared state.
    etat().CheminIni = cheminApplication(QStringLiteral("Portiva.ini"));
    // Under --device only the one port number (the given one, or 1) resolves to the device, and
    // every other number resolves to empty. Scans and probes therefore see only that device.
    if (!options->peripherique.isEmpty()) {
        const int port = options->port.value_or(1);
        const QString peripherique = options->peripherique;
        definirResolveurPort(
            [port, peripherique](int n) { return n == port ? peripherique : QString(); });
    } else {
        definirResolveurPort(peripheriquePort);
    }
    // The reporter lives on main's stack and is installed by address; every command runs before
    // main returns.
    SignalementsConsole signalementsConsole;
    installerSignalements(&signalementsConsole);

    const QString& commande = options->commande;
    // ports, find and version refuse extra words; with words they fall to the message at the end.
    const bool sansArgument = options->arguments.isEmpty();
    if (commande == QLatin1String("ports") && sansArgument)
        return commandePorts(sortie);
    if (commande == QLatin1String("find") && sansArgument)
        return commandeVersion(sortie, *options, true);
    if (commande == QLatin1String("version") && sansArgument)
        return commandeVersion(sortie, *options, false);
    // firmware and the key commands check their own arguments.
    if (commande == QLatin1String("firmware"))
        return commandeFirmware(sortie, *options);
    if (commande == QLatin1String("identify") || commande == QLatin1String("read") ||
        commande == QLatin1String("write"))
        return commandeCle(sortie, *options);
    // Covers unknown commands as well as ports, find or version given extra words; the message and
    // the usage go to standard error.
    std::fprintf(stderr, "Commande inconnue ou arguments en trop : %s\n\n%s", qPrintable(commande),
                 texteUsage().constData());
    return kUsage;
}
