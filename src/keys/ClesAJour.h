// Keys out of date: what each key should hold (its authorisation's door codes, or its pass key
// doors' codes) against what its last verified programming left in it, and the keys whose door
// codes no longer match. Computed from the data at each call, never kept: a door, an
// authorisation or a central unit changed, a key written again, and the next call says so.
//
// A code that belongs to no central unit of the database, and that this program did not write
// into the key, is foreign (another system's door): it never makes a key out of date, and an
// update keeps it in the key.
#pragma once

#include "keys/EcritureCanons.h"
#include "keys/Journal.h"
#include "store/Resultat.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace clesAJour {

// Door codes: those of the proximity memory and those of the radio record.
struct Codes {
    QStringList prox;
    QStringList hf;
};

// What a key held after one of its verified programmings (a journal row), and which of those
// codes this program wrote (they are this system's even when their central unit is gone).
struct Contenu {
    Codes detenus;
    Codes ecrits;
};
// Whether journal outcome `code` left the key holding what the row says (written and read back).
bool estVerifiee(const QString& code);
// The content a verified row of the journal leaves in the key. A programming adds its codes to
// those the key held; an update leaves exactly its codes and the foreign codes it kept
// (`codesBase`: the codes of the database's central units among those the key held before).
Contenu contenuApres(const journal::Entree& ligne, const QSet<QString>& codesBase);

// The codes to add and to remove for a key to hold `attendus`; codes neither in `codesBase` nor
// written by this program (`contenu.ecrits`) are left alone. A key without radio part has no
// radio record to compare.
struct Ecart {
    Codes aAjouter;
    Codes aRetirer;
    bool vide() const {
        return aAjouter.prox.isEmpty() && aAjouter.hf.isEmpty() && aRetirer.prox.isEmpty() &&
               aRetirer.hf.isEmpty();
    }
};
Ecart ecart(const Codes& attendus, const Contenu& contenu, const QSet<QString>& codesBase,
            bool radio);

// What an update writes into the proximity memory: the codes the key should hold, then the
// foreign codes among those read from it (`lus`), in the order the key holds them. Refused (with
// the counts of the limit's message) when that is more than ten codes.
Fusion listeMiseAJour(const QStringList& attendus, const QStringList& etrangers);
// The foreign codes among `lus`: neither a code of `codesBase` nor one this program wrote.
QStringList etrangers(const CanonsLus& lus, const QSet<QString>& codesBase,
                      const QStringList& ecrits);

// A key out of date, as the list shows it.
struct CleAMettreAJour {
    qint32 idCle = 0;  // an apartment key's row
    qint32 idPass = 0; // or a pass key's
    QString serie;
    int type = 0;
    qint32 idRes = 0;
    QString residence;
    qint32 idCage = 0;
    QString cage;
    qint32 idAppart = 0;
    QString appart;
    QString pass;               // the pass key's name
    qint32 idAutoris = 0;       // the apartment key's authorisation
    QStringList portesAAjouter; // door names (a code when no door has it any more)
    QStringList portesARetirer;
    QDateTime derniereProgrammation; // UTC
    Codes attendus;                  // what the key should hold
    QStringList ecrits;              // proximity codes this program wrote at its last programming
    bool estPasse() const { return idPass != 0; }
};

// The manager's keys out of date: apartment keys by residence, stairwell and apartment, then the
// pass keys by name. A key never programmed and verified by this program is not listed: what it
// holds is not known.
store::Resultat<QList<CleAMettreAJour>> clesAMettreAJour(qint32 idGest);
// How many keys of residence `idRes` are out of date.
store::Resultat<int> nombreDansResidence(qint32 idRes);
// How many keys are out of date among residence `idRes`'s and the manager's pass keys: what a
// change of a door, an authorisation or a central unit is compared by.
store::Resultat<int> nombreTouchesParResidence(qint32 idGest, qint32 idRes);
// Apartment key `idCle`, or pass key `idPass`, when out of date; nothing when it is up to date or
// its content is not known.
store::Resultat<std::optional<CleAMettreAJour>> etatCle(qint32 idCle);
store::Resultat<std::optional<CleAMettreAJour>> etatPasse(qint32 idPass);

// The codes of `codes` that belong to a central unit of the database.
store::Resultat<QSet<QString>> codesDeLaBase(const QStringList& codes);

// "+C −B": the doors to add and to remove, as the list and the messages show them.
QString resumeEcart(const CleAMettreAJour& cle);

} // namespace clesAJour
