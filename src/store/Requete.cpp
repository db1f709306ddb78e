// Statement helpers over Qt SQL.
#include "store/Requete.h"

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

bool preparerEtExecuter(QSqlQuery& q, const QString& sql, const QVariantList& valeurs) {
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

int Requete::nombre() {
    return CompteEnreg(m_q);
}

bool executer(const QString& sql, const QVariantList& valeurs, const QSqlDatabase& db) {
    QSqlQuery q(db);
    return preparerEtExecuter(q, sql, valeurs);
}

qint32 inserer(const QString& table, const Colonnes& colonnes, const QSqlDatabase& db) {
    QStringList noms;
    QStringList marques;
    QVariantList valeurs;
    for (const auto& [nom, valeur] : colonnes) {
        noms << nom;
        marques << QStringLiteral("?");
        valeurs << valeur;
    }
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, noms.join(QLatin1Char(',')), marques.join(QLatin1Char(',')));
    QSqlQuery q(db);
    if (!preparerEtExecuter(q, sql, valeurs))
        return 0;
    return q.lastInsertId().toInt();
}

int CompteEnreg(QSqlQuery& resultat) {
    if (!resultat.isActive() || !resultat.last())
        return 0;
    const int n = resultat.at() + 1;
    resultat.first();
    resultat.previous(); // back before the first row, so that next() reads it
    return n;
}

QString NomResidence(qint32 id) {
    Requete q(QStringLiteral("SELECT NOM FROM Residence WHERE ID = ?"), {id});
    return q.suivant() ? q.texte(QStringLiteral("NOM")) : QString();
}

Transaction::Transaction(const QSqlDatabase& db)
    : m_db(db) {
    m_active = m_db.transaction();
    if (!m_active)
        qCWarning(lcSql) << "transaction not started:" << m_db.lastError().text();
}

Transaction::~Transaction() {
    if (m_active)
        m_db.rollback();
}

bool Transaction::valider() {
    if (!m_active)
        return false;
    m_active = false;
    return m_db.commit();
}

} // namespace store
