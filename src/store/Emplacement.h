// Where the database is: an SQLite file, or a database on a PostgreSQL server. One value read from
// Portiva.ini in one place and handed to the program, `portiva-base`, backup and the tests.
#pragma once

#include <QString>
#include <QStringList>

namespace store {

struct Emplacement {
    enum class Type { SQLite, PostgreSQL };

    Type type = Type::SQLite;
    // SQLite: the database file.
    QString chemin;
    // PostgreSQL: what the client library is given; an empty value (or port 0) leaves it to the
    // library's own defaults, the environment (PGHOST, ...) and the service file. The password is
    // never here: the library reads it from the user's password file or the service.
    QString serveur;
    int port = 0;
    QString nomBase;
    QString utilisateur;
    QString service;
    QString sslMode;

    static Emplacement fichier(const QString& chemin);
    // A database named on a command line: a PostgreSQL URI
    // ("postgresql://user@server:port/database?sslmode=require"; `?host=` (a socket folder),
    // `?port=`, `?user=`, `?service=` as well), anything else a file path.
    static Emplacement depuisArgument(const QString& argument);
    bool estServeur() const { return type == Type::PostgreSQL; }
    // The connection parameters other than host, port, database and user, as Qt's driver hands
    // them to the client library ("service='x';sslmode='require';connect_timeout=10;..."), each
    // value quoted.
    QString optionsConnexion() const;
    // The bounds every connection to a server gets, the program's and its tools' alike
    // ("connect_timeout=10", keepalives, ...): a server that does not answer is reported instead
    // of leaving the program waiting.
    static QStringList delaisConnexion();
    // "server:port/database" for messages; the file's path for SQLite.
    QString description() const;
    // The user the client library connects as: the one named, else the service's or the
    // system account's (as the library picks it).
    QString utilisateurEffectif() const;
};

} // namespace store
