// portiva-progsim: an emulated key programmer on a pseudo-terminal, for trying the program and
// showing it without the device. Keys are laid and taken off, and faults set, at its prompt.
#include "Emulateur.h"
#include "SortesCles.h"

#include "programmer/Centrales.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

using namespace progsim;

namespace {

// Runs an emulated key programmer with a text prompt that drives it. main reads the options,
// starts the Emulateur on a pseudo-terminal and optionally links a fixed path to it. It then
// passes each typed line to executer until "quitter" or the end of input. executer dispatches on
// the first word: it builds keys through lireDescription and fabriquerCle, fault rules through
// panne, and changes version, pacing and tracing on the emulator. sortieVerrou serialises
// everything written to std::cout, both afficher's lines and the prompt; afficher is also handed
// to the emulator as its trace callback.
std::mutex sortieVerrou;

// Each call writes one whole line under the lock, and std::endl flushes it so it shows at once
// beside the prompt.
void afficher(const QString& texte) {
    std::lock_guard garde(sortieVerrou);
    std::cout << texte.toStdString() << std::endl;
}

const char* kUsage =
    "Usage : portiva-progsim [--link CHEMIN] [--model N] [--version N] [--full-speed] [--trace]\n"
    "  --link CHEMIN   crée le lien symbolique CHEMIN vers le port de l'émulateur\n"
    "  --model N       modèle du programmateur (81 par défaut)\n"
    "  --version N     version de son firmware (7 par défaut : 81.07)\n"
    "  --full-speed    répond sans cadencer la ligne à 19200 bauds\n"
    "  --trace         affiche chaque requête et chaque réponse\n";

const char* kAide =
    "Commandes :\n"
    "  poser SORTE [SERIE] [réglages]   pose une clé sur le programmateur (« aide cles »)\n"
    "  retirer                          retire la clé\n"
    "  cle                              montre ce que contient la clé posée\n"
    "  panne perdre|corrompre|rejouer|defi|doubler|allonger|parasite|retarder MS\n"
    "        [COMMANDE [FOIS]]\n"
    "                                   la prochaine réponse (à COMMANDE : ping, version, "
    "effacer,\n"
    "                                   charger, finir, identite, lire, ecrire, hf) est abîmée\n"
    "                                   FOIS fois (0 : toujours)\n"
    "  pannes                           retire toutes les pannes\n"
    "  version MODELE VERSION           change la version du firmware\n"
    "  cadence oui|non                  cadence la ligne à 19200 bauds ou non\n"
    "  trace oui|non                    affiche les requêtes et les réponses\n"
    "  etat                             port, version, clé, requêtes reçues\n"
    "  quitter";

struct Options {
    QString lien;
    int modele = 81;
    int version = 7;
    bool pleineVitesse = false;
    bool trace = false;
};

// Starts at 1 to skip the program name. A missing value, a non-numeric model or version, or an
// unknown word all return false, and main then prints the usage and exits with status 2. For
// example, "--model 300" parses but fails the final range check.
bool lireOptions(const QStringList& arguments, Options& options) {
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const bool avecValeur = a == QLatin1String("--link") || a == QLatin1String("--model") ||
                                a == QLatin1String("--version");
        // Checked before `++i` so that "--model" given last fails instead of reading past the
        // list.
        if (avecValeur && i + 1 >= arguments.size())
            return false;
        // Stays true for the flags that take no value, so only a failed toInt stops the loop.
        bool nombre = true;
        if (a == QLatin1String("--link"))
            options.lien = arguments[++i];
        else if (a == QLatin1String("--model"))
            options.modele = arguments[++i].toInt(&nombre);
        else if (a == QLatin1String("--version"))
            options.version = arguments[++i].toInt(&nombre);
        else if (a == QLatin1String("--full-speed"))
            options.pleineVitesse = true;
        else if (a == QLatin1String("--trace"))
            options.trace = true;
        else
            return false;
        if (!nombre)
            return false;
    }
    // Model and version must each fit in a byte (0 to 255); the defaults 81 and 7 pass.
    return options.modele >= 0 && options.modele <= 255 && options.version >= 0 &&
           options.version <= 255;
}

// A command by its word at the prompt, or by its number.
int codeCommande(const QString& mot) {
    // Known words are tried first. A number is accepted only when descriptionCommande answers for
    // it taken as a byte, so "lire" and the ReadBlock code name the same command. -2 marks an
    // unknown word, and panne rejects it.
    static const QList<std::pair<QString, Commande>> noms = {
        {QStringLiteral("ping"), Commande::Ping},
        {QStringLiteral("version"), Commande::ReadVersion},
        {QStringLiteral("effacer"), Commande::EraseRegion},
        {QStringLiteral("charger"), Commande::LoadChunk},
        {QStringLiteral("finir"), Commande::FinishLoad},
        {QStringLiteral("identite"), Commande::KeyIdentity},
        {QStringLiteral("lire"), Commande::ReadBlock},
        {QStringLiteral("ecrire"), Commande::WriteBlock},
        {QStringLiteral("hf"), Commande::WriteHfRecord},
    };
    for (const auto& [nom, commande] : noms)
        if (nom == mot)
            return static_cast<int>(commande);
    bool nombre = false;
    const int code = mot.toInt(&nombre);
    return nombre && descriptionCommande(static_cast<quint8>(code)) ? code : -2;
}

