// Portiva: start-up, then the login screen (which logs in by itself when it can).
#include "Ecrans.h"

#include "keys/LiaisonProgrammateur.h"
#include "shell/Demarrage.h"
#include "shell/PTV0014.h"
#include "shell/SauvegardeAuto.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Portiva"));
    QApplication::setOrganizationName(QStringLiteral("ZezoVud"));

    if (!demarrer())
        return 0;
    // The day's backup runs beside the screens; the end of the run waits for it.
    sauvegardeAutomatique().lancerSiDue();
    definirAvantFermeture([] { sauvegardeAutomatique().terminer(); });
    installerLiaisonProgrammateur();
    enregistrerTousLesEcrans();

    QPointer<PTV0014> connexion = new PTV0014;
    if (!connexion->connecter() && connexion)
        connexion->show();
    const int code = QApplication::exec();
    terminer();
    return code;
}
