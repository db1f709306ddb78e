// Journal grids and the history window.
#include "keys/VueJournal.h"

#include "shell/Grilles.h"
#include "shell/Refus.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Green for a key written and verified, red for a write the key did not keep, amber for an
// attempt refused before anything was written or recorded; no colour for an imported key.
QColor fondResultat(const QString& code) {
    // When the code maps to no outcome, the cell keeps its default background, the same as an
    // imported key.
    const auto a = journal::aboutissementDuCode(code);
    if (!a)
        return {};
    switch (*a) {
    case journal::Aboutissement::Programmee:
    case journal::Aboutissement::MiseAJour:
        return QColor(0xC8, 0xEB, 0xC8);
    case journal::Aboutissement::EchecEcriture:
    case journal::Aboutissement::EcartVerification:
    case journal::Aboutissement::RefusBase:
    case journal::Aboutissement::Interrompue:
        return QColor(0xF6, 0xC4, 0xC4);
    case journal::Aboutissement::LimiteDix:
    case journal::Aboutissement::RemplacementRefuse:
        return QColor(0xFA, 0xE3, 0xB4);
    case journal::Aboutissement::Importee:
        return {};
    }
    // Fallback when the switch returns nothing, so the cell stays uncoloured.
    return {};
}

// Only the two written-and-verified outcomes get a tick. An imported key gets no symbol at all.
// Every other code gets a cross, including one that maps to no outcome, which therefore shows a
// cross on an uncoloured cell.
QString symboleResultat(const QString& code) {
    if (code == journal::codeAboutissement(journal::Aboutissement::Importee))
        return {};
    return code == journal::codeAboutissement(journal::Aboutissement::Programmee) ||
                   code == journal::codeAboutissement(journal::Aboutissement::MiseAJour)
               ? QStringLiteral("✔ ")
               : QStringLiteral("✘ ");
}

// Proximity and HF codes written, each set named when there is one.
QString codesEcrits(const journal::Entree& e) {
    // With only proximity codes "12345678" the result is "Prox : 12345678" and has no separator.
    // With both sets it is "Prox : … | HF : …". With neither it is empty text.
    QStringList parties;
    if (!e.codesProx.isEmpty())
        parties << QStringLiteral("Prox : ") + e.codesProx;
    if (!e.codesHf.isEmpty())
        parties << QStringLiteral("HF : ") + e.codesHf;
    return parties.join(QStringLiteral(" | "));
}

// A pass key entry is placed by its pass key alone. Otherwise e.residence, e.cage and e.appart are
// joined with " / ", and empty parts are kept, so the separators always show.
QString lieu(const journal::Entree& e) {
    if (!e.pass.isEmpty())
        return QStringLiteral("Clé pass ") + e.pass;
    return QStringList{e.residence, e.cage, e.appart}.join(QStringLiteral(" / "));
}

} // namespace

// The ten headers must stay in the order of the ColonneJournal enum, because remplirGrilleJournal
// and the colouring address cells by those constants. Each header has one width beside it.
void preparerGrilleJournal(QTableWidget* grille) {
    preparerGrille(grille,
                   {QStringLiteral("Date"), QStringLiteral("Résultat"), QStringLiteral("Série"),
                    QStringLiteral("Type"), QStringLiteral("Écran"), QStringLiteral("Gestionnaire"),
                    QStringLiteral("Autorisation"), QStringLiteral("Codes écrits"),
                    QStringLiteral("Codes avant"), QStringLiteral("Remplace")},
                   {13, 16, 8, 4, 6, 7, 9, 20, 9, 8});
    // Codes wrap over several lines rather than hide behind an ellipsis.
    grille->setWordWrap(true);
}