// Reads, in order, the fault name, the milliseconds (for retarder only), then an optional command
// and an optional count. Fields not given keep ReglePanne's defaults, and words after the count
// are ignored. For example, "retarder 500 lire 3" gives Retarder, 500 ms, ReadBlock, 3 times.
QString panne(Emulateur& emulateur, QStringList mots) {
    static const QList<std::pair<QString, Panne>> noms = {
        {QStringLiteral("perdre"), Panne::Perdre},
        {QStringLiteral("corrompre"), Panne::Corrompre},
        {QStringLiteral("rejouer"), Panne::Rejouer},
        {QStringLiteral("defi"), Panne::AutreDefi},
        {QStringLiteral("retarder"), Panne::Retarder},
        {QStringLiteral("doubler"), Panne::Doubler},
        {QStringLiteral("allonger"), Panne::Allonger},
        {QStringLiteral("parasite"), Panne::Parasite},
    };
    if (mots.isEmpty())
        return QStringLiteral("Quelle panne ?");
    ReglePanne regle;
    bool connue = false;
    // The loop has no break, but the names are distinct, so at most one entry matches.
    for (const auto& [nom, p] : noms)
        if (nom == mots.first()) {
            regle.panne = p;
            connue = true;
        }
    if (!connue)
        return QStringLiteral("Panne inconnue : %1").arg(mots.first());
    mots.removeFirst();
    bool nombre = true;
    if (regle.panne == Panne::Retarder) {
        if (mots.isEmpty())
            return QStringLiteral("Retarder de combien de millisecondes ?");
        regle.retard = std::chrono::milliseconds(mots.takeFirst().toInt(&nombre));
        if (!nombre)
            return QStringLiteral("Durée invalide.");
    }
    if (!mots.isEmpty()) {
        regle.commande = codeCommande(mots.takeFirst());
        if (regle.commande == -2)
            return QStringLiteral("Commande inconnue.");
    }
    if (!mots.isEmpty()) {
        regle.fois = mots.takeFirst().toInt(&nombre);
        // 0 is allowed; the help describes it as "always".
        if (!nombre || regle.fois < 0)
            return QStringLiteral("Nombre de fois invalide.");
    }
    emulateur.ajouterPanne(regle);
    return QStringLiteral("Panne ajoutée.");
}

// The request counts follow catalogue() order, one "nom=count" per known command, so commands
// never received show 0.
QString etat(Emulateur& emulateur, bool cadence) {
    QString texte =
        QStringLiteral("Port : %1\nVersion : %2\nLigne : %3\n")
            .arg(emulateur.cheminPeripherique(), emulateur.versionRapportee(),
                 cadence ? QStringLiteral("19200 bauds") : QStringLiteral("pleine vitesse"));
    const auto cle = emulateur.cle();
    texte += QStringLiteral("Clé : %1\nRequêtes :")
                 .arg(cle ? cle->description() : QStringLiteral("aucune"));
    for (const DescriptionCommande& d : catalogue())
        texte += QStringLiteral(" %1=%2")
                     .arg(QLatin1String(d.nom))
                     .arg(emulateur.nombreRequetes(static_cast<int>(d.code)));
    return texte;
}

