// The doors of a residence.
#include "registry/Portes.h"

#include "store/JournalModifs.h"
#include "store/Requete.h"

namespace registre {

namespace {

using store::modifs::Action;
using store::modifs::Champs;

// A row of one of the tables that make a door, and its kind in the change journal.
struct Table {
    // nom is the SQL table name; genre points at the change journal's kind for rows of that table.
    const char* nom;
    const QString* genre;
};
const Table kPorte{"Acces", &store::modifs::objets::kPorte};
const Table kCentrale{"Centrale", &store::modifs::objets::kCentrale};
const Table kTerminal{"Bornier", &store::modifs::objets::kTerminal};
// A Ligne names one row, its table and its ID, as lire and consigner use it.
struct Ligne {
    Table table;
    qint32 id;
};

// Reads every field of the row, kept as its state before a change or deletion.
store::Resultat<Champs> lire(const Ligne& l) {
    return store::modifs::lireChamps(QLatin1String(l.table.nom), l.id);
}

// Writes a journal entry for the row under residence idRes, with the fields read before the change
// (empty for a creation).
store::Issue consigner(Action action, const Ligne& l, qint32 idRes, const Champs& avant) {
    return store::modifs::consignerLigne(action, *l.table.genre, QLatin1String(l.table.nom), l.id,
                                         idRes, avant);
}

// The residence of a door, from its fields.
qint32 residenceDe(const Champs& porte) {
    // Scans the fields for IDRES; a door whose fields lack it gives residence 0.
    for (const auto& [nom, valeur] : porte) {
        if (nom == QLatin1String("IDRES"))
            return valeur.toInt();
    }
    return 0;
}

// Central unit kinds (Centrale.TYPE) and terminal hardware (Bornier.IDMATOS).
constexpr int kCentraleProx = 5;
constexpr int kCentraleHF = 6;
constexpr int kLecteurProx = 3;
constexpr int kRecepteurHF = 2;

// LECT and HF are true only when equal to 1; code comes from the central unit's SERIE, and CID is
// its ID.
Porte lireLignePorte(const store::Requete& q) {
    return {q.entier(QStringLiteral("ID")),        q.entier(QStringLiteral("CID")),
            q.texte(QStringLiteral("NOM")),        q.texte(QStringLiteral("SERIE")),
            q.entier(QStringLiteral("LECT")) == 1, q.entier(QStringLiteral("HF")) == 1};
}

// Whether a door of residence `idRes` other than `id` is named `nom`.
store::Resultat<bool> nomPris(qint32 idRes, const QString& nom, qint32 id) {
    // The check covers every door of the residence, stairwell doors included, unlike
    // portesDeLaResidence; with id 0 no saved door is excluded, since 0 marks a door not saved
    // yet.
    return store::existe(
        QStringLiteral("SELECT ID FROM Acces WHERE NOM = ? AND NOT ID = ? AND IDRES = ? LIMIT 1"),
        {nom, id, idRes});
}

} // namespace

store::Resultat<QList<Porte>> portesDeLaResidence(qint32 idRes) {
    // The joins keep only doors that have a terminal and a central unit; IDCAG = 0 keeps the doors
    // no stairwell owns, and doors with the same name are ordered by ID so the order stays stable.
    return store::lireLignes<Porte>(
        QStringLiteral("SELECT a.ID, a.NOM, a.LECT, a.HF, c.ID AS CID, c.SERIE "
                       "FROM Acces a, Bornier b, Centrale c "
                       "WHERE a.IDRES = ? AND a.IDBORN = b.ID "
                       "AND b.IDCENTRALE = c.ID AND a.IDCAG = 0 ORDER BY a.NOM, a.ID"),
        {idRes}, lireLignePorte);
}

store::Resultat<Porte> lirePorte(qint32 idAcces) {
    // Same join without the stairwell filter, so a stairwell's door is read as well.
    return store::lireLigne<Porte>(
        QStringLiteral("SELECT a.ID, a.NOM, a.LECT, a.HF, c.ID AS CID, c.SERIE "
                       "FROM Acces a, Bornier b, Centrale c "
                       "WHERE a.ID = ? AND a.IDBORN = b.ID AND b.IDCENTRALE = c.ID"),
        {idAcces}, lireLignePorte);
}

store::Resultat<Porte> creerPorte(qint32 idGest, qint32 idRes, const QString& nomCentrale,
                                  const Porte& p) {
    // The write lock keeps the name check and the inserts on one state; an early return before
    // terminer keeps none of the inserts, as the header's all-or-nothing promises.
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const store::Resultat<bool> pris = nomPris(idRes, p.nom, 0);
    if (!pris)
        return pris.refus();
    if (*pris)
        return store::Refus{store::Cause::Doublon, {}};
    // p.hf alone chooses the central unit type, the terminal hardware and the terminal's flags: hf
    // true gives TYPE kCentraleHF, IDMATOS kRecepteurHF, LECT 0 and HF 1; hf false gives the
    // proximity values with LECT 1 and HF 0.
    const bool radio = p.hf;
    // The central unit's IDCENTRALE column holds the residence id; supprimerResidence finds a
    // residence's central units through it.
    const store::Resultat<qint32> idCentrale =
        store::insererLigne(QStringLiteral("Centrale"),
                            {{QStringLiteral("IDGEST"), idGest},
                             {QStringLiteral("IDCENTRALE"), idRes},
                             {QStringLiteral("NOM"), nomCentrale},
                             {QStringLiteral("SERIE"), p.code},
                             {QStringLiteral("TYPE"), radio ? kCentraleHF : kCentraleProx}});
    if (!idCentrale)
        return idCentrale.refus();
    // The terminal is number 1 on its new central unit.
    const store::Resultat<qint32> idBornier =
        store::insererLigne(QStringLiteral("Bornier"),
                            {{QStringLiteral("IDCENTRALE"), *idCentrale},
                             {QStringLiteral("NUM"), 1},
                             {QStringLiteral("IDMATOS"), radio ? kRecepteurHF : kLecteurProx},
                             {QStringLiteral("LECT"), radio ? 0 : 1},
                             {QStringLiteral("HF"), radio ? 1 : 0}});
    if (!idBornier)
        return idBornier.refus();
    // The door's LECT follows p.prox, whatever the radio choice, while its HF mirrors the central
    // unit's kind.
    const store::Resultat<qint32> idAcces =
        store::insererLigne(QStringLiteral("Acces"), {{QStringLiteral("IDGEST"), idGest},
                                                      {QStringLiteral("IDRES"), idRes},
                                                      {QStringLiteral("IDBORN"), *idBornier},
                                                      {QStringLiteral("NOM"), p.nom},
                                                      {QStringLiteral("LECT"), p.prox ? 1 : 0},
                                                      {QStringLiteral("HF"), radio ? 1 : 0}});
    if (!idAcces)
        return idAcces.refus();
    // The terminal is linked back to the door only now, since the door's id exists only after its
    // insert.
    if (const store::Resultat<int> lien = store::modifier(
            QStringLiteral("UPDATE Bornier SET IDACCES = ? WHERE ID = ?"), {*idAcces, *idBornier});
        !lien)
        return lien.refus();
    // Journal entries follow the creation order, each with empty before-fields.
    const Ligne lignes[] = {{kCentrale, *idCentrale}, {kTerminal, *idBornier}, {kPorte, *idAcces}};
    for (const Ligne& l : lignes) {
        if (const store::Issue journal = consigner(Action::Creation, l, idRes, {}); !journal)
            return journal.refus();
    }
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    // The returned door is the input with its two new ids; every other field stays as given.
    Porte creee = p;
    creee.id = *idAcces;
    creee.idCentrale = *idCentrale;
    return creee;
}

store::Issue modifierPorte(qint32 idRes, const Porte& p) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const store::Resultat<bool> pris = nomPris(idRes, p.nom, p.id);
    if (!pris)
        return pris.refus();
    if (*pris)
        return store::Refus{store::Cause::Doublon, {}};
    const Ligne porte{kPorte, p.id};
    const Ligne centrale{kCentrale, p.idCentrale};
    // Both before-states are read before any write, so the journal keeps the old values, and a
    // refusal here stops with nothing changed.
    const store::Resultat<Champs> avantPorte = lire(porte);
    const store::Resultat<Champs> avantCentrale = lire(centrale);
    if (!avantPorte || !avantCentrale)
        return avantPorte ? avantCentrale.refus() : avantPorte.refus();
    if (const store::Issue r = store::modifierLigne(
            QStringLiteral("UPDATE Acces SET NOM = ? WHERE ID = ?"), {p.nom, p.id});
        !r)
        return r;
    if (const store::Issue r = store::modifierLigne(
            QStringLiteral("UPDATE Centrale SET SERIE = ? WHERE ID = ?"), {p.code, p.idCentrale});
        !r)
        return r;
    // The journal is written only after both updates succeed, with the fields read before them.
    if (const store::Issue r = consigner(Action::Modification, porte, idRes, *avantPorte); !r)
        return r;
    if (const store::Issue r = consigner(Action::Modification, centrale, idRes, *avantCentrale); !r)
        return r;
    return transaction.terminer();
}

