// Key search: finds keys among the manager's residences by residence, stairwell, apartment name,
// serial and colour, searching again at every change; a found key opens in the single key screen.
// "Lire la clé" puts the serial of the key laid on the programmer into the serial filter.
#pragma once

#include "reports/RechercheCles.h"
#include "shell/Ecran.h"

#include <QList>

#include <memory>

namespace Ui {
class PTV0012;
}
class LecteurCle;
class ResultatsRecherche;

class PTV0012 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0012(QWidget* parent = nullptr);
    ~PTV0012() override;

    // Runs the search with the filters on screen and shows its result; while the list of keys is
    // still being read, the filters apply when it is in.
    void rechercher();
    // Whether the screen is still reading the list of keys, after its first rows.
    bool lectureEnCours() const { return m_lecture != nullptr; }

    // How the screens opened from now on read the manager's keys (the rest of a large list is
    // read after the first rows are shown, a slice at each turn of the event loop).
    static void definirDecoupage(const recherche::Decoupage& decoupage);

protected:
    void closeEvent(QCloseEvent* evenement) override;

private:
    void remplirCouleurs();
    void lireDonnees();
    void lireSuite();
    void afficherCles(recherche::ClesGestionnaire cles);
    // Shows the number of keys, or "au moins N" while only a lower bound is known.
    void afficherNombre(int nombre, bool exact);
    void signalerErreurLecture(const QString& erreur);
    void remplirCages();
    void choixResidence();
    recherche::Filtres filtres() const;
    void ouvrirCle(int ligne);
    void lireCle();

    std::unique_ptr<Ui::PTV0012> ui;
    ResultatsRecherche* m_resultats = nullptr;
    QList<recherche::ResidenceCage> m_residencesCages;
    QList<qint32> m_idsResidences; // behind the residence filter's entries, after the first
    QList<qint32> m_idsCages;      // behind the stairwell filter's entries, after the first
    // Shared with a read under way, which may outlive the screen.
    std::shared_ptr<LecteurCle> m_lecteur;
    // The rest of the list, being read; null once it is in or the screen closed.
    std::unique_ptr<recherche::LectureCles> m_lecture;
    int m_auMoins = 0; // the lower bound shown while the list comes in; 0 once exact
};
