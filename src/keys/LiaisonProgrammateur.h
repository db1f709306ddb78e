// How the program's windows meet the programmer link: port numbers resolved from Portiva.ini,
// the time factor of the shared state, and the port warning, the firmware update notice, its
// progress window and its failure shown to the person.
#pragma once

#include "programmer/Signalements.h"

#include <QPointer>

#include <functional>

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

// Installs the above for the whole program; called once after start-up.
void installerLiaisonProgrammateur();
