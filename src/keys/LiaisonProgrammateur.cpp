// The programmer link's side of the windows: message boxes through the dialogue seam and a small
// progress window for the firmware load, which takes minutes.
#include "keys/LiaisonProgrammateur.h"

#include "programmer/EmiRecep.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "store/Base.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// fflush(nullptr) flushes every C output stream. This matters because _Exit skips destructors and
// atexit handlers, so anything still buffered would otherwise be lost.
void terminerApresEchec() {
    store::fermerBase();
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

// For example, numero 3 reads key COM3 of section Ports. A missing or empty value falls back to
// cheminPortParDefaut(3).
QString peripheriquePort(int numero) {
    const QString chemin = LireIni(etat().CheminIni, QStringLiteral("Ports"),
                                   QStringLiteral("COM%1").arg(numero), QString(), false);
    return chemin.isEmpty() ? cheminPortParDefaut(numero) : chemin;
}

// terminerProgramme starts out as the process-ending function. If it is replaced by an empty
// function, echecMiseAJour only shows its message.
SignalementsEcran::SignalementsEcran()
    : terminerProgramme(terminerApresEchec) {}

// The window is deleted only while a QApplication exists. The static instance made in
// installerLiaisonProgrammateur is destroyed at program exit, possibly after the application
// object is gone.
SignalementsEcran::~SignalementsEcran() {
    if (qApp)
        delete m_fenetre;
}

void SignalementsEcran::portIndisponible(const QString& texte) {
    dialogues().message(texte, Icone::Critique, Boutons::Ok);
}

void SignalementsEcran::annoncerMiseAJour() {
    dialogues().message(LireTexte("MsgBox", "MAJProg",
                                  "Votre programmateur va être mis à jour.\r"
                                  "Cette opération peut prendre quelques minutes."),
                        Icone::Information, Boutons::Ok);
    // Any earlier progress window is removed before a new one is built, so at most one exists at a
    // time.
    delete m_fenetre;
    auto* fenetre =
        new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    fenetre->setObjectName(QStringLiteral("FenetreMiseAJour"));
    fenetre->setWindowTitle(kTitreProgramme);
    // Nothing else may talk to the programmer while it is being loaded.
    fenetre->setWindowModality(Qt::ApplicationModal);
    m_texte = new QLabel(
        LireTexte("TitreMsg", "MAJProgEnCours", "Mise à jour du programmateur en cours..."),
        fenetre);
    m_texte->setObjectName(QStringLiteral("LblMiseAJour"));
    m_barre = new QProgressBar(fenetre);
    m_barre->setObjectName(QStringLiteral("PrgMiseAJour"));
    // A range of 0 to 0 makes Qt show a busy bar until the first progress report sets a real
    // range.
    m_barre->setRange(0, 0);
    auto* disposition = new QVBoxLayout(fenetre);
    disposition->addWidget(m_texte);
    disposition->addWidget(m_barre);
    fenetre->setMinimumWidth(420);
    m_fenetre = fenetre;
    fenetre->show();
}

// Reports are ignored when no window is up. m_fenetre is a QPointer, so it reads null once the
// window is deleted, and the bar is a child of that window.
void SignalementsEcran::progressionMiseAJour(int faits, int total) {
    if (!m_fenetre)
        return;
    // For example, faits 120 and total 480 fill a quarter of the bar.
    m_barre->setRange(0, total);
    m_barre->setValue(faits);
}

void SignalementsEcran::imageRefusee(const QString& fichier, const QString& raison) {
    dialogues().message(TexteImageRefusee(fichier, raison), Icone::Avertissement, Boutons::Ok);
}

// Deleting the window also deletes its label and bar, and m_fenetre becomes null.
void SignalementsEcran::finMiseAJour() {
    delete m_fenetre;
}

void SignalementsEcran::echecMiseAJour() {
    // The progress window is removed before the error box is shown. Then the program ends, unless
    // terminerProgramme has been emptied.
    delete m_fenetre;
    dialogues().message(LireTexte("MsgBox", "ErrCom", "Erreur de communication !"), Icone::Critique,
                        Boutons::Ok);
    if (terminerProgramme)
        terminerProgramme();
}

void SignalementsEcran::supportNonTraite(const QString& texte) {
    dialogues().message(texte, Icone::Aucune, Boutons::Ok);
}

QWidget* SignalementsEcran::fenetre() const {
    return m_fenetre;
}

std::unique_ptr<LiaisonSerie> nouvelleLiaison() {
    return std::make_unique<LiaisonSerie>(etat().TimingFactor);
}

void installerLiaisonProgrammateur() {
    definirResolveurPort(peripheriquePort);
    // A function-local static lives until the program exits, so the pointer handed to
    // installerSignalements stays valid. Calling this again installs the same object.
    static SignalementsEcran signalementsEcran;
    installerSignalements(&signalementsEcran);
}
