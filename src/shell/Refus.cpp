// Shared refusals of the screens.
#include "shell/Refus.h"

#include "shell/Dialogues.h"
#include "shell/Fichiers.h"

#include <QLineEdit>

void refuserChamp(QLineEdit* champ, const QString& message, const QString& texte) {
    dialogues().avertir(message);
    champ->setText(texte);
    champ->selectAll();
    champ->setFocus();
}

void refuserChamp(QLineEdit* champ, const QString& message) {
    refuserChamp(champ, message, champ->text());
}

void avertirBaseRefusee(const QString& detail) {
    QString texte =
        LireTexte("MsgBox", "ErrEcritureBase",
                  "La base de données a refusé la modification : rien n'a été modifié.");
    if (!detail.isEmpty())
        texte += QLatin1Char('\n') + detail;
    dialogues().avertir(texte);
}
