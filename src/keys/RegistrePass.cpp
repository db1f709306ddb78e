// The pass key screens' statements.
#include "keys/RegistrePass.h"

#include "keys/ClesPerdues.h"
#include "keys/CouleursCles.h"
#include "store/JournalModifs.h"
#include "store/Requete.h"

#include <QSqlError>
#include <QSqlQuery>

namespace registrePass {

namespace {

// Trimmed first, so a message of spaces only also falls back to the generic text that keeps ok()
// false.
QString messageErreur(const QSqlError& erreur) {
    const QString texte = erreur.text().trimmed();
    return texte.isEmpty() ? QStringLiteral("erreur inconnue de la base de données") : texte;
}
QString messageErreur(store::Requete& q) {
    return messageErreur(q.sql().lastError());
}

// NOT ID = idPass leaves out the pass key being edited. With 0, for a new one, it compares against
// all of the manager's passes.
Resultat<int> compter(const QString& colonne, qint32 idGest, const QString& valeur, qint32 idPass) {
    // `colonne` is one of the program's own column names, never input.
    store::Requete q(QStringLiteral("SELECT COUNT(*) AS N FROM Pass WHERE IDGEST = ? AND %1 = ? "
                                    "AND NOT ID = ?")
                         .arg(colonne),
                     {idGest, valeur, idPass});
    // A failed statement or a missing row gives 0 with the message; callers test ok() first.
    if (!q.ok() || !q.suivant())
        return {0, messageErreur(q)};
    return {q.entier(QStringLiteral("N")), {}};
}

// Writes the pass key's row; its id, or the database's message.
Resultat<qint32> ecrireLigne(const PasseAEnregistrer& p, qint32 idPass, qint32 idGest) {
    // The serial is bound twice, to SERIALGRAVE and SERIALTAG, and the order must match the
    // placeholders of both statements. The colour is stored as text.
    const QVariantList valeurs{p.nom, p.serie, p.smuc, p.serie, p.type, QString::number(p.couleur),
                               p.hf};
    // The update keeps IDGEST, and both paths reset IDPLAGE to -1.
    if (idPass != 0) {
        store::Requete q(QStringLiteral("UPDATE Pass SET NOM = ?, SERIALGRAVE = ?, "
                                        "SERIALFLASH = ?, SERIALTAG = ?, TYPE = ?, COULEUR = ?, "
                                        "HF = ?, IDPLAGE = -1 WHERE ID = ?"),
                         valeurs + QVariantList{idPass});
        if (!q.ok())
            return {0, messageErreur(q)};
        // Zero rows changed means the pass key was deleted meanwhile.
        if (q.lignesModifiees() != 1)
            return {0, QStringLiteral("la clé Pass n'existe plus dans la base de données")};
        return {idPass, {}};
    }
    store::Requete q(QStringLiteral("INSERT INTO Pass (NOM, SERIALGRAVE, SERIALFLASH, SERIALTAG, "
                                    "TYPE, COULEUR, HF, IDPLAGE, IDGEST) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, -1, ?) RETURNING ID"),
                     valeurs + QVariantList{idGest});
    if (!q.ok() || !q.suivant())
        return {0, messageErreur(q)};
    return {q.entier(QStringLiteral("ID")), {}};
}

// Replaces the doors of pass key `idPass`; the database's message on failure.
QString ecrirePortes(qint32 idPass, const QList<qint32>& portes) {
    // The doors are replaced whole: all rows are deleted, then one is inserted per id. The first
    // failing insert returns its message, and the rows already inserted stay in the caller's
    // transaction.
    store::Requete efface(QStringLiteral("DELETE FROM PassPorte WHERE IDPASS = ?"), {idPass});
    if (!efface.ok())
        return messageErreur(efface);
    for (const qint32 porte : portes) {
        store::Requete q(QStringLiteral("INSERT INTO PassPorte (IDPASS, IDACCES) VALUES (?, ?)"),
                         {idPass, porte});
        if (!q.ok())
            return messageErreur(q);
    }
    return {};
}

// Reads the connection's last error, used when the commit fails and no statement holds the
// message.
QString erreurTransaction() {
    return messageErreur(store::base().lastError());
}

// The doors of pass key `idPass` as the change journal compares them (names, sorted); nothing for
// a pass key not yet saved.
store::Resultat<store::modifs::Champs> lirePortesPasse(qint32 idPass) {
    store::modifs::Champs champs;
    // With idPass 0 the "before" of a creation is empty, so the journal shows every door as added.
    if (idPass == 0)
        return champs;
    // The door names go under the PORTES field, the one the change journal compares between before
    // and after.
    const store::Issue lues = store::modifs::ajouterListe(
        &champs, QStringLiteral("PORTES"),
        QStringLiteral("SELECT ac.NOM FROM PassPorte pp JOIN Acces ac ON ac.ID = pp.IDACCES "
                       "WHERE pp.IDPASS = ?"),
        {idPass});
    if (!lues)
        return lues.refus();
    return champs;
}

// The change journal's row for the doors of pass key `idPass` named `nom`, `avant` read before.
QString consignerPortesPasse(store::modifs::Action action, qint32 idPass, const QString& nom,
                             const store::modifs::Champs& avant) {
    store::Resultat<store::modifs::Champs> apres = store::modifs::Champs{};
    // A deletion keeps an empty "after", so the journal shows every door removed. Other actions
    // read the doors now in the table.
    if (action != store::modifs::Action::Suppression)
        apres = lirePortesPasse(idPass);
    if (!apres)
        return apres.erreur();
    // The object is recorded as the pass key's doors with its id, 0 and its name, and `avant` is
    // compared with `apres`.
    const store::Issue ecrit = store::modifs::consigner(
        action, {store::modifs::objets::kPortesPass, idPass, 0, nom}, avant, *apres);
    return ecrit ? QString() : ecrit.erreur();
}

} // namespace

Resultat<QList<PasseListee>> listePasses(qint32 idGest) {
    // Only open losses join, where DATEREMPLACEMENT is empty. COALESCE turns "no loss" into empty
    // text. Passes with an open loss come first, then all by name.
    store::Requete q(
        QStringLiteral("SELECT ps.ID, ps.NOM, ps.SERIALGRAVE, ps.TYPE, ps.COULEUR, "
                       "COALESCE(p.DATEPERTE, '') AS PERDUE FROM Pass ps "
                       "LEFT JOIN ClesPerdues p ON p.IDPASS = ps.ID AND p.DATEREMPLACEMENT = '' "
                       "WHERE ps.IDGEST = ? "
                       "ORDER BY CASE WHEN p.ID IS NULL THEN 1 ELSE 0 END, ps.NOM"),
        {idGest});
    if (!q.ok())
        return {{}, messageErreur(q)};
    QList<PasseListee> passes;
    while (q.suivant()) {
        PasseListee p;
        p.id = q.entier(QStringLiteral("ID"));
        p.nom = q.texte(QStringLiteral("NOM"));
        p.serie = q.texte(QStringLiteral("SERIALGRAVE"));
        // A null TYPE leaves p.type at its default.
        const QVariant type = q.valeur(QStringLiteral("TYPE"));
        if (!type.isNull())
            p.type = type.toInt();
        p.couleur = codeCouleur(q.valeur(QStringLiteral("COULEUR")));
        const QString perdue = q.texte(QStringLiteral("PERDUE"));
        if (!perdue.isEmpty())
            p.perdue = QDateTime::fromString(perdue, Qt::ISODateWithMs).toUTC();
        passes << p;
    }
    return {passes, {}};
}

Resultat<std::optional<PasseEnregistree>> lirePasse(qint32 idPass) {
    store::Requete q(QStringLiteral("SELECT NOM, SERIALGRAVE, SERIALFLASH, TYPE, COULEUR FROM Pass "
                                    "WHERE ID = ?"),
                     {idPass});
    if (!q.ok())
        return {std::nullopt, messageErreur(q)};
    if (!q.suivant())
        return {std::nullopt, {}};
    PasseEnregistree p;
    p.nom = q.texte(QStringLiteral("NOM"));
    p.serie = q.texte(QStringLiteral("SERIALGRAVE"));
    p.smuc = q.texte(QStringLiteral("SERIALFLASH"));
    p.type = q.entier(QStringLiteral("TYPE"));
    // A colour codeCouleur cannot read becomes 0.
    p.couleur = codeCouleur(q.valeur(QStringLiteral("COULEUR"))).value_or(0);
    return {p, {}};
}

Resultat<QList<PorteListee>> portesGestionnaire(qint32 idGest, qint32 idPass) {
    // A door without a row of the pass key has a null IDPASS and comes after the others (said
    // with IS NULL: the stores sort a null at opposite ends).
    store::Requete q(QStringLiteral("SELECT a.ID, r.NOM AS RNOM, a.NOM AS NOM, p.IDPASS "
                                    "FROM (Acces AS a LEFT JOIN PassPorte AS p "
                                    "ON (p.IDPASS = ? AND p.IDACCES = a.ID)) "
                                    "LEFT JOIN Residence AS r ON a.IDRES = r.ID "
                                    "WHERE a.IDGEST = ? ORDER BY p.IDPASS IS NULL, r.NOM, a.NOM"),
                     {idPass, idGest});
    if (!q.ok())
        return {{}, messageErreur(q)};
    QList<PorteListee> portes;
    while (q.suivant()) {
        // A pass key's own doors are those whose IDPASS joined, that is, not null.
        portes << PorteListee{q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("RNOM")),
                              q.texte(QStringLiteral("NOM")),
                              !q.valeur(QStringLiteral("IDPASS")).isNull()};
    }
    return {portes, {}};
}

