// Door codes to write into a key: the merge of the codes a key holds with those to add, within
// the limit of ten, the texts of the write's refusals and failures, and the comparison of what
// was written with what the key gives back.
#pragma once

#include "programmer/CodesCanons.h"

#include <QString>
#include <QStringList>

#include <array>

// The door codes found in a key, packed from the first entry; entries after the last are empty.
// Beside them, entry 10 as the key held it: the serial of the key it replaces, which every later
// write gives back to it unless it replaces another key (doors that have not yet seen this key
// would otherwise go on opening for the one it replaced).
struct CanonsLus : std::array<QString, kNombreCanons> {
    QString remplacee;
};

// Entries 0 to 9 of a read list, packed from the first entry in the order the key holds them, and
// its entry 10.
CanonsLus tasserCanons(const ListeCanons& liste);
int nombreCanons(const CanonsLus& canons);

// The list to write: the codes of the key, then each code to add that it lacks, in order; entry 10
// the key replaced by this one, `nouvelleRemplacee` when this write replaces a recorded key, else
// the one the key held. Refused when that makes more than ten codes; the counts are those of the
// refusal message.
struct Fusion {
    bool acceptee = false;
    ListeCanons liste;
    int dansCle = 0; // codes found in the key
    int aEcrire = 0; // codes to write, those the key already holds included
};
Fusion FusionCanons(const CanonsLus& lus, const QStringList& aAjouter,
                    const QString& nouvelleRemplacee = {});

// "Cette clé contient déjà 8 canons. ..." with the two counts.
QString TexteRefusDixCanons(int dansCle, int aEcrire);
QString TextePresenterCle(const QString& serie);
QString TexteErreurEcriture(const QString& serie);
QString TexteErreurEcritureHf(const QString& serie);
// A failed write that may have reached the key: `texte`, and a line saying that the key may
// already open some doors and is to be laid again until it is recorded.
QString TexteEcritureEntamee(const QString& texte);

// Whether the list read back from a key of type `typeCle` holds what was written: the same door
// codes in the same slots, as the key stores them (eight digits), and the replaced key's serial
// where the kind of key keeps one.
bool MemesCanons(const ListeCanons& ecrite, const ListeCanons& relue, int typeCle);
