// Shared function keys.
#include "shell/TouchesFonction.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Ecran.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QShortcut>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

namespace {
EcrireImpression& ecrivain() {
    static EcrireImpression e;
    return e;
}

OuvrirDocument& ouvreur() {
    static OuvrirDocument o = [](const QString& chemin) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(chemin));
    };
    return o;
}
} // namespace

void installerTouchesFonction(QWidget* ecran) {
    // A shortcut fires before the focused field receives the key.
    auto* aide = new QShortcut(QKeySequence(Qt::Key_F1), ecran);
    aide->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(aide, &QShortcut::activated, ecran, [] { ToucheAide(); });
    auto* impression = new QShortcut(QKeySequence(Qt::Key_F2), ecran);
    impression->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(impression, &QShortcut::activated, ecran, [] { ToucheImpression(); });
}

void ToucheAide() {
    const QString& aide = etat().CheminAide;
    if (FichierExiste(aide))
        ouvreur()(aide);
}

void ToucheImpression() {
    if (etat().IdRes == 0) {
        dialogues().avertir(QStringLiteral("Veuillez sélectionner une résidence"));
        return;
    }
    if (!ecrivain())
        return;
    // A folder of its own that only this user may enter (created 0700, never an existing one):
    // nobody else reads the residence's data, and no link planted at the name takes the writing
    // elsewhere. The folder goes with the file.
    const QString temporaire = QDir::tempPath();
    QTemporaryDir dossier(temporaire + QStringLiteral("/portiva-impression-XXXXXX"));
    if (!dossier.isValid()) {
        dialogues().avertir(
            LireTexte("MsgBox", "ErrImpFichier", "Impossible d'écrire le fichier d'impression :") +
            QStringLiteral("\r\n") + QDir::toNativeSeparators(temporaire));
        return;
    }
    const QString chemin = QDir(dossier.path()).filePath(QStringLiteral("Impressions.txt"));
    const bool ecrit = ecrivain()(etat().IdRes, etat().NomRes, chemin);
    if (ecrit)
        dialogues().afficherImpression(chemin);
    QFile::remove(chemin);
    dossier.remove();
    // Only a printout window shown and closed brings the person back to the screen.
    if (ecrit)
        Navigation::instance().reactiverEcranCourant();
}

void definirImpression(EcrireImpression ecrire) {
    ecrivain() = std::move(ecrire);
}

void definirOuvreurDocument(OuvrirDocument ouvrir) {
    ouvreur() = std::move(ouvrir);
}
