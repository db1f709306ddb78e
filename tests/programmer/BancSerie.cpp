// Pseudo-terminals and the port map of the tests.
#include "BancSerie.h"

#include "programmer/EmiRecep.h"

#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal() {
    termios ligne{};
    cfmakeraw(&ligne);
    char nom[256] = {};
    if (::openpty(&m_maitre, &m_esclave, nom, &ligne, nullptr) != 0)
        qFatal("openpty failed");
    ::fcntl(m_maitre, F_SETFL, ::fcntl(m_maitre, F_GETFL) | O_NONBLOCK);
    m_chemin = QString::fromLocal8Bit(nom);
}

PseudoTerminal::~PseudoTerminal() {
    ::close(m_esclave);
    ::close(m_maitre);
}

void PseudoTerminal::ecrire(const QByteArray& octets) {
    QCOMPARE(::write(m_maitre, octets.constData(), octets.size()), octets.size());
}

QByteArray PseudoTerminal::lireTout() {
    QByteArray tout;
    char tampon[256];
    ssize_t lus = 0;
    while ((lus = ::read(m_maitre, tampon, sizeof tampon)) > 0)
        tout.append(tampon, lus);
    return tout;
}

BancSerie::BancSerie() {
    definirResolveurPort([this](int numero) {
        portsEssayes.append(numero);
        return m_ports.value(numero, QStringLiteral("/nonexistent/COM%1").arg(numero));
    });
}

BancSerie::~BancSerie() {
    definirResolveurPort({});
}

void BancSerie::brancher(int numero, const QString& chemin) {
    m_ports[numero] = chemin;
}

progsim::Emulateur& BancSerie::emulateur(int numero, int modele, int version) {
    auto emulateur = std::make_shared<progsim::Emulateur>(modele, version);
    QString erreur;
    if (!emulateur->demarrer(&erreur))
        qFatal("emulator: %s", qPrintable(erreur));
    brancher(numero, emulateur->cheminPeripherique());
    m_emulateurs.append(emulateur);
    return *emulateur;
}

PseudoTerminal& BancSerie::muet(int numero) {
    auto pty = std::make_shared<PseudoTerminal>();
    brancher(numero, pty->chemin());
    m_muets.append(pty);
    return *pty;
}
