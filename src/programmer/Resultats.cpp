// The texts of the link's results.
#include "programmer/Resultats.h"

#include <QCoreApplication>

#include <array>

namespace {

// One row of the text table; the same number appears in several families (0 is success in each),
// so a row is found by the family and the value together.
struct Texte {
    FamilleResultat famille;
    int valeur;
    const char* texte;
};

// The texts are UTF-8 literals (accents, guillemets); TexteResultat decodes them with fromUtf8,
// and another decoding would garble them.
constexpr std::array kTextes{
    Texte{FamilleResultat::Reception, kReceptionBonne, "réponse correcte"},
    Texte{FamilleResultat::Reception, kReceptionLiaisonFermee, "liaison fermée"},
    Texte{FamilleResultat::Reception, kReceptionDefiFaux, "réponse à un autre défi"},
    Texte{FamilleResultat::Reception, kReceptionLongueurFausse, "longueur de trame inattendue"},
    Texte{FamilleResultat::Reception, kReceptionControleFaux, "octet de contrôle faux"},
    Texte{FamilleResultat::Reception, kReceptionIncomplete, "réponse incomplète"},
    Texte{FamilleResultat::Transfert, kTransfertFait, "transfert fait"},
    Texte{FamilleResultat::Transfert, kTransfertEchoue,
          "pas de réponse correcte, ou la clé a refusé"},
    Texte{FamilleResultat::Transfert, kTransfertRefuse, "transfert refusé"},
    Texte{FamilleResultat::Transfert, kAutreCle, "une autre clé a répondu"},
    Texte{FamilleResultat::Identification, kCleIdentifiee, "clé identifiée"},
    Texte{FamilleResultat::Identification, kIdentificationEchouee,
          "la clé n'a pas pu être identifiée"},
    Texte{FamilleResultat::Identification, kIdentificationSansCle,
          "aucune clé utilisable sur le programmateur"},
    Texte{FamilleResultat::Commande, kStatutSucces, "succès"},
    Texte{FamilleResultat::Commande, kStatutUsage, "usage"},
    Texte{FamilleResultat::Commande, kStatutIntrouvable, "aucun programmateur ne répond"},
    Texte{FamilleResultat::Commande, kStatutSansCle, "aucune clé utilisable sur le programmateur"},
    Texte{FamilleResultat::Commande, kStatutEchange, "échange en échec"},
    Texte{FamilleResultat::Commande, kStatutPortFerme,
          "le port existe mais ne s'ouvre pas (la raison est donnée : droits, port occupé, "
          "périphérique parti)"},
};

} // namespace

QString TexteResultat(FamilleResultat famille, int valeur) {
    // Linear search in table order; if a family and value pair appeared twice, only the first
    // row's text would ever be returned.
    for (const Texte& t : kTextes)
        if (t.famille == famille && t.valeur == valeur)
            return QString::fromUtf8(t.texte);
    // A value the family lacks gets a generic text, e.g. family Transfert with 1 gives "résultat
    // 1", since that family has only 0, 2, 4 and 5.
    return QStringLiteral("résultat %1").arg(valeur);
}
