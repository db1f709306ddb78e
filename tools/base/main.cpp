// portiva-base [FILE]: creates an empty database of the current schema (readable by its owner
// only), or checks the integrity of an existing database of the program and brings it up to the
// current schema. Without FILE: the database that Portiva.ini beside this command names, found as
// the program finds it (in the user's data folder for an installed program). Exit status 0 on
// success, 1 on failure (what was found is said on standard error), 2 on a usage error.
#include "shell/Demarrage.h"
#include "shell/Fichiers.h"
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
    default:
        return QStringLiteral("cannot be opened as a database (%1)").arg(d.detail);
    }
}

QString baseConfiguree() {
    const QString ini = cheminApplication(QStringLiteral("Portiva.ini"));
    return cheminApplication(LireIni(ini, QStringLiteral("System"), QStringLiteral("Base"),
                                     QStringLiteral("base.mdb"), false));
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream erreur(stderr);
    const QStringList args = app.arguments();
    if (args.size() > 2) {
        erreur << "usage: portiva-base [FICHIER]\n";
        return 2;
    }
    if (args.size() < 2)
        choisirDossierApplication(false);
    const QString chemin = args.size() == 2 ? args.at(1) : baseConfiguree();
    const bool existait = QFileInfo::exists(chemin);
    const store::Diagnostic d = store::schema::creerOuMettreAJourFichier(chemin);
    if (!d) {
        erreur << "portiva-base: " << chemin << ": " << raison(d) << "\n";
        return 1;
    }
    QTextStream(stdout) << (existait ? "Base à jour : " : "Base créée : ") << chemin << "\n";
    return 0;
}
