// Shared state and field helpers.
#include "shell/Declaration.h"

#include "shell/Fichiers.h"

#include <QLocale>

// The function-local static is built on the first call, so every caller shares the one record,
// even callers that run before main's own setup.
Declaration& etat() {
    static Declaration instance;
    return instance;
}

QString NettoieChaine(const QString& texte) {
    // Blanks only: tabs and other white space are kept as typed.
    QString resultat = texte;
    // One replace pass can leave doubled blanks behind. Three blanks become two after the first
    // pass and one after the second, hence the loop.
    while (resultat.contains(QLatin1String("  ")))
        resultat.replace(QLatin1String("  "), QLatin1String(" "));
    while (resultat.startsWith(QLatin1Char(' ')))
        resultat.remove(0, 1);
    while (resultat.endsWith(QLatin1Char(' ')))
        resultat.chop(1);
    return resultat;
}

bool EstNumerique(const QString& texte) {
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return false;
    // The separator is the first character of the default locale's decimal point. Under a comma
    // locale "3,5" counts as a number and "3.5" does not.
    const QChar separateur = QLocale().decimalPoint().at(0);
    int i = 0;
    if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))
        ++i;
    int chiffres = 0;
    bool separateurVu = false;
    for (; i < t.size(); ++i) {
        // The range test keeps digits of other scripts out, which isDigit alone would accept.
        if (t[i].isDigit() && t[i].unicode() < 128)
            ++chiffres;
        else if (t[i] == separateur && !separateurVu)
            separateurVu = true;
        else
            break;
    }
    // A sign or a separator with no digit, such as "+" or ",", is refused.
    if (chiffres == 0)
        return false;
    // The exponent needs at least one digit: "1e" is refused, "1e+5" is accepted.
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        int exposant = 0;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i)
            ++exposant;
        if (exposant == 0)
            return false;
    }
    // Any character the scan stopped on fails the text, for example the second separator in
    // "1,2,3".
    return i == t.size();
}

bool QueChiffres(const QString& texte) {
    for (const QChar c : texte) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

namespace {
// A whole number: refused first as no number at all, then as a number with other characters.
Verdict verdictNumero(const QString& texte, const QString& pasNumerique, const QString& pasEntier) {
    // EstNumerique trims and accepts a separator, but QueChiffres does neither. So " 12 " and
    // "12,5" under a comma locale get the pasEntier message, while "abc" gets pasNumerique.
    if (!EstNumerique(texte))
        return {false, pasNumerique};
    if (!QueChiffres(texte))
        return {false, pasEntier};
    return {};
}
} // namespace

Verdict VerifEmail(const QString& texte) {
    const qsizetype arobase = texte.indexOf(QLatin1Char('@'));
    if (arobase < 0)
        return {false,
                LireTexte("TitreMsg", "ErrEmail1",
                          QString::fromUtf8("Il manque le caractère '@' dans l' adresse email !"))};
    const qsizetype point = texte.indexOf(QLatin1Char('.'), arobase + 1);
    if (point < 0)
        return {false,
                LireTexte("TitreMsg", "ErrEmail2",
                          QString::fromUtf8("Il manque le caractère '.' dans l'adresse email !"))};
    const QString domaine = NettoieChaine(texte.mid(arobase + 1, point - arobase - 1));
    const QString fin = NettoieChaine(texte.mid(point + 1));
    // The end is tested before the domain: "a@." reports a missing domain name rather than an
    // invalid address.
    if (fin.isEmpty())
        return {false,
                LireTexte("TitreMsg", "ErrEmail3",
                          QString::fromUtf8("Il manque le nom de domaine dans l'adresse email !"))};
    if (domaine.isEmpty())
        return {false, LireTexte("TitreMsg", "ErrEmail4",
                                 QString::fromUtf8("L'adresse email n'est pas valide !"))};
    return {};
}

Verdict VerifFax(const QString& texte) {
    return verdictNumero(
        texte, LireTexte("TitreMsg", "Errfax1", "Le Numero de fax doit être numerique !"),
        LireTexte("TitreMsg", "Errfax2", "Le Numero de fax doit être un nombre entier !"));
}

Verdict VerifSiret(const QString& texte) {
    return verdictNumero(
        texte, LireTexte("TitreMsg", "ErrSiret1", "Le Numero de Siret doit être numerique !"),
        LireTexte("TitreMsg", "ErrSiret2", "Le Numero de Siret doit être un nombre entier !"));
}
