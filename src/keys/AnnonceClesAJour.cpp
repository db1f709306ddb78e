// What a change of doors does to the keys.
#include "keys/AnnonceClesAJour.h"

#include "keys/ClesAJour.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"

std::optional<int> clesAJourAvantChangement(qint32 idGest, qint32 idRes) {
    const auto n = clesAJour::nombreTouchesParResidence(idGest, idRes);
    return n ? std::optional<int>(*n) : std::nullopt;
}

void annoncerClesAJour(qint32 idGest, qint32 idRes, std::optional<int> avant) {
    // The change is saved: a count that cannot be read now is not worth a second message.
    const auto apres = clesAJour::nombreTouchesParResidence(idGest, idRes);
    if (!apres || *apres == 0 || (avant && *apres <= *avant))
        return;
    dialogues().message(texteClesAJour(*apres), Icone::Information, Boutons::Ok);
}

QString texteClesAJour(int nombre) {
    return LireTexte("MsgBox", "MsgClesAJour",
                     "%1 clé(s) ne correspondent plus à leurs portes.*/*Retrouvez-les dans « Clés "
                     "à mettre à jour » du menu et posez-les sur le programmateur pour les mettre "
                     "à jour.")
        .arg(nombre);
}
