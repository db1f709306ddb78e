// portiva-base [BASE]: creates an empty database of the current schema (a file readable by its
// owner only), or checks the integrity of an existing database of the program and brings it up to
// the current schema. BASE is a file or a PostgreSQL URI (postgresql://user@server:port/database;
// the database must exist, its tables are made here). Without BASE: the database that Portiva.ini
// beside this command names, found as the program finds it (in the user's data folder for an
// installed program). Exit status 0 on success, 1 on failure (what was found is said on standard
// error), 2 on a usage error.
//
// portiva-base --copy SOURCE TARGET: copies the whole database SOURCE into the empty TARGET
// (store/CopieBase), to move a site from a file to a server or back.
//
// portiva-base --export-keys RESIDENCE_ID FILE [BASE]: writes the CSV file of the residence's keys
// (as the residence screen exports it) from the configured database, or from BASE.
//
// portiva-base --import-apartments [--dry-run] RESIDENCE_ID FILE [BASE]: imports the apartments
// and keys of the CSV file FILE into the residence's stairwell, as the residence screen does; with
// --dry-run, prints what the import would do and writes nothing.
//
// portiva-base --backup [FOLDER [BASE]]: a verified backup of the configured database (or BASE), as
// the program makes it each day, into FOLDER or the configured folder, then the rotation of that
// folder.
// portiva-base --verify-backup FILE: checks a backup against the manifest beside it.
#include "keys/ExportCles.h"
#include "registry/ImportAppartements.h"
// portiva-base --verify [BASE] [--backup FILE]: walks the chain of both journals and reports the
// first row that does not match (exit status 1); with a backup, also checks that the database
// still holds the last row of each journal of the backup (rows removed at the end).
//
// portiva-base --reset-password IDENTIFIER [BASE]: sets a new password for the manager account
// IDENTIFIER, typed twice on the terminal without echo, or read from the first line of standard
// input when that is not a terminal. Whoever may open the database may do this: it is the way
// back in for a manager who forgot the password.
#include "keys/ExportCles.h"
#include "registry/ImportAppartements.h"
#include "shell/Comptes.h"
#include "shell/Declaration.h"
#include "shell/Demarrage.h"
#include "shell/Fichiers.h"
#include "shell/SauvegardeAuto.h"
#include "store/Base.h"
#include "store/CopieBase.h"
#include "store/JournalModifs.h"
#include "store/Journaux.h"
#include "store/Requete.h"
#include "store/SauvegardesAuto.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <iostream>
#include <optional>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {
QString raison(const store::Diagnostic& d) {
    switch (d.etat) {
    case store::EtatBase::Verrouillee:
        // The lock's own words when it was waited for: another portiva-base or a desk held it.
        return d.detail.trimmed().isEmpty()
                   ? QStringLiteral("locked by another program")
                   : QStringLiteral("locked by another program for the whole wait (%1); nothing "
                                    "was changed, try again once it has finished")
                         .arg(d.detail.trimmed());
    case store::EtatBase::LectureSeule:
        return QStringLiteral("read-only (the file or its folder cannot be written)");
    case store::EtatBase::Endommagee:
        return QStringLiteral("damaged, fails the integrity check (%1); restore a backup")
            .arg(d.detail);
    case store::EtatBase::VersionPlusRecente:
        return QStringLiteral("made by a newer version of the program");
    case store::EtatBase::Etrangere:
        return QStringLiteral("not a database of this program");
    case store::EtatBase::VersionAncienne:
        return QStringLiteral("made by an older version of the program; run portiva-base FILE "
                              "to bring it up to date");
    case store::EtatBase::Absente:
        return QStringLiteral("no such file");
    case store::EtatBase::Injoignable:
        return QStringLiteral("cannot connect to the server (%1)").arg(d.detail.trimmed());
    default:
        return QStringLiteral("cannot be opened as a database (%1)").arg(d.detail);
    }
}

// The database Portiva.ini names; false for a section Base the program does not know.
bool baseConfiguree(store::Emplacement* emplacement, QTextStream& erreur) {
    const QString ini = cheminApplication(QStringLiteral("Portiva.ini"));
    if (lireEmplacementBase(ini, emplacement))
        return true;
    erreur << "portiva-base: " << ini
           << ": section Base: Type must be SQLite or PostgreSQL, Port a port number\n";
    return false;
}

