// Portiva: start-up, then the login screen (which logs in by itself when it can).
#include "Ecrans.h"

#include "keys/LiaisonProgrammateur.h"
#include "shell/Demarrage.h"
#include "shell/PTV0014.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Portiva"));
    QApplication::setOrganizationName(QStringLiteral("ZezoVud"));

    if (!demarrer())
        return 0;
    installerLiaisonProgrammateur();
    enregistrerTousLesEcrans();

    QPointer<PTV0014> connexion = new PTV0014;
    if (!connexion->connecter() && connexion)
        connexion->show();
    return QApplication::exec();
}
