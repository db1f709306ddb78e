// Backup screen: copies the database to a file that the person names, or replaces the database
// with a backup that the person chooses.
#pragma once

#include "shell/Ecran.h"
#include "shell/Sauvegardes.h"

#include <QPointer>

#include <memory>

class FenetreRestauration;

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

    // Whether a restore started with "Valider", or the check of its backup before the question, is
    // still under way (on a thread of its own).
    bool restaurationEnCours() const;

signals:
    // A restore has ended and its outcome has been said.
    void restaurationTerminee();

private:
    void parcourir();
    void valider();
    void sauvegarder(const QString& chemin);
    void restaurer(const QString& chemin);
    // Once the backup at `chemin` was checked (`sauvegarde`): says why it is refused, or asks and
    // starts its restore.
    void finirVerification(store::EtatBase sauvegarde, const QString& detail);
    void poursuivreRestauration(const QString& chemin, store::EtatBase sauvegarde,
                                const QString& detail);
    // The waiting window over the program, for the check or the restore now under way.
    void montrerAttente();
    // Starts the restore of `chemin` with the waiting window shown; false when it did not start.
    bool lancerRestauration(const QString& chemin);
    void finirRestauration(Restauration resultat, const QString& detail, bool rouverte);
    // Lists the verified automatic backups of the configured folder, newest first.
    void listerSauvegardesAuto();
    // A backup chosen in that list: "Restaurer" with its path.
    void choisirSauvegardeAuto();

    std::unique_ptr<Ui::PTV0017> m_ui;
    RestaurationAPart* m_restauration;
    QPointer<FenetreRestauration> m_attente;
    QString m_cheminRestaure;
};

// Whether the last component of `chemin` has the type "mdb" (any case): the text after its first
// ".", or the whole component when it has none.
bool EstFichierMdb(const QString& chemin);
// The same for the type `type` ("mdb", "dump").
bool EstFichierDeType(const QString& chemin, const QString& type);