// What messages name the database by: the file, or the server and database (never a password).
QString nomBase(const store::Emplacement& e) {
    return e.estServeur() ? e.description() : e.chemin;
}

const char* const kUsage = "usage: portiva-base [BASE]\n"
                           "       portiva-base --export-keys RESIDENCE_ID FICHIER_CSV [BASE]\n"
                           "       portiva-base --import-apartments [--dry-run] RESIDENCE_ID "
                           "FICHIER_CSV [BASE]\n"
                           "       portiva-base --copy SOURCE CIBLE\n"
                           "       portiva-base --backup [DOSSIER [BASE]]\n"
                           "       portiva-base --verify-backup FICHIER\n"
                           "       portiva-base --reset-password IDENTIFIANT [BASE]\n"
                           "       portiva-base --verify [BASE] [--backup SAUVEGARDE]\n"
                           "       portiva-base --help\n";

const char* const kAide =
    "\n"
    "Without option: creates an empty database of the current schema at BASE, or checks an\n"
    "existing one and brings an older one up to date (without BASE, the one Portiva.ini names).\n"
    "--export-keys: writes a residence's keys as CSV, as the residence screen exports them.\n"
    "--import-apartments: imports apartments and keys from a CSV file (the export's columns, in\n"
    "  French or English) into the residence, every accepted row or nothing; prints the rows\n"
    "  refused. --dry-run prints the preview of every row and writes nothing.\n"
    "  Exit status: 0 every row accepted (and written), 1 the file or the database refused or,\n"
    "  with --dry-run, a row would be refused, 3 written with some rows refused.\n"
    "--copy: copies every row of SOURCE, identifiers kept, into CIBLE, which must be empty (a\n"
    "  missing file, a server database without tables, or one just made by portiva-base); one\n"
    "  transaction, the rows counted per table before it commits: nothing is kept on failure.\n"
    "--backup: a verified backup of BASE or of the database Portiva.ini names (copied, reopened,\n"
    "  checked, its rows counted per table, a manifest beside it) into DOSSIER or the folder of\n"
    "  section Sauvegarde, then the older backups beyond Garder removed (for a nightly job).\n"
    "--verify-backup: checks a backup against its manifest (SHA-256, integrity, rows).\n"
    "--verify: walks the chain of hashes of both journals (keys, changes) and names the first\n"
    "  row that was changed or removed outside the program (exit status 1). With --backup, also\n"
    "  checks that BASE still holds the last row of each journal of the backup SAUVEGARDE (an\n"
    "  SQLite file): rows removed at the end of a journal show only against such a record.\n"
    "--reset-password: sets a new password (4 to 8 characters) for the manager account\n"
    "  IDENTIFIANT, asked twice on the terminal without echo, or read from the first line of\n"
    "  standard input when it is not a terminal; clears the wait after wrong passwords. Whoever\n"
    "  may open the database may do this: keep the database file (or the server's account)\n"
    "  to the people who may reset a manager's password.\n"
    "\n"
    "BASE, SOURCE and CIBLE name a database: an SQLite file, or a PostgreSQL database as\n"
    "  postgresql://USER@SERVER:PORT/DATABASE  (also ?host=SOCKET_FOLDER, ?service=NAME,\n"
    "  ?sslmode=MODE; what is left out comes from PGHOST, PGPORT, PGUSER, ...).\n"
    "The password is never given on the command line: the PostgreSQL client reads it from the\n"
    "user's password file (~/.pgpass or PGPASSFILE) or service file. The server's database must\n"
    "exist; its tables are made here.\n"
    "Exit status: 0 success, 1 failure (the reason on standard error), 2 usage error.\n";

// Copies the database `source` into `cible`, both named as on the command line.
int copier(const QString& source, const QString& cible, QTextStream& erreur) {
    const store::Emplacement depart = store::Emplacement::depuisArgument(source);
    const store::Emplacement arrivee = store::Emplacement::depuisArgument(cible);
    QString pourquoi;
    if (store::copierBase(depart, arrivee, &pourquoi) != store::IssueCopie::Reussie) {
        erreur << "portiva-base: " << pourquoi << "\n";
        return 1;
    }
    QTextStream(stdout) << "Base copiée : " << nomBase(depart) << " -> " << nomBase(arrivee)
                        << "\n";
    return 0;
}

