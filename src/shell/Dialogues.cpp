// Real dialogues on Qt's message box, input dialog and file dialog.
#include "shell/Dialogues.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// A function-local static holds the test's dialogues; null means the real ones are used.
Dialogues*& installes() {
    static Dialogues* d = nullptr;
    return d;
}

// Aucune, and any value not listed, gives no icon.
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

// Any other button code, Cancel included, is read as Annuler.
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
// A modal dialog already open is preferred as parent so the new one stacks above it; otherwise the
// active window, which may be null.
QWidget* fenetreParente() {
    if (QWidget* modale = QApplication::activeModalWidget())
        return modale;
    return QApplication::activeWindow();
}

// Empty until definirVisionneuse is called.
Visionneuse& visionneuse() {
    static Visionneuse v;
    return v;
}
} // namespace

void definirVisionneuse(Visionneuse v) {
    visionneuse() = std::move(v);
}

// The installed pointer is read on each call, so installing or removing test dialogues takes
// effect at the next call.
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
    // Boxes with OK default to it (Ok, OkAnnuler); the others default to Yes (OuiNon,
    // OuiNonAnnuler).
    boite.button(QMessageBox::Ok) ? boite.setDefaultButton(QMessageBox::Ok)
                                  : boite.setDefaultButton(QMessageBox::Yes);
    return reponse(boite.exec());
}

std::optional<QString> DialoguesQt::saisir(const QString& invite, const QString& valeurInitiale) {
    return saisirAvecTitre(kTitreProgramme, invite, valeurInitiale);
}

std::optional<QString> DialoguesQt::saisirAvecTitre(const QString& titre, const QString& invite,
                                                    const QString& valeurInitiale) {
    // ok stays false on cancel, which tells a cancel apart from accepted empty text, returned as
    // an empty string.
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
    // AnyFile lets the person name a file that does not exist, in open mode too.
    dialogue.setFileMode(QFileDialog::AnyFile);
    dialogue.setAcceptMode(mode);
    // In open mode, choosing an existing file must not raise an overwrite question.
    if (mode == QFileDialog::AcceptOpen)
        dialogue.setOption(QFileDialog::DontConfirmOverwrite);
    dialogue.setNameFilters(filtres);
    // An out-of-range index such as -1 keeps the dialog's own first filter.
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

std::optional<int> DialoguesQt::choisirDansListe(const QString& texte, const QStringList& entrees,
                                                 const QString& boutonChoisir,
                                                 const QString& boutonRefuser) {
    QDialog dialogue(fenetreParente());
    dialogue.setWindowTitle(kTitreProgramme);
    auto* disposition = new QVBoxLayout(&dialogue);
    auto* haut = new QHBoxLayout;
    auto* icone = new QLabel(&dialogue);
    const int cote = dialogue.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icone->setPixmap(dialogue.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(cote));
    auto* message = new QLabel(texte, &dialogue);
    message->setWordWrap(true);
    haut->addWidget(icone, 0, Qt::AlignTop);
    haut->addWidget(message, 1);
    disposition->addLayout(haut);
    auto* liste = new QListWidget(&dialogue);
    liste->setObjectName(QStringLiteral("LstChoix"));
    liste->addItems(entrees);
    // The first row is preselected so Enter alone returns 0; with no entries the row stays -1 and
    // the check below returns none.
    liste->setCurrentRow(0);
    // The label's mnemonic, if the text has one, moves the focus to the list.
    message->setBuddy(liste);
    disposition->addWidget(liste);
    auto* boutons = new QDialogButtonBox(&dialogue);
    QPushButton* choisir = boutons->addButton(boutonChoisir, QDialogButtonBox::AcceptRole);
    boutons->addButton(boutonRefuser, QDialogButtonBox::RejectRole);
    choisir->setDefault(true);
    QObject::connect(boutons, &QDialogButtonBox::accepted, &dialogue, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &dialogue, &QDialog::reject);
    // A double-click takes the entry at once, like the choose button.
    QObject::connect(liste, &QListWidget::itemDoubleClicked, &dialogue, &QDialog::accept);
    disposition->addWidget(boutons);
    if (dialogue.exec() != QDialog::Accepted || liste->currentRow() < 0)
        return std::nullopt;
    return liste->currentRow();
}

// Does nothing when no viewer was set; otherwise returns only once the viewer does.
void DialoguesQt::afficherImpression(const QString& chemin) {
    if (visionneuse())
        visionneuse()(chemin);
}
