// The record of a key written.
#include "keys/Instantane.h"

#include "keys/RegistreCles.h"
#include "keys/RegistrePass.h"

namespace {

// Adds or updates the resident's key row through registreCles, which also receives the journal
// entry and the serial of entry 10. A duplicate serial comes back with no id and no message; only
// a refusal carries the database's text.
FinEcriture enregistrer(const CleCourante& cle, const VersAppartement& vers,
                        const journal::Entree& entree, const std::optional<QString>& entreeDix) {
    const registreCles::Enregistrement resultat = registreCles::enregistrerCle(
        {cle.serie, cle.smuc, cle.type, cle.couleur, cle.hf, cle.autorisation}, vers.idCle,
        vers.idAppart, vers.idCage, entree, entreeDix);
    switch (resultat.issue) {
    case registreCles::Issue::Enregistree:
        return {IssueEcriture::Enregistree, resultat.idCle, {}};
    case registreCles::Issue::Doublon:
        return {IssueEcriture::Doublon, 0, {}};
    case registreCles::Issue::Refusee:
        break;
    }
    return {IssueEcriture::RefusBase, 0, resultat.erreur};
}

// The pass-key counterpart. A name or a serial already taken maps to an outcome of its own, so the
// screen can say which one clashed.
FinEcriture enregistrer(const CleCourante& cle, const VersPasse& vers,
                        const journal::Entree& entree, const std::optional<QString>& entreeDix) {
    const registrePass::Enregistrement resultat = registrePass::enregistrerPasse(
        {vers.nom, cle.serie, cle.smuc, cle.type, cle.couleur, cle.hf}, vers.idPass, vers.idGest,
        vers.portes, entree, entreeDix);
    switch (resultat.issue) {
    case registrePass::Issue::Enregistree:
        return {IssueEcriture::Enregistree, resultat.idPass, {}};
    case registrePass::Issue::NomPris:
        return {IssueEcriture::NomPris, 0, {}};
    case registrePass::Issue::SeriePrise:
        return {IssueEcriture::SeriePrise, 0, {}};
    case registrePass::Issue::Refusee:
        break;
    }
    return {IssueEcriture::RefusBase, 0, resultat.erreur};
}

// An update keeps the key's entry 10 as it was (what its row already says).
FinEcriture enregistrer(const CleCourante&, const VersJournal&, const journal::Entree& entree,
                        const std::optional<QString>&) {
    // Only the journal row is written, in a transaction of its own opened by consigner.
    const auto id = journal::consigner(entree);
    if (!id)
        return {IssueEcriture::RefusBase, 0, id.erreur()};
    // Gives the resident key's row, or the pass key's row when the entry names no resident key, or
    // 0 when it names neither.
    return {IssueEcriture::Enregistree, entree.idCle != 0 ? entree.idCle : entree.idPass, {}};
}

} // namespace

FinEcriture enregistrerEcriture(const Instantane& instantane,
                                const std::optional<QString>& entreeDix) {
    // std::visit calls the enregistrer overload that matches the destination's alternative. Each
    // alternative of Destination needs an overload, or this does not compile.
    const FinEcriture fin = std::visit(
        [&instantane, &entreeDix](const auto& vers) {
            return enregistrer(instantane.cle, vers, instantane.entree, entreeDix);
        },
        instantane.destination);
    // Any outcome other than Enregistree (Doublon, NomPris and SeriePrise included) adds a second
    // journal row, coded REFUS_BASE.
    if (fin.issue != IssueEcriture::Enregistree) {
        // The person is told of the refusal; when the database takes no row at all, this one is
        // lost with the key's own row, and a second message would add nothing.
        (void)consignerTentative(instantane, journal::Aboutissement::RefusBase);
    }
    return fin;
}

store::Resultat<qint32> consignerTentative(const Instantane& instantane,
                                           journal::Aboutissement aboutissement) {
    // The entry is copied, so the snapshot keeps its "programmed" outcome. Only the RESULTAT code
    // differs in the added row.
    journal::Entree entree = instantane.entree;
    entree.resultat = journal::codeAboutissement(aboutissement);
    return journal::consigner(entree);
}
