// The residence's authorisation list.
#include "rights/ListeAutorisations.h"

#include "store/Requete.h"

// Returns an empty list when the residence has no door rows; the list screens then show no rows.
QList<AutorisationListee> ListeAutorisations(qint32 idRes, const QSqlDatabase& db) {
    // DISTINCT merges the several door rows of one authorisation into one entry, and ordering by
    // ID after NOM keeps two equal names in a fixed order.
    store::Requete q(QStringLiteral("SELECT DISTINCT a.ID, a.NOM FROM Autorisation a "
                                    "INNER JOIN AutoAcces aa ON aa.IDAUTORIS = a.ID "
                                    "WHERE aa.C2 = ? ORDER BY a.NOM, a.ID"),
                     {idRes}, db);
    QList<AutorisationListee> liste;
    while (q.suivant())
        liste.append({q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("NOM"))});
    return liste;
}
