// The key commands of portiva-prog.
#include "CommandesCle.h"

#include "programmer/CodesCanons.h"
#include "programmer/IdentificationCle.h"
#include "programmer/MemoireCle.h"
#include "programmer/Resultats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr int kSortieUsage = kStatutUsage;
constexpr int kSortieMuet = kStatutIntrouvable;
constexpr int kSortieSansCle = kStatutSansCle;
constexpr int kSortieEchange = kStatutEchange;

// One to eight decimal digits. The all-zero case is refused by the caller.
bool estCodeValide(const QString& code) {
    static const QRegularExpression kChiffres(QStringLiteral("^[0-9]{1,8}$"));
    return kChiffres.match(code).hasMatch();
}

// Exactly eight hexadecimal digits, in either case.
bool estSerieValide(const QString& serie) {
    static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    return kHex.match(serie).hasMatch();
}

// Kinds of key whose door codes the program reads and writes.
bool garderCanons(int typeCle) {
    return EstGroupeMifare(typeCle) || typeCle == 5;
}
// Kinds of key that take a radio record.
bool prendEnregistrementHf(int typeCle) {
    return typeCle == 4 || typeCle == 41;
}

// Builds a failure outcome. The default IssueCommande, with status 0 and no message, stands for
// success.
IssueCommande echec(int sortie, const QString& message) {
    return {sortie, message};
}

// Reads the door codes of an identified key into the report.
IssueCommande lireCanons(LiaisonSerie& liaison, RapportCle& rapport) {
    // The code area is read first and then decoded by GetCanons. A nonzero result from either is
    // an exchange failure and leaves the report's door codes untouched.
    QByteArray zone;
    ListeCanons liste;
    if (ReadCodeArea(liaison, rapport.serie, rapport.type, zone) != 0 ||
        GetCanons(liaison, rapport.serie, rapport.type, zone, liste) != 0)
        return echec(kSortieEchange, QStringLiteral("Impossible de lire les canons de la clé !"));
    rapport.avecCanons = true;
    rapport.canons.clear();
    // Empty slots are dropped, so the list closes up: slots 00001234, empty, 00005678 are reported
    // as [00001234, 00005678].
    for (int i = 0; i < kNombreCanons; ++i) {
        if (!liste[i].isEmpty())
            rapport.canons << liste[i];
    }
    // The replaced-key entry is copied even when it is empty.
    rapport.remplacee = liste[kEntreeCleRemplacee];
    return {};
}

// A key whose door codes the program handles, identified.
IssueCommande identifierCleACanons(LiaisonSerie& liaison, RapportCle& rapport) {
    const IssueCommande identification = identifierCle(liaison, rapport);
    if (identification.sortie != 0)
        return identification;
    // Identification succeeded, but this kind holds no door codes the program handles. It is
    // reported with the no-key status.
    if (!garderCanons(rapport.type))
        return echec(kSortieSansCle,
                     QStringLiteral("La clé %1 (type %2) ne garde pas de canons que Portiva sache "
                                    "lire ou écrire.")
                         .arg(rapport.serie)
                         .arg(rapport.type));
    return {};
}

} // namespace

bool lireDemandeEcriture(const QStringList& arguments, DemandeEcriture& demande, QString& message) {
    // The request starts empty, so nothing lingers from an earlier call. No arguments at all give
    // an empty request and true.
    demande = {};
    // Codes go to the door list until --hf, and every code after it goes to the radio list.
    // --replaces may appear anywhere; given twice, the last one wins.
    QStringList* liste = &demande.canons;
    // Accepted codes are left-padded to eight digits, so 42 becomes 00000042. A code of zeros
    // only, such as 000, is refused like a malformed one.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--replaces")) {
            if (i + 1 >= arguments.size() || !estSerieValide(arguments[i + 1])) {
                message = QStringLiteral("--replaces attend le numéro de série de la clé "
                                         "remplacée (8 chiffres hexadécimaux).");
                return false;
            }
            // The serial after --replaces is consumed here and stored in upper case.
            demande.remplacee = arguments[++i].toUpper();
        } else if (argument == QLatin1String("--hf")) {
            liste = &demande.codesHf;
        } else if (!estCodeValide(argument) ||
                   argument.count(QLatin1Char('0')) == argument.size()) {
            message = QStringLiteral("Canon invalide : %1 (de 1 à 8 chiffres, pas seulement des "
                                     "zéros).")
                          .arg(argument);
            return false;
        } else {
            *liste << argument.rightJustified(8, QLatin1Char('0'));
        }
    }
    // Lengths are checked only once every argument is parsed, so a malformed argument anywhere is
    // reported before a list that is too long.
    if (demande.canons.size() > kNombreCanons) {
        message = QStringLiteral("Une clé garde au plus 10 canons.");
        return false;
    }
    if (demande.codesHf.size() > kNombreCodesHf) {
        message = QStringLiteral("L'enregistrement radio garde au plus 5 codes.");
        return false;
    }
    return true;
}

IssueCommande identifierCle(LiaisonSerie& liaison, RapportCle& rapport) {
    // The report is reset first, so a failure leaves only what IdentifyKey filled in.
    rapport = {};
    const int resultat = IdentifyKey(liaison, rapport.serie, rapport.type, rapport.couleur);
    // The order of these checks matters. No key comes first, then a failure with no serial read
    // (reported as the programmer not answering), then any other nonzero result once a serial is
    // known.
    if (resultat == kIdentificationSansCle)
        return echec(kSortieSansCle, QStringLiteral("Aucune clé utilisable sur le programmateur."));
    if (resultat != kCleIdentifiee && rapport.serie.isEmpty())
        return echec(kSortieMuet, QStringLiteral("Le programmateur ne répond pas."));
    if (resultat != 0)
        return echec(kSortieEchange,
                     QStringLiteral("La clé %1 n'a pas pu être identifiée (mémoire illisible ou "
                                    "non reconnue).")
                         .arg(rapport.serie));
    // Only kinds that carry a SMUC code get this extra read. For others, smuc stays empty: the
    // text report leaves it out and the JSON writes it as an empty string.
    if (PorteCodeSmuc(rapport.type)) {
        CodeSmuc smuc;
        if (ReadSmucCode(liaison, rapport.serie, rapport.type, smuc) != 0)
            return echec(kSortieEchange,
                         QStringLiteral("Impossible de lire le code SMUC de la clé !"));
        rapport.smuc = smuc.code;
    }
    return {};
}