// Exports the keys of residence `args[2]` to `args[3]`, from the database `args[4]` or the
// configured one, which is only read.
int exporterCles(const QStringList& args, QTextStream& erreur) {
    bool nombre = false;
    const qint32 idRes = args.at(2).toInt(&nombre);
    if (!nombre || idRes <= 0) {
        erreur << kUsage;
        return 2;
    }
    store::Emplacement emplacement;
    if (args.size() == 5) {
        emplacement = store::Emplacement::depuisArgument(args.at(4));
    } else {
        choisirDossierApplication(false);
        if (!baseConfiguree(&emplacement, erreur))
            return 1;
    }
    const store::Diagnostic d = store::ouvrirBase(emplacement, {});
    if (!d) {
        erreur << "portiva-base: " << nomBase(emplacement) << ": " << raison(d) << "\n";
        return 1;
    }
    const auto existe =
        store::existe(QStringLiteral("SELECT 1 FROM Residence WHERE ID = ?"), {idRes});
    QString pourquoi;
    if (!existe)
        pourquoi = existe.erreur();
    else if (!*existe)
        pourquoi = QStringLiteral("no residence %1").arg(idRes);
    else if (!exportcles::exporterCles(idRes, args.at(3), &pourquoi) && pourquoi.isEmpty())
        pourquoi = QStringLiteral("the file could not be written");
    store::fermerBase();
    if (!pourquoi.isEmpty()) {
        erreur << "portiva-base: " << pourquoi << "\n";
        return 1;
    }
    return 0;
}
// The database named by `argument`, or the configured one when it is empty.
bool emplacementDemande(const QString& argument, store::Emplacement* emplacement,
                        QTextStream& erreur) {
    if (!argument.isEmpty()) {
        *emplacement = store::Emplacement::depuisArgument(argument);
        return true;
    }
    choisirDossierApplication(false);
    return baseConfiguree(emplacement, erreur);
}

// One line of standard input; on a terminal after `invite` on standard error, without echo.
std::optional<QString> lireMotDePasse(const char* invite) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios avant{};
    if (terminal) {
        std::cerr << invite << std::flush;
        if (::tcgetattr(STDIN_FILENO, &avant) == 0) {
            termios masque = avant;
            masque.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &masque);
        }
    }
    std::string ligne;
    const bool lue = static_cast<bool>(std::getline(std::cin, ligne));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &avant);
        std::cerr << "\n";
    }
    if (!lue)
        return std::nullopt;
    if (!ligne.empty() && ligne.back() == '\r')
        ligne.pop_back();
    return QString::fromStdString(ligne);
}

// The new password: typed twice on a terminal, else the first line of standard input.
std::optional<QString> nouveauMotDePasse(QTextStream& erreur) {
    const std::optional<QString> motDePasse = lireMotDePasse("Nouveau mot de passe : ");
    if (!motDePasse) {
        erreur << "portiva-base: no password was given\n";
        return std::nullopt;
    }
    if (motDePasse->size() < kLongueurMinMotDePasse ||
        motDePasse->size() > kLongueurMaxMotDePasse) {
        erreur << "portiva-base: the password must have " << kLongueurMinMotDePasse << " to "
               << kLongueurMaxMotDePasse << " characters\n";
        return std::nullopt;
    }
    if (::isatty(STDIN_FILENO) == 1 &&
        lireMotDePasse("Confirmez le mot de passe : ") != motDePasse) {
        erreur << "portiva-base: the two passwords differ; nothing was changed\n";
        return std::nullopt;
    }
    return motDePasse;
}

