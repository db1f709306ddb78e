// portiva-bench-journal [--saves N] [--rows N]: in a throw-away database file, times N saves of
// a residence through the program's own save (with its change journal row) against the same
// UPDATE without it, then fills the change journal with N rows and times the opening of its screen
// (median of five). Prints the figures; no limit is checked here.
#include "registry/Residences.h"
#include "reports/PTV0019.h"
#include "shell/Declaration.h"
#include "store/Base.h"
#include "store/JournalModifs.h"
#include "store/Journaux.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

// Elapsed time in milliseconds with the sub-millisecond part kept: 1 234 567 ns gives 1.234567 ms.
double millisecondes(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The same change as the program's save, without its journal row.
bool sauverSansJournal(const registre::Residence& r) {
    // Both statements run inside one write transaction. The && chain stops at the first that
    // fails, so valider() is reached only when the check and the UPDATE both succeeded.
    store::Transaction t(store::Transaction::Verrou::Ecriture);
    return store::existe(QStringLiteral("SELECT ID FROM Residence WHERE NOM = ? AND NOT ID = ?"),
                         {r.nom, r.id})
               .ok() &&
           store::modifierLigne(
               QStringLiteral("UPDATE Residence SET NOM = ?, ADR = ?, ADR2 = ?, "
                              "CP = ?, VILLE = ?, COMMENTS = ? WHERE ID = ?"),
               {r.nom, r.adresse, r.adresse2, r.codePostal, r.ville, r.commentaires, r.id})
               .ok() &&
           t.valider();
}

// Adds `n` chained change rows in one transaction.
bool remplirJournal(int n, qint32 idRes) {
    // All n rows go into one write transaction with a single valider() at the end. A failing exec
    // returns false before it is reached.
    store::Transaction t(store::Transaction::Verrou::Ecriture);
    // The statement is prepared once, and its six placeholders are bound anew for each row.
    QSqlQuery q(store::base());
    if (!q.prepare(QStringLiteral("INSERT INTO JournalModifs (DATEHEURE, IDGEST, GESTIONNAIRE, "
                                  "POSTE, ACTION, OBJET, IDOBJET, IDRES, NOM, VALEURS, HASH) "
                                  "VALUES (?, 1, 'bench', 'poste', 'MODIFICATION', 'RESIDENCE', ?, "
                                  "?, ?, ?, ?)")))
        return false;
    // The chain continues from the last hash already stored in the table, or from an empty hash
    // when the table has none.
    auto precedente = store::journaux::derniereEmpreinte(QStringLiteral("JournalModifs"));
    QString empreinte = precedente ? *precedente : QString();
    // Rows are 30 s apart from a fixed start: row 0 at 08:00:00, row 3 at 08:01:30.
    const QDateTime debut(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < n; ++i) {
        const QString date = debut.addSecs(i * 30).toString(Qt::ISODateWithMs);
        const QString nom = QStringLiteral("Résidence %1").arg(i % 300);
        const QString valeurs = QStringLiteral("[[\"VILLE\",\"Lyon\",\"Lille %1\"]]").arg(i);
        // Odd rows go to the timed residence and even ones spread over 300 other ids: i = 3 gives
        // idRes, i = 4 gives 1004.
        const qint32 res = i % 2 ? idRes : 1000 + i % 300;
        // Each row's hash covers the previous hash and every column value. That includes IDGEST,
        // GESTIONNAIRE, POSTE, ACTION and OBJET, which the SQL writes as literals, so these values
        // must stay equal to those literals for the chain to check.
        empreinte = store::journaux::empreinteLigne(
            QStringLiteral("JournalModifs"), empreinte,
            {{QStringLiteral("DATEHEURE"), date},
             {QStringLiteral("IDGEST"), 1},
             {QStringLiteral("GESTIONNAIRE"), QStringLiteral("bench")},
             {QStringLiteral("POSTE"), QStringLiteral("poste")},
             {QStringLiteral("ACTION"), QStringLiteral("MODIFICATION")},
             {QStringLiteral("OBJET"), QStringLiteral("RESIDENCE")},
             {QStringLiteral("IDOBJET"), res},
             {QStringLiteral("IDRES"), res},
             {QStringLiteral("NOM"), nom},
             {QStringLiteral("VALEURS"), valeurs}});
        // The bind order follows the placeholders: DATEHEURE, IDOBJET, IDRES, NOM, VALEURS, HASH.
        for (const QVariant& v : QVariantList{date, res, res, nom, valeurs, empreinte})
            q.addBindValue(v);
        if (!q.exec())
            return false;
    }
    return t.valider();
}

} // namespace

