// Manager accounts.
#include "shell/Comptes.h"

#include "shell/MotDePasse.h"
#include "store/Requete.h"

store::Resultat<qint32> chercherCompte(const QString& identifiant, const QString& motDePasse) {
    struct Stocke {
        qint32 id = 0;
        QString hache;
    };
    const auto comptes = store::lireLignes<Stocke>(
        QStringLiteral("SELECT ID, PWD FROM Gestionnaire WHERE \"USER\" = ? ORDER BY ID"),
        {identifiant}, [](const store::Requete& q) {
            return Stocke{q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("PWD"))};
        });
    if (!comptes)
        return comptes.refus();
    for (const Stocke& c : *comptes) {
        if (verifierMotDePasse(c.hache, motDePasse))
            return c.id;
    }
    // An unknown identifier costs the same time as a wrong password, so that the time taken does
    // not tell which identifiers exist.
    if (comptes->isEmpty())
        verifierSansCompte(motDePasse);
    return 0;
}

store::Resultat<bool> identifiantPris(const QString& identifiant) {
    return store::existe(QStringLiteral("SELECT ID FROM Gestionnaire WHERE \"USER\" = ? LIMIT 1"),
                         {identifiant});
}

store::Resultat<qint32> creerCompte(const Compte& c) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const store::Resultat<bool> pris = identifiantPris(c.identifiant);
    if (!pris)
        return pris.refus();
    if (*pris)
        return store::Refus{store::Cause::Doublon, {}};
    const store::Resultat<qint32> id = store::insererLigne(
        QStringLiteral("Gestionnaire"), {{QStringLiteral("\"USER\""), c.identifiant},
                                         {QStringLiteral("PWD"), c.hache},
                                         {QStringLiteral("NOM"), c.nom},
                                         {QStringLiteral("PRENOM"), c.prenom},
                                         {QStringLiteral("SOCIETE"), c.societe},
                                         {QStringLiteral("SECTEUR"), c.secteur},
                                         {QStringLiteral("ADRESSE"), c.adresse},
                                         {QStringLiteral("ADRESSE2"), c.adresse2},
                                         {QStringLiteral("CP"), c.codePostal},
                                         {QStringLiteral("VILLE"), c.ville},
                                         {QStringLiteral("PAYS"), c.pays},
                                         {QStringLiteral("TEL"), c.telephone},
                                         {QStringLiteral("FAX"), c.fax},
                                         {QStringLiteral("EMAIL"), c.email},
                                         {QStringLiteral("SIRET"), c.siret}});
    if (!id)
        return id;
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    return id;
}
