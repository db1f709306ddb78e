// The names under which the screens are registered with the navigation and opened by one another.
// The main window (PTV0001) and the login screen (PTV0014) are windows of their own, not listed.
#pragma once

#include <QString>

namespace ecrans {
inline const QString kListeResidences = QStringLiteral("PTV0002");
inline const QString kResidence = QStringLiteral("PTV0003");
inline const QString kPorte = QStringLiteral("PTV0004");
inline const QString kAppartement = QStringLiteral("PTV0006");
inline const QString kCle = QStringLiteral("PTV0007");
inline const QString kClesPass = QStringLiteral("PTV0008");
inline const QString kClePass = QStringLiteral("PTV0009");
inline const QString kAutorisations = QStringLiteral("PTV0010");
inline const QString kRecherche = QStringLiteral("PTV0012");
inline const QString kProgrammationLot = QStringLiteral("PTV0016");
inline const QString kSauvegarde = QStringLiteral("PTV0017");
inline const QString kMonCompte = QStringLiteral("PTV0018");
inline const QString kJournalModifs = QStringLiteral("PTV0019");
inline const QString kClesPerdues = QStringLiteral("PTV0020");
inline const QString kClesAJour = QStringLiteral("PTV0021");
} // namespace ecrans
