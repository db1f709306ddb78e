// The keys a person or a test can lay on the emulated programmer: every kind that identification
// knows, the kinds the key screens refuse, and keys that fail each check of identification.
#pragma once

#include "CleEmulee.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace progsim {

// How a key is to fail identification, on purpose.
enum class DefautCle {
    Aucun,
    Signature,      // a wrong signature where its kind is checked
    Illisible,      // the identification block (or unit 3) cannot be read
    OctetHorsPlage, // an identification byte that names no colour
    AutreCle,       // memory answers come from another key
};

// What is asked for: the kind and what the key holds.
struct DescriptionCle {
    QString sorte = QStringLiteral("mifare");
    QString serie;   // eight hexadecimal digits
    int couleur = 0; // the colour identification is to find
    // Forces the identification byte (0 to 255); for engraved keys, the top six bits of the
    // engraved number (0 to 63). -1: the value that gives `couleur`.
    int octetIdentification = -1;
    QStringList canons;  // door codes in slot order; an empty text leaves its slot free
    QString remplacee;   // serial of the key this one replaces
    QStringList codesHf; // door codes of the radio record
    QString smuc;        // SMUC code, up to 8 characters
    DefautCle defaut = DefautCle::Aucun;
};

// One kind of key that can be laid on the emulator.
struct SorteCle {
    QString nom;
    int typeCle; // what identification reports for it (0: no usable key)
    QString description;
};
const QList<SorteCle>& sortesCles();
const SorteCle* trouverSorte(const QString& nom);
// The faults by the names typed at the prompt ("aucun", "signature", "illisible", "octet",
// "autre-cle").
std::optional<DefautCle> defautNomme(const QString& nom);

// A key of the kind described, with its memory as the maker and the program leave it;
// nullptr with the reason in `erreur` when the description cannot be made.
std::shared_ptr<CleMemoire> fabriquerCle(const DescriptionCle& description, QString* erreur);

// A description from the words typed after "poser": the kind, then in any order a serial and
// settings name=value (couleur, octet, canons, remplace, hf, smuc, defaut). Without a serial the
// key gets a fresh random one.
std::optional<DescriptionCle> lireDescription(const QStringList& mots, QString* erreur);
// The kinds, faults and settings, for the prompt's help.
QString aideSortesCles();
// What a key holds, for people: its door codes, the key it replaces, its radio record, its SMUC
// code.
QString contenuCle(const CleMemoire& cle);

} // namespace progsim
