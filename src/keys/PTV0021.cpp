// Keys out of date: the manager's keys whose door codes no longer match their doors.
#include "keys/PTV0021.h"

#include "ui_PTV0021.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"

namespace {
QString date(const QDateTime& utc) {
    return utc.isValid() ? utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                         : QString();
}
} // namespace

PTV0021::PTV0021(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0021>()) {
    ui->setupUi(this);
    const QString titre = LireTexte("TitreMsg", "AJourTitre", "Clés à mettre à jour");
    setWindowTitle(titre);
    ui->LblTitre->setText(titre);
    preparerGrille(ui->MsgClesAJour,
                   {LireTexte("TitreMsg", "AJourResidence", "Résidence"),
                    LireTexte("TitreMsg", "AJourCage", "Cage"),
                    LireTexte("TitreMsg", "AJourAppart", "Appartement / clé pass"),
                    LireTexte("TitreMsg", "CleSerie", "Série"),
                    LireTexte("TitreMsg", "AJourAjouter", "Portes à ajouter"),
                    LireTexte("TitreMsg", "AJourRetirer", "Portes à retirer"),
                    LireTexte("TitreMsg", "AJourDate", "Dernière programmation")},
                   {14, 9, 15, 11, 18, 18, 15});
}

PTV0021::~PTV0021() = default;

void PTV0021::activer() {
    AffichCodeEcran(QStringLiteral("Ecran Mj001"));
    remplirListe();
}

void PTV0021::remplirListe() {
    const auto cles = clesAJour::clesAMettreAJour(etat().IdGest);
    if (!cles) {
        dialogues().avertir(QStringLiteral("La base de données n'a pas pu être lue : ") +
                            cles.erreur());
        return;
    }
    m_cles = *cles;
    QTableWidget* grille = ui->MsgClesAJour;
    grille->setRowCount(int(m_cles.size()));
    const QString passe = LireTexte("TitreMsg", "AJourPasse", "Clé pass");
    int ligne = 0;
    for (const clesAJour::CleAMettreAJour& c : std::as_const(m_cles)) {
        const QStringList cellules{c.estPasse() ? passe : c.residence,
                                   c.estPasse() ? QString() : c.cage,
                                   c.estPasse() ? c.pass : c.appart,
                                   c.serie,
                                   c.portesAAjouter.join(QStringLiteral(", ")),
                                   c.portesARetirer.join(QStringLiteral(", ")),
                                   date(c.derniereProgrammation)};
        remplirLigne(grille, ligne++, cellules, c.estPasse() ? c.idPass : c.idCle,
                     c.estPasse() ? 1 : 0);
    }
    ui->LblNombre->setText(
        m_cles.isEmpty() ? LireTexte("TitreMsg", "AJourAucune", "Toutes les clés sont à jour.")
                         : LireTexte("TitreMsg", "AJourNombre",
                                     "%1 clé(s) à mettre à jour : posez-les sur le programmateur.")
                               .arg(m_cles.size()));
}
