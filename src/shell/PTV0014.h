// Login screen: a manager logs in, or creates a manager account on the second panel.
#pragma once

#include "shell/Ecran.h"
#include "shell/FicheCompte.h"

#include <memory>

namespace Ui {
class PTV0014;
}
class QLineEdit;

class PTV0014 : public Ecran {
    Q_OBJECT
public:
    explicit PTV0014(QWidget* parent = nullptr);
    ~PTV0014() override;

    // The login action with the fields as they are; true when a manager is logged in.
    bool connecter();
    // The account action; true when the account is created and its manager logged in.
    bool creerCompte();
    void afficherCompte();
    void afficherConnexion();

signals:
    // A manager is logged in; the main window is open and this screen closed.
    void connecte();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    // Warns with `texte` and gives `champ` the focus.
    void refuser(const QString& texte, QLineEdit* champ);
    void centrer();
    ChampsFiche champsFiche() const;
    void reussir();

    std::unique_ptr<Ui::PTV0014> ui;
};