// Sets a new password for the account `args[2]` of the database `args[3]` or the configured one.
int reinitialiser(const QStringList& args, QTextStream& erreur) {
    // Cleaned as the login screen cleans what is typed.
    const QString identifiant = NettoieChaine(args.at(2));
    if (identifiant.isEmpty()) {
        erreur << kUsage;
        return 2;
    }
    store::Emplacement emplacement;
    if (!emplacementDemande(args.value(3), &emplacement, erreur))
        return 1;
    const store::Diagnostic d = store::ouvrirBase(emplacement, {});
    if (!d) {
        erreur << "portiva-base: " << nomBase(emplacement) << ": " << raison(d) << "\n";
        return 1;
    }
    const std::optional<QString> motDePasse = nouveauMotDePasse(erreur);
    // The change journal names the system account that reset the password.
    store::modifs::definirAuteur(
        0,
        QStringLiteral("portiva-base (%1)").arg(qEnvironmentVariable("USER", QStringLiteral("?"))));
    const store::Issue fait = motDePasse ? reinitialiserMotDePasse(identifiant, *motDePasse)
                                         : store::Issue(store::refusBase({}));
    store::fermerBase();
    if (!motDePasse)
        return 1;
    if (!fait) {
        erreur << "portiva-base: ";
        if (fait.cause() == store::Cause::Absente)
            erreur << "no manager account is named " << identifiant;
        else if (fait.cause() == store::Cause::Doublon)
            erreur << "several manager accounts are named " << identifiant
                   << "; nothing was changed";
        else
            erreur << fait.erreur();
        erreur << "\n";
        return 1;
    }
    QTextStream(stdout) << "Mot de passe changé : " << identifiant << "\n";
    return 0;
}
// Walks both journals of `db`; false (with what is wrong on `sortie`) when a chain is broken.
bool verifierChaines(const QSqlDatabase& db, QTextStream& sortie, QTextStream& erreur,
                     bool* lisible) {
    bool intacts = true;
    for (const QString& journal : store::schema::journaux()) {
        const auto v = store::journaux::verifier(journal, 0, db);
        if (!v) {
            erreur << "portiva-base: " << journal << ": " << v.erreur() << "\n";
            *lisible = false;
            return false;
        }
        if (*v) {
            sortie << journal << " : " << v->lignes << " lignes, chaîne intacte";
            if (!v->derniere.isEmpty())
                sortie << ", dernière empreinte " << v->derniere;
            sortie << "\n";
        } else {
            sortie << journal << " : la ligne " << v->premiereFausse
                   << " ne correspond pas à son empreinte (modifiée, retirée ou déplacée)\n";
            intacts = false;
        }
    }
    return intacts;
}

// Whether the database still holds the last row of each journal of the backup file `chemin`.
bool comparerSauvegarde(const QString& chemin, QTextStream& sortie, QTextStream& erreur,
                        bool* lisible) {
    const QString connexion = QStringLiteral("portiva-verification");
    bool complets = true;
    {
        const QSqlDatabase sauvegarde =
            store::ouvrirConnexion(chemin, connexion, store::Acces::LectureSeule);
        for (const QString& journal : store::schema::journaux()) {
            const auto derniere = store::journaux::derniereEmpreinte(journal, sauvegarde);
            const auto presente = derniere && !derniere->isEmpty()
                                      ? store::journaux::contientEmpreinte(journal, *derniere)
                                      : store::Resultat<bool>(true);
            if (!derniere || !presente) {
                erreur << "portiva-base: " << chemin << ": "
                       << (derniere ? presente.erreur() : derniere.erreur()) << "\n";
                *lisible = false;
                complets = false;
                break;
            }
            if (!*presente) {
                sortie << journal << " : la dernière ligne de la sauvegarde (" << *derniere
                       << ") n'est plus dans la base : des lignes ont été retirées\n";
                complets = false;
            }
        }
    }
    store::fermerBase(connexion);
    return complets;
}

// Checks the journals of the database `args` names (or the configured one), against a backup
// when `--backup FILE` is given.
int verifier(const QStringList& args, QTextStream& erreur) {
    QStringList restants = args.mid(2);
    QString sauvegarde;
    if (const qsizetype i = restants.indexOf(QStringLiteral("--backup")); i >= 0) {
        if (i + 1 >= restants.size()) {
            erreur << kUsage;
            return 2;
        }
        sauvegarde = restants.at(i + 1);
        restants.remove(i, 2);
    }
    if (restants.size() > 1) {
        erreur << kUsage;
        return 2;
    }
    store::Emplacement emplacement;
    if (!emplacementDemande(restants.value(0), &emplacement, erreur))
        return 1;
    const store::Diagnostic d = store::ouvrirBase(emplacement, {});
    if (!d) {
        erreur << "portiva-base: " << nomBase(emplacement) << ": " << raison(d) << "\n";
        return 1;
    }
    QTextStream sortie(stdout);
    bool lisible = true;
    bool intacts = verifierChaines(store::base(), sortie, erreur, &lisible);
    if (lisible && !sauvegarde.isEmpty())
        intacts = comparerSauvegarde(sauvegarde, sortie, erreur, &lisible) && intacts;
    store::fermerBase();
    return intacts ? 0 : 1;
}

