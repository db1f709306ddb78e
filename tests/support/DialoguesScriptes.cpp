#include "DialoguesScriptes.h"

#include <QFile>

DialoguesScriptes::DialoguesScriptes() {
    installerDialogues(this);
}

DialoguesScriptes::~DialoguesScriptes() {
    installerDialogues(nullptr);
}

Reponse DialoguesScriptes::message(const QString& texte, Icone icone, Boutons boutons) {
    const MessageAffiche affiche{texte, icone, boutons};
    messages << affiche;
    if (pendantMessage)
        pendantMessage(affiche);
    if (!reponses.isEmpty())
        return reponses.dequeue();
    switch (boutons) {
    case Boutons::Ok:
        return Reponse::Ok;
    case Boutons::OuiNon:
        return Reponse::Non;
    default:
        return Reponse::Annuler;
    }
}

std::optional<QString> DialoguesScriptes::saisir(const QString& invite,
                                                 const QString& valeurInitiale) {
    return saisirAvecTitre(kTitreProgramme, invite, valeurInitiale);
}

std::optional<QString> DialoguesScriptes::saisirAvecTitre(const QString& titre,
                                                          const QString& invite,
                                                          const QString& valeurInitiale) {
    invites << invite;
    titresSaisies << titre;
    valeursProposees << valeurInitiale;
    return saisies.isEmpty() ? std::nullopt : saisies.dequeue();
}

QString DialoguesScriptes::choisirFichier(const QString& dossier, const QStringList& filtres,
                                          int filtreChoisi) {
    dossiersProposes << dossier;
    filtresProposes << filtres;
    filtresChoisis << filtreChoisi;
    return fichiers.isEmpty() ? QString() : fichiers.dequeue();
}

void DialoguesScriptes::afficherImpression(const QString& chemin) {
    impressions << chemin;
    QFile f(chemin);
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
}
