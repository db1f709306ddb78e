/*
 * Stands in for the program's dialogues during tests by recording each dialogue call into the
 * public lists and answering it from the replies the test queued. The constructor installs the
 * object through installerDialogues and the destructor installs nullptr, so the object answers
 * only while it is alive. A message that offers OK alone is answered OK when nothing is queued.
 * Any other unanswered call goes through questionImprevue and gets the answer that changes least.
 * effacer empties the message, prompt, printout and list records, but leaves the queued replies
 * and both hooks as they are.
 */
#include "DialoguesScriptes.h"

#include <QFile>
#include <QTest>

namespace {
// A question the test did not expect: the test fails, and the person's answer is the one that
// changes least (Cancel, No, no text, no file), so that the test goes on to report what follows.
void questionImprevue(const char* sorte, const QString& texte) {
    const QByteArray message =
        QByteArray("Unexpected ") + sorte + ", nobody queued its answer: " + texte.toUtf8();
    // qFail only marks the test as failed and then returns, so the calling method still returns
    // its fallback answer. The failure is reported at this file and line, not where the test
    // asked.
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}
} // namespace

DialoguesScriptes::DialoguesScriptes() {
    installerDialogues(this);
}

DialoguesScriptes::~DialoguesScriptes() {
    installerDialogues(nullptr);
}

Reponse DialoguesScriptes::message(const QString& texte, Icone icone, Boutons boutons) {
    const MessageAffiche affiche{texte, icone, boutons};
    messages << affiche;
    // The hook runs before a reply is taken, so it sees the message whether or not a reply was
    // queued.
    if (pendantMessage)
        pendantMessage(affiche);
    // A queued reply is used even by an OK-only message. With Oui queued, an OK message followed
    // by a Yes/No question uses up Oui on the OK message, and the question then fails the test.
    if (!reponses.isEmpty())
        return reponses.dequeue();
    if (boutons == Boutons::Ok)
        return Reponse::Ok;
    questionImprevue("question", texte);
    // Yes/No falls back to Non, and every other set of buttons falls back to Annuler.
    return boutons == Boutons::OuiNon ? Reponse::Non : Reponse::Annuler;
}

std::optional<QString> DialoguesScriptes::saisir(const QString& invite,
                                                 const QString& valeurInitiale) {
    // Because this passes kTitreProgramme, titresSaisies records the default title for plain
    // prompts too.
    return saisirAvecTitre(kTitreProgramme, invite, valeurInitiale);
}

std::optional<QString> DialoguesScriptes::saisirAvecTitre(const QString& titre,
                                                          const QString& invite,
                                                          const QString& valeurInitiale) {
    // All three lists are filled before the queue is checked, so a prompt that fails the test is
    // still recorded.
    invites << invite;
    titresSaisies << titre;
    valeursProposees << valeurInitiale;
    if (saisies.isEmpty()) {
        questionImprevue("prompt", invite);
        return std::nullopt;
    }
    // A queued std::nullopt cancels the prompt without failing the test.
    return saisies.dequeue();
}

QString DialoguesScriptes::choisirFichier(const QString& dossier, const QStringList& filtres,
                                          int filtreChoisi) {
    dossiersProposes << dossier;
    filtresProposes << filtres;
    filtresChoisis << filtreChoisi;
    if (fichiers.isEmpty()) {
        questionImprevue("file dialog", dossier);
        return QString();
    }
    // A queued empty string reads as no file chosen.
    return fichiers.dequeue();
}

void DialoguesScriptes::afficherImpression(const QString& chemin) {
    impressions << chemin;
    QFile f(chemin);
    // A file that cannot be opened records an empty QByteArray, so contenusImprimes stays aligned
    // index by index with impressions.
    contenusImprimes << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    if (pendantImpression)
        pendantImpression(chemin);
}

QStringList DialoguesScriptes::textes() const {
    QStringList t;
    for (const MessageAffiche& m : messages)
        t << m.texte;
    return t;
}

void DialoguesScriptes::effacer() {
    messages.clear();
    invites.clear();
    titresSaisies.clear();
    valeursProposees.clear();
    impressions.clear();
    contenusImprimes.clear();
    textesListes.clear();
    listes.clear();
    boutonsListes.clear();
}

std::optional<int> DialoguesScriptes::choisirDansListe(const QString& texte,
                                                       const QStringList& entrees,
                                                       const QString& boutonChoisir,
                                                       const QString& boutonRefuser) {
    textesListes << texte;
    listes << entrees;
    // The two buttons are stored in the order choose, then decline.
    boutonsListes << QStringList{boutonChoisir, boutonRefuser};
    if (choix.isEmpty()) {
        questionImprevue("list", texte);
        return std::nullopt;
    }
    return choix.dequeue();
}
