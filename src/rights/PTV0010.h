// Authorisation screen: lists the residence's authorisations and creates, modifies and deletes
// them with the doors (proximity and radio) that each one opens.
#pragma once

#include "rights/Autorisations.h"
#include "shell/Ecran.h"

#include <QList>
#include <QString>

#include <memory>

namespace Ui {
class PTV0010;
}

class PTV0010 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0010(QWidget* parent = nullptr);
    ~PTV0010() override;

    // Coming back to the screen abandons an edit under way, or selects the preselected
    // authorisation again.
    void activer() override;

    // The authorisation shown (0 while a new one is being created, or when none is shown).
    qint32 autorisationCourante() const { return m_idCourant; }
    bool enEdition() const { return m_edition; }

private:
    // A door offered in the edit view, with the readers it has.
    struct PorteSelectionnable {
        qint32 id = 0;
        bool lect = false;
        bool hf = false;
    };

    void chargerListe();
    void afficherAutorisation(qint32 id);
    void cliquerLigneListe(int ligne);
    void surligner(int ligne);
    int ligneCible() const;

    void creer();
    void modifier();
    void enregistrer();
    // Shows why the save was refused; an authorisation deleted meanwhile leads back to the list.
    void refuserEnregistrement(const store::Refus& refus, const QString& nom);
    QList<MarquePorte> marques() const;
    void actualiserBoutons();
    // No authorisation shown: empty name and doors, "Modifier" and "Supprimer" disabled.
    void effacerAutorisation();
    void annuler();
    void supprimer();
    void retour();

    void montrerVueListe();
    void montrerVueEdition(const QString& code);
    bool chargerPortesSelectionnables(qint32 idMarques);
    void cliquerPorte(int ligne);
    bool verifierMarques();

    std::unique_ptr<Ui::PTV0010> m_ui;
    QString m_titreListe;
    QList<qint32> m_ids; // authorisation of each list row, in display order
    qint32 m_idCourant = 0;
    int m_ligneSurlignee = -1; // list row with the grey background, -1 for none
    bool m_edition = false;
    QList<PorteSelectionnable> m_portes; // door of each row of the edit view
    qint32 m_idAvantEdition = 0;
    QString m_nomAvantEdition;
};
