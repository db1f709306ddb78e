// Pass key screen: names a pass key, chooses its doors across the manager's residences (ten at
// most), shows the key on the programmer and, on "Programmer la clé", writes the doors' codes into
// it and records the pass key with its doors.
#pragma once

#include "keys/EcranCle.h"
#include "keys/MiseAJourCle.h"

#include <QList>

#include <memory>
#include <optional>

class CommandesPerte;

namespace Ui {
class PTV0009;
}

class PTV0009 : public EcranCle {
    Q_OBJECT
public:
    static constexpr int kMaxPortes = 10;

    explicit PTV0009(QWidget* parent = nullptr);
    ~PTV0009() override;

    int nombrePortesChoisies() const { return m_nombreChoisies; }

    // "Programmer la clé".
    void programmer();

private:
    // EcranCycle
    QString lectureEmpechee() const override;
    std::optional<QString> serieEnregistree() const override;
    void quitter() override;
    void finPassage() override;
    // EcranCle
    void completerJournal(journal::Entree& entree) const override;
    void saisiesActives(bool actives) override;

    // "Programmer la clé" once the checks that need no key passed: the key is read first when
    // this screen has read none yet.
    void programmerCle(const QString& nom, bool apresLecture);

    bool ouvrirPasse();
    bool remplirPortes();
    void clicPorte(int ligne);
    bool porteMarquee(int ligne) const;
    void marquerPorte(int ligne, bool marquee);
    QList<qint32> portesChoisies() const;
    bool refuser(const QString& texte);
    bool verifierAvantEcriture(const QString& nom, const QString& serie);
    void montrerEnregistrement(const FinEcriture& fin);
    // "Mettre à jour la clé": the recorded key, read on the programmer, brought up to date.
    void mettreAJour();
    void montrerMiseAJour(const FinEcriture& fin);
    void supprimer();

    std::unique_ptr<Ui::PTV0009> ui;
    std::optional<QString> m_serieEnregistree; // for a recorded pass key with a key
    CommandesPerte* m_perte = nullptr;         // "Déclarer perdue...", "Clé retrouvée"
    int m_nombreChoisies = 0;
    bool m_programmerApresLecture = false; // a pass started by "Programmer la clé" reads the key
    bool m_saisiesBloquees = false;        // a write is under way
    std::optional<MiseAJourPreparee> m_miseAJour; // the update under way
};
