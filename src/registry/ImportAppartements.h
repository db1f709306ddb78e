// Importing apartments and their keys from a CSV file: the file read and checked row by row
// (nothing written), then every accepted row written in one transaction, or nothing. The file
// that the residence's key export writes is a valid import file. No widgets: the import window
// and `portiva-base --import-apartments` both stand on this module.
#pragma once

#include "store/Base.h"
#include "store/Resultat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace importappart {

// Bounds beyond which a file is refused whole: no spreadsheet of a site comes near them.
inline constexpr qint64 kOctetsMax = 32 * 1024 * 1024;
inline constexpr int kLignesMax = 50000;
inline constexpr int kCaracteresParLigneMax = 10000;

// One record of the file: the line where it starts (the heading is line 1 unless blank lines
// come first) and its fields as written.
struct Enregistrement {
    int ligne = 0;
    QStringList champs;
};

// The columns the import reads; any other column of the file is ignored.
enum class Colonne { Appartement, Commentaire, Serie, Type, Couleur, Autorisation };

// A file read and cut into records, its heading understood.
struct Fichier {
    QString encodage; // "UTF-8" or "Windows-1252"
    QChar separateur;
    QStringList entete;
    QList<Enregistrement> lignes;
    // Index of each column read in the records' fields, -1 when the file has none.
    int index[6] = {-1, -1, -1, -1, -1, -1};
    int indexDe(Colonne c) const { return index[int(c)]; }
};

// Reads `octets` as a CSV file: UTF-8 with or without byte-order mark, else Windows-1252; `;` or
// `,` as separator (the one the heading uses); RFC 4180 quotes; CRLF, LF or CR line ends; blank
// lines skipped. Refused whole, with a message for the person (never the database's words), when
// it is empty, not text, of an unknown encoding, beyond the bounds above, badly quoted, without
// an "Appartement" column, with a row of more fields than the heading, or with no row to import.
store::Resultat<Fichier> lireOctets(const QByteArray& octets);
// The same for the file at `chemin`, its size checked before it is read.
store::Resultat<Fichier> lireFichier(const QString& chemin);

// What the import does with a row.
enum class Statut {
    NouvelAppartement,    // creates the apartment (and its key when the row gives one)
    AppartementExistant,  // the stairwell has the apartment: kept, the row's key added to it
    AppartementDuFichier, // an earlier row creates the apartment: the row's key added to it
    // Refused rows: nothing of them is written.
    NomVide,
    SerieMalFormee,
    SerieEnregistree, // the stairwell already has a key with this serial
    SerieEnDouble,    // an earlier accepted row of the file has this serial
    TypeInvalide,
    CouleurInconnue,
    AutorisationInconnue,
    CleSansSerie, // type, colour or authorisation given without a serial
};
bool estRefusee(Statut s);

// A row as the import understood it.
struct LigneImport {
    Enregistrement source;
    QString appartement; // cleaned as the screens clean names
    QString commentaire;
    QString serie;    // upper case; empty when the row has no key
    QVariant type;    // null when not given
    QVariant couleur; // colour code, null when not given
    qint32 idAutorisation = 0;
    QString autorisation; // its name as the residence spells it
    Statut statut = Statut::NomVide;
    int ligneLiee = 0;     // the earlier line a duplicate serial or an apartment comes from
    QString valeurFautive; // the value a refusal is about
};

struct Apercu {
    QList<LigneImport> lignes;
    int nouveauxAppartements = 0;
    int appartementsExistants = 0; // rows whose apartment the stairwell already has
    int nouvellesCles = 0;
    int refusees = 0;
    int acceptees() const { return int(lignes.size()) - refusees; }
};

// Checks every row of `fichier` against stairwell `idCage` of residence `idRes` (its apartments,
// its keys and the residence's authorisations), as the screens check what is typed; writes
// nothing. A refusal is the database's.
store::Resultat<Apercu> analyser(const Fichier& fichier, qint32 idRes, qint32 idCage);

// Who imports, for the journal rows of the keys.
struct Auteur {
    qint32 idGest = 0;
    QString ecran; // the screen's or the command's name
};

struct Bilan {
    int appartements = 0; // created
    int cles = 0;         // created
    int refusees = 0;     // rows left out
    Apercu verifie;       // the rows as checked under the write lock
};
// Called as the import goes, with the rows written so far out of `total`.
using Progression = std::function<void(int faites, int total)>;

// Checks the rows again under the write lock (another desk may have written since the preview)
// and writes every accepted row: apartments, keys, and one journal row per key saying that it
// was imported and not programmed. All in one transaction: any refusal of the database leaves
// nothing written.
// `db` may be a connection of the calling thread other than the main one.
store::Resultat<Bilan> importer(const Fichier& fichier, qint32 idRes, qint32 idCage,
                                const Auteur& auteur, const Progression& progression = {},
                                const QSqlDatabase& db = store::base());

// The stairwell of residence `idRes` (the first when it has several); Cause::Absente when the
// residence has none.
store::Resultat<qint32> cageDeLaResidence(qint32 idRes);

// What the preview says of a row, in the person's language.
QString texteStatut(const LigneImport& ligne);
// The heading and the refused rows as the file had them, each with its reason in a last column,
// to correct and import again.
QList<QStringList> lignesRefusees(const Fichier& fichier, const Apercu& apercu);
// Where the refused rows of `chemin` are saved: beside it, named after it.
QString cheminRefusees(const QString& chemin);
// A template: the heading the export writes, with an example row.
QList<QStringList> modele();

// The preview as text, one line per row, counts first (the command line's --dry-run).
QString apercuTexte(const Apercu& apercu);

} // namespace importappart
