// The adapter of the key screens onto the programmer library.
#include "keys/LienCles.h"

#include "keys/LiaisonProgrammateur.h"

#include "programmer/IdentificationCle.h"
#include "programmer/MemoireCle.h"
#include "programmer/Programmateur.h"
#include "shell/Fichiers.h"

#include <QCoreApplication>

namespace {
FabriqueLienCles& fabriqueInstallee() {
    static FabriqueLienCles fabrique;
    return fabrique;
}
} // namespace

void definirFabriqueLienCles(FabriqueLienCles fabrique) {
    fabriqueInstallee() = std::move(fabrique);
}

std::unique_ptr<LienCles> nouveauLienCles() {
    if (fabriqueInstallee())
        return fabriqueInstallee()();
    return std::make_unique<LienProgrammateur>(dossierApplication());
}

LienProgrammateur::LienProgrammateur(QString dossierFirmware)
    : m_dossier(std::move(dossierFirmware))
    , m_liaison(nouvelleLiaison()) {}

bool LienProgrammateur::verifierProgrammateur() {
    return CheckProgrammer(*m_liaison, m_dossier);
}

Presence LienProgrammateur::identifier(CleLue& cle) {
    switch (IdentifyKey(*m_liaison, cle.serie, cle.type, cle.couleur)) {
    case 1:
        ProgrammerFound(*m_liaison) = false;
        return Presence::SansProgrammateur;
    case 2:
        return Presence::SansCle;
    default:
        return Presence::Identifiee;
    }
}

bool LienProgrammateur::lireZoneCanons(const QString& serie, int type, QByteArray& zone) {
    return ReadCodeArea(*m_liaison, serie, type, zone) == 0;
}

bool LienProgrammateur::lireCanons(const QString& serie, int type, const QByteArray& zone,
                                   ListeCanons& liste) {
    return GetCanons(*m_liaison, serie, type, zone, liste) == 0;
}

bool LienProgrammateur::lireCodeSmuc(const QString& serie, int type, QString& code) {
    CodeSmuc smuc;
    const bool lu = ReadSmucCode(*m_liaison, serie, type, smuc) == 0;
    code = smuc.code;
    return lu;
}

bool LienProgrammateur::ecrireCodesHf(const QString& serie, int type, const QStringList& codesHf,
                                      const QString& serieRemplacee) {
    return !WriteHfCodes(*m_liaison, serie, type, codesHf, serieRemplacee);
}

bool LienProgrammateur::ecrireCanons(const QString& serie, int type, const ListeCanons& liste) {
    return SetCanons(*m_liaison, serie, type, liste) == 0;
}

void LienProgrammateur::fermer() {
    ClosePort(*m_liaison);
}

void LienProgrammateur::pause(double secondes) {
    if (secondes <= 0)
        QCoreApplication::processEvents();
    else
        Pause(*m_liaison, secondes);
}
