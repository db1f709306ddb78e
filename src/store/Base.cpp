// Opening and closing database connections.
#include "store/Base.h"

#include "store/Schema.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace store {

bool ouvrirBase(const QString& chemin, const QString& motDePasse, const QString& nomConnexion) {
    fermerBase(nomConnexion);
    if (!QFileInfo(chemin).isFile())
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nomConnexion);
        db.setDatabaseName(chemin);
        db.setPassword(motDePasse);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        ok = db.open() && schema::estBasePortiva(db);
    }
    if (!ok)
        fermerBase(nomConnexion);
    return ok;
}

void fermerBase(const QString& nomConnexion) {
    if (!QSqlDatabase::contains(nomConnexion))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(nomConnexion, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(nomConnexion);
}

QSqlDatabase base() {
    return QSqlDatabase::database(QString::fromLatin1(kConnexionPrincipale), false);
}

bool baseOuverte() {
    return QSqlDatabase::contains(QString::fromLatin1(kConnexionPrincipale)) && base().isOpen();
}

} // namespace store
