// CSV writing.
#include "keys/Csv.h"

#include <QSaveFile>

namespace csv {

QByteArray champ(const QString& valeur) {
    const QByteArray brut = valeur.toUtf8();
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
    const QByteArray texte = document(lignes);
    const bool ok = fichier.open(QIODevice::WriteOnly) && fichier.write(texte) == texte.size() &&
                    fichier.commit();
    if (!ok && erreur)
        *erreur = fichier.errorString();
    return ok;
}

} // namespace csv
