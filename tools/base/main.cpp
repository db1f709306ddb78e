// portiva-base [BASE]: creates an empty database of the current schema (a file readable by its
// owner only), or checks the integrity of an existing database of the program and brings it up to
// the current schema. BASE is a file or a PostgreSQL URI (postgresql://user@server:port/database;
// the database must exist, its tables are made here). Without BASE: the database that Portiva.ini
// beside this command names, found as the program finds it (in the user's data folder for an
// installed program). Exit status 0 on success, 1 on failure (what was found is said on standard
// error), 2 on a usage error.
//
// portiva-base --export-keys RESIDENCE_ID FILE [BASE]: writes the CSV file of the residence's keys
// (as the residence screen exports it) from the configured database, or from BASE.
#include "keys/ExportCles.h"
#include "shell/Demarrage.h"
#include "shell/Fichiers.h"
#include "store/Base.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {
QString raison(const store::Diagnostic& d) {
    switch (d.etat) {
    case store::EtatBase::Verrouillee:
        return QStringLiteral("locked by another program");
    case store::EtatBase::LectureSeule:
        return QStringLiteral("read-only (the file or its folder cannot be written)");
    case store::EtatBase::Endommagee:
        return QStringLiteral("damaged, fails the integrity check (%1); restore a backup")
            .arg(d.detail);
    case store::EtatBase::VersionPlusRecente:
        return QStringLiteral("made by a newer version of the program");
    case store::EtatBase::Etrangere:
        return QStringLiteral("not a database of this program");
    case store::EtatBase::VersionAncienne:
        return QStringLiteral("made by an older version of the program; run portiva-base FILE "
                              "to bring it up to date");
    case store::EtatBase::Absente:
        return QStringLiteral("no such file");
    case store::EtatBase::Injoignable:
        return QStringLiteral("cannot connect to the server (%1)").arg(d.detail.trimmed());
    default:
        return QStringLiteral("cannot be opened as a database (%1)").arg(d.detail);
    }
}

// The database Portiva.ini names; false for a section Base the program does not know.
bool baseConfiguree(store::Emplacement* emplacement, QTextStream& erreur) {
    const QString ini = cheminApplication(QStringLiteral("Portiva.ini"));
    if (lireEmplacementBase(ini, emplacement))
        return true;
    erreur << "portiva-base: " << ini
           << ": section Base: Type must be SQLite or PostgreSQL, Port a port number\n";
    return false;
}

// What messages name the database by: the file, or the server and database (never a password).
QString nomBase(const store::Emplacement& e) {
    return e.estServeur() ? e.description() : e.chemin;
}

const char* const kUsage = "usage: portiva-base [FICHIER | postgresql://...]\n"
                           "       portiva-base --export-keys RESIDENCE_ID FICHIER_CSV [BASE]\n";

// Exports the keys of residence `args[2]` to `args[3]`, from the database `args[4]` or the
// configured one, which is only read.
int exporterCles(const QStringList& args, QTextStream& erreur) {
    bool nombre = false;
    const qint32 idRes = args.at(2).toInt(&nombre);
    if (!nombre || idRes <= 0) {
        erreur << kUsage;
        return 2;
    }
    store::Emplacement emplacement;
    if (args.size() == 5) {
        emplacement = store::Emplacement::depuisArgument(args.at(4));
    } else {
        choisirDossierApplication(false);
        if (!baseConfiguree(&emplacement, erreur))
            return 1;
    }
    const store::Diagnostic d = store::ouvrirBase(emplacement, {});
    if (!d) {
        erreur << "portiva-base: " << nomBase(emplacement) << ": " << raison(d) << "\n";
        return 1;
    }
    const auto existe =
        store::existe(QStringLiteral("SELECT 1 FROM Residence WHERE ID = ?"), {idRes});
    QString pourquoi;
    if (!existe)
        pourquoi = existe.erreur();
    else if (!*existe)
        pourquoi = QStringLiteral("no residence %1").arg(idRes);
    else if (!exportcles::exporterCles(idRes, args.at(3), &pourquoi) && pourquoi.isEmpty())
        pourquoi = QStringLiteral("the file could not be written");
    store::fermerBase();
    if (!pourquoi.isEmpty()) {
        erreur << "portiva-base: " << pourquoi << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream erreur(stderr);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && args.at(1) == QLatin1String("--export-keys")) {
        if (args.size() < 4 || args.size() > 5) {
            erreur << kUsage;
            return 2;
        }
        return exporterCles(args, erreur);
    }
    if (args.size() > 2) {
        erreur << kUsage;
        return 2;
    }
    store::Emplacement emplacement;
    if (args.size() == 2) {
        emplacement = store::Emplacement::depuisArgument(args.at(1));
    } else {
        choisirDossierApplication(false);
        if (!baseConfiguree(&emplacement, erreur))
            return 1;
    }
    bool existait = QFileInfo::exists(emplacement.chemin);
    if (emplacement.estServeur()) {
        // A server database "exists" for this message once it holds the program's tables.
        const store::Diagnostic avant = store::ouvrirBase(emplacement, {}, "portiva-avant");
        store::fermerBase(QStringLiteral("portiva-avant"));
        existait = avant || avant.etat == store::EtatBase::VersionAncienne;
    }
    const store::Diagnostic d = store::schema::creerOuMettreAJour(emplacement);
    if (!d) {
        erreur << "portiva-base: " << nomBase(emplacement) << ": " << raison(d) << "\n";
        return 1;
    }
    QTextStream(stdout) << (existait ? "Base à jour : " : "Base créée : ") << nomBase(emplacement)
                        << "\n";
    return 0;
}
