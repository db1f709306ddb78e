// How the screens show the journal of key programming: a grid of attempts, newest first, with the
// outcome coloured so that it reads at a glance and the codes written and found; and the history
// window of one key that the key screens' "Historique" button opens.
#pragma once

#include "keys/Journal.h"

#include <QDialog>

class QTableWidget;

// Columns of the journal grid.
enum ColonneJournal {
    kColonneJournalDate,
    kColonneJournalResultat,
    kColonneJournalSerie,
    kColonneJournalType,
    kColonneJournalEcran,
    kColonneJournalGestionnaire,
    kColonneJournalAutorisation,
    kColonneJournalCodes,
    kColonneJournalCodesAvant,
    kColonneJournalRemplacee,
    kNombreColonnesJournal
};

void preparerGrilleJournal(QTableWidget* grille);
// One row per entry, in the order given; dates in local time.
void remplirGrilleJournal(QTableWidget* grille, const QList<journal::Entree>& entrees);

// The history of one key in a window of its own, over `parent` (window-modal, returns at once).
class FenetreHistorique : public QDialog {
    Q_OBJECT
public:
    FenetreHistorique(const QString& titre, const QList<journal::Entree>& entrees, QWidget* parent);
    QTableWidget* grille() const { return m_grille; }

private:
    QTableWidget* m_grille;
};

// Reads the history of a resident's key (`Cles` row `idCle`, serial `serie`) or of a pass key
// and opens its window; a refused read is shown and opens nothing. Gives the window, or null.
FenetreHistorique* afficherHistoriqueCle(QWidget* parent, qint32 idCle, const QString& serie);
FenetreHistorique* afficherHistoriquePass(QWidget* parent, qint32 idPass, const QString& serie);