Resultat<int> compterNom(qint32 idGest, const QString& nom, qint32 idPass) {
    return compter(QStringLiteral("NOM"), idGest, nom, idPass);
}

Resultat<int> compterSerie(qint32 idGest, const QString& serie, qint32 idPass) {
    return compter(QStringLiteral("SERIALGRAVE"), idGest, serie, idPass);
}

Enregistrement enregistrerPasse(const PasseAEnregistrer& passe, qint32 idPass, qint32 idGest,
                                const QList<qint32>& portes,
                                const std::optional<journal::Entree>& entree,
                                const std::optional<QString>& entreeDix) {
    // The write lock from the start: the counts and the rows belong to one moment.
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return {Issue::Refusee, 0, transaction.erreur()};
    const Resultat<int> noms = compterNom(idGest, passe.nom, idPass);
    if (!noms.ok())
        return {Issue::Refusee, 0, noms.erreur};
    // The name is tested before the serial: a pass whose name and serial are both taken reports
    // NomPris.
    if (noms.valeur != 0)
        return {Issue::NomPris, 0, {}};
    const Resultat<int> series = compterSerie(idGest, passe.serie, idPass);
    if (!series.ok())
        return {Issue::Refusee, 0, series.erreur};
    if (series.valeur != 0)
        return {Issue::SeriePrise, 0, {}};
    // The doors are read before ecrirePortes. Read after, "before" would equal "after" and the
    // change journal would show nothing.
    const store::Resultat<store::modifs::Champs> portesAvant = lirePortesPasse(idPass);
    if (!portesAvant)
        return {Issue::Refusee, 0, portesAvant.erreur()};

    const Resultat<qint32> ligne = ecrireLigne(passe, idPass, idGest);
    if (!ligne.ok())
        return {Issue::Refusee, 0, ligne.erreur};
    // Uses the id just written, so a new pass key's loss note names its fresh row.
    if (const store::Issue note =
            perdues::noterEnregistrement(perdues::Cible::passe(ligne.valeur), passe.serie,
                                         entreeDix, entree ? entree->serieRemplacee : QString());
        !note)
        return {Issue::Refusee, 0, note.erreur()};
    const QString erreurPortes = ecrirePortes(ligne.valeur, portes);
    if (!erreurPortes.isEmpty())
        return {Issue::Refusee, 0, erreurPortes};
    // Creation when idPass is 0, but the row id passed is always the one written.
    const QString erreurJournal = consignerPortesPasse(
        idPass == 0 ? store::modifs::Action::Creation : store::modifs::Action::Modification,
        ligne.valeur, passe.nom, *portesAvant);
    if (!erreurJournal.isEmpty())
        return {Issue::Refusee, 0, erreurJournal};
    if (entree) {
        journal::Entree ligneJournal = *entree;
        // The journal row gets the pass key's id, which a new one only has after ecrireLigne.
        ligneJournal.idPass = ligne.valeur;
        const auto journalise = journal::ajouter(ligneJournal);
        if (!journalise)
            return {Issue::Refusee, 0, journalise.erreur()};
    }
    if (!transaction.valider())
        return {Issue::Refusee, 0, erreurTransaction()};
    return {Issue::Enregistree, ligne.valeur, {}};
}

