// Deletion cascades of the registry.
#include "registry/Suppressions.h"

#include "store/Requete.h"

#include <QString>

#include <utility>
#include <vector>

namespace registre {

namespace {

using Instruction = std::pair<const char*, QVariantList>;

// Runs the statements in order in one transaction; false, with nothing changed, when the database
// refuses one of them.
bool executerEnsemble(const std::vector<Instruction>& instructions) {
    store::Transaction transaction;
    for (const auto& [sql, valeurs] : instructions) {
        if (!store::executer(QString::fromUtf8(sql), valeurs))
            return false;
    }
    return transaction.valider();
}

} // namespace

bool supprimerResidence(qint32 idRes) {
    const QVariantList r{idRes};
    return executerEnsemble({
        // Central units of the residence (found by IDCENTRALE) with their terminals.
        {"DELETE FROM Bornier WHERE IDCENTRALE IN (SELECT ID FROM Centrale WHERE IDCENTRALE = ?)",
         r},
        {"DELETE FROM Centrale WHERE IDCENTRALE = ?", r},
        // Authorisations used in the residence, then their door rows.
        {"DELETE FROM Autorisation WHERE ID IN (SELECT IDAUTORIS FROM AutoAcces WHERE C2 = ?)", r},
        {"DELETE FROM AutoAcces WHERE C2 = ?", r},
        // Rows of other tables that name one of its doors.
        {"DELETE FROM AutoAcces WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)", r},
        {"DELETE FROM codeclavier WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)", r},
        {"DELETE FROM codeouv WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)", r},
        {"DELETE FROM PassPorte WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)", r},
        {"DELETE FROM passres WHERE IDRES = ?", r},
        {"UPDATE Bornier SET IDACCES = 0 WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
         r},
        // Resident cards, keys and apartments of its stairwell.
        {"DELETE FROM fiches WHERE IDAPPART IN (SELECT a.ID FROM Appart a, Cage c "
         "WHERE a.IDCAGE = c.ID AND c.IDRES = ?)",
         r},
        {"DELETE FROM Cles WHERE IDAPPART IN (SELECT a.ID FROM Appart a, Cage c "
         "WHERE a.IDCAGE = c.ID AND c.IDRES = ?)",
         r},
        {"DELETE FROM Appart WHERE IDCAGE IN (SELECT ID FROM Cage WHERE IDRES = ?)", r},
        {"DELETE FROM cagebornier WHERE IDCAGE IN (SELECT ID FROM Cage WHERE IDRES = ?)", r},
        {"DELETE FROM passcage WHERE IDCAGE IN (SELECT ID FROM Cage WHERE IDRES = ?)", r},
        {"DELETE FROM Cage WHERE IDRES = ?", r},
        {"DELETE FROM Acces WHERE IDRES = ?", r},
        {"DELETE FROM Residence WHERE ID = ?", r},
    });
}

int autorisationsDeLaPorte(qint32 idAcces) {
    store::Requete q(
        QStringLiteral("SELECT count(*) AS NbAutoAcces FROM AutoAcces WHERE IDACCES = ?"),
        {idAcces});
    return q.suivant() ? q.entier(QStringLiteral("NbAutoAcces")) : 0;
}

bool supprimerPorte(qint32 idAcces, qint32 idCentrale) {
    const QVariantList a{idAcces};
    return executerEnsemble({
        {"DELETE FROM Acces WHERE ID = ?", a},
        {"DELETE FROM AutoAcces WHERE IDACCES = ?", a},
        {"UPDATE Bornier SET IDACCES = 0 WHERE IDACCES = ?", a},
        {"DELETE FROM Centrale WHERE ID = ?", {idCentrale}},
        {"DELETE FROM PassPorte WHERE IDACCES = ?", a},
    });
}

bool supprimerAppartement(qint32 idAppart) {
    const QVariantList a{idAppart};
    return executerEnsemble({
        {"DELETE FROM Cles WHERE IDAPPART = ?", a},
        {"DELETE FROM Appart WHERE ID = ?", a},
    });
}

} // namespace registre
