// Reaching the SQLite engine under Qt SQL.
#include "store/Moteur.h"

#include <QSqlDriver>
#include <QVariant>

#include <cstring>

namespace store {

sqlite3* poigneeSqlite(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant poignee = db.driver()->handle();
    if (!poignee.isValid() || std::strcmp(poignee.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(poignee.constData());
}

int codeErreur(const QSqlError& erreur) {
    // Extended codes keep the primary code in their low byte.
    return erreur.nativeErrorCode().toInt() & 0xff;
}

} // namespace store
