// The journal of key programming.
#include "keys/Journal.h"

#include "store/Journaux.h"
#include "store/Requete.h"

#include <array>
#include <utility>

namespace journal {

namespace {

// One outcome together with its stored code and its label; kSortes holds one Sorte for each
// enumerator.
struct Sorte {
    Aboutissement aboutissement;
    const char* code;
    const char* libelle;
};

// The codes are what RESULTAT stores. A code changed here stops aboutissementDuCode from
// recognising older rows, and libelleCode then shows those rows' raw code.
const std::array<Sorte, 9> kSortes{{
    {Aboutissement::Programmee, "PROGRAMMEE", "Programmée et vérifiée"},
    {Aboutissement::EchecEcriture, "ECHEC_ECRITURE", "Échec d'écriture"},
    {Aboutissement::EcartVerification, "ECART_VERIFICATION", "Vérification différente"},
    {Aboutissement::LimiteDix, "LIMITE_DIX", "Refusée : plus de dix portes"},
    {Aboutissement::RefusBase, "REFUS_BASE", "Refusée par la base de données"},
    {Aboutissement::RemplacementRefuse, "REMPLACEMENT_REFUSE", "Remplacement refusé"},
    {Aboutissement::Importee, "IMPORTEE", "Importée, non programmée"},
    {Aboutissement::Interrompue, "INTERROMPUE",
     "Interrompue : la clé peut porter les nouveaux codes"},
    {Aboutissement::MiseAJour, "MISE_A_JOUR", "Mise à jour et vérifiée"},
}};

// A linear search over the nine entries. An outcome absent from the table falls back to the first
// entry, PROGRAMMEE.
const Sorte& sorte(Aboutissement a) {
    for (const Sorte& s : kSortes) {
        if (s.aboutissement == a)
            return s;
    }
    return kSortes.front();
}

// The column list of every SELECT here. lireEntree reads each of these names back, so the two must
// change together.
const QString kColonnes = QStringLiteral(
    "ID, DATEHEURE, IDGEST, GESTIONNAIRE, ECRAN, SERIAL, TYPE, COULEUR, IDCLE, IDPASS, IDAPPART, "
    "IDRES, RESIDENCE, CAGE, APPART, PASS, IDAUTORIS, AUTORISATION, CODESPROX, CODESHF, "
    "CODESAVANT, SERIALREMPLACE, RESULTAT, HASH");

Entree lireEntree(store::Requete& q) {
    Entree e;
    e.id = q.entier("ID");
    // colonnesDe writes the date as ISO text with milliseconds; text that does not parse leaves an
    // invalid QDateTime.
    e.dateHeure = QDateTime::fromString(q.texte("DATEHEURE"), Qt::ISODateWithMs);
    e.idGest = q.entier("IDGEST");
    e.gestionnaire = q.texte("GESTIONNAIRE");
    e.ecran = q.texte("ECRAN");
    e.serie = q.texte("SERIAL");
    e.type = q.entier("TYPE");
    e.couleur = q.texte("COULEUR");
    e.idCle = q.entier("IDCLE");
    e.idPass = q.entier("IDPASS");
    e.idAppart = q.entier("IDAPPART");
    e.idRes = q.entier("IDRES");
    e.residence = q.texte("RESIDENCE");
    e.cage = q.texte("CAGE");
    e.appart = q.texte("APPART");
    e.pass = q.texte("PASS");
    e.idAutoris = q.entier("IDAUTORIS");
    e.autorisation = q.texte("AUTORISATION");
    e.codesProx = q.texte("CODESPROX");
    e.codesHf = q.texte("CODESHF");
    e.codesAvant = q.texte("CODESAVANT");
    e.serieRemplacee = q.texte("SERIALREMPLACE");
    e.resultat = q.texte("RESULTAT");
    e.empreinte = q.texte("HASH");
    return e;
}

// `condition` and `ordre` are pasted into the SQL text, while `valeurs` are bound to its ?
// placeholders in order. Rows are sorted by ID, newest first unless "ASC" is given.
store::Resultat<QList<Entree>> lire(const QString& condition, const QVariantList& valeurs,
                                    const char* ordre = "DESC") {
    return store::lireLignes<Entree>(QStringLiteral("SELECT %1 FROM JournalCles WHERE %2 "
                                                    "ORDER BY ID %3")
                                         .arg(kColonnes, condition, QLatin1String(ordre)),
                                     valeurs, lireEntree);
}

// One text read by `sql` from the row `id`; empty when there is none or id is 0.
store::Resultat<QString> nom(const char* sql, qint32 id) {
    // An id of 0 stands for no row, so no query runs.
    if (id == 0)
        return QString();
    auto r = store::lireLigne<QString>(QLatin1String(sql), {id},
                                       [](store::Requete& q) { return q.texte("NOM"); });
    // A row that no longer exists gives an empty name rather than a failure; any other refusal is
    // passed on.
    if (!r && r.cause() == store::Cause::Absente)
        return QString();
    return r;
}

// Fills `champ` when empty with the name `sql` reads for `id`; false on a database refusal.
bool completer(QString& champ, const char* sql, qint32 id, store::Refus* refus) {
    // A name already set is kept, so an entry carries the names it was given and only blank ones
    // are looked up.
    if (!champ.isEmpty())
        return true;
    const auto r = nom(sql, id);
    if (!r) {
        *refus = r.refus();
        return false;
    }
    champ = *r;
    return true;
}

// The apartment's stairwell and residence, as they are now.
bool completerLieu(Entree& e, store::Refus* refus) {
    // Nothing is looked up when there is no apartment, or when the residence id, stairwell and
    // residence name are all set. An empty apartment name alone does not trigger the query.
    if (e.idAppart == 0 || (e.idRes != 0 && !e.cage.isEmpty() && !e.residence.isEmpty()))
        return true;
    // A single join reads all four values at once.
    auto r = store::lireLigne<Entree>(
        QStringLiteral("SELECT a.NOM AS APPART, c.NOM AS CAGE, r.NOM AS RESIDENCE, r.ID AS IDRES "
                       "FROM Appart a JOIN Cage c ON c.ID = a.IDCAGE "
                       "JOIN Residence r ON r.ID = c.IDRES WHERE a.ID = ?"),
        {e.idAppart}, [](store::Requete& q) {
            Entree lieu;
            lieu.appart = q.texte("APPART");
            lieu.cage = q.texte("CAGE");
            lieu.residence = q.texte("RESIDENCE");
            lieu.idRes = q.entier("IDRES");
            return lieu;
        });
    if (!r) {
        // An apartment no longer in the database leaves the fields as they were given.
        if (r.cause() == store::Cause::Absente)
            return true;
        *refus = r.refus();
        return false;
    }
    // Each field is filled only when empty, so values the caller set win over the current ones.
    if (e.appart.isEmpty())
        e.appart = r->appart;
    if (e.cage.isEmpty())
        e.cage = r->cage;
    if (e.residence.isEmpty())
        e.residence = r->residence;
    if (e.idRes == 0)
        e.idRes = r->idRes;
    return true;
}

bool completerNoms(Entree& e, store::Refus* refus) {
    // The && chain stops at the first refusal, leaving the later names unfilled, and `refus` holds
    // that refusal.
    return completer(e.gestionnaire, "SELECT \"USER\" AS NOM FROM Gestionnaire WHERE ID = ?",
                     e.idGest, refus) &&
           completer(e.pass, "SELECT NOM FROM Pass WHERE ID = ?", e.idPass, refus) &&
           completer(e.autorisation, "SELECT NOM FROM Autorisation WHERE ID = ?", e.idAutoris,
                     refus) &&
           completerLieu(e, refus);
}

} // namespace

QString codeAboutissement(Aboutissement a) {
    return QLatin1String(sorte(a).code);
}

// The match on the code is exact and case-sensitive.
std::optional<Aboutissement> aboutissementDuCode(const QString& code) {
    for (const Sorte& s : kSortes) {
        if (code == QLatin1String(s.code))
            return s.aboutissement;
    }
    return std::nullopt;
}

QString libelleAboutissement(Aboutissement a) {
    return QString::fromUtf8(sorte(a).libelle);
}

QString libelleCode(const QString& code) {
    const auto a = aboutissementDuCode(code);
    return a ? libelleAboutissement(*a) : code;
}

namespace {

// The row's columns and values; an entry without a date is dated now.
store::Colonnes colonnesDe(const Entree& e) {
    // A date given in local time is converted to UTC before being written. ID and HASH are not in
    // this list; Lot::ajouter appends HASH itself.
    const QDateTime date = e.dateHeure.isValid() ? e.dateHeure : QDateTime::currentDateTimeUtc();
    return {{QStringLiteral("DATEHEURE"), date.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("IDGEST"), e.idGest},
            {QStringLiteral("GESTIONNAIRE"), e.gestionnaire},
            {QStringLiteral("ECRAN"), e.ecran},
            {QStringLiteral("SERIAL"), e.serie},
            {QStringLiteral("TYPE"), e.type},
            {QStringLiteral("COULEUR"), e.couleur},
            {QStringLiteral("IDCLE"), e.idCle},
            {QStringLiteral("IDPASS"), e.idPass},
            {QStringLiteral("IDAPPART"), e.idAppart},
            {QStringLiteral("IDRES"), e.idRes},
            {QStringLiteral("RESIDENCE"), e.residence},
            {QStringLiteral("CAGE"), e.cage},
            {QStringLiteral("APPART"), e.appart},
            {QStringLiteral("PASS"), e.pass},
            {QStringLiteral("IDAUTORIS"), e.idAutoris},
            {QStringLiteral("AUTORISATION"), e.autorisation},
            {QStringLiteral("CODESPROX"), e.codesProx},
            {QStringLiteral("CODESHF"), e.codesHf},
            {QStringLiteral("CODESAVANT"), e.codesAvant},
            {QStringLiteral("SERIALREMPLACE"), e.serieRemplacee},
            {QStringLiteral("RESULTAT"), e.resultat}};
}

} // namespace

Entree nouvelleEntree(Aboutissement a) {
    Entree e;
    e.dateHeure = QDateTime::currentDateTimeUtc();
    e.resultat = codeAboutissement(a);
    return e;
}

// The name lookups fill this copy of `e`. A refusal during a lookup returns before anything is
// inserted.
store::Resultat<qint32> ajouter(Entree e) {
    store::Refus refus;
    if (!completerNoms(e, &refus))
        return refus;
    return store::journaux::inserer(QStringLiteral("JournalCles"), colonnesDe(e));
}

store::Resultat<qint32> consigner(Entree e) {
    // The write lock is taken before anything else; if the transaction cannot begin, no row is
    // attempted.
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    const auto id = ajouter(std::move(e));
    // On a failed insert the function returns before terminer, so the transaction is never
    // finished here.
    if (!id)
        return id;
    // The new row's id is returned only once terminer has succeeded.
    const store::Issue fin = transaction.terminer();
    if (!fin)
        return fin.refus();
    return id;
}

struct Lot::Instruction {
    const QSqlDatabase db;
    std::optional<store::Preparee> insertion; // prepared with the first row
    QString empreinte;                        // the hash of the last row of the chain
};

Lot::Lot(const QSqlDatabase& db)
    : m_instruction(std::make_unique<Instruction>(Instruction{db, std::nullopt, {}})) {}

Lot::~Lot() = default;

store::Issue Lot::ajouter(const Entree& e) {
    const QString table = QStringLiteral("JournalCles");
    store::Colonnes colonnes = colonnesDe(e);
    std::optional<store::Preparee>& insertion = m_instruction->insertion;
    // Only on the first call is the previous hash read from the table. Later calls chain from the
    // hash kept in memory, which holds only while no other row enters the table during the batch.
    if (!insertion) {
        // The chain goes on from the journal's last row, read once under the caller's lock.
        const store::Resultat<QString> derniere =
            store::journaux::derniereEmpreinte(table, m_instruction->db);
        if (!derniere)
            return derniere.refus();
        m_instruction->empreinte = *derniere;
    }
    // Each row's hash is computed from the previous hash and the row's own columns, so row 2 of a
    // batch is hashed with row 1's hash. HASH then goes in as the last column.
    m_instruction->empreinte =
        store::journaux::empreinteLigne(table, m_instruction->empreinte, colonnes);
    colonnes.emplace_back(QStringLiteral("HASH"), m_instruction->empreinte);
    // The statement is prepared from the first row's column list, HASH included. Every later row
    // must give the same columns in the same order, which colonnesDe and the HASH appended above
    // do.
    if (!insertion)
        insertion.emplace(store::instructionInsertion(table, colonnes), m_instruction->db);
    const auto id = insertion->inserer(store::valeursDe(colonnes));
    if (!id)
        return id.refus();
    return store::Fait{};
}

// The pass key rows are told apart by IDPASS; the unary plus keeps SQLite from using that
// column's index (nearly every row has 0) instead of the two indexes of the OR.
store::Resultat<QList<Entree>> historiqueCle(qint32 idCle, const QString& serie) {
    // Without a serial, only the Cles row counts. The IDCLE <> 0 test stops an idCle of 0 from
    // matching every row that has no key.
    if (serie.isEmpty())
        return lire(QStringLiteral("IDCLE = ? AND IDCLE <> 0"), {idCle});
    // In SQL, AND binds tighter than OR, so the parentheses read as (IDCLE = ? AND IDCLE <> 0) OR
    // SERIAL = ?.
    return lire(QStringLiteral("(IDCLE = ? AND IDCLE <> 0 OR SERIAL = ?) AND +IDPASS = 0"),
                {idCle, serie});
}

store::Resultat<QList<Entree>> historiquePass(qint32 idPass, const QString& serie) {
    if (serie.isEmpty())
        return lire(QStringLiteral("IDPASS = ? AND IDPASS <> 0"), {idPass});
    // A match on the serial counts only for rows whose ECRAN is PTV0009; rows of other screens
    // with the same serial are left out.
    return lire(QStringLiteral("(IDPASS = ? AND IDPASS <> 0 OR SERIAL = ?) AND ECRAN = ?"),
                {idPass, serie, QStringLiteral("PTV0009")});
}

store::Resultat<QList<Entree>> historiqueAppartement(qint32 idAppart) {
    return lire(QStringLiteral("IDAPPART = ?"), {idAppart});
}

store::Resultat<QStringList> tentativesNonEnregistrees(qint32 idAppart) {
    const auto entrees = historiqueAppartement(idAppart);
    if (!entrees)
        return entrees.refus();
    // Only these outcomes make a serial a candidate; a serial whose latest row has any other
    // outcome is skipped.
    const QStringList peutEtreEcrites{codeAboutissement(Aboutissement::EchecEcriture),
                                      codeAboutissement(Aboutissement::EcartVerification),
                                      codeAboutissement(Aboutissement::Interrompue),
                                      codeAboutissement(Aboutissement::RefusBase)};
    QStringList vues;
    QStringList series;
    for (const Entree& e : *entrees) {
        // Rows come latest first: only a serial's last attempt counts.
        if (e.serie.isEmpty() || vues.contains(e.serie))
            continue;
        vues.append(e.serie);
        if (!peutEtreEcrites.contains(e.resultat))
            continue;
        // One count query runs for each candidate serial; a serial found in a Cles row's
        // SERIALGRAVE is dropped.
        store::Requete cle(QStringLiteral("SELECT COUNT(*) AS N FROM Cles WHERE SERIALGRAVE = ?"),
                           {e.serie});
        // A failed query ends the whole search with the database's error, rather than giving back
        // a partial list.
        if (!cle.ok() || !cle.suivant())
            return store::refusBase(cle.erreur());
        // Example: if serial A's newest row is ECHEC_ECRITURE and an older one is PROGRAMMEE, A is
        // listed when no Cles row holds it. Had the newest row been PROGRAMMEE, A would be skipped
        // despite the older failure.
        if (cle.entier(QStringLiteral("N")) == 0)
            series.append(e.serie);
    }
    return series;
}

store::Resultat<QList<Entree>> journalResidence(qint32 idRes) {
    // Oldest first, by ID, as the export writes them.
    return lire(QStringLiteral("IDRES = ?"), {idRes}, "ASC");
}

} // namespace journal