// Backs the configured database, or `args[3]`, up into `args[2]` or the configured folder.
int sauvegarder(const QStringList& args, QTextStream& erreur) {
    choisirDossierApplication(false);
    Declaration& d = etat();
    d.CheminIni = cheminApplication(QStringLiteral("Portiva.ini"));
    if (!baseConfiguree(&d.EmplacementBase, erreur))
        return 1;
    if (args.size() == 4)
        d.EmplacementBase = store::Emplacement::depuisArgument(args.at(3));
    d.CheminBase = d.EmplacementBase.chemin;
    d.MotDePasseBase =
        LireIni(d.CheminIni, QStringLiteral("System"), QStringLiteral("MotDePasseBase"), {}, false);
    const ReglagesSauvegarde reglages = lireReglagesSauvegarde();
    const QString dossier =
        args.size() >= 3 ? QFileInfo(args.at(2)).absoluteFilePath() : reglages.dossier;
    const store::sauvegardes::Compte compte =
        store::sauvegardes::sauvegarder(d.EmplacementBase, d.MotDePasseBase, dossier);
    if (!compte) {
        erreur << "portiva-base: backup of " << nomBase(d.EmplacementBase)
               << " failed: " << compte.detail << "\n";
        return 1;
    }
    QTextStream(stdout) << "Sauvegarde vérifiée : " << compte.chemin << "\n";
    if (!reglages.garder) {
        erreur << "portiva-base: section Sauvegarde: Garder=" << reglages.texteGarder
               << " is not three numbers (days,weeks,months): no older backup removed\n";
        return 1;
    }
    store::sauvegardes::tourner(dossier, *reglages.garder);
    return 0;
}

int verifierSauvegarde(const QString& fichier, QTextStream& erreur) {
    QString detail;
    store::sauvegardes::Manifeste m;
    if (!store::sauvegardes::verifier(fichier, &detail, &m)) {
        erreur << "portiva-base: " << detail << "\n";
        return 1;
    }
    QTextStream(stdout) << "Sauvegarde vérifiée : " << fichier << " ("
                        << m.moment.toLocalTime().toString(Qt::ISODate) << ", " << m.totalLignes()
                        << " lignes, schéma " << m.versionSchema << ")\n";
    return 0;
}

// Opens the database `args[base]` when given, else the configured one; false with the reason on
// `erreur`.
bool ouvrir(const QStringList& args, qsizetype base, QTextStream& erreur) {
    store::Emplacement emplacement;
    if (args.size() > base) {
        emplacement = store::Emplacement::depuisArgument(args.at(base));
    } else {
        choisirDossierApplication(false);
        if (!baseConfiguree(&emplacement, erreur))
            return false;
    }
    const store::Diagnostic d = store::ouvrirBase(emplacement, {});
    if (!d) {
        erreur << "portiva-base: " << nomBase(emplacement) << ": " << raison(d) << "\n";
        return false;
    }
    return true;
}

// The residence's manager, who the journal rows of the imported keys name.
store::Resultat<qint32> gestionnaireDe(qint32 idRes) {
    return store::lireLigne<qint32>(QStringLiteral("SELECT IDGEST FROM Residence WHERE ID = ?"),
                                    {idRes},
                                    [](const store::Requete& q) { return q.entier("IDGEST"); });
}

// Previews or imports the file into residence `idRes`, the database open.
int importerDans(qint32 idRes, const QString& chemin, bool essai, QTextStream& erreur) {
    const auto gestionnaire = gestionnaireDe(idRes);
    if (!gestionnaire) {
        erreur << "portiva-base: "
               << (gestionnaire.cause() == store::Cause::Absente
                       ? QStringLiteral("no residence %1").arg(idRes)
                       : gestionnaire.erreur())
               << "\n";
        return 1;
    }
    const auto cage = importappart::cageDeLaResidence(idRes);
    const auto fichier = importappart::lireFichier(chemin);
    if (!cage || !fichier) {
        erreur << "portiva-base: " << (!cage ? cage.erreur() : chemin + ": " + fichier.erreur())
               << "\n";
        return 1;
    }
    QTextStream sortie(stdout);
    const auto apercu = importappart::analyser(*fichier, idRes, *cage);
    if (!apercu) {
        erreur << "portiva-base: " << apercu.erreur() << "\n";
        return 1;
    }
    if (essai) {
        sortie << importappart::apercuTexte(*apercu);
        return apercu->refusees == 0 ? 0 : 1;
    }
    const auto bilan =
        importappart::importer(*fichier, idRes, *cage, {*gestionnaire, "portiva-base"});
    if (!bilan) {
        erreur << "portiva-base: nothing imported: " << bilan.erreur() << "\n";
        return 1;
    }
    for (const importappart::LigneImport& l : bilan->verifie.lignes) {
        if (importappart::estRefusee(l.statut))
            erreur << "Ligne " << l.source.ligne << " : " << importappart::texteStatut(l) << "\n";
    }
    sortie << "Appartements créés : " << bilan->appartements << " ; clés créées : " << bilan->cles
           << " ; lignes refusées : " << bilan->refusees << "\n";
    return bilan->refusees == 0 ? 0 : 3;
}