void remplirGrilleJournal(QTableWidget* grille, const QList<journal::Entree>& entrees) {
    // The row count is set to the number of entries before filling. Rows from an earlier fill
    // beyond that count are dropped, and remplirLigne can write row `ligne` directly.
    grille->setRowCount(int(entrees.size()));
    int ligne = 0;
    for (const journal::Entree& e : entrees) {
        const QString codes = codesEcrits(e);
        // The ten values follow the column order of ColonneJournal. The result cell joins the
        // symbol and the code's label, and e.id is handed to remplirLigne with the row.
        remplirLigne(grille, ligne,
                     {e.dateHeure.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                      symboleResultat(e.resultat) + journal::libelleCode(e.resultat), e.serie,
                      QString::number(e.type), e.ecran, e.gestionnaire, e.autorisation, codes,
                      e.codesAvant, e.serieRemplacee},
                     e.id);
        // This assumes remplirLigne has made an item in every column. The text is forced black
        // only when a colour is set, so it stays readable on the light background whatever the
        // palette.
        QTableWidgetItem* resultat = grille->item(ligne, kColonneJournalResultat);
        if (const QColor fond = fondResultat(e.resultat); fond.isValid()) {
            resultat->setBackground(fond);
            resultat->setForeground(Qt::black);
        }
        // The cell shows local time, but the tooltip gives the exact instant in UTC ISO form and,
        // on a second line, where the key belongs.
        grille->item(ligne, kColonneJournalDate)
            ->setToolTip(e.dateHeure.toUTC().toString(Qt::ISODate) + QStringLiteral("\n") +
                         lieu(e));
        grille->item(ligne, kColonneJournalCodes)->setToolTip(codes);
        grille->item(ligne, kColonneJournalCodesAvant)->setToolTip(e.codesAvant);
        ++ligne;
    }
    // Sizing runs after every row is filled, so wrapped codes get their full height. Word wrap was
    // turned on in preparerGrilleJournal.
    grille->resizeRowsToContents();
}

FenetreHistorique::FenetreHistorique(const QString& titre, const QList<journal::Entree>& entrees,
                                     QWidget* parent)
    : QDialog(parent)
    , m_grille(new QTableWidget(this)) {
    setObjectName(QStringLiteral("FenetreHistorique"));
    // Together with open(), the window frees itself once closed. The pointer returned by
    // afficherHistoriqueCle or afficherHistoriquePass is not valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(titre);
    // Window-modal blocks only the parent's window. open() returns at once, unlike exec().
    setWindowModality(Qt::WindowModal);
    auto* dispo = new QVBoxLayout(this);
    // The header's "most recent to oldest" depends on the caller's order, because
    // remplirGrilleJournal keeps the order it is given.
    auto* entete = new QLabel(
        entrees.isEmpty() ? QStringLiteral("Aucune programmation enregistrée pour cette clé.")
                          : QStringLiteral("%1 tentative(s) de programmation, de la plus récente "
                                           "à la plus ancienne.")
                                .arg(entrees.size()),
        this);
    dispo->addWidget(entete);
    preparerGrilleJournal(m_grille);
    m_grille->setAccessibleName(titre);
    remplirGrilleJournal(m_grille, entrees);
    dispo->addWidget(m_grille);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    boutons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Fermer"));
    // The Close button emits rejected. reject() closes the dialog, which then deletes itself.
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    dispo->addWidget(boutons);
    resize(1250, 460);
}

namespace {
FenetreHistorique* ouvrir(QWidget* parent, const QString& titre,
                          const store::Resultat<QList<journal::Entree>>& entrees) {
    // On a refused read the refusal is shown and no window is built.
    if (!entrees) {
        avertirLectureRefusee(entrees.refus());
        return nullptr;
    }
    auto* fenetre = new FenetreHistorique(titre, *entrees, parent);
    fenetre->open();
    return fenetre;
}
} // namespace

FenetreHistorique* afficherHistoriqueCle(QWidget* parent, qint32 idCle, const QString& serie) {
    // The serial is used both for the title and for the read, together with the row id.
    return ouvrir(parent, QStringLiteral("Historique de la clé ") + serie,
                  journal::historiqueCle(idCle, serie));
}

FenetreHistorique* afficherHistoriquePass(QWidget* parent, qint32 idPass, const QString& serie) {
    return ouvrir(parent, QStringLiteral("Historique de la clé pass ") + serie,
                  journal::historiquePass(idPass, serie));
}
