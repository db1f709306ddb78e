// Importing apartments and their keys from a CSV file.
#include "registry/ImportAppartements.h"

#include "keys/CouleursCles.h"
#include "keys/Journal.h"
#include "rights/Autorisations.h"
#include "shell/Declaration.h"
#include "shell/Fichiers.h"
#include "store/JournalModifs.h"
#include "store/Requete.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <array>
#include <optional>

namespace importappart {

namespace {

store::Refus refus(const QString& texte) {
    return store::refusBase(texte);
}

QString texte(const char* cle, const char* defaut) {
    return LireTexte(QStringLiteral("MsgBox"), QLatin1String(cle), QString::fromUtf8(defaut));
}

// A heading or a colour name as it is compared: without accents, letter case or extra blanks.
QString plier(const QString& s) {
    // NFD splits an accented letter into its base letter and combining marks, which the loop
    // drops. « Numéro  de Série » becomes « numero de serie » once simplified() collapses the
    // blanks and toLower() runs.
    const QString decompose = s.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(decompose.size());
    for (const QChar c : decompose) {
        if (c.category() != QChar::Mark_NonSpacing)
            r += c;
    }
    return r.simplified().toLower();
}

// A name as the database compares apartment names: ASCII letters without regard to case.
QString cleNom(QString nom) {
    // Only code units below 128 are lowered, so « A101 » and « a101 » share a key while « Été »
    // and « été » stay distinct.
    for (QChar& c : nom) {
        if (c.unicode() < 128)
            c = c.toLower();
    }
    return nom;
}

// ---- Encoding ---------------------------------------------------------------------------------

// Windows-1252 from 0x80 to 0x9F; 0 where the code page defines no character.
constexpr std::array<char16_t, 32> kCp1252Haut = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool decoderCp1252(const QByteArray& octets, QString* texte) {
    // The result holds one character per byte: it is sized to the byte count and filled through a
    // raw pointer, so no byte may be skipped.
    texte->resize(octets.size());
    QChar* sortie = texte->data();
    for (const char octet : octets) {
        const auto u = static_cast<unsigned char>(octet);
        char16_t c = u;
        // Bytes below 0x80, and from 0xA0 up, keep their value as the code point; only the 0x80 to
        // 0x9F range goes through the table.
        if (u >= 0x80 && u < 0xA0) {
            c = kCp1252Haut[u - 0x80];
            // An undefined byte makes the whole text not Windows-1252; decoder then discards the
            // partly written string and refuses the file.
            if (c == 0)
                return false;
        }
        *sortie++ = QChar(c);
    }
    return true;
}

store::Resultat<QString> decoder(QByteArray octets, QString* encodage) {
    // The UTF-16 marks are tested before the NUL check, because UTF-16 text of ASCII characters
    // holds NUL bytes and would otherwise get the less precise not-a-CSV message.
    if (octets.startsWith("\xFF\xFE") || octets.startsWith("\xFE\xFF"))
        return refus(texte("ErrImportUtf16", "Ce fichier est enregistré en UTF-16 : "
                                             "enregistrez-le en CSV UTF-8 ou Windows-1252."));
    if (octets.contains('\0'))
        return refus(texte("ErrImportPasCsv", "Ce fichier n'est pas un fichier texte CSV."));
    // The UTF-8 mark is removed before decoding. Remembering that it was there keeps a marked file
    // from falling back to Windows-1252 when it is not valid UTF-8.
    const bool marque = octets.startsWith("\xEF\xBB\xBF");
    if (marque)
        octets.remove(0, 3);
    // The decoder is stateless, so an incomplete sequence at the end of the buffer counts as an
    // error rather than being held for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString t = utf8.decode(octets);
    // Plain ASCII is valid UTF-8, so such files are reported as UTF-8.
    if (!utf8.hasError()) {
        *encodage = QStringLiteral("UTF-8");
        return t;
    }
    if (!marque && decoderCp1252(octets, &t)) {
        *encodage = QStringLiteral("Windows-1252");
        return t;
    }
    return refus(texte("ErrImportEncodage",
                       "L'encodage de ce fichier n'est pas reconnu : enregistrez-le en CSV "
                       "UTF-8 ou Windows-1252."));
}

// ---- Records ----------------------------------------------------------------------------------

// The separator the heading uses: `;` unless it has more commas than semicolons outside quotes.
QChar separateurDe(const QString& t) {
    // Counting stops at the first line end outside quotes, so only the heading votes, and quoted
    // commas or semicolons are ignored. « Appartement,Type;Couleur » has one of each, and a tie
    // keeps `;`.
    int pointsVirgules = 0;
    int virgules = 0;
    bool cite = false;
    for (const QChar c : t) {
        if (c == u'"')
            cite = !cite;
        else if (!cite && (c == u'\n' || c == u'\r'))
            break;
        else if (!cite && c == u';')
            ++pointsVirgules;
        else if (!cite && c == u',')
            ++virgules;
    }
    return virgules > pointsVirgules ? QChar(u',') : QChar(u';');
}

// A record is blank when every field trims to nothing, for example « ; ;  ».
bool vide(const QStringList& champs) {
    for (const QString& c : champs) {
        if (!c.trimmed().isEmpty())
            return false;
    }
    return true;
}

QString ligneN(const char* cle, const char* defaut, int ligne) {
    return texte(cle, defaut).arg(ligne);
}

// Cuts the text into records, blank ones left out.
store::Resultat<QList<Enregistrement>> decouper(const QString& t, QChar sep) {
    // The text is walked once, one character at a time, building `champ` and `courant`. Each
    // record keeps the physical line where it starts, which the error messages and the preview
    // quote.
    QList<Enregistrement> enregistrements;
    Enregistrement courant{1, {}};
    QString champ;
    // Physical lines are counted here, line breaks inside quotes included, so record numbers match
    // what a text editor shows.
    int ligne = 1;
    // Index where the current record starts; the length bound is measured from it.
    qsizetype debutEnregistrement = 0;
    const qsizetype n = t.size();
    qsizetype i = 0;
    // Ends the current record; false once the file holds too many.
    auto finirEnregistrement = [&]() -> bool {
        // The last field is pushed even when it is empty, so « a;b; » yields three fields.
        courant.champs << champ;
        champ.clear();
        if (!vide(courant.champs))
            enregistrements << courant;
        // finDeLigne has already advanced `ligne`, so the next record is numbered from the line
        // after the break.
        courant = {ligne, {}};
        // The bound is checked after each kept record; blank records never count toward it.
        return enregistrements.size() <= kLignesMax;
    };
    auto finDeLigne = [&](qsizetype j) {
        // CRLF counts as one line end.
        if (t.at(j) == u'\r' && j + 1 < n && t.at(j + 1) == u'\n')
            ++j;
        ++ligne;
        return j + 1;
    };
    // A record (quoted line breaks included) longer than the bound refuses the file.
    auto tropLongue = [&]() { return i - debutEnregistrement > kCaracteresParLigneMax; };
    auto refusLongueur = [&]() {
        return refus(ligneN("ErrImportLigneLongue",
                            "Ligne %1 : ligne trop longue (plus de 10 000 caractères).",
                            courant.ligne));
    };
    while (i < n) {
        if (tropLongue())
            return refusLongueur();
        const QChar c = t.at(i);
        // A quote opens a quoted field only at the start of a field; in « ab"c » the quote is kept
        // as text.
        if (c == u'"' && champ.isEmpty()) {
            // Kept so that an unclosed quote is reported at the line where it opened, not at the
            // end of the file.
            const int ligneOuverture = ligne;
            ++i;
            for (;;) {
                if (i >= n)
                    return refus(ligneN("ErrImportGuillemet",
                                        "Ligne %1 : un guillemet ouvert n'est jamais fermé.",
                                        ligneOuverture));
                if (tropLongue())
                    return refusLongueur();
                const QChar d = t.at(i);
                if (d == u'"') {
                    // A doubled quote inside quotes stands for one literal quote: « "a""b" » gives
                    // a"b.
                    if (i + 1 < n && t.at(i + 1) == u'"') {
                        champ += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // A lone CR or a lone LF counts as a line. In CRLF only the LF counts, so a quoted
                // CRLF advances `ligne` once.
                if (d == u'\n' || (d == u'\r' && !(i + 1 < n && t.at(i + 1) == u'\n')))
                    ++ligne;
                champ += d;
                ++i;
            }
            // After a closing quote, only a separator, a line end or the end of the text may
            // follow; « "a"b » is refused.
            if (i < n && t.at(i) != sep && t.at(i) != u'\r' && t.at(i) != u'\n')
                return refus(ligneN("ErrImportApresGuillemet",
                                    "Ligne %1 : du texte suit un guillemet fermant.", ligne));
            // The separator or line end after the quoted field is handled by the branches below on
            // the next pass.
            continue;
        }
        if (c == sep) {
            courant.champs << champ;
            champ.clear();
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            // finDeLigne runs before finirEnregistrement so that the new record gets the next line
            // number; the length count also restarts at this point.
            i = finDeLigne(i);
            debutEnregistrement = i;
            if (!finirEnregistrement())
                return refus(texte("ErrImportTropDeLignes",
                                   "Le fichier compte plus de 50 000 lignes : importez-le en "
                                   "plusieurs fois."));
        } else {
            champ += c;
            ++i;
        }
    }
    // Flushes a last record that has no line end after it. A text ending in a line break has
    // nothing pending here.
    if (!champ.isEmpty() || !courant.champs.isEmpty()) {
        if (!finirEnregistrement())
            return refus(texte("ErrImportTropDeLignes",
                               "Le fichier compte plus de 50 000 lignes : importez-le en "
                               "plusieurs fois."));
    }
    return enregistrements;
}

// ---- Heading ----------------------------------------------------------------------------------

struct NomColonne {
    Colonne colonne;
    const char* nom; // folded
};
// The French names the export writes, then the English ones.
const NomColonne kNomsColonnes[] = {
    {Colonne::Appartement, "appartement"},
    {Colonne::Commentaire, "commentaire"},
    {Colonne::Commentaire, "commentaires"},
    {Colonne::Serie, "numero de serie"},
    {Colonne::Type, "type"},
    {Colonne::Couleur, "couleur"},
    {Colonne::Autorisation, "autorisation"},
    {Colonne::Appartement, "apartment"},
    {Colonne::Commentaire, "comment"},
    {Colonne::Commentaire, "comments"},
    {Colonne::Serie, "serial number"},
    {Colonne::Couleur, "colour"},
    {Colonne::Couleur, "color"},
    {Colonne::Autorisation, "authorisation"},
    {Colonne::Autorisation, "authorization"},
};

std::optional<Colonne> colonneNommee(const QString& entete) {
    // The heading is folded before comparison, so « NUMÉRO DE SÉRIE » and « Numero de serie » both
    // match. An unknown heading gives nullopt, and its column is ignored.
    const QString plie = plier(entete);
    for (const NomColonne& n : kNomsColonnes) {
        if (plie == QLatin1String(n.nom))
            return n.colonne;
    }
    return std::nullopt;
}

store::Issue lireEntete(Fichier& f) {
    for (qsizetype i = 0; i < f.entete.size(); ++i) {
        const auto c = colonneNommee(f.entete.at(i));
        if (!c)
            continue;
        // A second heading for a column already placed refuses the file. This includes a French
        // and English pair such as « Couleur » and « Colour ».
        if (f.index[int(*c)] >= 0)
            return refus(texte("ErrImportColonneDouble",
                               "La colonne « %1 » figure deux fois dans l'en-tête.")
                             .arg(f.entete.at(i).trimmed()));
        f.index[int(*c)] = int(i);
    }
    // Appartement is the only required column. Any other column that is missing keeps a negative
    // index, and its values read as empty.
    if (f.indexDe(Colonne::Appartement) < 0)
        return refus(texte("ErrImportSansAppartement",
                           "La première ligne doit nommer les colonnes, dont « Appartement » "
                           "(ou « Apartment ») ; les autres colonnes lues sont « Commentaire », "
                           "« Numéro de série », « Type », « Couleur » et « Autorisation »."));
    return store::Fait{};
}

// Spreadsheets may end rows with empty fields beyond the heading: those are dropped; any other
// extra field refuses the file, since its columns would be shifted.
store::Issue ajusterColonnes(Fichier& f) {
    // With a three-name heading, « A;B;C;; » is cut back to three fields, while « A;B;C;D » is
    // refused. Short rows are kept, and their absent fields read as empty.
    const qsizetype largeur = f.entete.size();
    for (Enregistrement& e : f.lignes) {
        while (e.champs.size() > largeur && e.champs.last().trimmed().isEmpty())
            e.champs.removeLast();
        if (e.champs.size() > largeur)
            return refus(texte("ErrImportTropDeChamps",
                               "Ligne %1 : %2 colonnes, alors que l'en-tête en nomme %3.")
                             .arg(QString::number(e.ligne), QString::number(e.champs.size()),
                                  QString::number(largeur)));
    }
    return store::Fait{};
}

// ---- Rows -------------------------------------------------------------------------------------

// What the stairwell and the residence already hold.
struct Existant {
    QHash<QString, qint32> appartements;              // by cleNom
    QSet<QString> series;                             // upper case
    QHash<QString, AutorisationListee> autorisations; // by lower-case name
};

store::Resultat<Existant> lireExistant(qint32 idRes, qint32 idCage, const QSqlDatabase& db) {
    Existant e;
    // Apartment names are keyed through cleNom, so the names in the file match them the way the
    // database compares names.
    const auto apparts = store::lireLignes<std::pair<QString, qint32>>(
        QStringLiteral("SELECT ID, NOM FROM Appart WHERE IDCAGE = ?"), {idCage},
        [](const store::Requete& q) {
            return std::pair{cleNom(q.texte(QStringLiteral("NOM"))),
                             q.entier(QStringLiteral("ID"))};
        },
        db);
    // Any failing query refuses the whole analysis.
    if (!apparts)
        return apparts.refus();
    for (const auto& [nom, id] : *apparts)
        e.appartements.insert(nom, id);
    // Serials are read for the whole stairwell, trimmed and upper-cased like the serials of the
    // file, so the comparison ignores case.
    const auto series = store::lireLignes<QString>(
        QStringLiteral("SELECT c.SERIALGRAVE FROM Cles c JOIN Appart a ON a.ID = c.IDAPPART "
                       "WHERE a.IDCAGE = ?"),
        {idCage},
        [](const store::Requete& q) {
            return q.texte(QStringLiteral("SERIALGRAVE")).trimmed().toUpper();
        },
        db);
    if (!series)
        return series.refus();
    e.series = QSet<QString>(series->cbegin(), series->cend());
    // The authorisations are those of the residence, keyed by trimmed lower-case name.
    const auto autorisations = ListeAutorisations(idRes, db);
    if (!autorisations)
        return autorisations.refus();
    for (const AutorisationListee& a : *autorisations)
        e.autorisations.insert(a.nom.trimmed().toLower(), a);
    return e;
}

// The colour codes by folded caption, as the key lists and the pass key list spell them.
QHash<QString, int> couleursNommees() {
    // Codes are inserted from the last down to 0, and insert() replaces an existing entry, so when
    // two codes share a folded caption the lowest code wins. Both the pass-key captions and the
    // key-list captions are accepted.
    QHash<QString, int> codes;
    for (int code = kDerniereCouleur; code >= 0; --code) {
        codes.insert(plier(legendeCouleur(code, Legende::ClesPasse)), code);
        codes.insert(plier(legendeCouleur(code, Legende::ListesCles)), code);
    }
    return codes;
}

// Exactly 8 hexadecimal digits in either case are required, for example « 00a1b2c3 »; the caller
// upper-cases the serial afterwards.
bool serieBienFormee(const QString& s) {
    if (s.size() != 8)
        return false;
    for (const QChar c : s) {
        if (!c.isDigit() && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
            return false;
    }
    return true;
}

// Checks the rows in file order: a serial or an apartment is new only the first time an accepted
// row gives it.
class Analyse {
public:
    // Only references to the file and the existing data are kept, so both must outlive the
    // Analyse.
    Analyse(const Fichier& f, const Existant& e)
        : m_f(f)
        , m_e(e) {}

    LigneImport ligne(const Enregistrement& source);
    // Each hash receives at most one entry per row.
    void reserver(qsizetype lignes) {
        m_seriesDuFichier.reserve(lignes);
        m_appartementsDuFichier.reserve(lignes);
    }

    // Filled by placerAppartement. It becomes the id cache that Ecriture::appartement extends with
    // the apartments it creates.
    QHash<QString, qint32> idsExistants; // the stairwell's apartments that accepted rows use

private:
    // A column absent from the heading, or a row shorter than the heading, reads as a null string.
    QString champ(const Enregistrement& s, Colonne c) const {
        const int i = m_f.indexDe(c);
        return i >= 0 && i < s.champs.size() ? s.champs.at(i) : QString();
    }
    // Checks the key of the row; false when it refuses the row.
    bool verifierCle(const Enregistrement& s, LigneImport& l);
    void placerAppartement(LigneImport& l);

    const Fichier& m_f;
    const Existant& m_e;
    // Built once per Analyse, which means once per analysis of a file.
    const QHash<QString, int> m_couleurs = couleursNommees();
    QHash<QString, int> m_seriesDuFichier;       // serial -> line
    QHash<QString, int> m_appartementsDuFichier; // cleNom -> line that creates it
};

// The checks run in a fixed order, and the first failure decides the status: serial form, serial
// already in the stairwell, serial earlier in the file, type, colour, then authorisation.
bool Analyse::verifierCle(const Enregistrement& s, LigneImport& l) {
    const QString serie = champ(s, Colonne::Serie).trimmed();
    const QString type = champ(s, Colonne::Type).trimmed();
    const QString couleur = champ(s, Colonne::Couleur).trimmed();
    const QString autorisation = NettoieChaine(champ(s, Colonne::Autorisation).trimmed());
    auto refuser = [&l](Statut st, const QString& valeur) {
        l.statut = st;
        l.valeurFautive = valeur;
        return false;
    };
    // A row without a serial is an apartment without a key. A type, colour or authorisation on
    // such a row refuses the row.
    if (serie.isEmpty()) {
        if (!type.isEmpty() || !couleur.isEmpty() || !autorisation.isEmpty())
            return refuser(Statut::CleSansSerie, {});
        return true;
    }
    if (!serieBienFormee(serie))
        return refuser(Statut::SerieMalFormee, serie);
    // The serial is upper-cased before both lookups, so « 00a1b2c3 » and « 00A1B2C3 » collide.
    l.serie = serie.toUpper();
    if (m_e.series.contains(l.serie))
        return refuser(Statut::SerieEnregistree, l.serie);
    // Only earlier rows that were accepted are in m_seriesDuFichier, so a serial on a refused row
    // does not block a later row. ligneLiee names the first row that gave the serial.
    if (const auto avant = m_seriesDuFichier.constFind(l.serie);
        avant != m_seriesDuFichier.cend()) {
        l.ligneLiee = *avant;
        return refuser(Statut::SerieEnDouble, l.serie);
    }
    if (!type.isEmpty()) {
        // toInt() reads base 10, so « 0x29 » and « 4.1 » are rejected; accepted codes run from 0
        // to 65535.
        bool nombre = false;
        const int code = type.toInt(&nombre);
        if (!nombre || code < 0 || code > 65535)
            return refuser(Statut::TypeInvalide, type);
        l.type = code;
    }
    if (!couleur.isEmpty()) {
        // Colour captions are folded the same way as the input, so letter case, accents and extra
        // blanks do not matter.
        const auto code = m_couleurs.constFind(plier(couleur));
        if (code == m_couleurs.cend())
            return refuser(Statut::CouleurInconnue, couleur);
        l.couleur = *code;
    }
    if (!autorisation.isEmpty()) {
        // The lookup uses the lower-case name. The row keeps the id and the name as the residence
        // spells it.
        const auto a = m_e.autorisations.constFind(autorisation.toLower());
        if (a == m_e.autorisations.cend())
            return refuser(Statut::AutorisationInconnue, autorisation);
        l.idAutorisation = a->id;
        l.autorisation = a->nom;
    }
    return true;
}

// Runs only for rows whose key passed, and sets one of the three accepted statuses.
void Analyse::placerAppartement(LigneImport& l) {
    const QString cle = cleNom(l.appartement);
    // An existing apartment is checked first. A file naming it twice gives AppartementExistant on
    // both rows, and its id is recorded for the write.
    if (const auto id = m_e.appartements.constFind(cle); id != m_e.appartements.cend()) {
        l.statut = Statut::AppartementExistant;
        idsExistants.insert(cle, *id);
    } else if (const auto avant = m_appartementsDuFichier.constFind(cle);
               avant != m_appartementsDuFichier.cend()) {
        // ligneLiee points to the row that creates the apartment.
        l.statut = Statut::AppartementDuFichier;
        l.ligneLiee = *avant;
    } else {
        l.statut = Statut::NouvelAppartement;
        // The first accepted row that names a new apartment is the one that creates it.
        m_appartementsDuFichier.insert(cle, l.source.ligne);
    }
    // The serial is registered only now, once the row is known to be accepted.
    if (!l.serie.isEmpty())
        m_seriesDuFichier.insert(l.serie, l.source.ligne);
}

// The name and comment are read before any check, so refused rows still show them in the preview.
LigneImport Analyse::ligne(const Enregistrement& source) {
    LigneImport l;
    l.source = source;
    l.appartement = NettoieChaine(champ(source, Colonne::Appartement));
    l.commentaire = champ(source, Colonne::Commentaire);
    // A blank name refuses the row before its key is examined, and nothing is registered for it.
    if (l.appartement.trimmed().isEmpty()) {
        l.statut = Statut::NomVide;
        return l;
    }
    if (verifierCle(source, l))
        placerAppartement(l);
    return l;
}

struct Analyses {
    Apercu apercu;
    QHash<QString, qint32> idsExistants;
};

// The existing data is read once, then every row is analysed in file order, and the counts are
// kept as the rows are judged.
store::Resultat<Analyses> analyserTout(const Fichier& f, qint32 idRes, qint32 idCage,
                                       const QSqlDatabase& db) {
    const auto existant = lireExistant(idRes, idCage, db);
    if (!existant)
        return existant.refus();
    Analyse analyse(f, *existant);
    analyse.reserver(f.lignes.size());
    Analyses r;
    Apercu& a = r.apercu;
    a.lignes.reserve(f.lignes.size());
    for (const Enregistrement& e : f.lignes) {
        LigneImport l = analyse.ligne(e);
        // nouvellesCles counts accepted rows that have a serial, since each such row creates one
        // key.
        if (estRefusee(l.statut))
            ++a.refusees;
        else if (!l.serie.isEmpty())
            ++a.nouvellesCles;
        // Only the creating row counts as a new apartment; later rows naming the same apartment do
        // not.
        if (l.statut == Statut::NouvelAppartement)
            ++a.nouveauxAppartements;
        a.lignes.append(std::move(l));
    }
    // This counts distinct existing apartments, not rows: two rows naming the same existing
    // apartment count once.
    a.appartementsExistants = int(analyse.idsExistants.size());
    r.idsExistants = std::move(analyse.idsExistants);
    return r;
}

// ---- Writing ----------------------------------------------------------------------------------

// Columns are never null: a key without a type or a colour holds 0 or empty text, as the key
// screens write it.
int typeEcrit(const QVariant& v) {
    // A missing type is written as 0, for example on a row that gives only a serial.
    return v.isNull() ? 0 : v.toInt();
}

QString texteEcrit(const QString& t) {
    // A null string, such as a comment from an absent Commentaire column, is written as an empty
    // string.
    return t.isNull() ? QStringLiteral("") : t;
}

QString couleurEcrite(const QVariant& v) {
    // The colour code is stored as its decimal text.
    return v.isNull() ? QStringLiteral("") : QString::number(v.toInt());
}

// The names the journal rows copy, read once.
struct Noms {
    QString gestionnaire;
    QString residence;
    QString cage;
};

store::Resultat<Noms> lireNoms(qint32 idGest, qint32 idCage, const QSqlDatabase& db) {
    // The residence and stairwell names come from one join on the stairwell; a failure is returned
    // as it is.
    auto noms = store::lireLigne<Noms>(
        QStringLiteral("SELECT r.NOM AS RESIDENCE, c.NOM AS CAGE FROM Cage c "
                       "JOIN Residence r ON r.ID = c.IDRES WHERE c.ID = ?"),
        {idCage},
        [](const store::Requete& q) {
            return Noms{{}, q.texte(QStringLiteral("RESIDENCE")), q.texte(QStringLiteral("CAGE"))};
        },
        db);
    if (!noms)
        return noms;
    const auto gestionnaire = store::lireLigne<QString>(
        QStringLiteral("SELECT \"USER\" AS NOM FROM Gestionnaire WHERE ID = ?"), {idGest},
        [](const store::Requete& q) { return q.texte(QStringLiteral("NOM")); }, db);
    // An unknown manager is tolerated and leaves the manager name empty; any other failure refuses
    // the import.
    if (!gestionnaire && gestionnaire.cause() != store::Cause::Absente)
        return gestionnaire.refus();
    Noms n = *noms;
    n.gestionnaire = gestionnaire ? *gestionnaire : QString();
    return n;
}

class Ecriture {
public:
    // Only references to the author and the names are kept. Both are locals of importer() declared
    // before the Ecriture, so they outlive it.
    Ecriture(const Auteur& auteur, const Noms& noms, qint32 idRes, qint32 idCage,
             const QSqlDatabase& db)
        : m_auteur(auteur)
        , m_noms(noms)
        , m_idRes(idRes)
        , m_idCage(idCage)
        , m_db(db)
        , m_journal(db) {}

    // The apartment of the row, created when it is new.
    store::Resultat<qint32> appartement(const LigneImport& l, QHash<QString, qint32>& ids);
    store::Issue cle(const LigneImport& l, qint32 idAppart);

private:
    // `instruction`, prepared with its first row, runs again for the next ones.
    store::Resultat<qint32> inserer(std::optional<store::Preparee>& instruction,
                                    const QString& table, const store::Colonnes& colonnes);

    const Auteur& m_auteur;
    const Noms& m_noms;
    qint32 m_idRes;
    qint32 m_idCage;
    // A copy of the connection handle, used by every statement prepared here.
    const QSqlDatabase m_db;
    // Prepared on first use by inserer and reused for every later row.
    std::optional<store::Preparee> m_appart;
    std::optional<store::Preparee> m_cle;
    // Key journal entries are added to this batch, one for each key written.
    journal::Lot m_journal;
};

store::Resultat<qint32> Ecriture::inserer(std::optional<store::Preparee>& instruction,
                                          const QString& table, const store::Colonnes& colonnes) {
    // The statement text comes from the column names of the first row, so later calls must pass
    // the same columns in the same order. appartement() and cle() each always pass a fixed list.
    if (!instruction)
        instruction.emplace(store::instructionInsertion(table, colonnes), m_db);
    return instruction->inserer(store::valeursDe(colonnes));
}

store::Resultat<qint32> Ecriture::appartement(const LigneImport& l, QHash<QString, qint32>& ids) {
    // Existing apartments are already in `ids`, and each apartment created here is added to it. An
    // apartment is therefore inserted at most once per import, and later rows reuse its id.
    const QString cle = cleNom(l.appartement);
    if (const auto id = ids.constFind(cle); id != ids.cend())
        return *id;
    const auto id = inserer(m_appart, QStringLiteral("Appart"),
                            {{QStringLiteral("IDCAGE"), m_idCage},
                             {QStringLiteral("NOM"), texteEcrit(l.appartement)},
                             {QStringLiteral("COMMENTS"), texteEcrit(l.commentaire)}});
    // The id is cached only on success; a failure is returned and stops the import.
    if (id)
        ids.insert(cle, *id);
    return id;
}

store::Issue Ecriture::cle(const LigneImport& l, qint32 idAppart) {
    // HF is set only for type 41; a key without a type gets 0.
    const bool hf = !l.type.isNull() && l.type.toInt() == 41;
    const auto idCle = inserer(m_cle, QStringLiteral("Cles"),
                               {{QStringLiteral("IDAPPART"), idAppart},
                                {QStringLiteral("SERIALGRAVE"), l.serie},
                                {QStringLiteral("SERIALFLASH"), QStringLiteral("")},
                                {QStringLiteral("SERIALTAG"), l.serie},
                                {QStringLiteral("TYPE"), typeEcrit(l.type)},
                                {QStringLiteral("COULEUR"), couleurEcrite(l.couleur)},
                                {QStringLiteral("HF"), hf ? 1 : 0},
                                {QStringLiteral("APB"), 0},
                                {QStringLiteral("IDAUTORIS"), l.idAutorisation},
                                {QStringLiteral("IDPLAGE"), -1}});
    if (!idCle)
        return idCle.refus();
    // Each key written gets its own key journal entry. The entry copies the names read once by
    // lireNoms and the values written above, so the journal matches the row.
    journal::Entree e = journal::nouvelleEntree(journal::Aboutissement::Importee);
    e.idGest = m_auteur.idGest;
    e.gestionnaire = m_noms.gestionnaire;
    e.ecran = m_auteur.ecran;
    e.serie = l.serie;
    e.type = typeEcrit(l.type);
    e.couleur = couleurEcrite(l.couleur);
    e.idCle = *idCle;
    e.idAppart = idAppart;
    e.idRes = m_idRes;
    e.residence = m_noms.residence;
    e.cage = m_noms.cage;
    e.appart = l.appartement;
    e.idAutoris = l.idAutorisation;
    e.autorisation = l.autorisation;
    return m_journal.ajouter(e);
}

} // namespace

// Exactly the three apartment statuses accept a row; every other status refuses it.
bool estRefusee(Statut s) {
    switch (s) {
    case Statut::NouvelAppartement:
    case Statut::AppartementExistant:
    case Statut::AppartementDuFichier:
        return false;
    default:
        return true;
    }
}

// The order matters: size, then decoding, then blank text, then separator and records. The first
// record is the heading and must name Appartement, and at least one row must remain under it.
store::Resultat<Fichier> lireOctets(const QByteArray& octets) {
    if (octets.size() > kOctetsMax)
        return refus(
            texte("ErrImportTropGros", "Ce fichier est trop gros pour un import (plus de 32 Mo)."));
    Fichier f;
    const auto t = decoder(octets, &f.encodage);
    if (!t)
        return t.refus();
    // A text of only blanks is reported as empty before any cutting is tried.
    if (t->trimmed().isEmpty())
        return refus(texte("ErrImportVide", "Le fichier est vide."));
    f.separateur = separateurDe(*t);
    auto enregistrements = decouper(*t, f.separateur);
    if (!enregistrements)
        return enregistrements.refus();
    QList<Enregistrement>& lignes = enregistrements.valeur();
    // decouper has already dropped blank records, so an empty list means the file held only blank
    // lines.
    if (lignes.isEmpty())
        return refus(texte("ErrImportVide", "Le fichier est vide."));
    // The heading record is taken out, so `lignes` holds only data rows, each keeping its own line
    // number.
    f.entete = lignes.takeFirst().champs;
    f.lignes = std::move(lignes);
    if (const store::Issue e = lireEntete(f); !e)
        return e.refus();
    if (const store::Issue e = ajusterColonnes(f); !e)
        return e.refus();
    // A heading with no row below it is refused.
    if (f.lignes.isEmpty())
        return refus(texte("ErrImportSansLigne",
                           "Le fichier ne contient aucune ligne à importer sous son en-tête."));
    return f;
}

store::Resultat<Fichier> lireFichier(const QString& chemin) {
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return refus(texte("ErrImportLecture", "Le fichier n'a pas pu être lu : %1")
                         .arg(fichier.errorString()));
    // The size is checked before reading. Reading one byte past the limit lets lireOctets refuse a
    // file that grew after size() was taken.
    if (fichier.size() > kOctetsMax)
        return refus(
            texte("ErrImportTropGros", "Ce fichier est trop gros pour un import (plus de 32 Mo)."));
    const QByteArray octets = fichier.read(kOctetsMax + 1);
    // A read error, even after a partial read, refuses the file rather than previewing truncated
    // content.
    if (fichier.error() != QFileDevice::NoError)
        return refus(texte("ErrImportLecture", "Le fichier n'a pas pu être lu : %1")
                         .arg(fichier.errorString()));
    return lireOctets(octets);
}

store::Resultat<Apercu> analyser(const Fichier& fichier, qint32 idRes, qint32 idCage) {
    // The preview analysis reads through the default connection, whereas importer() works on the
    // `db` passed to it.
    auto r = analyserTout(fichier, idRes, idCage, store::base());
    if (!r)
        return r.refus();
    // Only the preview is returned; the existing ids are dropped here and found again by
    // importer().
    return std::move(r.valeur().apercu);
}

store::Resultat<Bilan> importer(const Fichier& fichier, qint32 idRes, qint32 idCage,
                                const Auteur& auteur, const Progression& progression,
                                const QSqlDatabase& db) {
    // All the work happens inside one write transaction on `db`. Every failure below returns
    // before terminer(), so terminer() is reached only once all rows have been written.
    store::Transaction transaction(db, store::Transaction::Verrou::Ecriture);
    if (!transaction.active())
        return store::refusBase(transaction.erreur());
    // The rows are judged again inside the transaction, so the write follows the database as it is
    // now, not as the preview saw it, and the counts may differ from those shown.
    auto analyses = analyserTout(fichier, idRes, idCage, db);
    if (!analyses)
        return analyses.refus();
    const Apercu& a = analyses->apercu;
    const auto noms = lireNoms(auteur.idGest, idCage, db);
    if (!noms)
        return noms.refus();
    Ecriture ecriture(auteur, *noms, idRes, idCage, db);
    QHash<QString, qint32>& ids = analyses.valeur().idsExistants;
    const int total = a.acceptees();
    int faites = 0;
    // Rows are written in file order, so an apartment is created by its first accepted row before
    // any later row needs its id.
    for (const LigneImport& l : a.lignes) {
        if (estRefusee(l.statut))
            continue;
        const auto idAppart = ecriture.appartement(l, ids);
        if (!idAppart)
            return idAppart.refus();
        if (!l.serie.isEmpty()) {
            if (const store::Issue cle = ecriture.cle(l, *idAppart); !cle)
                return cle.refus();
        }
        // Progress is reported every 200 rows and on the last row: with 450 accepted rows, it is
        // reported at 200, 400 and 450.
        if (progression && (++faites % 200 == 0 || faites == total))
            progression(faites, total);
    }
    // One change journal row for the import (each key has its own row in the key journal).
    if (a.nouveauxAppartements > 0 || a.nouvellesCles > 0) {
        // Written only when something new was imported; one row records the stairwell and both
        // counts.
        const store::Issue journal = store::modifs::consigner(
            store::modifs::Action::Creation,
            {store::modifs::objets::kAppartement, 0, idRes,
             QStringLiteral("Import de %1 appartements").arg(a.nouveauxAppartements)},
            {},
            {{QStringLiteral("IDCAGE"), QString::number(idCage)},
             {QStringLiteral("APPARTEMENTS"), QString::number(a.nouveauxAppartements)},
             {QStringLiteral("CLES"), QString::number(a.nouvellesCles)}},
            db);
        if (!journal)
            return journal.refus();
    }
    // The transaction ends only after the change journal row, so that row belongs to the same
    // transaction as the apartments and keys.
    if (const store::Issue fin = transaction.terminer(); !fin)
        return fin.refus();
    // The Bilan carries the counts of this write and the analysed rows that the refused-row report
    // reads.
    return Bilan{a.nouveauxAppartements, a.nouvellesCles, a.refusees, a};
}

store::Resultat<qint32> cageDeLaResidence(qint32 idRes) {
    // Ordered by ID, so which stairwell is read does not depend on storage order.
    return store::lireLigne<qint32>(
        QStringLiteral("SELECT ID FROM Cage WHERE IDRES = ? ORDER BY ID"), {idRes},
        [](const store::Requete& q) { return q.entier(QStringLiteral("ID")); });
}

QString texteStatut(const LigneImport& l) {
    // Status texts are read from the TitreMsg section, unlike the error texts, which come from
    // MsgBox.
    auto t = [](const char* cle, const char* defaut) {
        return LireTexte(QStringLiteral("TitreMsg"), QLatin1String(cle), QString::fromUtf8(defaut));
    };
    const bool cle = !l.serie.isEmpty();
    // Only the two statuses tied to another row use this number.
    const QString ligneLiee = QString::number(l.ligneLiee);
    switch (l.statut) {
    case Statut::NouvelAppartement:
        return cle ? t("ImpNouveauAvecCle", "Nouvel appartement, nouvelle clé")
                   : t("ImpNouveau", "Nouvel appartement");
    case Statut::AppartementExistant:
        return cle ? t("ImpExistantAvecCle", "Appartement déjà là, conservé ; nouvelle clé")
                   : t("ImpExistant", "Appartement déjà là, conservé");
    case Statut::AppartementDuFichier:
        return cle ? t("ImpDuFichierAvecCle", "Nouvelle clé de l'appartement de la ligne %1")
                         .arg(ligneLiee)
                   : t("ImpDuFichier", "Appartement déjà à la ligne %1, rien de plus")
                         .arg(ligneLiee);
    case Statut::NomVide:
        return t("ImpNomVide", "Refusée : nom d'appartement vide");
    case Statut::SerieMalFormee:
        return t("ImpSerieMalFormee",
                 "Refusée : numéro de série « %1 » mal formé (8 chiffres hexadécimaux attendus)")
            .arg(l.valeurFautive);
    case Statut::SerieEnregistree:
        return t("ImpSerieEnregistree", "Refusée : la clé %1 est déjà enregistrée dans la cage")
            .arg(l.valeurFautive);
    case Statut::SerieEnDouble:
        return t("ImpSerieEnDouble", "Refusée : la clé %1 figure déjà à la ligne %2")
            .arg(l.valeurFautive, ligneLiee);
    case Statut::TypeInvalide:
        return t("ImpTypeInvalide", "Refusée : type « %1 » non valide (un nombre de 0 à 65535)")
            .arg(l.valeurFautive);
    case Statut::CouleurInconnue:
        return t("ImpCouleurInconnue", "Refusée : couleur « %1 » inconnue").arg(l.valeurFautive);
    case Statut::AutorisationInconnue:
        return t("ImpAutorisationInconnue",
                 "Refusée : autorisation « %1 » inconnue dans cette résidence")
            .arg(l.valeurFautive);
    case Statut::CleSansSerie:
        return t("ImpCleSansSerie", "Refusée : type, couleur ou autorisation sans numéro de série");
    }
    // Reached only for a value outside the listed statuses.
    return {};
}

QList<QStringList> lignesRefusees(const Fichier& fichier, const Apercu& apercu) {
    // The heading row gets one extra column for the refusal reason.
    QList<QStringList> lignes{
        fichier.entete +
        QStringList{LireTexte(QStringLiteral("TitreMsg"), QStringLiteral("ImpMotifRefus"),
                              QStringLiteral("Motif du refus"))}};
    for (const LigneImport& l : apercu.lignes) {
        if (!estRefusee(l.statut))
            continue;
        // These are the fields of the row as read, after ajusterColonnes dropped any trailing
        // empty fields.
        QStringList champs = l.source.champs;
        // Short rows are padded to the heading width so the reason always lands in the added
        // column. A two-field row under a six-name heading gets four empty fields, then the
        // reason.
        while (champs.size() < fichier.entete.size())
            champs << QString();
        lignes << (champs << texteStatut(l));
    }
    return lignes;
}

QString cheminRefusees(const QString& chemin) {
    // For « /d/cles.v2.csv », completeBaseName() is « cles.v2 », which gives « /d/cles.v2 - lignes
    // refusées.csv » with the default text.
    const QFileInfo info(chemin);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(" - ") +
                               LireTexte(QStringLiteral("TitreMsg"),
                                         QStringLiteral("ImpSuffixeRefusees"),
                                         QStringLiteral("lignes refusées")) +
                               QStringLiteral(".csv"));
}

// The first row holds all six column names, followed by sample rows. The second A101 row adds a
// key to the apartment of the first, and A102 has no key.
QList<QStringList> modele() {
    return {{QStringLiteral("Appartement"), QStringLiteral("Commentaire"),
             QStringLiteral("Numéro de série"), QStringLiteral("Type"), QStringLiteral("Couleur"),
             QStringLiteral("Autorisation")},
            {QStringLiteral("A101"), QStringLiteral("Premier étage"), QStringLiteral("00A1B2C3"),
             QStringLiteral("2"), QStringLiteral("Bleue"), QString()},
            {QStringLiteral("A101"), QString(), QStringLiteral("00A1B2C4"), QStringLiteral("41"),
             QStringLiteral("Noire/Rouge"), QString()},
            {QStringLiteral("A102"), QString(), QString(), QString(), QString(), QString()}};
}

// A plain-text dump of the preview: one summary line, then one line per row giving its line
// number, name, serial if any, and status text.
QString apercuTexte(const Apercu& a) {
    QString t = QStringLiteral("Lignes : %1 ; nouveaux appartements : %2 ; appartements déjà là : "
                               "%3 ; nouvelles clés : %4 ; lignes refusées : %5\n")
                    .arg(a.lignes.size())
                    .arg(a.nouveauxAppartements)
                    .arg(a.appartementsExistants)
                    .arg(a.nouvellesCles)
                    .arg(a.refusees);
    for (const LigneImport& l : a.lignes) {
        t += QStringLiteral("Ligne %1 : %2").arg(l.source.ligne).arg(l.appartement);
        if (!l.serie.isEmpty())
            t += QLatin1Char(' ') + l.serie;
        t += QStringLiteral(" : ") + texteStatut(l) + QLatin1Char('\n');
    }
    return t;
}

} // namespace importappart
