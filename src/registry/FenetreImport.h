// Import window: previews the apartments and keys of a CSV file row by row, with their counts,
// and imports the accepted rows on "Importer"; "Annuler" writes nothing. The reading, the checks
// and the write are the data module's (registry/ImportAppartements).
#pragma once

#include "registry/ImportAppartements.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class FenetreImport;
}
class ModeleApercu;
class QProgressBar;
class QThread;
class QTimer;
struct ImportEnCours;

class FenetreImport : public QDialog {
    Q_OBJECT
public:
    // Imports into stairwell `idCage` of residence `idRes`, the journal naming manager `idGest`.
    FenetreImport(qint32 idRes, qint32 idCage, qint32 idGest, QWidget* parent = nullptr);
    ~FenetreImport() override;

    // Asks for a file and previews it; the preview shown stays when the person cancels or the
    // file is refused.
    void choisirFichier();
    // Previews the file at `chemin`; false, with the reason shown, when it cannot be imported.
    bool charger(const QString& chemin);
    // Imports the file previewed on a thread and a connection of its own, the window waiting
    // with its progress shown; once done, says what was imported and closes the window.
    void importer();
    bool importEnCours() const { return m_import != nullptr; }
    void enregistrerModele();
    // The window cannot be left while an import writes: it ends within seconds.
    void reject() override;

signals:
    // The import started by importer() has ended, whether it wrote or not.
    void importFini();

private:
    void finirImport();
    void suivreImport();
    void occuper(bool occupee);
    void afficherApercu();
    // Shows `compte` (what was imported) and offers to save the refused rows beside the file.
    void proposerLignesRefusees(const importappart::Bilan& bilan, const QString& compte);

    std::unique_ptr<Ui::FenetreImport> ui;
    ModeleApercu* m_modele = nullptr;
    qint32 m_idRes;
    qint32 m_idCage;
    qint32 m_idGest;
    QString m_chemin;
    std::optional<importappart::Fichier> m_fichier;
    importappart::Apercu m_apercu;
    QProgressBar* m_progression = nullptr;
    QTimer* m_suivi = nullptr;
    std::unique_ptr<ImportEnCours> m_import;
};
