// Verified backups kept in a folder: each one a copy of the whole database (the file through the
// engine's online backup, a server's database through its dump tool) checked before it takes its
// place, with a small manifest beside it, and older ones removed by a rotation that keeps the
// newest of each of the last days, weeks and months. No widget here: the screens and the
// command-line tool run it, on a thread of their own when they must not wait.
#pragma once

#include "store/Emplacement.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace store::sauvegardes {

// How many backups the rotation keeps: the newest of each of the last `jours` days, `semaines`
// weeks and `mois` months that have one (a backup may stand for all three).
struct Conservation {
    int jours = 7;
    int semaines = 4;
    int mois = 12;
    bool operator==(const Conservation&) const = default;
};
// "7,4,12" (days, weeks, months; commas, semicolons, slashes or blanks between them); an empty
// text gives the defaults. No value for anything else.
std::optional<Conservation> lireConservation(const QString& texte);

// What the manifest beside a backup says about it.
struct Manifeste {
    QString fichier;  // the backup's file name, in the same folder
    QDateTime moment; // when the copy was taken (UTC)
    QString versionProgramme;
    int versionSchema = 0;
    QString genre; // "SQLite" or "PostgreSQL"
    QMap<QString, qint64> lignes;
    QMap<QString, QString> journaux; // each journal table's last row as it was copied
    QString sha256;                  // of the whole backup file, in hexadecimal
    qint64 taille = 0;
    qint64 totalLignes() const;
};

// A backup of the folder whose manifest was read and whose file has the manifest's size.
struct Sauvegarde {
    QString chemin;
    Manifeste manifeste;
};

enum class Issue {
    Reussie,
    SourceIllisible,     // the database could not be opened or read
    CopieEchouee,        // the copy could not be written (full disk, folder refused, ...)
    VerificationEchouee, // the copy was written but failed its check: it was removed
};

struct Compte {
    Issue issue = Issue::CopieEchouee;
    QString chemin; // the verified backup, when it succeeded
    QString detail; // what failed, in the engine's or the tool's words
    explicit operator bool() const { return issue == Issue::Reussie; }
};

// Test hooks. `pendantCopie` runs after each slice of pages of a file's copy (the pages copied so
// far) and stops the copy when it returns false, as a full disk would; `apresCopie` runs on the
// written copy before it is checked.
struct Sondes {
    std::function<bool(int pages)> pendantCopie;
    std::function<void(const QString& copie)> apresCopie;
};

// The extension of a backup of that kind of database: "mdb" or "dump".
QString extension(const Emplacement& emplacement);

// Makes a verified backup of `emplacement` in `dossier` (made when missing), named after
// `moment`: copied beside its final name, counted table by table against the source within the
// same snapshot, reopened and checked, its manifest written, then both renamed into place. A copy
// that fails leaves nothing behind. Opens connections of its own, so that it may run on any
// thread.
Compte sauvegarder(const Emplacement& emplacement, const QString& motDePasse,
                   const QString& dossier,
                   const QDateTime& moment = QDateTime::currentDateTimeUtc(),
                   const Sondes& sondes = {});

// Checks the backup `fichier` against its manifest: the file's SHA-256, then the backup reopened
// (the engine's integrity check, or the dump's table of contents and mark row) and its rows
// counted per table. `manifeste` takes what the manifest says.
bool verifier(const QString& fichier, QString* detail = nullptr, Manifeste* manifeste = nullptr);

// The manifest beside `fichier`.
QString cheminManifeste(const QString& fichier);
std::optional<Manifeste> lireManifeste(const QString& fichier);

// The backups of `dossier` that have a manifest, newest first.
QList<Sauvegarde> lister(const QString& dossier);
// Whether `dossier` holds a backup taken on the local day `jour`.
bool sauvegardeDuJour(const QString& dossier, const QDate& jour);

// Which of `sauvegardes` (newest first) the rotation removes.
QList<Sauvegarde> aSupprimer(const QList<Sauvegarde>& sauvegardes, const Conservation& garder);
// Removes from `dossier` the backups beyond `garder`, with their manifests; returns how many.
int tourner(const QString& dossier, const Conservation& garder);

} // namespace store::sauvegardes
