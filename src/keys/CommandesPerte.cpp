// The loss of a recorded key on its screen.
#include "keys/CommandesPerte.h"

#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Refus.h"

#include <QLabel>
#include <QPushButton>

// The button texts and help come from LireTexte under the TitreMsg section.
CommandesPerte::CommandesPerte(QPushButton* declarer, QPushButton* retrouvee, QLabel* marque,
                               QObject* parent)
    : QObject(parent)
    , m_declarer(declarer)
    , m_retrouvee(retrouvee)
    , m_marque(marque) {
    m_declarer->setText(LireTexte("TitreMsg", "CmdDeclarerPerdue", "&Déclarer perdue..."));
    m_declarer->setToolTip(LireTexte("TitreMsg", "CmdDeclarerPerdueAide",
                                     "La clé a été perdue ou volée : la marquer perdue jusqu'à "
                                     "son remplacement"));
    m_retrouvee->setText(LireTexte("TitreMsg", "CmdCleRetrouvee", "Clé re&trouvée"));
    m_retrouvee->setToolTip(LireTexte("TitreMsg", "CmdCleRetrouveeAide",
                                      "La clé perdue a été retrouvée avant d'être remplacée"));
    connect(m_declarer, &QPushButton::clicked, this, &CommandesPerte::declarer);
    connect(m_retrouvee, &QPushButton::clicked, this, &CommandesPerte::retrouver);
    // Starts with no key: an id of 0 hides both buttons and the mark until definirCle is called
    // with a recorded key.
    definirCle({}, {}, 0);
}

// Every change of key rereads its loss, so the buttons always match the key shown.
void CommandesPerte::definirCle(perdues::Cible cible, const QString& serie, qint32 idGest) {
    m_cible = cible;
    m_serie = serie;
    m_idGest = idGest;
    actualiser();
}

// Only enabling changes, never visibility. declarer and retrouver also check m_actives, so a click
// reaching them while disabled does nothing.
void CommandesPerte::activer(bool actives) {
    m_actives = actives;
    m_declarer->setEnabled(actives);
    m_retrouvee->setEnabled(actives);
}

// Only a recorded key (nonzero id and a serial) is looked up. If the read fails, a warning is
// shown and m_perte stays empty, so the key shows as not lost. A recorded key always shows exactly
// one of the two buttons.
void CommandesPerte::actualiser() {
    m_perte.reset();
    const bool enregistree = m_cible.id != 0 && !m_serie.isEmpty();
    if (enregistree) {
        const auto perte = perdues::perteOuverte(m_cible);
        if (!perte)
            avertirLectureRefusee(perte.refus());
        else
            m_perte = *perte;
    }
    m_declarer->setVisible(enregistree && !m_perte);
    m_retrouvee->setVisible(enregistree && m_perte);
    m_marque->setVisible(m_perte.has_value());
    if (!m_perte)
        return;
    // The date is stored in UTC and shown in local time. 10:30 UTC in a UTC+1 zone gives "Perdue
    // le 04/03/2026 11:30 (login) : comment"; the login and comment parts appear only when not
    // empty.
    QString texte =
        LireTexte("TitreMsg", "ClePerdueLe", "Perdue le %1")
            .arg(m_perte->declaree.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    if (!m_perte->declarant.isEmpty())
        texte += QStringLiteral(" (") + m_perte->declarant + QLatin1Char(')');
    if (!m_perte->commentaire.isEmpty())
        texte += QStringLiteral(" : ") + m_perte->commentaire;
    m_marque->setText(texte);
    m_marque->setToolTip(LireTexte("TitreMsg", "ClePerdueAide",
                                   "Cette clé ouvre encore des portes : posez une nouvelle clé sur "
                                   "le programmateur pour la remplacer."));
}

void CommandesPerte::declarer() {
    if (!m_actives || m_cible.id == 0)
        return;
    // The dialog waits for the user, and this object may be destroyed meanwhile; garde turns null
    // if so, and it is checked before any member is touched.
    const QPointer<CommandesPerte> garde(this);
    const auto commentaire = dialogues().saisirAvecTitre(
        LireTexte("TitreMsg", "TitreDeclarerPerdue", "Déclarer la clé perdue"),
        LireTexte("MsgBox", "MsgDeclarerPerdue",
                  "Déclarer la clé %1 perdue ? Elle restera marquée jusqu'à son remplacement.*/*"
                  "Commentaire (facultatif) :")
            .arg(m_serie),
        {});
    // A cancelled dialog gives no value and declares nothing; an empty comment is accepted.
    if (!garde || !commentaire)
        return;
    const auto declaree = perdues::declarer(m_cible, m_idGest, *commentaire);
    if (!declaree) {
        switch (declaree.cause()) {
        case store::Cause::Doublon:
            dialogues().avertir(
                LireTexte("MsgBox", "ErrDejaPerdue", "Cette clé est déjà déclarée perdue."));
            break;
        case store::Cause::Absente:
            dialogues().avertir(LireTexte("MsgBox", "ErrPerdueAbsente",
                                          "Cette clé n'existe plus : elle a été supprimée depuis "
                                          "un autre poste !"));
            break;
        default:
            avertirEcritureRefusee(declaree.refus());
            break;
        }
    }
    // Rereads after success or refusal alike, so a loss declared from another desk meanwhile shows
    // its mark.
    if (garde)
        actualiser();
}

void CommandesPerte::retrouver() {
    // Relies on the loss as last read by actualiser; with none, there is nothing to withdraw.
    if (!m_actives || !m_perte)
        return;
    const QPointer<CommandesPerte> garde(this);
    if (!dialogues().confirmer(LireTexte("MsgBox", "MsgCleRetrouvee",
                                         "La clé %1 a été retrouvée : retirer sa déclaration de "
                                         "perte ?")
                                   .arg(m_serie)) ||
        !garde)
        return;
    const store::Issue retrouvee = perdues::retrouver(m_cible);
    // Absente means the loss was withdrawn or replaced elsewhere. That is no error to report: the
    // reread below shows the current state.
    if (!retrouvee && retrouvee.cause() != store::Cause::Absente)
        avertirEcritureRefusee(retrouvee.refus());
    // Found or replaced from another desk meanwhile: the screen shows what is.
    if (garde)
        actualiser();
}
