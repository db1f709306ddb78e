// The journal of changes: who created, changed or deleted which object of the site or which
// account, from which desk, with the old and new values of the fields that changed; and every
// login, failed login, backup and restore. Each row is written in the transaction of the change it
// records, so that both are kept or neither; rows are chained and never changed (store/Journaux).
#pragma once

#include "store/Base.h"
#include "store/Resultat.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace store::modifs {

enum class Action {
    Creation,
    Modification,
    Suppression,
    Connexion,
    EchecConnexion,
    Sauvegarde,
    Restauration,
};
// The code stored in ACTION, and the words the screen shows for a stored code.
QString codeAction(Action a);
QString libelleAction(const QString& code);

// The kinds of objects, as stored in OBJET.
namespace objets {
inline const QString kResidence = QStringLiteral("RESIDENCE");
inline const QString kPorte = QStringLiteral("PORTE");
inline const QString kCentrale = QStringLiteral("CENTRALE");
inline const QString kTerminal = QStringLiteral("TERMINAL");
inline const QString kAutorisation = QStringLiteral("AUTORISATION");
inline const QString kAppartement = QStringLiteral("APPARTEMENT");
inline const QString kPortesPass = QStringLiteral("PORTES_PASS");
inline const QString kClePerdue = QStringLiteral("CLE_PERDUE");
inline const QString kCompte = QStringLiteral("COMPTE");
inline const QString kBase = QStringLiteral("BASE");
} // namespace objets
// Every kind, in the order the screen offers them, and the words it shows for one.
QStringList genresObjets();
QString libelleObjet(const QString& code);

// The manager whose changes the rows name: the login sets it, and it stays for the run.
void definirAuteur(qint32 idGest, const QString& identifiant);

// A row's fields as the journal compares them: (column, value as text), in the table's order.
using Champs = QList<std::pair<QString, QString>>;
// The fields of row `id` of `table` (a table of the program, never a name from input), every
// column but ID and those in `omis`; empty when there is no such row.
Resultat<Champs> lireChamps(const QString& table, qint32 id, const QStringList& omis = {},
                            const QSqlDatabase& db = base());
// Adds the field `nom` holding the list read by `sql` (one value per row, its first column,
// sorted), such as an authorisation's doors.
Issue ajouterListe(Champs* champs, const QString& nom, const QString& sql,
                   const QVariantList& valeurs, const QSqlDatabase& db = base());

struct Objet {
    QString genre; // objets::k...
    qint32 id = 0;
    qint32 idRes = 0; // its residence, 0 for none
    QString nom;      // its name as it is (or was, when deleted)
};

// Appends the row of `action` on `objet` within the caller's transaction (holding the write
// lock): the fields whose values differ between `avant` and `apres` (each field of `apres` for a
// creation, of `avant` for a deletion). A change that changed no field writes nothing.
Issue consigner(Action action, const Objet& objet, const Champs& avant, const Champs& apres,
                const QSqlDatabase& db = base());
// The object's name: its field NOM after the change, else before it (a deleted row).
QString nomDe(const Champs& avant, const Champs& apres);

// Records what became of row `id` of `table` (of kind `genre`, in residence `idRes`) since it read
// `avant` (empty for a row just created): its present fields, none when it was deleted. The
// object's name is its field NOM, when it has one.
Issue consignerLigne(Action action, const QString& genre, const QString& table, qint32 id,
                     qint32 idRes, const Champs& avant, const QStringList& omis = {},
                     const QSqlDatabase& db = base());
// A row of `details` within the caller's transaction, naming `gestionnaire` (the identifier typed
// at a failed login) rather than the manager logged in.
Issue consignerEcrit(Action action, const Objet& objet, const Champs& details,
                     const QString& gestionnaire, const QSqlDatabase& db = base());
// The same in a transaction of its own, for what changes nothing else: a login, a failed login
// (`gestionnaire` the identifier typed), a backup. Empty `gestionnaire`: the manager logged in.
Issue consignerSeul(Action action, const Objet& objet, const Champs& details = {},
                    const QString& gestionnaire = {}, const QSqlDatabase& db = base());

// One row as the screen shows it.
struct Entree {
    qint32 id = 0;
    QDateTime dateHeure; // UTC
    qint32 idGest = 0;
    QString gestionnaire;
    QString poste;
    QString action;
    QString objet;
    qint32 idObjet = 0;
    qint32 idRes = 0;
    QString nom;
    QList<std::array<QString, 3>> changements; // field, old value, new value
    QString empreinte;                         // the row's hash in the chain
};

struct Filtre {
    QDateTime debut; // UTC, included; invalid for no bound
    QDateTime fin;   // UTC, excluded; invalid for no bound
    qint32 idRes = 0;
    QString objet; // a kind, empty for all
    qint32 idGest = 0;
    int limite = 0; // the newest rows only, 0 for all
};
// The rows that match, newest first.
Resultat<QList<Entree>> lire(const Filtre& filtre, const QSqlDatabase& db = base());
// The changes of an entry as one line of text: "FIELD: old -> new; ...".
QString resumeChangements(const Entree& e);

// The residences (identifier, name) that the screen's filter offers.
Resultat<QList<std::pair<qint32, QString>>> residences(const QSqlDatabase& db = base());
// The managers (identifier, login), for the screen's filter.
Resultat<QList<std::pair<qint32, QString>>> gestionnaires(const QSqlDatabase& db = base());

} // namespace store::modifs
