// Real dialogues on Qt's message box, input dialog and file dialog.
#include "shell/Dialogues.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
Dialogues*& installes() {
    static Dialogues* d = nullptr;
    return d;
}

QMessageBox::Icon iconeQt(Icone icone) {
    switch (icone) {
    case Icone::Information:
        return QMessageBox::Information;
    case Icone::Avertissement:
        return QMessageBox::Warning;
    case Icone::Question:
        return QMessageBox::Question;
    case Icone::Critique:
        return QMessageBox::Critical;
    case Icone::Aucune:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boutonsQt(Boutons boutons) {
    switch (boutons) {
    case Boutons::Ok:
        return QMessageBox::Ok;
    case Boutons::OkAnnuler:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Boutons::OuiNon:
        return QMessageBox::Yes | QMessageBox::No;
    case Boutons::OuiNonAnnuler:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

Reponse reponse(int bouton) {
    switch (bouton) {
    case QMessageBox::Ok:
        return Reponse::Ok;
    case QMessageBox::Yes:
        return Reponse::Oui;
    case QMessageBox::No:
        return Reponse::Non;
    default:
        return Reponse::Annuler;
    }
}
QWidget* fenetreParente() {
    if (QWidget* modale = QApplication::activeModalWidget())
        return modale;
    return QApplication::activeWindow();
}

Visionneuse& visionneuse() {
    static Visionneuse v;
    return v;
}
} // namespace

void definirVisionneuse(Visionneuse v) {
    visionneuse() = std::move(v);
}

Dialogues& dialogues() {
    static DialoguesQt reels;
    Dialogues* d = installes();
    return d ? *d : reels;
}

void installerDialogues(Dialogues* d) {
    installes() = d;
}

Reponse DialoguesQt::message(const QString& texte, Icone icone, Boutons boutons) {
    QMessageBox boite(iconeQt(icone), kTitreProgramme, texte, boutonsQt(boutons), fenetreParente());
    boite.button(QMessageBox::Ok) ? boite.setDefaultButton(QMessageBox::Ok)
                                  : boite.setDefaultButton(QMessageBox::Yes);
    return reponse(boite.exec());
}

std::optional<QString> DialoguesQt::saisir(const QString& invite, const QString& valeurInitiale) {
    return saisirAvecTitre(kTitreProgramme, invite, valeurInitiale);
}

std::optional<QString> DialoguesQt::saisirAvecTitre(const QString& titre, const QString& invite,
                                                    const QString& valeurInitiale) {
    bool ok = false;
    const QString valeur = QInputDialog::getText(fenetreParente(), titre, invite, QLineEdit::Normal,
                                                 valeurInitiale, &ok);
    if (!ok)
        return std::nullopt;
    return valeur;
}

namespace {
// A file dialog titled "Portiva" with its filters, one of them preselected; empty text when the
// person cancels.
QString executerDialogueFichier(const QString& depart, const QStringList& filtres, int filtreChoisi,
                                QFileDialog::AcceptMode mode) {
    QFileDialog dialogue(fenetreParente(), kTitreProgramme, depart);
    dialogue.setFileMode(QFileDialog::AnyFile);
    dialogue.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen)
        dialogue.setOption(QFileDialog::DontConfirmOverwrite);
    dialogue.setNameFilters(filtres);
    if (filtreChoisi >= 0 && filtreChoisi < filtres.size())
        dialogue.selectNameFilter(filtres.at(filtreChoisi));
    if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialogue.selectedFiles().constFirst());
}
} // namespace

QString DialoguesQt::choisirFichier(const QString& dossier, const QStringList& filtres,
                                    int filtreChoisi) {
    return executerDialogueFichier(dossier, filtres, filtreChoisi, QFileDialog::AcceptOpen);
}

QString DialoguesQt::choisirFichierEnregistrement(const QString& chemin, const QStringList& filtres,
                                                  int filtreChoisi) {
    return executerDialogueFichier(chemin, filtres, filtreChoisi, QFileDialog::AcceptSave);
}

void DialoguesQt::afficherImpression(const QString& chemin) {
    if (visionneuse())
        visionneuse()(chemin);
}