int importerAppartements(QStringList args, QTextStream& erreur) {
    const bool essai = args.removeAll(QStringLiteral("--dry-run")) > 0;
    bool nombre = false;
    const qint32 idRes = args.size() >= 4 ? args.at(2).toInt(&nombre) : 0;
    if (!nombre || idRes <= 0 || args.size() > 5) {
        erreur << kUsage;
        return 2;
    }
    if (!ouvrir(args, 4, erreur))
        return 1;
    const int statut = importerDans(idRes, args.at(3), essai, erreur);
    store::fermerBase();
    return statut;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream erreur(stderr);
    const QStringList args = app.arguments();
    if (args.size() == 2 &&
        (args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h"))) {
        QTextStream(stdout) << kUsage << kAide;
        return 0;
    }
    if (args.size() >= 2 && args.at(1) == QLatin1String("--copy")) {
        if (args.size() != 4) {
            erreur << kUsage;
            return 2;
        }
        return copier(args.at(2), args.at(3), erreur);
    }
    if (args.size() >= 2 && args.at(1) == QLatin1String("--export-keys")) {
        if (args.size() < 4 || args.size() > 5) {
            erreur << kUsage;
            return 2;
        }
        return exporterCles(args, erreur);
    }
    if (args.size() >= 2 && args.at(1) == QLatin1String("--verify"))
        return verifier(args, erreur);
    if (args.size() >= 2 && args.at(1) == QLatin1String("--reset-password")) {
        if (args.size() < 3 || args.size() > 4) {
            erreur << kUsage;
            return 2;
        }
        return reinitialiser(args, erreur);
    }
    if (args.size() >= 2 && args.at(1) == QLatin1String("--import-apartments"))
        return importerAppartements(args, erreur);
    if (args.size() >= 2 && args.at(1) == QLatin1String("--backup")) {
        if (args.size() > 4) {
            erreur << kUsage;
            return 2;
        }
        return sauvegarder(args, erreur);
    }
    if (args.size() >= 2 && args.at(1) == QLatin1String("--verify-backup")) {
        if (args.size() != 3) {
            erreur << kUsage;
            return 2;
        }
        return verifierSauvegarde(args.at(2), erreur);
    }
    // An option this command does not know is refused, never taken for a database's name (a
    // database file whose name starts with "-" is named as ./-name).
    if (args.size() > 2 || (args.size() == 2 && args.at(1).startsWith(QLatin1Char('-')))) {
        erreur << kUsage;
        return 2;
    }
    store::Emplacement emplacement;
    if (args.size() == 2) {
        emplacement = store::Emplacement::depuisArgument(args.at(1));
    } else {
        choisirDossierApplication(false);
        if (!baseConfiguree(&emplacement, erreur))
            return 1;
    }
    bool existait = QFileInfo::exists(emplacement.chemin);
    if (emplacement.estServeur()) {
        // A server database "exists" for this message once it holds the program's tables.
        const store::Diagnostic avant = store::ouvrirBase(emplacement, {}, "portiva-avant");
        store::fermerBase(QStringLiteral("portiva-avant"));
        existait = avant || avant.etat == store::EtatBase::VersionAncienne;
    }
    const store::Diagnostic d = store::schema::creerOuMettreAJour(emplacement);
    if (!d) {
        erreur << "portiva-base: " << nomBase(emplacement) << ": " << raison(d) << "\n";
        return 1;
    }
    QTextStream(stdout) << (existait ? "Base à jour : " : "Base créée : ") << nomBase(emplacement)
                        << "\n";
    return 0;
}
