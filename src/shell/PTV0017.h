// Backup screen: copies the database to a file that the person names, or replaces the database
// with a backup that the person chooses.
#pragma once

#include "shell/Ecran.h"

#include <memory>

namespace Ui {
class PTV0017;
}

class PTV0017 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0017(QWidget* parent = nullptr);
    ~PTV0017() override;

    // Coming back to the screen selects "Sauvegarder" again with the default path.
    void activer() override;

    // The user's documents folder with a separator at its end; empty when there is none.
    static QString cheminParDefaut();

private:
    void parcourir();
    void valider();
    void sauvegarder(const QString& chemin);
    void restaurer(const QString& chemin);
    // Lists the verified automatic backups of the configured folder, newest first.
    void listerSauvegardesAuto();
    // A backup chosen in that list: "Restaurer" with its path.
    void choisirSauvegardeAuto();

    std::unique_ptr<Ui::PTV0017> m_ui;
};

// Whether the last component of `chemin` has the type "mdb" (any case): the text after its first
// ".", or the whole component when it has none.
bool EstFichierMdb(const QString& chemin);
// The same for the type `type` ("mdb", "dump").
bool EstFichierDeType(const QString& chemin, const QString& type);