IssueCommande lireCle(LiaisonSerie& liaison, RapportCle& rapport) {
    const IssueCommande identification = identifierCleACanons(liaison, rapport);
    if (identification.sortie != 0)
        return identification;
    // Reading is identification plus the door codes; a failed identification is returned
    // unchanged.
    return lireCanons(liaison, rapport);
}

IssueCommande ecrireCle(LiaisonSerie& liaison, const DemandeEcriture& demande,
                        RapportCle& rapport) {
    const IssueCommande identification = identifierCleACanons(liaison, rapport);
    if (identification.sortie != 0)
        return identification;
    const QString& serie = rapport.serie;
    // Refuse what the key cannot keep before writing anything.
    if (!demande.remplacee.isEmpty() && !EstGroupeMifare(rapport.type))
        return echec(kSortieSansCle,
                     QStringLiteral("La clé %1 (type %2) ne garde pas de clé remplacée.")
                         .arg(serie)
                         .arg(rapport.type));
    if (!demande.codesHf.isEmpty() && !prendEnregistrementHf(rapport.type))
        return echec(kSortieSansCle,
                     QStringLiteral("La clé %1 (type %2) ne prend pas d'enregistrement radio.")
                         .arg(serie)
                         .arg(rapport.type));

    // For kinds that take a radio record, the radio codes are written first, even when no --hf
    // code was given. A nonzero result stops before the door codes are touched.
    if (prendEnregistrementHf(rapport.type) &&
        WriteHfCodes(liaison, serie, rapport.type, demande.codesHf, demande.remplacee))
        return echec(kSortieEchange,
                     QStringLiteral("Erreur d'écriture sur la clé %1 (partie HF), veuillez "
                                    "réessayer !")
                         .arg(serie));
    // Slots past the requested codes keep their default value. The request must hold at most
    // kNombreCanons codes, as lireDemandeEcriture ensures.
    ListeCanons liste;
    for (int i = 0; i < demande.canons.size(); ++i)
        liste[i] = demande.canons[i];
    // The replaced-key entry is written even when empty, so an empty request entry is written into
    // that slot too.
    liste[kEntreeCleRemplacee] = demande.remplacee;
    if (SetCanons(liaison, serie, rapport.type, liste) != 0)
        return echec(
            kSortieEchange,
            QStringLiteral("Erreur d'écriture sur la clé %1, veuillez réessayer !").arg(serie));

    // What the key holds now is what the command reports.
    const IssueCommande relecture = lireCanons(liaison, rapport);
    if (relecture.sortie != 0)
        return relecture;
    // An exact comparison works here because the request holds no empty codes and lireCanons drops
    // empty slots. An empty replacement compares equal to an empty entry.
    if (rapport.canons != demande.canons || rapport.remplacee != demande.remplacee)
        return echec(kSortieEchange,
                     QStringLiteral("La clé %1 relue ne porte pas les canons écrits.").arg(serie));
    return {};
}

// The SMUC line appears only when a code was read. The door-code lines appear only after a read or
// write, with aucun for a key that has none.
QString texteRapport(const RapportCle& rapport) {
    QStringList lignes{QStringLiteral("Série : %1").arg(rapport.serie),
                       QStringLiteral("Type : %1").arg(rapport.type),
                       QStringLiteral("Couleur : %1").arg(rapport.couleur)};
    if (!rapport.smuc.isEmpty())
        lignes << QStringLiteral("Code SMUC : %1").arg(rapport.smuc);
    if (rapport.avecCanons) {
        lignes << QStringLiteral("Canons : %1")
                      .arg(rapport.canons.isEmpty() ? QStringLiteral("aucun")
                                                    : rapport.canons.join(QLatin1Char(' ')));
        if (!rapport.remplacee.isEmpty())
            lignes << QStringLiteral("Remplace la clé : %1").arg(rapport.remplacee);
    }
    // The lines are joined, and the text always ends with a newline.
    return lignes.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QByteArray jsonRapport(const RapportCle& rapport) {
    // Written by hand to keep the fields in the documented order.
    const auto texte = [](const QString& valeur) {
        // Serialises a one-element array and strips its brackets, leaving the value as a quoted,
        // escaped JSON string: a"b becomes "a\"b".
        return QJsonDocument(QJsonArray{valeur}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    // serial, type, colour and smuc are always present, with smuc as "" when none was read. codes
    // and replaces are added only when the report carries door codes.
    QByteArray json = "{\"serial\": " + texte(rapport.serie) +
                      ", \"type\": " + QByteArray::number(rapport.type) +
                      ", \"colour\": " + QByteArray::number(rapport.couleur) +
                      ", \"smuc\": " + texte(rapport.smuc);
    if (rapport.avecCanons) {
        QByteArrayList canons;
        for (const QString& canon : rapport.canons)
            canons << texte(canon);
        json +=
            ", \"codes\": [" + canons.join(", ") + "], \"replaces\": " + texte(rapport.remplacee);
    }
    // The object ends with a newline, like the text report.
    return json + "}\n";
}
