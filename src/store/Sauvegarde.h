// Backup and restore of the database, and the removal of what a stopped one left behind.
#pragma once

#include "store/Base.h"
#include "store/Emplacement.h"

#include <QString>
#include <QTemporaryFile>

#include <atomic>

namespace store {

// Writes a consistent copy of the database open as `db` (the file `cheminBase`) to `cible`,
// replacing an existing file there whole, readable and writable by its owner only. Refused when
// `cible` is the database itself or a file that may not be written. Removes stale temporary
// copies beside the target and beside the database first.
bool sauvegarderBase(const QSqlDatabase& db, const QString& cheminBase, const QString& cible);

// What a restore finds in `source` (full integrity check): `Ouverte` for a sound database of this
// program at the current version, the only kind a restore takes; `VersionAncienne` for a backup
// of an older version, which `portiva-base` brings up to date. Nothing is written.
EtatBase etatSauvegarde(const QString& source, const QString& motDePasse);
// Whether `source` is a sound database of this program that a restore may take.
bool baseRestaurable(const QString& source, const QString& motDePasse);

enum class Restauration {
    Reussie,
    SourceRefusee, // not a sound database of this program
    BaseOccupee,   // another program kept the database busy for the whole wait
    Echec,         // the engine refused the copy (full disk, ...); the database is unchanged
};

// What a restore under way is doing, written by the thread that restores and read by another.
struct SuiviRestauration {
    // The restore waits for another desk's transaction to end (for at most the lock wait).
    std::atomic<bool> attend{false};
};

// Replaces the content of the database file `cheminBase` by that of the backup `source`, through
// the engine's online backup: the copy takes the database's write lock, waits up to `attenteMs`
// for other programs' transactions to end, and is written in one transaction. Another program
// with the file open then reads the restored data; the file is never replaced under it. The
// caller closes its own connections to `cheminBase` first. Every connection it uses is its own,
// made on the calling thread: it may run on a thread of its own.
Restauration restaurerBase(const QString& source, const QString& cheminBase,
                           const QString& motDePasse, int attenteMs = attenteVerrou(),
                           SuiviRestauration* suivi = nullptr);

// The same for any database, the file or the server's that `emplacement` names (open as `db` when
// a file). A server's backup is the server tool's custom-format dump, written beside `cible`
// first and put in its place once whole. `detail` takes the tool's own words when it failed.
bool sauvegarderBase(const QSqlDatabase& db, const Emplacement& emplacement, const QString& cible,
                     QString* detail = nullptr);
// What a restore of `emplacement` finds in the backup `source`: on a server, `Ouverte` for a dump
// it may take, else `Etrangere` with the reason in `detail`.
EtatBase etatSauvegarde(const QString& source, const Emplacement& emplacement,
                        const QString& motDePasse, QString* detail = nullptr);
// Whether `source` is a backup that a restore of `emplacement` may take, and why not in `detail`.
bool baseRestaurable(const QString& source, const Emplacement& emplacement,
                     const QString& motDePasse, QString* detail = nullptr);
// Replaces the content of `emplacement` by the backup `source`; on a server, in one transaction
// of the server, so that a restore that fails leaves the database as it was. Either store waits
// for other desks' transactions for at most the lock wait, then answers `BaseOccupee`.
Restauration restaurerBase(const QString& source, const Emplacement& emplacement,
                           const QString& motDePasse, QString* detail = nullptr,
                           SuiviRestauration* suivi = nullptr);

// Removes, from `dossier`, temporary copies and their journals of this program's own naming that
// no running copy owns any more: those of a process of this computer that has ended, and any
// left unchanged for an hour.
void supprimerRestes(const QString& dossier);

// The name pattern of those temporary copies, for a file beside `cible`.
QString modeleCopieTemporaire(const QString& cible);

// An empty file beside `cible`, of that pattern, readable by its owner only, for a copy that
// takes the target's place once whole: removed (with what the engine wrote beside it) unless it
// did.
class CopieAPart {
public:
    explicit CopieAPart(const QString& cible);
    ~CopieAPart();
    CopieAPart(const CopieAPart&) = delete;
    CopieAPart& operator=(const CopieAPart&) = delete;

    bool pret() const { return m_pret; }
    QString chemin() const { return m_fichier.fileName(); }
    // Forces the copy to the disk, then renames it over the target in one step.
    bool remplacerCible();

private:
    QString m_cible;
    QTemporaryFile m_fichier;
    bool m_pret = false;
};

} // namespace store
