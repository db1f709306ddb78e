// Lost keys.
#include "keys/ClesPerdues.h"

#include "keys/CouleursCles.h"
#include "store/JournalModifs.h"
#include "store/Requete.h"

#include <QSqlError>
#include <QSqlQuery>

namespace perdues {

namespace {

using store::Cause;
using store::Refus;
using store::Requete;

// The table that holds every loss row; both the insert in declarer and the change journal's reads
// of a loss's fields name it.
const QString kTable = QStringLiteral("ClesPerdues");
// What the change journal leaves out of a loss's fields: identifiers, and codes it shows nowhere.
const QStringList kOmisJournal{QStringLiteral("IDGEST"), QStringLiteral("IDCLE"),
                               QStringLiteral("IDPASS"), QStringLiteral("TYPE"),
                               QStringLiteral("COULEUR")};

// The date goes to UTC first, so every stored date has the same fixed-width form ending in 'Z'
// with milliseconds. That is the form dateDuTexte reads fast, and the form in which the list's
// ORDER BY on the date texts sorts them in time order.
QString texteDate(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}
// The dates this module writes ("2026-03-04T10:30:00.000Z") read field by field: the general
// parser costs more than the rest of a row of the list. Any other form goes to it.
QDateTime dateDuTexte(const QString& texte) {
    // Reads a fixed slice of digits. A slice that is not a number reads as 0, which the validity
    // checks below reject only where 0 is out of range (month, day).
    const auto nombre = [&texte](int debut, int longueur) {
        return QStringView(texte).mid(debut, longueur).toInt();
    };
    // Slices of "2026-03-04T10:30:00.000Z": year 0..3 "2026", month 5..6 "03", day 8..9 "04", hour
    // 11..12 "10", minute 14..15 "30", second 17..18 "00", milliseconds 20..22 "000".
    if (texte.size() == 24 && texte.at(10) == QLatin1Char('T') &&
        texte.at(23) == QLatin1Char('Z')) {
        const QDate jour(nombre(0, 4), nombre(5, 2), nombre(8, 2));
        const QTime heure(nombre(11, 2), nombre(14, 2), nombre(17, 2), nombre(20, 3));
        // An impossible date or time in the right shape, such as a month of 13, falls through to
        // the general parser rather than being returned invalid here.
        if (jour.isValid() && heure.isValid())
            return QDateTime(jour, heure, Qt::UTC);
    }
    // Any other form, such as one with an offset or without milliseconds, is parsed by Qt and
    // brought to UTC. Empty or unparsable text gives an invalid date.
    return QDateTime::fromString(texte, Qt::ISODateWithMs).toUTC();
}

// The column of ClesPerdues that holds the target's identifier. It is spliced into SQL text, so it
// must stay one of these two fixed names.
QString colonneCible(Cible cible) {
    return cible.estPasse() ? QStringLiteral("IDPASS") : QStringLiteral("IDCLE");
}

// The key as it is now, with its place: what a loss copies.
struct CleDeclaree {
    // 0 for a pass key: the pass key query gives no residence.
    qint32 idGest = 0;
    qint32 idRes = 0;
    QString serie;
    int type = 0;
    QString couleur;
    QString residence;
    QString cage;
    QString appart;
    // The pass key's name; empty for an apartment key, whose place fields are filled instead.
    QString passe;
};

// Reads by the column aliases that both SELECTs of lireCible give, in the field order of
// CleDeclaree.
CleDeclaree lireCleDeclaree(const Requete& q) {
    return {q.entier(QStringLiteral("IDGEST")),     q.entier(QStringLiteral("IDRES")),
            q.texte(QStringLiteral("SERIALGRAVE")), q.entier(QStringLiteral("TYPE")),
            q.texte(QStringLiteral("COULEUR")),     q.texte(QStringLiteral("RESIDENCE")),
            q.texte(QStringLiteral("CAGE")),        q.texte(QStringLiteral("APPART")),
            q.texte(QStringLiteral("PASS"))};
}

// A pass key has no place, so its row carries IDRES 0 and empty place names. An apartment key
// reaches its residence through inner joins, so a key whose apartment, stairwell or residence row
// is missing yields no row at all. Callers already inside a transaction pass its db.
store::Resultat<CleDeclaree> lireCible(Cible cible, const QSqlDatabase& db = store::base()) {
    if (cible.estPasse())
        return store::lireLigne<CleDeclaree>(
            QStringLiteral("SELECT IDGEST, 0 AS IDRES, SERIALGRAVE, TYPE, COULEUR, "
                           "'' AS RESIDENCE, '' AS CAGE, '' AS APPART, NOM AS PASS "
                           "FROM Pass WHERE ID = ?"),
            {cible.id}, lireCleDeclaree, db);
    return store::lireLigne<CleDeclaree>(
        QStringLiteral("SELECT r.IDGEST, r.ID AS IDRES, k.SERIALGRAVE, k.TYPE, k.COULEUR, "
                       "r.NOM AS RESIDENCE, c.NOM AS CAGE, a.NOM AS APPART, '' AS PASS "
                       "FROM Cles k JOIN Appart a ON a.ID = k.IDAPPART "
                       "JOIN Cage c ON c.ID = a.IDCAGE JOIN Residence r ON r.ID = c.IDRES "
                       "WHERE k.ID = ?"),
        {cible.id}, lireCleDeclaree, db);
}

// USER is quoted because it is a reserved word in SQL. A missing manager row comes back as a
// refusal, which declarer tolerates when its cause is Absente.
store::Resultat<QString> identifiantGestionnaire(qint32 idGest) {
    return store::lireLigne<QString>(
        QStringLiteral("SELECT \"USER\" AS IDENTIFIANT FROM Gestionnaire WHERE ID = ?"), {idGest},
        [](const Requete& q) { return q.texte(QStringLiteral("IDENTIFIANT")); });
}

// How the change journal names a loss: the serial, then the apartment or the pass key.
QString nomJournal(const QString& serie, const QString& appart, const QString& passe) {
    // The pass key's name wins over the apartment. Serial "A12" with apartment "B3" gives "A12
    // (B3)"; with pass key "Gardien" it gives "A12 (Gardien)"; with neither it gives "A12".
    const QString ou = passe.isEmpty() ? appart : passe;
    return ou.isEmpty() ? serie : serie + QStringLiteral(" (") + ou + QLatin1Char(')');
}

// The after state is read from the row itself, so this must run after the write and on the same
// db, inside the change's transaction. A deletion has no row left, so its after state stays empty.
store::Issue journaliser(store::modifs::Action action, qint32 idPerte, qint32 idRes,
                         const QString& nom, const store::modifs::Champs& avant,
                         const QSqlDatabase& db = store::base()) {
    using namespace store::modifs;
    Champs apres;
    if (action != Action::Suppression) {
        const auto lus = lireChamps(kTable, idPerte, kOmisJournal, db);
        if (!lus)
            return lus.refus();
        apres = *lus;
    }
    return consigner(action, {objets::kClePerdue, idPerte, idRes, nom}, avant, apres, db);
}

// Reads by name the columns of perteOuverte's SELECT, in Perte's field order.
Perte lirePerte(const Requete& q) {
    return {q.entier(QStringLiteral("ID")), q.texte(QStringLiteral("SERIAL")),
            dateDuTexte(q.texte(QStringLiteral("DATEPERTE"))), q.texte(QStringLiteral("DECLARANT")),
            q.texte(QStringLiteral("COMMENTAIRE"))};
}

// A null value, or text that is not a number once trimmed (such as ""), gives none; " 3 " gives 3.
std::optional<int> entierOuRien(const QVariant& v) {
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok && !v.isNull() ? std::optional<int>(n) : std::nullopt;
}

// The columns of the list's statement, in its order: read by position, not looked up by name for
// each of hundreds of rows.
enum ColonneListe {
    // Each value is a position in kListe's SELECT, from cId = 0 to cPasse = 16. A column added to
    // or moved in the statement must be added or moved here at the same place.
    cId,
    cIdCle,
    cIdPass,
    cSerie,
    cType,
    cCouleur,
    cDatePerte,
    cDeclarant,
    cCommentaire,
    cRemplacant,
    cDateRemplacement,
    cIdAppart,
    cExiste,
    cResidence,
    cCage,
    cAppart,
    cPasse,
};

// The target is a pass key when IDPASS is nonzero, otherwise the apartment key of IDCLE.
PerteListee lirePerteListee(const QSqlQuery& l) {
    PerteListee p;
    p.id = l.value(cId).toInt();
    const qint32 idPass = l.value(cIdPass).toInt();
    p.cible = idPass != 0 ? Cible::passe(idPass) : Cible::cle(l.value(cIdCle).toInt());
    // 0 when the key's row is gone, through the query's COALESCE.
    p.idAppart = l.value(cIdAppart).toInt();
    p.cleExiste = l.value(cExiste).toInt() != 0;
    p.residence = l.value(cResidence).toString();
    p.cage = l.value(cCage).toString();
    p.appart = l.value(cAppart).toString();
    p.passe = l.value(cPasse).toString();
    p.serie = l.value(cSerie).toString();
    // An empty or null stored type stays none instead of becoming 0.
    p.type = entierOuRien(l.value(cType));
    p.couleur = codeCouleur(l.value(cCouleur));
    p.declaree = dateDuTexte(l.value(cDatePerte).toString());
    p.declarant = l.value(cDeclarant).toString();
    p.commentaire = l.value(cCommentaire).toString();
    p.serieRemplacante = l.value(cRemplacant).toString();
    // The replacement date is read only for a replaced loss. It stays invalid otherwise, as
    // PerteListee promises.
    if (!p.serieRemplacante.isEmpty())
        p.remplacee = dateDuTexte(l.value(cDateRemplacement).toString());
    return p;
}

// Live names first; the copies taken at the declaration once the rows are gone.
const QString kListe = QStringLiteral(
    "SELECT p.ID, p.IDCLE, p.IDPASS, p.SERIAL, p.TYPE, p.COULEUR, p.DATEPERTE, p.DECLARANT, "
    "p.COMMENTAIRE, p.SERIALREMPLACANT, p.DATEREMPLACEMENT, "
    "COALESCE(a.ID, 0) AS IDAPPART, "
    "CASE WHEN k.ID IS NULL AND ps.ID IS NULL THEN 0 ELSE 1 END AS EXISTE, "
    "COALESCE(r.NOM, p.RESIDENCE) AS RESIDENCE, COALESCE(c.NOM, p.CAGE) AS CAGE, "
    "COALESCE(a.NOM, p.APPART) AS APPART, COALESCE(ps.NOM, p.PASS) AS PASS "
    "FROM ClesPerdues p "
    "LEFT JOIN Cles k ON k.ID = p.IDCLE AND p.IDCLE <> 0 "
    "LEFT JOIN Appart a ON a.ID = k.IDAPPART "
    "LEFT JOIN Cage c ON c.ID = a.IDCAGE "
    "LEFT JOIN Residence r ON r.ID = c.IDRES "
    "LEFT JOIN Pass ps ON ps.ID = p.IDPASS AND p.IDPASS <> 0 "
    "WHERE p.IDGEST = ? %1 "
    "ORDER BY CASE WHEN p.DATEREMPLACEMENT = '' THEN 0 ELSE 1 END, "
    "CASE WHEN p.DATEREMPLACEMENT = '' AND p.IDPASS <> 0 THEN 0 ELSE 1 END, "
    "p.DATEREMPLACEMENT DESC, p.DATEPERTE DESC, p.ID DESC");

} // namespace

// If several open losses exist, the newest by ID is taken. A missing row becomes an empty
// optional; any other refusal is passed on.
store::Resultat<std::optional<Perte>> perteOuverte(Cible cible, const QSqlDatabase& db) {
    auto perte = store::lireLigne<Perte>(
        QStringLiteral("SELECT ID, SERIAL, DATEPERTE, DECLARANT, COMMENTAIRE FROM ClesPerdues "
                       "WHERE %1 = ? AND DATEREMPLACEMENT = '' ORDER BY ID DESC")
            .arg(colonneCible(cible)),
        {cible.id}, lirePerte, db);
    if (perte)
        return std::optional<Perte>(*perte);
    if (perte.cause() == Cause::Absente)
        return std::optional<Perte>();
    return perte.refus();
}

// The write lock covers the whole sequence (read the key, check ownership, check for an open loss,
// insert, journal, commit), so two desks cannot both pass the duplicate check.
store::Resultat<qint32> declarer(Cible cible, qint32 idGest, const QString& commentaire,
                                 const QDateTime& quand) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    // A key row that no longer exists surfaces here as the read's own refusal, Cause::Absente for
    // a missing row.
    const auto cle = lireCible(cible);
    if (!cle)
        return cle.refus();
    // Another manager's key, or a key never programmed: there is nothing of ours to cancel.
    if (cle->idGest != idGest || cle->serie.isEmpty())
        return Refus{Cause::Absente, {}};
    const auto deja = perteOuverte(cible);
    if (!deja)
        return deja.refus();
    if (*deja)
        return Refus{Cause::Doublon, {}};
    // A manager row that is gone leaves the declarant empty rather than refusing the declaration.
    const auto declarant = identifiantGestionnaire(idGest);
    if (!declarant && declarant.cause() != Cause::Absente)
        return declarant.refus();

