// Moving a site from one database to another.
#include "store/CopieBase.h"

#include "store/Base.h"
#include "store/Dialecte.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace store {

namespace {

const QString kConnexionSource = QStringLiteral("portiva-copie-source");
const QString kConnexionCible = QStringLiteral("portiva-copie-cible");

// Closes both connections of the copy, however it ends.
struct Connexions {
    ~Connexions() {
        fermerBase(kConnexionSource);
        fermerBase(kConnexionCible);
    }
};

// Row count of `table`, or -1 with the database's words in `erreur`.
qint64 compter(const QSqlDatabase& db, const QString& table, QString* erreur) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) || !q.next()) {
        *erreur = QStringLiteral("table %1: %2").arg(table, q.lastError().text());
        return -1;
    }
    return q.value(0).toLongLong();
}

// The highest identifier the database has given in `table`, deleted rows included: SQLite keeps
// it in sqlite_sequence, the server in the column's identity sequence.
bool lireCompteur(const QSqlDatabase& db, const QString& table, qint64* valeur, QString* erreur) {
    const QString sql =
        dialecte::estServeur(db)
            ? QStringLiteral("SELECT coalesce(pg_sequence_last_value("
                             "pg_get_serial_sequence(?, 'id')::regclass), 0)")
            : QStringLiteral("SELECT coalesce(max(seq), 0) FROM sqlite_sequence WHERE name = ?");
    Requete q(sql, {table}, db);
    if (!q.ok() || !q.suivant()) {
        *erreur = QStringLiteral("table %1: %2").arg(table, q.erreur());
        return false;
    }
    *valeur = q.sql().value(0).toLongLong();
    return true;
}

// Sets the identifier counter of `table` so that the next row gets `dernier` + 1 at least.
bool reglerCompteur(const QSqlDatabase& db, const QString& table, qint64 dernier, QString* erreur) {
    if (dernier <= 0)
        return true;
    bool ok = false;
    if (dialecte::estServeur(db)) {
        Requete q(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), ?)"),
                  {table, dernier}, db);
        ok = q.ok();
        if (!ok)
            *erreur = QStringLiteral("table %1: %2").arg(table, q.erreur());
        return ok;
    }
    // Rows inserted with their identifiers have already raised it to the highest of them.
    ok = executer(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ? AND seq < ?"),
                  {dernier, table, dernier}, db) &&
         executer(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? WHERE NOT "
                                 "EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?)"),
                  {table, dernier, table}, db);
    if (!ok)
        *erreur = QStringLiteral("table %1: %2").arg(table, db.lastError().text());
    return ok;
}

// Copies the rows of `table`, column by column as the target names them, then checks that the
// target holds as many rows as the source.
bool copierTable(const QSqlDatabase& source, const QSqlDatabase& cible, const QString& table,
                 QString* erreur) {
    // The server names its tables in lower case, as it reads them unquoted.
    const QSqlRecord champs = cible.record(dialecte::estServeur(cible) ? table.toLower() : table);
    QSqlQuery lecture(source);
    lecture.setForwardOnly(true);
    if (champs.isEmpty() || !lecture.exec(QStringLiteral("SELECT * FROM %1").arg(table))) {
        *erreur = QStringLiteral("table %1: %2")
                      .arg(table, champs.isEmpty() ? QStringLiteral("missing in the target")
                                                   : lecture.lastError().text());
        return false;
    }
    // Where each column of the target is in the source's rows (names compared without case).
    const QSqlRecord lus = lecture.record();
    QList<int> positions;
    QStringList colonnes;
    QStringList marques;
    for (int i = 0; i < champs.count(); ++i) {
        positions << lus.indexOf(champs.fieldName(i));
        if (positions.last() < 0) {
            *erreur = QStringLiteral("table %1: column %2 missing in the source")
                          .arg(table, champs.fieldName(i));
            return false;
        }
        colonnes << cible.driver()->escapeIdentifier(champs.fieldName(i), QSqlDriver::FieldName);
        marques << QStringLiteral("?");
    }
    QSqlQuery ecriture(cible);
    if (!ecriture.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, colonnes.join(QStringLiteral(", ")),
                                   marques.join(QStringLiteral(", "))))) {
        *erreur = QStringLiteral("table %1: %2").arg(table, ecriture.lastError().text());
        return false;
    }
    const int colonneId = lus.indexOf(QStringLiteral("ID"));
    qint64 plusHaut = 0;
    while (lecture.next()) {
        for (int i = 0; i < positions.size(); ++i)
            ecriture.bindValue(i, lecture.value(positions.at(i)));
        if (!ecriture.exec()) {
            *erreur = QStringLiteral("table %1: %2").arg(table, ecriture.lastError().text());
            return false;
        }
        if (colonneId >= 0)
            plusHaut = qMax(plusHaut, lecture.value(colonneId).toLongLong());
    }
    if (lecture.lastError().isValid()) {
        *erreur = QStringLiteral("table %1: %2").arg(table, lecture.lastError().text());
        return false;
    }
    const qint64 avant = compter(source, table, erreur);
    const qint64 apres = avant < 0 ? -1 : compter(cible, table, erreur);
    if (avant < 0 || apres < 0)
        return false;
    if (avant != apres) {
        *erreur = QStringLiteral("table %1: %2 rows in the source, %3 in the target")
                      .arg(table)
                      .arg(avant)
                      .arg(apres);
        return false;
    }
    qint64 compteur = 0;
    return colonneId < 0 || (lireCompteur(source, table, &compteur, erreur) &&
                             reglerCompteur(cible, table, qMax(plusHaut, compteur), erreur));
}

