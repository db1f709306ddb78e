// Where the database is.
#include "store/Emplacement.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace store {

namespace {
// A value as the client library's connection strings take it: between single quotes, with
// backslashes and quotes escaped, so that a value cannot add a parameter of its own.
QString entreApostrophes(QString valeur) {
    valeur.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    valeur.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + valeur + QLatin1Char('\'');
}

QString variable(const char* nom) {
    return QString::fromLocal8Bit(qgetenv(nom));
}
} // namespace

Emplacement Emplacement::fichier(const QString& chemin) {
    Emplacement e;
    e.chemin = chemin;
    return e;
}

Emplacement Emplacement::depuisArgument(const QString& argument) {
    const QUrl uri(argument);
    if (!uri.isValid() ||
        (uri.scheme() != QLatin1String("postgresql") && uri.scheme() != QLatin1String("postgres")))
        return fichier(argument);
    Emplacement e;
    e.type = Type::PostgreSQL;
    e.serveur = uri.host();
    e.port = qMax(0, uri.port());
    e.nomBase = uri.path().mid(1);
    e.utilisateur = uri.userName();
    const QUrlQuery parametres(uri);
    if (parametres.hasQueryItem(QStringLiteral("host")))
        e.serveur = parametres.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    if (parametres.hasQueryItem(QStringLiteral("port")))
        e.port = qMax(0, parametres.queryItemValue(QStringLiteral("port")).toInt());
    if (parametres.hasQueryItem(QStringLiteral("user")))
        e.utilisateur = parametres.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
    e.service = parametres.queryItemValue(QStringLiteral("service"), QUrl::FullyDecoded);
    e.sslMode = parametres.queryItemValue(QStringLiteral("sslmode"), QUrl::FullyDecoded);
    return e;
}

QString Emplacement::optionsConnexion() const {
    QStringList options;
    if (!service.isEmpty())
        options << QStringLiteral("service=") + entreApostrophes(service);
    if (!sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + entreApostrophes(sslMode);
    options << delaisConnexion();
    return options.join(QLatin1Char(';'));
}

QStringList Emplacement::delaisConnexion() {
    // At the connection, and on a connection already open: keepalives find a silent server
    // while the program waits for an answer, and data it does not acknowledge ends the
    // connection after 15 s.
    return {QStringLiteral("connect_timeout=10"), QStringLiteral("keepalives=1"),
            QStringLiteral("keepalives_idle=10"), QStringLiteral("keepalives_interval=5"),
            QStringLiteral("keepalives_count=3"), QStringLiteral("tcp_user_timeout=15000")};
}

QString Emplacement::description() const {
    if (!estServeur())
        return chemin;
    QString hote = serveur.isEmpty() ? variable("PGHOST") : serveur;
    if (hote.isEmpty())
        hote =
            service.isEmpty() ? QStringLiteral("localhost") : QStringLiteral("service ") + service;
    QString texte = hote;
    if (port > 0)
        texte += QLatin1Char(':') + QString::number(port);
    const QString base = nomBase.isEmpty() ? variable("PGDATABASE") : nomBase;
    if (!base.isEmpty())
        texte += QLatin1Char('/') + base;
    return texte;
}

QString Emplacement::utilisateurEffectif() const {
    if (!utilisateur.isEmpty())
        return utilisateur;
    if (const QString u = variable("PGUSER"); !u.isEmpty())
        return u;
    const passwd* compte = ::getpwuid(::geteuid());
    return compte ? QString::fromLocal8Bit(compte->pw_name) : QString();
}

} // namespace store
