// The program's database connections: one SQLite file or one database on a PostgreSQL server,
// opened once at start and shared by every screen. Every connection of the program, the schema
// tool and backup is made here.
#pragma once

#include "store/Emplacement.h"

#include <QSqlDatabase>
#include <QString>

namespace store {

// Name of the main connection; a second connection (printout, restore test) uses its own name.
inline constexpr const char* kConnexionPrincipale = "portiva";

// What opening a database file found.
enum class EtatBase {
    Ouverte,            // a sound database of this program, now open
    Absente,            // no file at the path
    Illisible,          // not a SQLite file, or the engine cannot open it at all
    Etrangere,          // a SQLite database of another program
    VersionPlusRecente, // made by a newer version of this program
    VersionAncienne,    // made by an older version: `portiva-base` brings it up to date
    Verrouillee,        // another program holds it locked
    LectureSeule,       // the file or its folder cannot be written
    Endommagee,         // fails the engine's integrity check
    Injoignable,        // the server refused the connection or did not answer
};

// The outcome of an opening: the state, and the engine's own words when it refused.
struct Diagnostic {
    EtatBase etat = EtatBase::Illisible;
    QString detail;
    explicit operator bool() const { return etat == EtatBase::Ouverte; }
};

enum class Acces {
    LectureEcriture, // an existing file, read and written
    LectureSeule,    // an existing file, only read (a backup being checked)
    Creation,        // read and written; a missing file is created, readable by its owner only
};

// How much of the file the opening checks: nothing, the engine's quick check (every page and
// record, without comparing indexes with their tables), or its full integrity check.
enum class Verification { Aucune, Rapide, Complete };

// The one connection factory: adds connection `nomConnexion` on the database `emplacement` and
// opens it, with the lock wait below. The connection is returned open or not; nothing about the
// database is checked. `motDePasse` is handed to SQLite's driver, which has none to check; a
// server's password comes from the client library's password file or service, never from here.
// On a server, `Acces::Creation` does not create the database itself (its owner does).
QSqlDatabase ouvrirConnexion(const Emplacement& emplacement, const QString& nomConnexion,
                             Acces acces, const QString& motDePasse = {});
QSqlDatabase ouvrirConnexion(const QString& chemin, const QString& nomConnexion, Acces acces,
                             const QString& motDePasse = {});

// Opens the database file at `chemin` under `nomConnexion` and says what it found: missing (the
// file is not created), not a SQLite file, another program's, a newer version's, locked,
// read-only, or damaged (with `verification`). The connection stays open only when the file is a
// sound database of this program that can be written.
Diagnostic ouvrirBase(const QString& chemin, const QString& motDePasse,
                      const QString& nomConnexion = kConnexionPrincipale,
                      Verification verification = Verification::Aucune);
// The same for any database: on a server, Injoignable when the connection fails (the server's
// words in `detail`), and no integrity check (the server keeps its own).
Diagnostic ouvrirBase(const Emplacement& emplacement, const QString& motDePasse,
                      const QString& nomConnexion = kConnexionPrincipale,
                      Verification verification = Verification::Aucune);

// The state of the database open as `db`: its schema, whether it can be written, and the
// integrity check asked for. `exigerSchema` false accepts an empty file or an older version
// (the schema tool brings those up to date).
Diagnostic diagnostiquer(const QSqlDatabase& db, Verification verification,
                         bool exigerSchema = true);

// Closes and removes the connection; harmless when it is not open.
void fermerBase(const QString& nomConnexion = kConnexionPrincipale);

// The main connection (invalid when closed); on a thread that holds a ConnexionDuFil, that
// thread's own connection to the same database.
QSqlDatabase base();
bool baseOuverte();

// A connection of the calling thread's own to the main database, for work that runs off the
// interface thread (a key's record, whose commit waits on the disk): while it lives, every
// statement that thread runs on base() goes through it. Made, used and destroyed on that thread;
// when the main connection is closed it stays closed, and statements on it fail.
class ConnexionDuFil {
public:
    ConnexionDuFil();
    ~ConnexionDuFil();
    ConnexionDuFil(const ConnexionDuFil&) = delete;
    ConnexionDuFil& operator=(const ConnexionDuFil&) = delete;

private:
    QString m_nom;
};

// Whether anything was written through the connection `db` since it was opened; a server's
// connection cannot say, and answers true. For the main connection, what the program's other
// connections to its database committed since it was opened counts too.
bool modifieeDepuisOuverture(const QSqlDatabase& db);
// A transaction on a connection other than the main one committed changes.
void noterEcritureHorsPrincipale();

// How long a statement waits for another program's lock before it fails, in milliseconds.
int attenteVerrou();
void definirAttenteVerrou(int millisecondes);
// The same wait for the connection `db` already open.
void reglerAttenteVerrou(const QSqlDatabase& db, int millisecondes);

// Creates an empty file at `chemin` readable and writable by its owner only; false when a file
// (or a link) is already there or it cannot be made.
bool creerFichierPrive(const QString& chemin);

} // namespace store
