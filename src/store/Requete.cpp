// Statement helpers over Qt SQL.
#include "store/Requete.h"

#include "store/Dialecte.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QStringList>

namespace store {

namespace {
Q_LOGGING_CATEGORY(lcSql, "portiva.sql")

// An empty field's text may be a null QString, which the driver would bind as NULL; text
// columns hold empty text instead (they are NOT NULL). An invalid QVariant still binds NULL.
QVariant valeurLiee(const QVariant& v) {
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QVariant(QString(QLatin1String("")));
    return v;
}

// The database's message for the last statement of `q`; empty when it succeeded.
QString messageErreur(const QSqlQuery& q) {
    const QSqlError e = q.lastError();
    if (e.type() == QSqlError::NoError)
        return {};
    return e.text().trimmed().isEmpty() ? QStringLiteral("unknown database error") : e.text();
}

bool preparerEtExecuter(QSqlQuery& q, const QString& sql, const QVariantList& valeurs) {
    // A statement without values runs as it is: the server prepares only queries and changes
    // of rows, never a CREATE or a transaction's end.
    if (valeurs.isEmpty()) {
        if (q.exec(sql))
            return true;
        qCWarning(lcSql) << "statement failed:" << sql << q.lastError().text();
        return false;
    }
    if (!q.prepare(sql)) {
        qCWarning(lcSql) << "statement refused:" << sql << q.lastError().text();
        return false;
    }
    for (const QVariant& v : valeurs)
        q.addBindValue(valeurLiee(v));
    if (!q.exec()) {
        // Values are not logged: they may hold personal data.
        qCWarning(lcSql) << "statement failed:" << sql << q.lastError().text();
        return false;
    }
    return true;
}
} // namespace

Requete::Requete(const QString& sql, const QVariantList& valeurs, const QSqlDatabase& db)
    : m_q(db) {
    m_ok = preparerEtExecuter(m_q, sql, valeurs);
}

QString Requete::erreur() const {
    const QString e = messageErreur(m_q);
    // Qt refuses a statement on a closed connection without setting an error.
    if (e.isEmpty() && !m_ok)
        return QStringLiteral("the database is not open");
    return e;
}

int Requete::nombre() {
    return CompteEnreg(m_q);
}

bool executer(const QString& sql, const QVariantList& valeurs, const QSqlDatabase& db) {
    QSqlQuery q(db);
    return preparerEtExecuter(q, sql, valeurs);
}

Resultat<int> modifier(const QString& sql, const QVariantList& valeurs, const QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!preparerEtExecuter(q, sql, valeurs)) {
        const QString e = messageErreur(q);
        return refusBase(e.isEmpty() ? QStringLiteral("the database is not open") : e);
    }
    return q.numRowsAffected();
}

Issue modifierLigne(const QString& sql, const QVariantList& valeurs, const QSqlDatabase& db) {
    const Resultat<int> lignes = modifier(sql, valeurs, db);
    if (!lignes)
        return lignes.refus();
    if (*lignes == 0)
        return Refus{Cause::Absente, {}};
    return Fait{};
}

Resultat<bool> existe(const QString& sql, const QVariantList& valeurs, const QSqlDatabase& db) {
    Requete q(sql, valeurs, db);
    const bool trouvee = q.ok() && q.suivant();
    if (const QString e = q.erreur(); !e.isEmpty())
        return refusBase(e);
    return trouvee;
}

QString instructionInsertion(const QString& table, const Colonnes& colonnes) {
    QStringList noms;
    for (const auto& colonne : colonnes)
        noms << colonne.first;
    // RETURNING gives the identifier on any engine that has it, without asking the driver for
    // the last row it inserted.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ID")
        .arg(
            table, noms.join(QLatin1Char(',')),
            QStringList(static_cast<int>(noms.size()), QStringLiteral("?")).join(QLatin1Char(',')));
}

QVariantList valeursDe(const Colonnes& colonnes) {
    QVariantList valeurs;
    for (const auto& colonne : colonnes)
        valeurs << colonne.second;
    return valeurs;
}

Resultat<qint32> insererLigne(const QString& table, const Colonnes& colonnes,
                              const QSqlDatabase& db) {
    Requete q(instructionInsertion(table, colonnes), valeursDe(colonnes), db);
    const bool lue = q.ok() && q.suivant();
    const qint32 id = lue ? q.entier(QStringLiteral("ID")) : 0;
    const QString erreur = q.erreur();
    q.sql().finish();
    if (!erreur.isEmpty())
        return refusBase(erreur);
    if (id == 0)
        return refusBase(QStringLiteral("no identifier given to the new row of %1").arg(table));
    return id;
}

qint32 inserer(const QString& table, const Colonnes& colonnes, const QSqlDatabase& db) {
    const Resultat<qint32> id = insererLigne(table, colonnes, db);
    return id.ok() ? *id : 0;
}

Preparee::Preparee(const QString& sql, const QSqlDatabase& db)
    : m_q(db) {
    if (!m_q.prepare(sql)) {
        m_erreur = messageErreur(m_q);
        qCWarning(lcSql) << "statement refused:" << sql << m_erreur;
        if (m_erreur.isEmpty())
            m_erreur = QStringLiteral("the database is not open");
    }
}

Issue Preparee::executer(const QVariantList& valeurs) {
    if (!m_erreur.isEmpty())
        return refusBase(m_erreur);
    for (const QVariant& v : valeurs)
        m_q.addBindValue(valeurLiee(v));
    if (!m_q.exec())
        return refusBase(messageErreur(m_q));
    return Fait{};
}

Resultat<qint32> Preparee::inserer(const QVariantList& valeurs) {
    if (const Issue fait = executer(valeurs); !fait)
        return fait.refus();
    const bool lue = m_q.next();
    const qint32 id = lue ? m_q.value(0).toInt() : 0;
    const QString erreur = messageErreur(m_q);
    m_q.finish();
    if (!erreur.isEmpty())
        return refusBase(erreur);
    if (id == 0)
        return refusBase(QStringLiteral("no identifier given to the new row"));
    return id;
}

int CompteEnreg(QSqlQuery& resultat) {
    if (!resultat.isActive() || !resultat.last())
        return 0;
    const int n = resultat.at() + 1;
    resultat.first();
    resultat.previous(); // back before the first row, so that next() reads it
    return n;
}

Transaction::Transaction(const QSqlDatabase& db, Verrou verrou)
    : m_db(db) {
    m_active = verrou == Verrou::Ecriture ? dialecte::commencerEcriture(m_db, &m_erreur)
                                          : dialecte::commencer(m_db, &m_erreur);
    if (!m_active) {
        if (m_erreur.trimmed().isEmpty())
            m_erreur = QStringLiteral("the database is not open");
        qCWarning(lcSql) << "transaction not started:" << m_erreur;
    }
}

Transaction::~Transaction() {
    if (m_active)
        m_db.rollback();
}

bool Transaction::valider() {
    if (!m_active)
        return false;
    m_active = false;
    if (m_db.commit()) {
        if (m_db.connectionName() != QLatin1String(kConnexionPrincipale) &&
            modifieeDepuisOuverture(m_db))
            noterEcritureHorsPrincipale();
        return true;
    }
    m_erreur = m_db.lastError().text();
    m_db.rollback();
    return false;
}

Issue Transaction::terminer() {
    if (valider())
        return Fait{};
    return refusBase(m_erreur);
}

} // namespace store
