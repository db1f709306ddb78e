// What a write of door codes records, taken when the write starts: the key, where its row goes
// and the attempt's journal row. The write, the record and every journal row of the attempt use
// only this, whatever the person clicks meanwhile. No widgets.
#pragma once

#include "keys/Journal.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The key being programmed.
struct CleCourante {
    QString serie;
    QString smuc;
    int type = 0;
    int couleur = 0;
    int hf = 0;
    qint32 autorisation = 0;
    qint32 plage = -1;
};

// A resident's key: updates key `idCle` (it keeps its apartment) or, when 0, adds a key to
// apartment `idAppart`; the duplicate test of the serial runs within stairwell `idCage`.
struct VersAppartement {
    qint32 idCle = 0;
    qint32 idAppart = 0;
    qint32 idCage = 0;
};
// A pass key: updates pass key `idPass` or, when 0, adds one to manager `idGest`, with its doors.
struct VersPasse {
    QString nom;
    qint32 idPass = 0;
    qint32 idGest = 0;
    QList<qint32> portes;
};
// A key brought up to date: its row stays as it is, only the attempt's journal row is written.
struct VersJournal {};
using Destination = std::variant<VersAppartement, VersPasse, VersJournal>;

struct Instantane {
    CleCourante cle;
    journal::Entree entree; // outcome "programmed"; the refusals copy it with their own
    Destination destination;
};

// How a write ended, for its screen to show. Every outcome but Refusee means the key kept the
// codes written; Doublon, NomPris, SeriePrise and RefusBase mean its row was not written.
enum class IssueEcriture { Refusee, Enregistree, Doublon, NomPris, SeriePrise, RefusBase };
struct FinEcriture {
    IssueEcriture issue = IssueEcriture::Refusee;
    qint32 id = 0;  // the key's or pass key's row, when recorded
    QString erreur; // the database's message, when it refused
};

// Records the key written, with its journal row, in one transaction; `entreeDix` is the serial
// its entry 10 holds now (the key it replaces), read back after the write. When the database
// refuses, the refusal gets a journal row of its own, in a transaction of its own, if the database
// still takes one.
FinEcriture enregistrerEcriture(const Instantane& instantane,
                                const std::optional<QString>& entreeDix = std::nullopt);

// Adds the journal row of an attempt that recorded no key, with outcome `aboutissement`.
store::Resultat<qint32> consignerTentative(const Instantane& instantane,
                                           journal::Aboutissement aboutissement);
