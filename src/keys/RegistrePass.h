// The pass keys in the database: a manager's pass keys, one pass key with its doors, the name and
// serial duplicate tests, and the pass key with its doors written or deleted as a whole. Small
// structs, no widgets; a statement that fails is reported with the database's message.
#pragma once

#include "keys/RegistreCles.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace registrePass {

using registreCles::Resultat;

// A row of the pass key list.
struct PasseListee {
    qint32 id = 0;
    QString nom;
    QDateTime perdue;        // when it was declared lost, invalid unless lost and not yet replaced
    QString serie;           // SERIALGRAVE, empty when null
    std::optional<int> type; // none when null
    std::optional<int> couleur; // none when null or unreadable
};
// The pass keys of manager `idGest`: the lost ones first (they open many doors), then by name.
Resultat<QList<PasseListee>> listePasses(qint32 idGest);

// A pass key as its screen opens it.
struct PasseEnregistree {
    QString nom;
    QString serie; // SERIALGRAVE, empty when null
    QString smuc;  // SERIALFLASH, empty when null
    int type = 0;
    int couleur = 0;
};
// Pass key `idPass`; no value when there is no such row.
Resultat<std::optional<PasseEnregistree>> lirePasse(qint32 idPass);

// A door of the manager in the pass key screen's door list.
struct PorteListee {
    qint32 idAcces = 0;
    QString residence;
    QString porte;
    bool duPasse = false; // the door belongs to the pass key
};
// Every door of manager `idGest`: the doors of pass key `idPass` first, then by residence name
// and door name.
Resultat<QList<PorteListee>> portesGestionnaire(qint32 idGest, qint32 idPass);

// Other pass keys of the manager (pass key `idPass` left out) with this name, or with this serial.
Resultat<int> compterNom(qint32 idGest, const QString& nom, qint32 idPass);
Resultat<int> compterSerie(qint32 idGest, const QString& serie, qint32 idPass);

// What the pass key screen records.
struct PasseAEnregistrer {
    QString nom;
    QString serie;
    QString smuc;
    int type = 0;
    int couleur = 0;
    int hf = 0;
};
enum class Issue { Enregistree, NomPris, SeriePrise, Refusee };
struct Enregistrement {
    Issue issue = Issue::Refusee;
    qint32 idPass = 0; // the row written
    QString erreur;    // the database's message when refused
};
// Updates pass key `idPass` (it keeps its manager) or, when `idPass` is 0, inserts one of manager
// `idGest`, and replaces its doors by `portes`: all in one transaction, with the duplicate tests of
// the name and the serial inside it, and the journal row `entree` given the pass key's row (when
// it names a replaced key, that key's loss is closed there too). On any refusal nothing has
// changed. `entreeDix` is the serial the write left in the key's entry 10; none leaves the
// recorded one.
Enregistrement enregistrerPasse(const PasseAEnregistrer& passe, qint32 idPass, qint32 idGest,
                                const QList<qint32>& portes,
                                const std::optional<journal::Entree>& entree = std::nullopt,
                                const std::optional<QString>& entreeDix = std::nullopt);

// Deletes pass key `idPass` with its doors, in one transaction; the database's message on
// failure (nothing deleted), else empty text.
QString supprimerPasse(qint32 idPass);

} // namespace registrePass
