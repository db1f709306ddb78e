// The chain of the two journals (key programming and changes): rows are only ever added, each
// carrying the hash of its own content and of the row before it, so that a row changed, removed
// from the middle or put in another order no longer matches, even once the store's refusal of
// changes has been taken off by someone who opens the database with another tool. Rows removed at
// the end are found against a hash recorded elsewhere (a backup's, an export's).
#pragma once

#include "store/Base.h"
#include "store/Requete.h"
#include "store/Resultat.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace store::journaux {

// The hash of a row: SHA-256, as lowercase hexadecimal text, of the previous row's hash (empty for
// the first row) and of `valeurs`, the row's values as text in the order of
// schema::colonnesChainees, each preceded by its length.
QString empreinte(const QString& precedente, const QStringList& valeurs);

// The hash of a row of journal `table` holding `colonnes` (the others at their default values)
// after a row whose hash is `precedente`: for a writer that inserts many rows itself.
QString empreinteLigne(const QString& table, const QString& precedente, const Colonnes& colonnes);

// Inserts a row into journal `table` with its hash and gives its identifier, within the caller's
// transaction, which must hold the write lock so that no other row comes between the one read as
// the last and the new one. Columns left out take their default values.
Resultat<qint32> inserer(const QString& table, const Colonnes& colonnes,
                         const QSqlDatabase& db = base());

// The hash of the last row of `table`; empty text for an empty journal.
Resultat<QString> derniereEmpreinte(const QString& table, const QSqlDatabase& db = base());

struct Verification {
    qint64 lignes = 0;         // rows read
    qint32 premiereFausse = 0; // identifier of the first row whose hash does not match; 0 if none
    QString derniere;          // the hash of the last row read
    explicit operator bool() const { return premiereFausse == 0; }
};

// Walks the chain of `table`: every row from the first, or only the last `dernieres` rows (each
// checked against the one before it).
Resultat<Verification> verifier(const QString& table, int dernieres = 0,
                                const QSqlDatabase& db = base());

// Whether a row of `table` has the hash `empreinte` (a hash recorded by a backup or an export):
// false when the rows up to it were removed.
Resultat<bool> contientEmpreinte(const QString& table, const QString& empreinte,
                                 const QSqlDatabase& db = base());

// Gives every row of `table` its hash, in identifier order: the upgrade that starts the chain of
// a journal that had rows before.
bool chainerLignesExistantes(const QSqlDatabase& db, const QString& table);

} // namespace store::journaux