    // The default argument {} is invalid, so it means now, in UTC.
    const QDateTime date = quand.isValid() ? quand : QDateTime::currentDateTimeUtc();
    // The serial, type, colour and place names are copied now, so the list can still show them
    // through its COALESCEs once the key's rows are gone. Exactly one of IDCLE and IDPASS is
    // nonzero.
    const auto id = store::insererLigne(
        kTable, {{QStringLiteral("IDGEST"), idGest},
                 {QStringLiteral("IDCLE"), cible.estPasse() ? 0 : cible.id},
                 {QStringLiteral("IDPASS"), cible.estPasse() ? cible.id : 0},
                 {QStringLiteral("SERIAL"), cle->serie},
                 {QStringLiteral("TYPE"), cle->type},
                 {QStringLiteral("COULEUR"), cle->couleur},
                 {QStringLiteral("DATEPERTE"), texteDate(date)},
                 {QStringLiteral("DECLARANT"), declarant ? *declarant : QString()},
                 {QStringLiteral("COMMENTAIRE"), commentaire.trimmed()},
                 {QStringLiteral("RESIDENCE"), cle->residence},
                 {QStringLiteral("CAGE"), cle->cage},
                 {QStringLiteral("APPART"), cle->appart},
                 {QStringLiteral("PASS"), cle->passe}});
    if (!id)
        return id.refus();
    // A creation has no before state, hence the empty fields.
    const store::Issue journal = journaliser(store::modifs::Action::Creation, *id, cle->idRes,
                                             nomJournal(cle->serie, cle->appart, cle->passe), {});
    if (!journal)
        return journal.refus();
    // Commits only once the journal row is written, so the loss and its journal row land together.
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    return *id;
}

