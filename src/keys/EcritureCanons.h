// Door codes to write into a key: the merge of the codes a key holds with those to add, within
// the limit of ten, the texts of the write's refusals and failures, and the comparison of what
// was written with what the key gives back.
#pragma once

#include "programmer/CodesCanons.h"

#include <QString>
#include <QStringList>

#include <array>

// The door codes found in a key, packed from the first entry; entries after the last are empty.
using CanonsLus = std::array<QString, kNombreCanons>;

// Entries 0 to 9 of a read list, packed from the first entry in the order the key holds them.
CanonsLus tasserCanons(const ListeCanons& liste);
int nombreCanons(const CanonsLus& canons);

// The list to write: the codes of the key, then each code to add that it lacks, in order.
// Refused when that makes more than ten codes; the counts are those of the refusal message.
struct Fusion {
    bool acceptee = false;
    ListeCanons liste; // entry 10 empty
    int dansCle = 0;   // codes found in the key
    int aEcrire = 0;   // codes to write, those the key already holds included
};
Fusion FusionCanons(const CanonsLus& lus, const QStringList& aAjouter);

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
