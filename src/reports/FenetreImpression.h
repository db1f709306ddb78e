// The printout window: shows the residence printout in a fixed-width, read-only view, prints it
// through the system's print dialog or saves it as a PDF file.
#pragma once

#include <QDialog>
#include <QString>

class QPagedPaintDevice;
class QPlainTextEdit;

class FenetreImpression : public QDialog {
    Q_OBJECT
public:
    // Reads the printout file at `chemin` (Windows-1252).
    explicit FenetreImpression(const QString& chemin, QWidget* parent = nullptr);

    // The text as shown, lines separated by '\n'.
    QString texte() const;
    // Writes the printout as a PDF file at `cheminPdf`, replacing it whole; false when it could
    // not be written.
    bool enregistrerPdf(const QString& cheminPdf) const;

private:
    void imprimer();
    void choisirPdf();
    void mettreEnPage(QPagedPaintDevice& support) const;

    QPlainTextEdit* m_texte = nullptr;
};

// Shows the printout at `chemin` and returns once its window is closed.
void afficherFenetreImpression(const QString& chemin);
