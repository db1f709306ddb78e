// Shared refusals of the screens.
#include "shell/Refus.h"

#include "shell/Dialogues.h"
#include "shell/Fichiers.h"

#include <QLineEdit>

void refuserChamp(QLineEdit* champ, const QString& message, const QString& texte) {
    // The warning comes before the field is touched, and the focus is given last.
    dialogues().avertir(message);
    champ->setText(texte);
    champ->selectAll();
    champ->setFocus();
}

void refuserChamp(QLineEdit* champ, const QString& message) {
    // The field's own text is written back, so only the selection and the focus change.
    refuserChamp(champ, message, champ->text());
}

void avertirAvecCause(const QString& texte, const store::Refus& refus) {
    // A message of only spaces counts as none; otherwise the cause follows on its own line, as
    // "texte\r\ncause".
    const QString cause = refus.message.trimmed();
    dialogues().avertir(cause.isEmpty() ? texte : texte + QStringLiteral("\r\n") + cause);
}

void avertirLectureRefusee(const store::Refus& refus) {
    avertirAvecCause(LireTexte("MsgBox", "ErrLectureBase",
                               "La base de données n'a pas pu être lue : rien n'a été modifié."),
                     refus);
}

void avertirEcritureRefusee(const store::Refus& refus) {
    avertirAvecCause(LireTexte("MsgBox", "ErrEcritureBase",
                               "La base de données a refusé la modification : rien n'a été "
                               "modifié."),
                     refus);
}
