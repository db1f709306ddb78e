// Deletion cascades of the registry.
#include "registry/Suppressions.h"

#include "store/Requete.h"

#include <QString>

#include <utility>
#include <vector>

namespace registre {

namespace {

using Instruction = std::pair<QString, QVariantList>;

// Runs the statements in order in one transaction; false, with nothing changed, when the database
// refuses one of them.
bool executerEnsemble(const std::vector<Instruction>& instructions) {
    // The early return skips valider(), so a refused statement leaves the transaction uncommitted
    // when it goes out of scope, which is how the whole set is undone.
    store::Transaction transaction;
    for (const auto& [sql, valeurs] : instructions) {
        // Statements run strictly in order and the first refusal stops the loop, so no later
        // statement is ever tried.
        if (!store::executer(sql, valeurs))
            return false;
    }
    // A failing commit also yields false, so true means every statement ran and the commit
    // succeeded.
    return transaction.valider();
}

} // namespace

// The order matters because many statements find their rows through subqueries on Centrale,
// AutoAcces, Acces, Appart or Cage. Those tables must still hold the residence's rows when the
// dependent statements run. For example, fiches and Cles reach apartments through Appart joined to
// Cage, so they come before Appart and Cage are deleted. Autorisation is selected through
// AutoAcces rows with C2, so it comes before those rows go. Acces is deleted last but one, after
// every row that names one of its doors.
QStringList instructionsSuppressionResidence() {
    return {
        // Central units of the residence (found by IDCENTRALE) with their terminals.
        "DELETE FROM Bornier WHERE IDCENTRALE IN (SELECT ID FROM Centrale WHERE IDCENTRALE = ?)",
        "DELETE FROM Centrale WHERE IDCENTRALE = ?",
        // Authorisations used in the residence, then their door rows.
        "DELETE FROM Autorisation WHERE ID IN (SELECT IDAUTORIS FROM AutoAcces WHERE C2 = ?)",
        "DELETE FROM AutoAcces WHERE C2 = ?",
        // Rows of other tables that name one of its doors.
        "DELETE FROM AutoAcces WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
        "DELETE FROM codeclavier WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
        "DELETE FROM codeouv WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
        "DELETE FROM PassPorte WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
        "DELETE FROM passres WHERE IDRES = ?",
        "UPDATE Bornier SET IDACCES = 0 WHERE IDACCES IN (SELECT ID FROM Acces WHERE IDRES = ?)",
        // Resident cards, keys and apartments of its stairwell.
        "DELETE FROM fiches WHERE IDAPPART IN (SELECT a.ID FROM Appart a, Cage c "
        "WHERE a.IDCAGE = c.ID AND c.IDRES = ?)",
        "DELETE FROM Cles WHERE IDAPPART IN (SELECT a.ID FROM Appart a, Cage c "
        "WHERE a.IDCAGE = c.ID AND c.IDRES = ?)",
        "DELETE FROM Appart WHERE IDCAGE IN (SELECT ID FROM Cage WHERE IDRES = ?)",
        "DELETE FROM cagebornier WHERE IDCAGE IN (SELECT ID FROM Cage WHERE IDRES = ?)",
        "DELETE FROM passcage WHERE IDCAGE IN (SELECT ID FROM Cage WHERE IDRES = ?)",
        "DELETE FROM Cage WHERE IDRES = ?",
        "DELETE FROM Acces WHERE IDRES = ?",
        "DELETE FROM Residence WHERE ID = ?",
    };
}

// Every statement has exactly one placeholder, so each is bound to idRes alone.
bool supprimerResidence(qint32 idRes) {
    std::vector<Instruction> instructions;
    for (const QString& sql : instructionsSuppressionResidence())
        instructions.push_back({sql, {idRes}});
    return executerEnsemble(instructions);
}

// count(*) always yields one row; 0 is returned only when that row cannot be read.
int autorisationsDeLaPorte(qint32 idAcces) {
    store::Requete q(
        QStringLiteral("SELECT count(*) AS NbAutoAcces FROM AutoAcces WHERE IDACCES = ?"),
        {idAcces});
    return q.suivant() ? q.entier(QStringLiteral("NbAutoAcces")) : 0;
}

// The central unit is deleted by its own ID `idCentrale`, not found through the door, so the
// caller must pass the matching one. The terminal row stays with IDACCES set to 0. No statement
// here depends on another's rows, so their order is free.
bool supprimerPorte(qint32 idAcces, qint32 idCentrale) {
    const QVariantList a{idAcces};
    return executerEnsemble({
        {QStringLiteral("DELETE FROM Acces WHERE ID = ?"), a},
        {QStringLiteral("DELETE FROM AutoAcces WHERE IDACCES = ?"), a},
        {QStringLiteral("UPDATE Bornier SET IDACCES = 0 WHERE IDACCES = ?"), a},
        {QStringLiteral("DELETE FROM Centrale WHERE ID = ?"), {idCentrale}},
        {QStringLiteral("DELETE FROM PassPorte WHERE IDACCES = ?"), a},
    });
}

// Keys go before the apartment; fiches rows naming it are left as they are.
bool supprimerAppartement(qint32 idAppart) {
    const QVariantList a{idAppart};
    return executerEnsemble({
        {QStringLiteral("DELETE FROM Cles WHERE IDAPPART = ?"), a},
        {QStringLiteral("DELETE FROM Appart WHERE ID = ?"), a},
    });
}

} // namespace registre