QString supprimerPasse(qint32 idPass) {
    // A plain transaction, without the write lock that enregistrerPasse takes.
    store::Transaction transaction;
    // Without a transaction the two deletions could be left half done.
    if (!transaction.active())
        return transaction.erreur();
    // The doors are read before they are deleted: they are the "before" of the deletion's journal
    // row.
    const store::Resultat<store::modifs::Champs> portesAvant = lirePortesPasse(idPass);
    if (!portesAvant)
        return portesAvant.erreur();
    // A failed or empty read of the name does not stop the deletion: the journal row then carries
    // an empty name.
    const auto nom = store::lireLigne<QString>(
        QStringLiteral("SELECT NOM FROM Pass WHERE ID = ?"), {idPass},
        [](const store::Requete& q) { return q.texte(QStringLiteral("NOM")); });
    // The pass row and its door rows are deleted in the same transaction, so neither is committed
    // without the other.
    store::Requete passe(QStringLiteral("DELETE FROM Pass WHERE ID = ?"), {idPass});
    if (!passe.ok())
        return messageErreur(passe);
    store::Requete portes(QStringLiteral("DELETE FROM PassPorte WHERE IDPASS = ?"), {idPass});
    if (!portes.ok())
        return messageErreur(portes);
    if (const QString erreur = consignerPortesPasse(store::modifs::Action::Suppression, idPass,
                                                    nom ? *nom : QString(), *portesAvant);
        !erreur.isEmpty())
        return erreur;
    // Committed only after both deletions and the change journal row succeeded.
    if (!transaction.valider())
        return erreurTransaction();
    return {};
}

} // namespace registrePass
