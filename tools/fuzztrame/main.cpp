// Feeds arbitrary bytes to the frame reader the way the emulator reads its line: frames taken
// out one after another, bytes that cannot start one dropped. Whatever comes, every frame taken
// is within the buffer, at least a header and check byte long, to the programmer's address, with
// a good check byte, and the reading ends.
#include "programmer/Centrales.h"
#include "programmer/EmiRecep.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    QByteArray tampon(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille));
    while (!tampon.isEmpty()) {
        const qsizetype avant = tampon.size();
        const ExamenTrame examen = ExaminerTrame(tampon, kAdresseProgrammateur);
        if (examen.etat == EtatTrame::Incomplete)
            break;
        if (examen.etat == EtatTrame::Invalide) {
            tampon.remove(0, 1);
            continue;
        }
        if (examen.longueur < kSurcoutTrame || examen.longueur > avant ||
            static_cast<quint8>(tampon[0]) != kAdresseProgrammateur ||
            static_cast<quint8>(tampon[2]) != examen.longueur ||
            Crc8(QByteArrayView(tampon).first(examen.longueur)) != 0)
            std::abort();
        tampon.remove(0, examen.longueur);
    }
    return 0;
}
