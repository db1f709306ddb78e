// The journal of key programming: one row for every attempt of a key screen that reached the key,
// with its outcome. Rows are only ever added, never changed or deleted: deleting a key, an
// apartment or a residence keeps its history, with the names as they were when the row was
// written.
#pragma once

#include "store/Base.h"
#include "store/Resultat.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace journal {

// How an attempt ended.
enum class Aboutissement {
    Programmee,         // written and read back as written
    EchecEcriture,      // the key refused a write
    EcartVerification,  // read back, the key did not hold what was written
    LimiteDix,          // the key would have held more than ten door codes: nothing written
    RefusBase,          // the key was written but the database refused its row
    RemplacementRefuse, // the person refused to replace the recorded key
    Importee,           // recorded from an imported file, never programmed by this program
    Interrompue,        // the screen was left once the write had reached the key: it may hold
                        // the new codes, and no key row says so
    MiseAJour,          // brought up to date: its memory replaced by the codes it should hold
                        // (CODESPROX, CODESHF) and the foreign codes it held, and read back
};

// The code stored in `RESULTAT`, and back (nothing for a code this version does not know).
QString codeAboutissement(Aboutissement a);
std::optional<Aboutissement> aboutissementDuCode(const QString& code);
// What the screens show for an outcome.
QString libelleAboutissement(Aboutissement a);
// The short text shown for a stored code; the code itself when this version does not know it.
QString libelleCode(const QString& code);

struct Entree {
    qint32 id = 0;
    QDateTime dateHeure; // UTC; the time of writing when left invalid
    qint32 idGest = 0;
    QString gestionnaire; // the manager's login; read from idGest when left empty
    QString ecran;        // the screen's name ("PTV0007")
    QString serie;        // the key's engraved serial
    int type = 0;
    QString couleur;
    qint32 idCle = 0;    // the key's `Cles` row, 0 when none was recorded
    qint32 idPass = 0;   // the pass key's `Pass` row
    qint32 idAppart = 0; // the apartment of a resident's key
    qint32 idRes = 0;    // its residence; read from idAppart when left 0
    // Names as they were; read from the identifiers above when left empty.
    QString residence;
    QString cage;
    QString appart;
    QString pass;
    qint32 idAutoris = 0;
    QString autorisation;
    QString codesProx;  // the proximity codes that were to be written
    QString codesHf;    // the HF codes that were to be written
    QString codesAvant; // the codes the key held before
    QString serieRemplacee;
    QString resultat;  // the stored code of the outcome
    QString empreinte; // the row's hash in the journal's chain, once written
};

// An entry for outcome `a`, dated now.
Entree nouvelleEntree(Aboutissement a);

// Appends `e`, filling the names it leaves empty from their identifiers, on the main connection.
// It opens no transaction: the caller holds the one that writes the key's `Cles` or `Pass` row,
// so that both rows are committed or neither. Gives the new row's identifier.
store::Resultat<qint32> ajouter(Entree e);
// Appends `e` in a transaction of its own: the row of an attempt that recorded no key.
store::Resultat<qint32> consigner(Entree e);

// Appends many rows inside the caller's transaction through one prepared statement (an import
// of thousands of keys): the caller fills every name and the date, nothing is read back.
class Lot {
public:
    explicit Lot(const QSqlDatabase& db = store::base());
    ~Lot();
    Lot(const Lot&) = delete;
    Lot& operator=(const Lot&) = delete;
    store::Issue ajouter(const Entree& e);

private:
    struct Instruction;
    std::unique_ptr<Instruction> m_instruction;
};

// Newest first. A resident's key: the rows of its `Cles` row, and those of its serial on the
// resident key screens (attempts before it was recorded).
store::Resultat<QList<Entree>> historiqueCle(qint32 idCle, const QString& serie);
// A pass key: the rows of its `Pass` row and those of its serial on the pass key screen.
store::Resultat<QList<Entree>> historiquePass(qint32 idPass, const QString& serie);
// Every row of the keys of an apartment.
store::Resultat<QList<Entree>> historiqueAppartement(qint32 idAppart);
// The serials of the apartment whose last attempt failed once the write may have reached the key
// (a write refused or read back different, cut off, or not recorded by the database) and that no
// key row holds: keys that may open doors without being recorded. Latest first.
store::Resultat<QStringList> tentativesNonEnregistrees(qint32 idAppart);
// Every row of a residence's keys, oldest first (the export's order).
store::Resultat<QList<Entree>> journalResidence(qint32 idRes);

} // namespace journal
