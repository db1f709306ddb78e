// The residence printout: a plain-text report of one residence's doors, authorisations,
// apartments and keys, and the window that shows it.
#pragma once

#include "reports/DonneesImpression.h"
#include "store/Resultat.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Layout helpers: `texte` cut to `n` characters or filled with spaces up to `n`; `n` copies of
// `c`; `texte` centred on an 80-column line (nothing added on the right).
QString Completer(const QString& texte, int n);
QString Repeter(QChar c, int n);
QString Centrer(const QString& texte);

// The report's lines for `donnees`, the data of the residence named `nomRes`, dated `date`.
QStringList LignesImpression(const DonneesImpression& donnees, const QString& nomRes,
                             const QDate& date);
// The same for residence `idRes`, read through the main connection as the logged-in manager sees
// it; the database's refusal when a read fails.
store::Resultat<QStringList> LignesImpression(qint32 idRes, const QString& nomRes,
                                              const QDate& date);

// Writes today's report into `chemin` (Windows-1252, CR LF after every line), replacing the file
// whole. False, after telling the person why, when the report could not be written.
bool ImprimerResidence(qint32 idRes, const QString& nomRes, const QString& chemin);

// Hands the report writer to F2 and the printout window to the dialogues.
void enregistrerImpression();
