// Bringing a key up to date on a key screen.
#include "keys/MiseAJourCle.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"

namespace {

// Keeps the non-empty codes read from the key, in their order, so that empty entries add neither
// extra spaces to the joined text nor blank codes to the database lookup.
QStringList codesLus(const CanonsLus& lus) {
    QStringList liste;
    for (const QString& code : lus) {
        if (!code.isEmpty())
            liste << code;
    }
    return liste;
}

// Notes the refusal for the limit of ten in the journal, with the serial, type and colour of the
// key now on the programmer. A journal write that fails is only shown as a warning, and the update
// is refused all the same.
void consignerLimite(CycleLecture& cycle, const MiseAJourPreparee& preparee, const QString& ecran) {
    const CleCourante& courante = cycle.cleCourante();
    journal::Entree e = journal::nouvelleEntree(journal::Aboutissement::LimiteDix);
    e.idGest = etat().IdGest;
    e.ecran = ecran;
    e.serie = courante.serie;
    e.type = courante.type;
    e.couleur = QString::number(courante.couleur);
    completerJournalMiseAJour(e, preparee);
    if (const auto ecrite = journal::consigner(e); !ecrite)
        dialogues().avertir(TexteJournalRefuse(ecrite.erreur()));
}

} // namespace

std::optional<MiseAJourPreparee> preparerMiseAJour(CycleLecture& cycle,
                                                   const clesAJour::CleAMettreAJour& cle,
                                                   const QString& ecran) {
    const CanonsLus lus = cycle.canonsLus();
    const MiseAJourPreparee preparee{cle, codesLus(lus).join(QLatin1Char(' '))};
    const auto base = clesAJour::codesDeLaBase(codesLus(lus));
    // On a failed read nothing in the cycle has changed yet, so the key is left untouched and the
    // next write is not altered.
    if (!base) {
        dialogues().avertir(QStringLiteral("La base de données n'a pas pu être lue : ") +
                            base.erreur());
        return std::nullopt;
    }
    // The key keeps the codes of other systems; this system's codes become exactly its own.
    const QStringList etrangers = clesAJour::etrangers(lus, *base, cle.ecrits);
    const Fusion fusion = clesAJour::listeMiseAJour(cle.attendus.prox, etrangers);
    if (!fusion.acceptee) {
        // The limit row is written before the message, with `preparee` carrying the codes read, so
        // the journal keeps the refusal even if the person never closes the dialogue.
        consignerLimite(cycle, preparee, ecran);
        dialogues().message(TexteRefusDixCanons(fusion.dansCle, fusion.aEcrire), Icone::Aucune,
                            Boutons::Ok);
        return std::nullopt;
    }
    QStringList aEcrire;
    // Empty codes from the merge are left out, so the key is never given a blank code.
    for (const QString& code : fusion.liste) {
        if (!code.isEmpty())
            aEcrire << code;
    }
    // The write adds its codes to those it read: with none read, the memory is replaced (entry 10,
    // the key this one cancels, stays).
    cycle.definirCanons(aEcrire, cle.attendus.hf);
    // This comes after `definirCanons` and after `preparee` has captured the codes read.
    cycle.oublierCodesLus();
    return preparee;
}

void completerJournalMiseAJour(journal::Entree& entree, const MiseAJourPreparee& preparee) {
    const clesAJour::CleAMettreAJour& cle = preparee.cle;
    entree.idCle = cle.idCle;
    entree.idPass = cle.idPass;
    entree.idAppart = cle.idAppart;
    entree.idAutoris = cle.idAutoris;
    entree.codesProx = cle.attendus.prox.join(QLatin1Char(' '));
    entree.codesHf = cle.attendus.hf.join(QLatin1Char(' '));
    entree.codesAvant = preparee.codesAvant;
    // Only a write the key kept ("Programmee") becomes "MiseAJour". Any other result, such as the
    // LimiteDix set by `consignerLimite`, stays as it was.
    if (entree.resultat == journal::codeAboutissement(journal::Aboutissement::Programmee))
        entree.resultat = journal::codeAboutissement(journal::Aboutissement::MiseAJour);
}

// The text comes from the language file, with the French sentence used when it has none, and %1 is
// replaced by `serie`.
QString texteCleAJour(const QString& serie) {
    return LireTexte("TitreMsg", "AJourFaite", "La clé %1 est à jour.").arg(serie);
}
