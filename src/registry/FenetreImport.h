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
    // Imports the file previewed, then closes the window once done.
    void importer();
    void enregistrerModele();

private:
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
};