enum class EtatCible { Absente, Vide, Neuve, Refusee };

// What the target holds before anything is written into it.
EtatCible examinerCible(const Emplacement& cible, QString* erreur) {
    if (!cible.estServeur() && !QFileInfo::exists(cible.chemin))
        return EtatCible::Absente;
    const QSqlDatabase db = ouvrirConnexion(cible, kConnexionCible, Acces::LectureSeule);
    bool vide = false;
    QSqlError refus;
    if (!db.isOpen() || !dialecte::estVide(db, &vide, &refus)) {
        *erreur = db.isOpen() ? refus.text() : db.lastError().text();
        return EtatCible::Refusee;
    }
    if (vide)
        return EtatCible::Vide;
    if (!schema::estBasePortiva(db)) {
        *erreur = QStringLiteral("holds tables that are not those of an empty database of this "
                                 "program at this version: the copy goes only into an empty "
                                 "database");
        return EtatCible::Refusee;
    }
    for (const QString& table : schema::tables()) {
        const qint64 lignes = compter(db, table, erreur);
        if (lignes != 0) {
            if (lignes > 0)
                *erreur = QStringLiteral("holds data (table %1: %2 rows): the copy goes only "
                                         "into an empty database, nothing was changed")
                              .arg(table)
                              .arg(lignes);
            return EtatCible::Refusee;
        }
    }
    return EtatCible::Neuve;
}

// Reads every table of `source` and writes it into `cible` in one transaction.
IssueCopie copierLignes(QSqlDatabase& source, const QSqlDatabase& cible, QString* erreur) {
    // One consistent reading of the source, which its other users do not change meanwhile.
    Transaction lecture(source);
    Transaction ecriture(cible, Transaction::Verrou::Ecriture);
    if (!lecture.active() || !ecriture.active()) {
        *erreur = lecture.active() ? ecriture.erreur() : lecture.erreur();
        return IssueCopie::Echec;
    }
    for (const QString& table : schema::tables())
        if (!copierTable(source, cible, table, erreur))
            return IssueCopie::Echec;
    if (!ecriture.valider()) {
        *erreur = ecriture.erreur();
        return IssueCopie::Echec;
    }
    return IssueCopie::Reussie;
}

// Removes an SQLite file the copy made, with what the engine may have left beside it.
void supprimerFichier(const QString& chemin) {
    for (const char* suffixe : {"", "-journal", "-wal", "-shm"})
        QFile::remove(chemin + QLatin1String(suffixe));
}

} // namespace

IssueCopie copierBase(const Emplacement& source, const Emplacement& cible, QString* erreur) {
    const Connexions connexions;
    {
        QSqlDatabase depart = ouvrirConnexion(source, kConnexionSource, Acces::LectureSeule);
        // Opened read-only on purpose: that is not a refusal.
        const Diagnostic d = diagnostiquer(depart, Verification::Rapide);
        if (!d && d.etat != EtatBase::LectureSeule) {
            *erreur =
                QStringLiteral("%1: not a sound database of this program at this version (%2)")
                    .arg(source.description(), d.detail.trimmed());
            return IssueCopie::SourceRefusee;
        }
    }
    QString raison;
    const EtatCible etat = examinerCible(cible, &raison);
    fermerBase(kConnexionCible);
    if (etat == EtatCible::Refusee) {
        *erreur = cible.description() + QStringLiteral(": ") + raison;
        return IssueCopie::CibleRefusee;
    }
    // The target's tables, made as portiva-base makes them (nothing is written into a database
    // already made).
    if (!schema::creerOuMettreAJour(cible, &raison)) {
        *erreur = cible.description() + QStringLiteral(": ") + raison;
        if (etat == EtatCible::Absente)
            supprimerFichier(cible.chemin);
        return IssueCopie::CibleRefusee;
    }
    IssueCopie issue = IssueCopie::Echec;
    {
        QSqlDatabase depart = QSqlDatabase::database(kConnexionSource);
        const QSqlDatabase arrivee =
            ouvrirConnexion(cible, kConnexionCible, Acces::LectureEcriture);
        if (!arrivee.isOpen())
            raison = arrivee.lastError().text();
        else
            issue = copierLignes(depart, arrivee, &raison);
        if (issue == IssueCopie::Reussie)
            dialecte::rafraichirStatistiques(arrivee);
    }
    if (issue == IssueCopie::Reussie)
        return issue;
    *erreur = QStringLiteral("copy into %1 failed, no row was kept there: %2")
                  .arg(cible.description(), raison);
    fermerBase(kConnexionCible);
    if (etat == EtatCible::Absente)
        supprimerFichier(cible.chemin);
    return issue;
}

} // namespace store
