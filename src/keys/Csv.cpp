// CSV writing.
#include "keys/Csv.h"

#include <QSaveFile>

namespace csv {

QString neutraliser(const QString& valeur) {
    // The set includes the apostrophe itself, so "'x" becomes "''x". A reader that strips exactly
    // one leading apostrophe then gets "'x" back.
    static const QString kDebutsSensibles = QStringLiteral("=+-@\t\r'");
    if (valeur.isEmpty() || !kDebutsSensibles.contains(valeur.front()))
        return valeur;
    return QLatin1Char('\'') + valeur;
}

QByteArray champ(const QString& valeur) {
    const QByteArray brut = neutraliser(valeur).toUtf8();
    // Quoting is decided on the neutralised bytes: =1;2"3 becomes '=1;2"3 and is then written as
    // "'=1;2""3".
    const bool entreGuillemets = brut.contains(kSeparateur) || brut.contains('"') ||
                                 brut.contains('\r') || brut.contains('\n');
    if (!entreGuillemets)
        return brut;
    QByteArray cite = brut;
    cite.replace("\"", "\"\"");
    return '"' + cite + '"';
}

QByteArray document(const QList<QStringList>& lignes) {
    QByteArray texte("\xEF\xBB\xBF");
    for (const QStringList& ligne : lignes) {
        for (qsizetype i = 0; i < ligne.size(); ++i) {
            if (i > 0)
                texte += kSeparateur;
            texte += champ(ligne.at(i));
        }
        texte += "\r\n";
    }
    return texte;
}

bool ecrire(const QString& chemin, const QList<QStringList>& lignes, QString* erreur) {
    QSaveFile fichier(chemin);
    // The whole text is built before the file is opened, so a failure during building leaves
    // nothing half written.
    const QByteArray texte = document(lignes);
    // Owner-only before the first byte, whatever the older file's permissions were.
    const bool ok = fichier.open(QIODevice::WriteOnly) &&
                    fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                    fichier.write(texte) == texte.size() && fichier.commit();
    // Because the && chain stops at the first failing step, errorString reports that step. Without
    // commit(), QSaveFile discards its temporary file and the older file stays.
    if (!ok && erreur)
        *erreur = fichier.errorString();
    return ok;
}

} // namespace csv
