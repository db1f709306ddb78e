// Merge and comparison of door-code lists.
#include "keys/EcritureCanons.h"

#include "shell/Fichiers.h"

#include <algorithm>

// Moves entries 0 to 9 to the front in their order: {"", "A", "", "B", ...} gives {"A", "B", "",
// ...}. n stays at most 10 because only ten entries are scanned. Entry 10 is copied as it is.
CanonsLus tasserCanons(const ListeCanons& liste) {
    CanonsLus lus;
    int n = 0;
    for (int i = 0; i < kNombreCanons; ++i) {
        if (!liste[i].isEmpty())
            lus[n++] = liste[i];
    }
    lus.remplacee = liste[kEntreeCleRemplacee];
    return lus;
}

// Counts the non-empty codes among the ten. Entry 10 (remplacee) is not counted.
int nombreCanons(const CanonsLus& canons) {
    int n = 0;
    for (const QString& code : canons)
        n += code.isEmpty() ? 0 : 1;
    return n;
}

Fusion FusionCanons(const CanonsLus& lus, const QStringList& aAjouter,
                    const QString& nouvelleRemplacee) {
    Fusion fusion;
    // Entry 10 takes the new replaced serial when one is given. Otherwise it keeps the serial the
    // key held, so a write that replaces nothing leaves it unchanged.
    fusion.liste[kEntreeCleRemplacee] =
        nouvelleRemplacee.isEmpty() ? lus.remplacee : nouvelleRemplacee;
    int n = 0;
    // The key's codes come first, packed into slots 0 to n-1.
    for (const QString& code : lus) {
        if (!code.isEmpty())
            fusion.liste[n++] = code;
    }
    fusion.dansCle = n;
    // aEcrire counts every non-empty code to add, including those the key already holds, as the
    // refusal message gives it.
    for (const QString& code : aAjouter)
        fusion.aEcrire += code.isEmpty() ? 0 : 1;
    for (const QString& code : aAjouter) {
        if (code.isEmpty())
            continue;
        // Only slots 0 to n-1 are searched, so a code the key holds or one added earlier in this
        // loop is skipped. A key with {"A", "B"} and codes {"B", "C", "C"} to add gives {"A", "B",
        // "C"}.
        const auto fin = fusion.liste.begin() + n;
        if (std::find(fusion.liste.begin(), fin, code) != fin)
            continue;
        // Refused before anything is written: the key keeps its memory as it was.
        if (n == kNombreCanons)
            return fusion;
        // Example: a key holding 9 codes with {"X", "Y"} to add puts X in slot 9. Y then meets n
        // == 10, and the merge returns refused.
        fusion.liste[n++] = code;
    }
    // Reached only when every new code found a slot; an earlier return leaves acceptee false.
    fusion.acceptee = true;
    return fusion;
}

QString TexteRefusDixCanons(int dansCle, int aEcrire) {
    return QStringLiteral("Cette clé contient déjà %1 canons.\r\n"
                          "Vous cherchez à lui rajouter %2 canons.\r\n"
                          "On ne peut écrire que maximum 10 canons sur une clé.\r\n"
                          "Programmation refusée.\r\n")
        .arg(dansCle)
        .arg(aEcrire);
}

QString TextePresenterCle(const QString& serie) {
    return QStringLiteral("Veuillez présenter la clé ") + serie +
           QStringLiteral(" sur le programmateur !");
}

QString TexteErreurEcriture(const QString& serie) {
    return QStringLiteral("Erreur d'écriture sur la clé ") + serie +
           QStringLiteral(", veuillez réessayer !");
}

QString TexteErreurEcritureHf(const QString& serie) {
    return QStringLiteral("Erreur d'écriture sur la clé ") + serie +
           QStringLiteral(" (partie HF), veuillez réessayer !");
}

QString TexteEcritureEntamee(const QString& texte) {
    return texte + QStringLiteral("\r") +
           LireTexte("MsgBox", "CleAReposer",
                     "La clé peut déjà ouvrir certaines portes : reposez-la sur le programmateur "
                     "jusqu'à ce qu'elle soit enregistrée.");
}

namespace {
// A door code as the key keeps it: eight digits, or nothing.
QString commeEnCle(const QString& code) {
    // Encoding then decoding gives each code in the form the key stores it, so two texts that
    // store alike compare equal.
    return code.isEmpty() ? QString() : DecodeCanon(EncodeCanon(code));
}
QString serieCommeEnCle(const QString& serie) {
    return serie.isEmpty() ? QString() : TexteSerie(OctetsSerie(serie));
}
} // namespace

bool MemesCanons(const ListeCanons& ecrite, const ListeCanons& relue, int typeCle) {
    // Each of the ten slots is compared in place, so the same codes in another order do not match.
    for (int i = 0; i < kNombreCanons; ++i) {
        if (commeEnCle(ecrite[i]) != commeEnCle(relue[i]))
            return false;
    }
    // Ultralight keys keep no replaced key.
    if (!EstGroupeMifare(typeCle))
        return true;
    // For the Mifare group, entry 10 must match too, after the same round trip through the
    // serial's bytes.
    return serieCommeEnCle(ecrite[kEntreeCleRemplacee]) ==
           serieCommeEnCle(relue[kEntreeCleRemplacee]);
}
