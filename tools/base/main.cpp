// portiva-base [FILE]: creates an empty database of the current schema, or brings an older database
// of the program up to the current schema. Without FILE: the database that Portiva.ini beside this
// command names, found as the program finds it (in the user's data folder for an installed
// program). Exit status 0 on success, 1 on failure, 2 on a
// usage error.
#include "shell/Demarrage.h"
#include "shell/Fichiers.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {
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
    QString message;
    if (!store::schema::creerOuMettreAJourFichier(chemin, &message)) {
        erreur << "portiva-base: " << chemin << ": " << message << "\n";
        return 1;
    }
    QTextStream(stdout) << (existait ? "Base à jour : " : "Base créée : ") << chemin << "\n";
    return 0;
}
