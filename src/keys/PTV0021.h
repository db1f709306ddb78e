// Keys out of date: the manager's keys whose door codes no longer match their doors, by
// residence, stairwell and apartment (pass keys apart), with the doors to add and to remove.
// Keys of the list laid on the programmer one after the other, in any order, are each written
// with exactly what they should hold and the foreign codes they held, read back, journaled and
// taken off the list; a key not on the list is refused and left untouched.
#pragma once

#include "keys/ClesAJour.h"
#include "keys/EcranCle.h"
#include "keys/MiseAJourCle.h"

#include <memory>
#include <optional>

namespace Ui {
class PTV0021;
}

class PTV0021 : public EcranCle {
    Q_OBJECT
public:
    explicit PTV0021(QWidget* parent = nullptr);
    ~PTV0021() override;

    // Computed again each time the screen becomes active (the doors may have changed meanwhile),
    // and the programmer polled while keys are to be updated.
    void activer() override;

    const QList<clesAJour::CleAMettreAJour>& cles() const { return m_cles; }

protected:
    // The batch rhythm asks for an authorisation before it takes a key up: here each key has its
    // own codes.
    bool autorisationChoisie() const override { return true; }
    void cleEnPlace() override;
    void finPassage() override;
    void completerJournal(journal::Entree& entree) const override;

private:
    void remplirListe();
    void afficherNombre();
    // The write of `cle`, from the codes just read from the key on the programmer.
    void mettreAJour(const clesAJour::CleAMettreAJour& cle);
    // The key kept the codes: its journal row is written, or refused by the database.
    void montrerMiseAJour(const clesAJour::CleAMettreAJour& cle, const FinEcriture& fin);
    void retirerDeLaListe(const clesAJour::CleAMettreAJour& cle);

    std::unique_ptr<Ui::PTV0021> ui;
    QList<clesAJour::CleAMettreAJour> m_cles;
    // The key being written and the codes it held: what its journal row says.
    std::optional<MiseAJourPreparee> m_enCours;
};
