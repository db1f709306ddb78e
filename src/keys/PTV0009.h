// Pass key screen: names a pass key, chooses its doors across the manager's residences (ten at
// most), shows the key on the programmer and, on "Programmer la clé", writes the doors' codes into
// it and records the pass key with its doors.
#pragma once

#include "keys/AffichageCle.h"
#include "keys/CycleLecture.h"
#include "shell/Ecran.h"

#include <QList>

#include <memory>
#include <optional>

namespace Ui {
class PTV0009;
}

class PTV0009 : public Ecran, private EcranCycle {
    Q_OBJECT
public:
    static constexpr int kMaxPortes = 10;

    explicit PTV0009(QWidget* parent = nullptr);
    ~PTV0009() override;

    // The screen's key reading cycle (tests run its ticks).
    CycleLecture& cycle() { return *m_cycle; }
    int nombrePortesChoisies() const { return m_nombreChoisies; }

    // "Programmer la clé".
    void programmer();

protected:
    void closeEvent(QCloseEvent* evenement) override;

private:
    // EcranCycle
    void afficherAide(const QString& texte) override;
    void afficherFeu(bool trouve) override;
    void afficherCle(const CleCourante& cle) override;
    void curseurOccupe(bool occupe) override;
    QString lectureEmpechee() const override;
    std::optional<QString> serieEnregistree() const override;
    void quitter() override;

    bool ouvrirPasse();
    bool remplirPortes();
    void clicPorte(int ligne);
    bool porteMarquee(int ligne) const;
    void marquerPorte(int ligne, bool marquee);
    QList<qint32> portesChoisies() const;
    bool refuser(const QString& texte);
    bool verifierAvantEcriture(const QString& nom, const QString& serie);
    void enregistrerEnBase(const QString& nom, const QList<qint32>& portes);
    void supprimer();

    std::unique_ptr<Ui::PTV0009> ui;
    std::shared_ptr<CycleLecture> m_cycle;
    ElementsCle m_elements;
    std::optional<QString> m_serieEnregistree; // for a recorded pass key with a key
    int m_nombreChoisies = 0;
    bool m_curseurOccupe = false;
};
