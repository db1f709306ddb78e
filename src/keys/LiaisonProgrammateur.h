// How the program's windows meet the programmer link: port numbers resolved from Portiva.ini,
// links made with the time factor of Portiva.ini, and the port warning, the firmware update
// notice, its progress window, a refused image and a failed load shown to the person.
//
// A screen that talks to the programmer owns one link (nouvelleLiaison) and calls the link's
// routines with it: CheckProgrammer (programmer/Programmateur.h), IdentifyKey and ReadSmucCode
// (programmer/IdentificationCle.h), ReadCodeArea, GetCanons, SetCanons and WriteHfCodes
// (programmer/MemoireCle.h). The link holds ProgrammerFound, OperationState, LinkKey and the last
// answer; two screens' links share nothing.
#pragma once

#include "programmer/EmiRecep.h"
#include "programmer/Signalements.h"

#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QWidget;

// The device behind port n: key COM<n> of section Ports of Portiva.ini, else the host default.
QString peripheriquePort(int numero);

class SignalementsEcran : public Signalements {
public:
    SignalementsEcran();
    ~SignalementsEcran() override;

    void portIndisponible(const QString& texte) override;
    void annoncerMiseAJour() override;
    void progressionMiseAJour(int faits, int total) override;
    void imageRefusee(const QString& fichier, const QString& raison) override;
    void finMiseAJour() override;
    void echecMiseAJour() override;
    void supportNonTraite(const QString& texte) override;

    // The progress window while a load is under way, else nullptr.
    QWidget* fenetre() const;
    // Ends the program after a failed load: closes the database and leaves at once. Tests
    // replace it.
    std::function<void()> terminerProgramme;

private:
    QPointer<QWidget> m_fenetre;
    QLabel* m_texte = nullptr;
    QProgressBar* m_barre = nullptr;
};

// A link for a screen, its time limits scaled by the TimingFactor of Portiva.ini.
std::unique_ptr<LiaisonSerie> nouvelleLiaison();

// Installs the above for the whole program; called once after start-up.
void installerLiaisonProgrammateur();
