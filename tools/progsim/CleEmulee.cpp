// Keys with plain memory.
#include "CleEmulee.h"

#include <algorithm>

namespace progsim {

namespace {

// The serial as the program writes it: the bytes s3 to s0 in hexadecimal.
QString texteSerie(const QByteArray& octets) {
    // The serial is stored s0 first and printed s3 first: bytes 01 02 03 04 give "04030201".
    QByteArray renverse = octets;
    std::reverse(renverse.begin(), renverse.end());
    return QString::fromLatin1(renverse.toHex().toUpper());
}

} // namespace

// The type byte is shown as a decimal number.
QString CleEmulee::description() const {
    return QStringLiteral("clé de type %1, série %2").arg(octetType()).arg(texteSerie(serie()));
}

// The serial is cut or zero-padded to exactly four bytes. Memory starts zeroed, 64×16 = 1024 bytes
// or 16×4 = 64 bytes, and the radio record starts as 29 bytes of 0xFF. No unit starts unreadable
// or read-only.
CleMemoire::CleMemoire(quint8 octetType, const QByteArray& serie, Adressage adressage, bool radio)
    : m_type(octetType)
    , m_serie(serie.left(4).leftJustified(4, '\0'))
    , m_adressage(adressage)
    , m_radio(radio)
    , m_memoire(nombreUnites() * tailleUnite(), '\0')
    , m_hf(29, static_cast<char>(0xFF))
    , m_illisible(nombreUnites(), false)
    , m_lectureSeule(nombreUnites(), false) {}

// With blocks a unit is one block. With pages, unit 14 touches pages 14, 15, 0 and 1.
QList<int> CleMemoire::pagesTouchees(int unite) const {
    if (m_adressage == Adressage::Blocs)
        return {unite};
    // Four pages from `unite` on; the page counter wraps round as the chip's does.
    QList<int> pages;
    for (int i = 0; i < 4; ++i)
        pages.append((unite + i) % nombreUnites());
    return pages;
}

// One unreadable page among those touched refuses the whole read, and seize may then hold the
// pages read before it.
bool CleMemoire::lireUnite(int unite, QByteArray& seize) {
    if (!uniteValide(unite))
        return false;
    seize.clear();
    for (int page : pagesTouchees(unite)) {
        if (m_illisible[page])
            return false;
        seize += m_memoire.mid(page * tailleUnite(), tailleUnite());
    }
    return true;
}

bool CleMemoire::ecrireUnite(int unite, const QByteArray& seize) {
    if (!uniteValide(unite) || seize.size() != 16)
        return false;
    // Reads go round past the last page, writes do not: the bytes meant for pages past the last
    // one are dropped.
    QList<int> pages = pagesTouchees(unite);
    // Wrapped pages sit at the back of the list and are lower than unite. For unit 14, pages 1 and
    // 0 are dropped, so only pages 14 and 15 get the first 8 bytes.
    while (!pages.isEmpty() && pages.back() < unite)
        pages.removeLast();
    // Every page is checked before any byte is written, so a refused write leaves the memory
    // unchanged.
    for (int page : pages)
        if (m_lectureSeule[page] || m_illisible[page])
            return false;
    for (int i = 0; i < pages.size(); ++i)
        m_memoire.replace(pages[i] * tailleUnite(), tailleUnite(),
                          seize.mid(i * tailleUnite(), tailleUnite()));
    return true;
}

// The record must have exactly the size of the stored one (29 bytes).
bool CleMemoire::ecrireEnregistrementHf(const QByteArray& enregistrement) {
    if (!m_radio || enregistrement.size() != m_hf.size())
        return false;
    m_hf = enregistrement;
    return true;
}

QString CleMemoire::description() const {
    return QStringLiteral("%1 (%2)").arg(
        CleEmulee::description(),
        m_adressage == Adressage::Blocs ? QStringLiteral("64 blocs") : QStringLiteral("16 pages"));
}

// One unit without wrap, 16 or 4 bytes; empty for a unit out of range.
QByteArray CleMemoire::unite(int numero) const {
    if (!uniteValide(numero))
        return {};
    return m_memoire.mid(numero * tailleUnite(), tailleUnite());
}

// Cut or zero-padded to the unit size; it ignores the unreadable and read-only flags and skips
// units out of range.
void CleMemoire::definirUnite(int numero, const QByteArray& donnees) {
    if (!uniteValide(numero))
        return;
    m_memoire.replace(numero * tailleUnite(), tailleUnite(),
                      donnees.left(tailleUnite()).leftJustified(tailleUnite(), '\0'));
}

// Units out of range are ignored here and in definirLectureSeule.
void CleMemoire::definirIllisible(int unite, bool illisible) {
    if (uniteValide(unite))
        m_illisible[unite] = illisible;
}

void CleMemoire::definirLectureSeule(int unite, bool lectureSeule) {
    if (uniteValide(unite))
        m_lectureSeule[unite] = lectureSeule;
}

} // namespace progsim