int main(int argc, char* argv[]) {
    // Keeps a platform chosen by the environment; otherwise uses offscreen, so the screen can open
    // without a display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({QStringLiteral("saves"), QStringLiteral("saves timed (500)"),
                       QStringLiteral("N"), QStringLiteral("500")});
    options.addOption({QStringLiteral("rows"), QStringLiteral("change rows (100000)"),
                       QStringLiteral("N"), QStringLiteral("100000")});
    options.process(app);
    // At least one save, because the totals are divided by this count. A non-numeric value reads
    // as 0, giving 1 save or 0 rows.
    const int sauvegardes = std::max(1, options.value(QStringLiteral("saves")).toInt());
    const int lignes = std::max(0, options.value(QStringLiteral("rows")).toInt());
    QTextStream sortie(stdout);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("bench.mdb"));
    // The schema is created in a fresh file inside the temporary folder, which is removed when the
    // program ends.
    if (!store::schema::creerOuMettreAJourFichier(chemin) || !store::ouvrirBase(chemin, {})) {
        sortie << "cannot make " << chemin << "\n";
        return 1;
    }
    // Change rows written by the program's own save carry this author.
    store::modifs::definirAuteur(1, QStringLiteral("bench"));
    auto creee = registre::creerResidence(1, {0, QStringLiteral("Bench"), {}, {}, {}, {}, {}});
    if (!creee) {
        sortie << creee.erreur() << "\n";
        return 1;
    }
    registre::Residence r{creee->id, QStringLiteral("Bench"), QStringLiteral("1 rue"), {}, {}, {},
                          {}};
    double avec = 0;
    double sans = 0;
    // Each pass sets a new town before each of the two saves, so both the journaled and the plain
    // save really change the row. Any failing save ends the program with status 1.
    for (int i = 0; i < sauvegardes; ++i) {
        r.ville = QStringLiteral("Ville %1").arg(i);
        QElapsedTimer t;
        t.start();
        if (!registre::modifierResidence(r))
            return 1;
        avec += millisecondes(t);
        r.ville = QStringLiteral("Autre %1").arg(i);
        t.restart();
        if (!sauverSansJournal(r))
            return 1;
        sans += millisecondes(t);
    }
    sortie << QStringLiteral("save of a residence: %1 ms with its change row, %2 ms without "
                             "(journal adds %3 ms), mean of %4\n")
                  .arg(avec / sauvegardes, 0, 'f', 3)
                  .arg(sans / sauvegardes, 0, 'f', 3)
                  .arg((avec - sans) / sauvegardes, 0, 'f', 3)
                  .arg(sauvegardes);

    if (!remplirJournal(lignes, r.id)) {
        sortie << "cannot fill the journal\n";
        return 1;
    }
    // The journal screen below is opened with manager id 1, the IDGEST that the filled rows carry.
    etat().IdGest = 1;
    QList<double> ouvertures;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        // A new screen is built each pass and destroyed at the end of it. processEvents lets the
        // events posted by show() run inside the timing.
        PTV0019 ecran;
        ecran.show();
        QApplication::processEvents();
        ouvertures << millisecondes(t);
    }
    // Once sorted, index 2 of the five timings is their median.
    std::sort(ouvertures.begin(), ouvertures.end());
    sortie << QStringLiteral("change journal screen opened in %1 ms (median of 5) over %2 rows\n")
                  .arg(ouvertures.at(2), 0, 'f', 2)
                  .arg(lignes);
    // Prints -1 rows when the check gives no result, and yes only when it gives one that holds.
    const auto v = store::journaux::verifier(QStringLiteral("JournalModifs"));
    sortie << QStringLiteral("chain of %1 rows checked whole: %2\n")
                  .arg(v ? v->lignes : -1)
                  .arg(v && *v ? QStringLiteral("yes") : QStringLiteral("NO"));
    store::fermerBase();
    return 0;
}
