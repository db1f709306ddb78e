// The adapter of the key screens onto the programmer library.
#include "keys/LienCles.h"

#include "keys/LiaisonProgrammateur.h"

#include "programmer/IdentificationCle.h"
#include "programmer/MemoireCle.h"
#include "programmer/Programmateur.h"
#include "shell/Fichiers.h"

namespace {
// Being a function-local static, the maker exists at its first use, whatever order static objects
// are initialised in.
FabriqueLienCles& fabriqueInstallee() {
    static FabriqueLienCles fabrique;
    return fabrique;
}
} // namespace

void definirFabriqueLienCles(FabriqueLienCles fabrique) {
    fabriqueInstallee() = std::move(fabrique);
}

// With no maker installed (the default, or after an empty function), each call gives a new
// LienProgrammateur on the application folder.
std::unique_ptr<LienCles> nouveauLienCles() {
    if (fabriqueInstallee())
        return fabriqueInstallee()();
    return std::make_unique<LienProgrammateur>(dossierApplication());
}

LienProgrammateur::LienProgrammateur(QString dossierFirmware)
    : m_dossier(std::move(dossierFirmware)) {}

// The link is made once, under the lock, on the thread of the first caller. If interrompre came
// first, the new link is interrupted at once, so a request queued after an abandon does not reach
// the port.
void LienProgrammateur::preparer() {
    const std::lock_guard verrou(m_verrou);
    if (m_liaison)
        return;
    m_liaison = nouvelleLiaison();
    if (m_interrompu)
        m_liaison->transport().interrompre();
}

void LienProgrammateur::interrompre() {
    const std::lock_guard verrou(m_verrou);
    // The flag is kept so that a link made later is interrupted too.
    m_interrompu = true;
    if (m_liaison)
        m_liaison->transport().interrompre();
}

LiaisonSerie& LienProgrammateur::liaison() {
    // Going through preparer lets every routine work even when preparer was never called
    // beforehand, as in a link run in the interface's thread.
    preparer();
    return *m_liaison;
}

bool LienProgrammateur::verifierProgrammateur() {
    return CheckProgrammer(liaison(), m_dossier);
}

Presence LienProgrammateur::identifier(CleLue& cle) {
    switch (IdentifyKey(liaison(), cle.serie, cle.type, cle.couleur)) {
    // Code 1 clears the link's ProgrammerFound flag. Codes other than 1 and 2 give Identifiee.
    case 1:
        ProgrammerFound(liaison()) = false;
        return Presence::SansProgrammateur;
    case 2:
        return Presence::SansCle;
    default:
        return Presence::Identifiee;
    }
}

bool LienProgrammateur::lireZoneCanons(const QString& serie, int type, QByteArray& zone) {
    return ReadCodeArea(liaison(), serie, type, zone) == 0;
}

bool LienProgrammateur::lireCanons(const QString& serie, int type, const QByteArray& zone,
                                   ListeCanons& liste) {
    return GetCanons(liaison(), serie, type, zone, liste) == 0;
}

bool LienProgrammateur::lireCodeSmuc(const QString& serie, int type, QString& code) {
    CodeSmuc smuc;
    const bool lu = ReadSmucCode(liaison(), serie, type, smuc) == 0;
    // The code is copied out even when the read failed.
    code = smuc.code;
    return lu;
}

bool LienProgrammateur::ecrireCodesHf(const QString& serie, int type, const QStringList& codesHf,
                                      const QString& serieRemplacee) {
    // WriteHfCodes is negated: a zero result means written and gives true.
    return !WriteHfCodes(liaison(), serie, type, codesHf, serieRemplacee);
}

bool LienProgrammateur::ecrireCanons(const QString& serie, int type, const ListeCanons& liste) {
    return SetCanons(liaison(), serie, type, liste) == 0;
}

void LienProgrammateur::fermer() {
    // Nothing is closed when no link has been made yet.
    if (m_liaison)
        ClosePort(*m_liaison);
}

void LienProgrammateur::pause(double secondes) {
    // On the link's own thread: time passes on the line; there are no interface events to run.
    if (secondes > 0)
        Pause(liaison(), secondes);
}