store::Issue supprimerPorte(qint32 idAcces, qint32 idCentrale) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const store::Resultat<bool> enUsage = store::existe(
        QStringLiteral("SELECT 1 FROM AutoAcces WHERE IDACCES = ? LIMIT 1"), {idAcces});
    if (!enUsage)
        return enUsage.refus();
    if (*enUsage)
        return store::Refus{store::Cause::Utilisee, {}};
    const Ligne porte{kPorte, idAcces};
    const Ligne centrale{kCentrale, idCentrale};
    const store::Resultat<Champs> avantPorte = lire(porte);
    const store::Resultat<Champs> avantCentrale = lire(centrale);
    if (!avantPorte || !avantCentrale)
        return avantPorte ? avantCentrale.refus() : avantPorte.refus();
    // The residence comes from the door's own IDRES field, since the caller gives none; it is 0 if
    // that field is missing.
    const qint32 idRes = residenceDe(*avantPorte);
    const QVariantList a{idAcces};
    // Each statement but the central unit's takes the door id; the terminal row is kept and only
    // unlinked, and only the door and central unit are journalled.
    const std::pair<QString, QVariantList> instructions[] = {
        {QStringLiteral("DELETE FROM Acces WHERE ID = ?"), a},
        {QStringLiteral("DELETE FROM AutoAcces WHERE IDACCES = ?"), a},
        {QStringLiteral("UPDATE Bornier SET IDACCES = 0 WHERE IDACCES = ?"), a},
        {QStringLiteral("DELETE FROM Centrale WHERE ID = ?"), {idCentrale}},
        {QStringLiteral("DELETE FROM PassPorte WHERE IDACCES = ?"), a},
    };
    // The first failing statement stops the deletion and its refusal is returned.
    for (const auto& [sql, valeurs] : instructions) {
        if (const store::Resultat<int> r = store::modifier(sql, valeurs); !r)
            return r.refus();
    }
    if (const store::Issue r = consigner(Action::Suppression, porte, idRes, *avantPorte); !r)
        return r;
    if (const store::Issue r = consigner(Action::Suppression, centrale, idRes, *avantCentrale); !r)
        return r;
    return transaction.terminer();
}

} // namespace registre
