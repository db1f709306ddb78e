// portiva-captures port N: the program's port warning for port N of Portiva.ini, as a key screen
// shows it when it cannot open the programmer's port again (with the reason the port stays
// closed). scripts/screenshots.sh photographs it; the key screens reach it only with a
// programmer that goes away.
#include "keys/LiaisonProgrammateur.h"
#include "programmer/EmiRecep.h"
#include "shell/Declaration.h"
#include "shell/Demarrage.h"
#include "shell/Fichiers.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    bool nombre = false;
    const int port = args.size() == 3 ? args.at(2).toInt(&nombre) : 0;
    if (args.value(1) != QLatin1String("port") || !nombre) {
        std::fputs("usage: portiva-captures port N\n", stderr);
        return 2;
    }
    choisirDossierApplication(false);
    Declaration& d = etat();
    d.CheminIni = cheminApplication(QStringLiteral("Portiva.ini"));
    d.CheminLangue = cheminApplication(
        QStringLiteral("Lang/") +
        fichierLangue(LireIni(d.CheminIni, QStringLiteral("System"), QStringLiteral("Langue"),
                              QStringLiteral("Fr"), false)));
    installerLiaisonProgrammateur();
    LiaisonSerie liaison;
    OpenPort(liaison, port);
    return EnsurePortOpen(liaison) ? 1 : 0;
}
