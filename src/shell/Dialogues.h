// Every message box, question, prompt, file dialog and the printout viewer goes through this seam,
// so that tests can script the answers and check what was shown.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Title of every message box of the program.
inline const QString kTitreProgramme = QStringLiteral("Portiva");

enum class Icone { Aucune, Information, Avertissement, Question, Critique };
enum class Boutons { Ok, OkAnnuler, OuiNon, OuiNonAnnuler };
enum class Reponse { Ok, Annuler, Oui, Non };

class Dialogues {
public:
    virtual ~Dialogues() = default;

    // A message box titled "Portiva"; returns the button the person chose.
    virtual Reponse message(const QString& texte, Icone icone, Boutons boutons) = 0;
    // A single-field prompt; no value when the person cancels.
    virtual std::optional<QString> saisir(const QString& invite, const QString& valeurInitiale) = 0;
    // The same prompt under a title of its own instead of the program's name.
    virtual std::optional<QString> saisirAvecTitre(const QString& titre, const QString& invite,
                                                   const QString& valeurInitiale) {
        (void)titre;
        return saisir(invite, valeurInitiale);
    }
    // A file-open dialog; `filtres` are "Name (*.ext)" entries, `filtreChoisi` the preselected one.
    // Empty text when the person cancels. The person may type a file that does not exist yet.
    virtual QString choisirFichier(const QString& dossier, const QStringList& filtres,
                                   int filtreChoisi) = 0;
    // Shows a text file (the residence printout) and returns once the viewer is closed.
    virtual void afficherImpression(const QString& chemin) = 0;
    // A file-save dialog: `chemin` proposes a folder or a file; empty text when the person cancels.
    // Scripted dialogues answer it as a file-open dialog.
    virtual QString choisirFichierEnregistrement(const QString& chemin, const QStringList& filtres,
                                                 int filtreChoisi) {
        return choisirFichier(chemin, filtres, filtreChoisi);
    }

    // A warning with a list to choose from, a button that takes the chosen entry and one that
    // declines: the index of the entry taken, none when the person declines.
    virtual std::optional<int> choisirDansListe(const QString& texte, const QStringList& entrees,
                                                const QString& boutonChoisir,
                                                const QString& boutonRefuser) = 0;

    // Refusal: warning icon and OK.
    void avertir(const QString& texte) { message(texte, Icone::Avertissement, Boutons::Ok); }
    // Deletion question: question icon, OK and Cancel; true only on OK.
    bool confirmer(const QString& texte) {
        return message(texte, Icone::Question, Boutons::OkAnnuler) == Reponse::Ok;
    }
};

// The dialogues in force: the real ones unless a test installed its own.
Dialogues& dialogues();
// Installs `d` (not owned) in place of the real dialogues; nullptr restores them.
void installerDialogues(Dialogues* d);

// The production implementation on Qt's dialog classes.
class DialoguesQt : public Dialogues {
public:
    Reponse message(const QString& texte, Icone icone, Boutons boutons) override;
    std::optional<QString> saisir(const QString& invite, const QString& valeurInitiale) override;
    std::optional<QString> saisirAvecTitre(const QString& titre, const QString& invite,
                                           const QString& valeurInitiale) override;
    QString choisirFichier(const QString& dossier, const QStringList& filtres,
                           int filtreChoisi) override;
    void afficherImpression(const QString& chemin) override;
    QString choisirFichierEnregistrement(const QString& chemin, const QStringList& filtres,
                                         int filtreChoisi) override;
    std::optional<int> choisirDansListe(const QString& texte, const QStringList& entrees,
                                        const QString& boutonChoisir,
                                        const QString& boutonRefuser) override;
};

// The window that shows a printout and returns once it is closed; the reports layer provides it.
using Visionneuse = std::function<void(const QString& chemin)>;
void definirVisionneuse(Visionneuse v);
