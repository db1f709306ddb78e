// Reading initialisation files. Files are parsed once and parsed again when they change on disk,
// so an edited language file takes effect at the next lookup without reading it for every text.
#include "shell/Fichiers.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <array>

namespace {

// Holds the folder set by definirDossierApplication as a function-local static, so it exists
// before its first use from any file; while it is empty, dossierApplication falls back to the
// executable's folder.
QString& dossierChoisi() {
    static QString dossier;
    return dossier;
}

// Characters 0x80 to 0x9F of Windows-1252; the rest of the code page is Latin-1.
// The five unassigned bytes decode to the same C1 control, as Windows does.
constexpr std::array<char16_t, 32> kCp1252Haut = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Applied both to values read from a file and to the default given to LireIni, so a value has the
// same length limit whichever way it is found.
constexpr int kLongueurMax = 254;

// One parsed file with the modification time and size it was parsed at; fichierIni compares both
// with the file on disk to decide whether to parse again, and the initial size of -1 never matches
// a real file.
struct FichierIni {
    QDateTime modification;
    qint64 taille = -1;
    // section (lower case) -> key (lower case) -> raw value; the first occurrence of each wins.
    QHash<QString, QHash<QString, QString>> sections;
};

// Trims, then drops one pair of quotes only when the first and last characters are the same quote:
// "abc" in double quotes gives abc, but a double quote closed by a single one stays as it is. The
// cut to 254 comes after, so the removed quotes do not count toward it.
QString nettoyerValeur(QString valeur) {
    valeur = valeur.trimmed();
    if (valeur.size() >= 2 &&
        (valeur.front() == QLatin1Char('"') || valeur.front() == QLatin1Char('\'')) &&
        valeur.back() == valeur.front())
        valeur = valeur.mid(1, valeur.size() - 2);
    return valeur.left(kLongueurMax);
}

FichierIni analyser(const QByteArray& contenu) {
    FichierIni fichier;
    QHash<QString, QString>* courante = nullptr;
    bool sectionDejaVue = false;
    // Lines are split on LF only; the CR left by CR LF endings is removed by trimmed() on the next
    // line.
    for (const QByteArray& ligneBrute : contenu.split('\n')) {
        const QString ligne = decoderCp1252(ligneBrute).trimmed();
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')))
            continue;
        // A header needs only a leading '[' and some ']'; anything after the first ']' is ignored,
        // and the name is lowered so lookups can match it in any case.
        if (ligne.startsWith(QLatin1Char('[')) && ligne.contains(QLatin1Char(']'))) {
            const QString nom =
                ligne.mid(1, ligne.indexOf(QLatin1Char(']')) - 1).trimmed().toLower();
            // When a section name comes back, its later block is skipped as a whole, so the first
            // block's keys are the only ones kept.
            sectionDejaVue = fichier.sections.contains(nom);
            courante = &fichier.sections[nom];
            continue;
        }
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        // Drops lines before any header, lines in a repeated section, and lines with no '=' or
        // with '=' first (an empty key).
        if (!courante || sectionDejaVue || egal <= 0)
            continue;
        const QString cle = ligne.left(egal).trimmed().toLower();
        // The first occurrence of a key wins; a later line with the same key in lower case is
        // ignored.
        if (!courante->contains(cle))
            courante->insert(cle, nettoyerValeur(ligne.mid(egal + 1)));
    }
    return fichier;
}

// A path that is no longer a file is dropped from the cache, so a file created there later is read
// afresh. A file that exists but cannot be opened gives null and leaves any older entry in the
// cache.
const FichierIni* fichierIni(const QString& chemin) {
    static QHash<QString, FichierIni> cache;
    const QFileInfo info(chemin);
    if (!info.isFile()) {
        cache.remove(chemin);
        return nullptr;
    }
    auto it = cache.find(chemin);
    if (it != cache.end() && it->modification == info.lastModified() && it->taille == info.size())
        return &*it;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    FichierIni lu = analyser(f.readAll());
    lu.modification = info.lastModified();
    lu.taille = info.size();
    // Replaces a stale entry for the same path with the newly parsed one.
    return &*cache.insert(chemin, std::move(lu));
}

QString remplacerSautsDeLigne(const QString& texte) {
    QString resultat;
    resultat.reserve(texte.size());
    for (qsizetype i = 0; i < texte.size();) {
        if (QStringView(texte).mid(i, 3) == u"*/*") {
            resultat += QLatin1String("\r\n");
            i += 3;
        } else {
            resultat += texte[i++];
        }
    }
    return resultat;
}

} // namespace

QString dossierApplication() {
    const QString& dossier = dossierChoisi();
    return dossier.isEmpty() ? QCoreApplication::applicationDirPath() : dossier;
}

void definirDossierApplication(const QString& dossier) {
    dossierChoisi() = dossier;
}

QString cheminApplication(const QString& relatif) {
    // Relative parts may be written with backslashes, as configuration files often are.
    QString partie = relatif;
    partie.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(dossierApplication() + QLatin1Char('/') + partie);
}

QString decoderCp1252(const QByteArray& octets) {
    // Each byte gives exactly one UTF-16 unit here, so the string is sized up front and filled in
    // place.
    QString texte(octets.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < octets.size(); ++i) {
        const auto b = static_cast<unsigned char>(octets[i]);
        texte[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252Haut[b - 0x80]) : QChar(b);
    }
    return texte;
}

QByteArray encoderCp1252(const QString& texte) {
    QByteArray octets;
    octets.reserve(texte.size());
    for (const QChar c : texte) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            octets += static_cast<char>(u);
            continue;
        }
        // Reverse lookup in the 32-entry table: a character found at position p becomes byte 0x80
        // + p; any other character outside Latin-1 becomes '?'.
        const auto* trouve = std::find(kCp1252Haut.begin(), kCp1252Haut.end(), u);
        octets += trouve != kCp1252Haut.end()
                      ? static_cast<char>(0x80 + (trouve - kCp1252Haut.begin()))
                      : '?';
    }
    return octets;
}

QString LireIni(const QString& chemin, const QString& section, const QString& cle,
                const QString& defaut, bool sautLigne) {
    QString valeur = defaut.left(kLongueurMax);
    if (const FichierIni* fichier = fichierIni(chemin)) {
        // Section and key are lowered to match the lower-case names analyser stored.
        const auto s = fichier->sections.constFind(section.toLower());
        if (s != fichier->sections.cend()) {
            const auto v = s->constFind(cle.toLower());
            if (v != s->cend())
                valeur = *v;
        }
    }
    return sautLigne ? remplacerSautsDeLigne(valeur) : valeur;
}

QString LireTexte(const QString& section, const QString& cle, const QString& defaut) {
    // Reads etat().CheminLangue at each call, so a change of language file takes effect at the
    // next lookup.
    return LireIni(etat().CheminLangue, section, cle, defaut, true);
}

void Avertir(const QString& section, const QString& cle, const QString& defaut) {
    dialogues().avertir(LireTexte(section, cle, defaut));
}

// False for a folder or a missing path.
bool FichierExiste(const QString& chemin) {
    return QFileInfo(chemin).isFile();
}
