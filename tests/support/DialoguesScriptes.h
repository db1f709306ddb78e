// Dialogues for tests: records what the program shows and answers from queued replies.
#pragma once

#include "shell/Dialogues.h"

#include <QByteArray>
#include <QList>
#include <QQueue>

#include <functional>

struct MessageAffiche {
    QString texte;
    Icone icone;
    Boutons boutons;
};

class DialoguesScriptes : public Dialogues {
public:
    // Installs itself for the lifetime of the object.
    DialoguesScriptes();
    ~DialoguesScriptes() override;

    Reponse message(const QString& texte, Icone icone, Boutons boutons) override;
    std::optional<QString> saisir(const QString& invite, const QString& valeurInitiale) override;
    std::optional<QString> saisirAvecTitre(const QString& titre, const QString& invite,
                                           const QString& valeurInitiale) override;
    QString choisirFichier(const QString& dossier, const QStringList& filtres,
                           int filtreChoisi) override;
    void afficherImpression(const QString& chemin) override;
    std::optional<int> choisirDansListe(const QString& texte, const QStringList& entrees,
                                        const QString& boutonChoisir,
                                        const QString& boutonRefuser) override;

    // Replies, taken in order. A message that offers OK alone needs none. Any other question, a
    // prompt or a file dialog without a queued reply fails the test (then answers Cancel or No,
    // no text, no file). Queue std::nullopt or an empty file to cancel on purpose.
    QQueue<Reponse> reponses;
    QQueue<std::optional<QString>> saisies;
    QQueue<QString> fichiers;
    // Entries chosen from the lists offered (std::nullopt declines).
    QQueue<std::optional<int>> choix;
    // Runs while a message is shown, before it is answered (to look at the screen behind it).
    std::function<void(const MessageAffiche&)> pendantMessage;
    // Runs while a printout is shown, before the viewer closes (to look at its file).
    std::function<void(const QString& chemin)> pendantImpression;

    // What was shown.
    QList<MessageAffiche> messages;
    QStringList invites;
    QStringList titresSaisies;    // title of each prompt ("Portiva" unless it has its own)
    QStringList valeursProposees; // the answer each prompt offered before any typing
    QStringList dossiersProposes;
    QList<QStringList> filtresProposes;
    QList<int> filtresChoisis;
    QStringList impressions;            // paths of the printouts shown
    QList<QByteArray> contenusImprimes; // their bytes at the time they were shown
    QStringList textesListes;           // the text above each list offered
    QList<QStringList> listes;          // the entries of each list offered
    QList<QStringList> boutonsListes;   // its two buttons, taking first

    // Texts of the messages shown, in order.
    QStringList textes() const;
    void effacer();
};