store::Issue retrouver(Cible cible) {
    store::Transaction transaction(store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    // Only an open loss can be withdrawn. A replaced one is not seen by perteOuverte, so it is
    // reported as Absente.
    const auto perte = perteOuverte(cible);
    if (!perte)
        return perte.refus();
    if (!*perte)
        return Refus{Cause::Absente, {}};
    // The fields are read before the delete: afterwards nothing is left to journal as the before
    // state.
    const auto avant = store::modifs::lireChamps(kTable, (*perte)->id, kOmisJournal);
    if (!avant)
        return avant.refus();
    // The key's row may be gone. That is not a failure here: it only leaves the residence at 0 and
    // the journal name at the bare serial.
    const auto cle = lireCible(cible);
    // Deletes by the loss's ID, so only the open loss just read goes, never the target's replaced
    // losses.
    if (const store::Issue ote = store::modifierLigne(
            QStringLiteral("DELETE FROM ClesPerdues WHERE ID = ?"), {(*perte)->id});
        !ote)
        return ote;
    const qint32 idRes = cle ? cle->idRes : 0;
    const QString nom =
        cle ? nomJournal((*perte)->serie, cle->appart, cle->passe) : (*perte)->serie;
    if (const store::Issue journal =
            journaliser(store::modifs::Action::Suppression, (*perte)->id, idRes, nom, *avant);
        !journal)
        return journal;
    return transaction.terminer();
}

// Opens no transaction of its own; everything goes through the caller's db. No serial replaced, or
// the same serial written again, is not a replacement and gives false.
store::Resultat<bool> cloreParRemplacement(Cible cible, const QString& remplacee,
                                           const QString& remplacante, const QSqlDatabase& db) {
    if (remplacee.isEmpty() || remplacee == remplacante)
        return false;
    const auto perte = perteOuverte(cible, db);
    if (!perte)
        return perte.refus();
    // The open loss must be for the serial being replaced, compared without case. With an open
    // loss "ab12", replacing "AB12" closes it; replacing "AB13" gives false and leaves it open.
    if (!*perte || (*perte)->serie.compare(remplacee, Qt::CaseInsensitive) != 0)
        return false;
    const qint32 id = (*perte)->id;
    const auto avant = store::modifs::lireChamps(kTable, id, kOmisJournal, db);
    if (!avant)
        return avant.refus();
    // Filling DATEREMPLACEMENT takes the loss out of perteOuverte's DATEREMPLACEMENT = '' filter,
    // and so out of the screen's mark.
    if (const store::Issue close = store::modifierLigne(
            QStringLiteral("UPDATE ClesPerdues SET SERIALREMPLACANT = ?, DATEREMPLACEMENT = ? "
                           "WHERE ID = ?"),
            {remplacante, texteDate(QDateTime::currentDateTimeUtc()), id}, db);
        !close)
        return close.refus();
    // Read after the update, only to name the journal row. A missing key row does not fail the
    // closing.
    const auto cle = lireCible(cible, db);
    const qint32 idRes = cle ? cle->idRes : 0;
    const QString& perdue = (*perte)->serie;
    const QString nom = cle ? nomJournal(perdue, cle->appart, cle->passe) : perdue;
    if (const store::Issue journal =
            journaliser(store::modifs::Action::Modification, id, idRes, nom, *avant, db);
        !journal)
        return journal.refus();
    return true;
}

store::Issue noterEnregistrement(Cible cible, const QString& serie,
                                 const std::optional<QString>& entreeDix, const QString& remplacee,
                                 const QSqlDatabase& db) {
    // With no entry 10 given, the key's SERIALREMPLACE column is left as it is.
    if (entreeDix) {
        const QString table = cible.estPasse() ? QStringLiteral("Pass") : QStringLiteral("Cles");
        if (const store::Issue ecrit = store::modifierLigne(
                QStringLiteral("UPDATE %1 SET SERIALREMPLACE = ? WHERE ID = ?").arg(table),
                {*entreeDix, cible.id}, db);
            !ecrit)
            return ecrit;
    }
    // Whether a loss was actually closed is not passed on; only a refusal stops the recording.
    const auto close = cloreParRemplacement(cible, remplacee, serie, db);
    if (!close)
        return close.refus();
    return store::Fait{};
}

// The counts come from a separate statement over every loss of the manager, whatever the filter.
// With 5 losses of which 2 are replaced: remplacees 2, nonRemplacees 3. COALESCE gives 0 rather
// than NULL when the manager has no loss.
store::Resultat<ListePertes> lister(qint32 idGest, bool avecRemplacees) {
    ListePertes liste;
    {
        Requete q(QStringLiteral("SELECT COUNT(*) AS N, COALESCE(SUM(CASE WHEN "
                                 "DATEREMPLACEMENT = '' THEN 0 ELSE 1 END), 0) AS R "
                                 "FROM ClesPerdues WHERE IDGEST = ?"),
                  {idGest});
        if (!q.ok() || !q.suivant())
            return store::refusBase(q.erreur());
        liste.remplacees = q.entier(QStringLiteral("R"));
        liste.nonRemplacees = q.entier(QStringLiteral("N")) - liste.remplacees;
    }
    // Forward only: the driver keeps no copy of the rows read.
    QSqlQuery q(store::base());
    q.setForwardOnly(true);
    // %1 adds the filter on open losses, or nothing when replaced ones are listed. The statement
    // sorts open losses first, pass keys first among them, then by replacement date, declaration
    // date and ID, newest first.
    if (!q.prepare(kListe.arg(avecRemplacees ? QString()
                                             : QStringLiteral("AND p.DATEREMPLACEMENT = ''")))) {
        return store::refusBase(q.lastError().text());
    }
    q.addBindValue(idGest);
    if (!q.exec())
        return store::refusBase(q.lastError().text());
    // A capacity hint only. With the example above it is 3 rows, or 5 with the replaced ones.
    liste.lignes.reserve(liste.nonRemplacees + (avecRemplacees ? liste.remplacees : 0));
    while (q.next())
        liste.lignes.append(lirePerteListee(q));
    // next() also returns false on a read error, so the end of the loop alone does not mean every
    // row was read.
    if (q.lastError().type() != QSqlError::NoError)
        return store::refusBase(q.lastError().text());
    return liste;
}

} // namespace perdues
