// portiva-base FILE: creates an empty database of the current schema at FILE, or brings an
// older database of the program up to the current schema. Exit status 0 on success, 1 otherwise.
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream erreur(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        erreur << "usage: portiva-base FICHIER\n";
        return 2;
    }
    const QString chemin = args.at(1);
    const bool existait = QFileInfo::exists(chemin);
    QString message;
    if (!store::schema::creerOuMettreAJourFichier(chemin, &message)) {
        erreur << "portiva-base: " << chemin << ": " << message << "\n";
        return 1;
    }
    QTextStream(stdout) << (existait ? "Base à jour : " : "Base créée : ") << chemin << "\n";
    return 0;
}
