// Lost keys: a recorded key or pass key declared lost (when, by whom, why), found again before it
// is replaced, and the replacement that cancels it at the doors; the manager's lost keys listed
// with their counts. Every declaration, finding and replacement writes its row in the change
// journal, in the transaction of the change. No widgets.
#pragma once

#include "store/Base.h"
#include "store/Resultat.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace perdues {

// A key of an apartment (a `Cles` row) or a pass key (a `Pass` row).
struct Cible {
    enum class Sorte { Cle, Passe };
    Sorte sorte = Sorte::Cle;
    qint32 id = 0;

    static Cible cle(qint32 idCle) { return {Sorte::Cle, idCle}; }
    static Cible passe(qint32 idPass) { return {Sorte::Passe, idPass}; }
    bool estPasse() const { return sorte == Sorte::Passe; }
};

// A loss not yet cancelled by a replacement.
struct Perte {
    qint32 id = 0;
    QString serie;       // the serial of the key lost
    QDateTime declaree;  // UTC
    QString declarant;   // the login of the manager who declared it
    QString commentaire; // may be empty
};

// The loss of `cible` still open (its key not yet replaced); none when it is not lost.
store::Resultat<std::optional<Perte>> perteOuverte(Cible cible,
                                                   const QSqlDatabase& db = store::base());

// Declares `cible` lost now by manager `idGest` (who must own it), with `commentaire` (trimmed;
// may be empty). Cause::Absente when the key's row no longer exists, Cause::Doublon when it is
// already lost. Gives the loss's identifier.
store::Resultat<qint32> declarer(Cible cible, qint32 idGest, const QString& commentaire,
                                 const QDateTime& quand = {});

// The key was found before its replacement: its loss is withdrawn. Cause::Absente when it has no
// open loss (found or replaced from another desk meanwhile).
store::Issue retrouver(Cible cible);

// Within the caller's transaction (holding the write lock), as the key `cible` is recorded with the
// serial `remplacante` in place of `remplacee`: closes the open loss of `remplacee`, if any, with
// the replacing serial and the date. Gives whether a loss was closed.
store::Resultat<bool> cloreParRemplacement(Cible cible, const QString& remplacee,
                                           const QString& remplacante,
                                           const QSqlDatabase& db = store::base());

// Within the transaction that records key `cible` with serial `serie` once it was programmed: its
// entry 10 as written (`entreeDix`; none when the caller does not know it, which leaves the
// recorded one), and the loss of `remplacee`, the recorded key it replaced (empty for none),
// closed.
store::Issue noterEnregistrement(Cible cible, const QString& serie,
                                 const std::optional<QString>& entreeDix, const QString& remplacee,
                                 const QSqlDatabase& db = store::base());

// A row of the lost keys list.
struct PerteListee {
    qint32 id = 0;
    Cible cible;
    qint32 idAppart = 0; // 0 for a pass key, or when the key's row is gone
    bool cleExiste = false;
    QString residence;
    QString cage;
    QString appart;
    QString passe; // the pass key's name
    QString serie;
    std::optional<int> type;
    std::optional<int> couleur;
    QDateTime declaree;
    QString declarant;
    QString commentaire;
    QString serieRemplacante; // empty while not replaced
    QDateTime remplacee;      // invalid while not replaced
    bool estRemplacee() const { return !serieRemplacante.isEmpty(); }
};
struct ListePertes {
    QList<PerteListee> lignes;
    int nonRemplacees = 0;
    int remplacees = 0;
};
// The lost keys of manager `idGest`: those not yet replaced, pass keys first, newest first; with
// `avecRemplacees` the replaced ones after them, newest replacement first. The counts are those
// of every loss of the manager, whatever is listed.
store::Resultat<ListePertes> lister(qint32 idGest, bool avecRemplacees);

} // namespace perdues