// Runs one line typed at the prompt; false to leave.
bool executer(Emulateur& emulateur, const QString& ligne, bool& cadence) {
    // Skipping empty parts means repeated spaces make no empty words. Only the command word is
    // lower-cased, so arguments such as "oui" must be typed in lower case.
    QStringList mots = ligne.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (mots.isEmpty())
        return true;
    const QString commande = mots.takeFirst().toLower();
    // Any word other than "oui", or no word at all, means no.
    const auto oui = [&] { return !mots.isEmpty() && mots.first() == QLatin1String("oui"); };
    if (commande == QLatin1String("quitter") || commande == QLatin1String("q"))
        return false;
    if (commande == QLatin1String("aide")) {
        afficher(!mots.isEmpty() && mots.first() == QLatin1String("cles")
                     ? aideSortesCles()
                     : QString::fromUtf8(kAide));
    } else if (commande == QLatin1String("poser")) {
        QString erreur;
        const auto description = lireDescription(mots, &erreur);
        // fabriquerCle runs only on a parsed description; either way a null key leaves the reason
        // in `erreur`.
        std::shared_ptr<CleMemoire> cle =
            description ? fabriquerCle(*description, &erreur) : nullptr;
        if (!cle) {
            afficher(erreur);
            return true;
        }
        emulateur.poserCle(cle);
        afficher(QStringLiteral("Clé posée : %1").arg(cle->description()));
    } else if (commande == QLatin1String("retirer")) {
        emulateur.retirerCle();
        afficher(QStringLiteral("Clé retirée."));
    } else if (commande == QLatin1String("cle")) {
        // A posed key that is not a CleMemoire is reported the same way as no key, since only
        // CleMemoire contents can be shown.
        const auto cle = std::dynamic_pointer_cast<CleMemoire>(emulateur.cle());
        // The guard lives until the end of this branch, so contenuCle reads the key under the
        // emulator's lock.
        auto verrou = emulateur.verrouiller();
        afficher(cle ? contenuCle(*cle) : QStringLiteral("Aucune clé n'est posée."));
    } else if (commande == QLatin1String("panne")) {
        afficher(panne(emulateur, mots));
    } else if (commande == QLatin1String("pannes")) {
        emulateur.effacerPannes();
        afficher(QStringLiteral("Plus aucune panne."));
    } else if (commande == QLatin1String("version") && mots.size() == 2) {
        bool m = false;
        bool v = false;
        const int modele = mots[0].toInt(&m);
        const int version = mots[1].toInt(&v);
        if (!m || !v || modele < 0 || modele > 255 || version < 0 || version > 255) {
            afficher(QStringLiteral("Version invalide."));
            return true;
        }
        emulateur.definirVersion(modele, version);
        afficher(QStringLiteral("Version : %1").arg(emulateur.versionRapportee()));
    } else if (commande == QLatin1String("cadence")) {
        cadence = oui();
        emulateur.definirCadence(cadence);
        afficher(cadence ? QStringLiteral("Ligne cadencée à 19200 bauds.")
                         : QStringLiteral("Réponses à pleine vitesse."));
    } else if (commande == QLatin1String("trace")) {
        // Passing nullptr switches tracing off; this command prints no confirmation.
        emulateur.definirTrace(oui() ? std::function<void(const QString&)>(afficher) : nullptr);
    } else if (commande == QLatin1String("etat")) {
        afficher(etat(emulateur, cadence));
    } else {
        afficher(QStringLiteral("Commande inconnue (« aide » pour la liste)."));
    }
    return true;
}

// Without a prompt (input closed), serve until told to stop.
void attendreSignal() {
    // SIGINT and SIGTERM are blocked and then taken synchronously by sigwait, so the signal
    // returns here instead of ending the process. main can then stop the emulator and remove the
    // link.
    sigset_t signaux;
    sigemptyset(&signaux);
    sigaddset(&signaux, SIGINT);
    sigaddset(&signaux, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
    int recu = 0;
    sigwait(&signaux, &recu);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    Options options;
    if (!lireOptions(QCoreApplication::arguments(), options)) {
        std::fputs(kUsage, stderr);
        // Status 2 is a usage error; the start-up failures below return 1.
        return 2;
    }
    Emulateur emulateur(options.modele, options.version);
    // The line is paced at 19200 bauds unless --full-speed is given.
    emulateur.definirCadence(!options.pleineVitesse);
    if (options.trace)
        emulateur.definirTrace(afficher);
    QString erreur;
    if (!emulateur.demarrer(&erreur)) {
        std::fprintf(stderr, "Impossible d'ouvrir un pseudo-terminal : %s\n", qPrintable(erreur));
        return 1;
    }
    QString chemin = emulateur.cheminPeripherique();
    if (!options.lien.isEmpty()) {
        // Any file or link already at that path is removed first; otherwise QFile::link would fail
        // on it.
        QFile::remove(options.lien);
        if (!QFile::link(chemin, options.lien)) {
            std::fprintf(stderr, "Impossible de créer le lien %s\n", qPrintable(options.lien));
            return 1;
        }
        // From here on, the configuration hint shows the link rather than the pseudo-terminal
        // path, which can change between starts.
        chemin = options.lien;
    }
    afficher(QStringLiteral("Programmateur émulé, version %1, sur %2")
                 .arg(emulateur.versionRapportee(), emulateur.cheminPeripherique()));
    afficher(QStringLiteral("Dans Portiva.ini, section [Ports] : COM1=%1 (ou un autre numéro)")
                 .arg(chemin));
    afficher(QStringLiteral("« aide » pour les commandes."));

    // Kept here only so that etat can report the pacing; executer updates it on "cadence".
    bool cadence = !options.pleineVitesse;
    std::string ligne;
    bool continuer = true;
    while (continuer) {
        {
            // The prompt takes the same lock as afficher so trace lines cannot split it.
            std::lock_guard garde(sortieVerrou);
            std::cout << "progsim> " << std::flush;
        }
        // When input ends (for example stdin from /dev/null), the emulator keeps serving until a
        // signal arrives.
        if (!std::getline(std::cin, ligne)) {
            attendreSignal();
            break;
        }
        continuer = executer(emulateur, QString::fromStdString(ligne).trimmed(), cadence);
    }
    // The emulator is stopped before the link is removed, so the link never points to nothing
    // while the emulator is still serving.
    emulateur.arreter();
    if (!options.lien.isEmpty())
        QFile::remove(options.lien);
    return 0;
}
