// portiva-bench-registre: opens the registry screens on a large database and deletes residences,
// timing each against its floor: the same statements run bare on SQLite, reading every column of
// every row (or deleting the same rows) with nothing else around them. Then the key search: its
// opening with every key listed (the first rows and the count shown), the whole list in, a
// keystroke or filter change up to the updated count and first rows painted, and the scroll to the
// last row. With --serveur the same screens read a server's database, filled from the file first;
// the floors are bare SQLite, so there they are not measured.
#include "GenerateurBase.h"
#include "OutilsBench.h"

#include "keys/Journal.h"
#include "keys/VueJournal.h"

#include "registry/Ecrans.h"
#include "registry/Residences.h"
#include "reports/Ecrans.h"
#include "reports/PTV0012.h"
#include "reports/RechercheCles.h"
#include "reports/ResultatsRecherche.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/PTV0001.h"
#include "store/Base.h"
#include "store/CopieBase.h"
#include "store/Emplacement.h"
#include "store/Requete.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using bench::chronometrer;
using bench::entier;
using bench::mediane;
using bench::minimum;

// Both streams sit at file scope, so every helper and main write to the same stdout and stderr:
// results go to sortie and failures to erreurs.
QTextStream sortie(stdout);
QTextStream erreurs(stderr);

// Deletion questions answered OK, without a window.
class DialoguesBanc : public DialoguesQt {
public:
    // Every message gets Ok, whatever its icon or buttons, so a deletion's confirmation goes on at
    // once instead of waiting on a window; main installs this for the whole run.
    Reponse message(const QString&, Icone, Boutons) override { return Reponse::Ok; }
};

// Bare SQLite on the same file.
class Brut {
public:
    // The flags hold no create flag, so the file must already exist. On failure the handle is set
    // back to null and ok() reports false.
    explicit Brut(const QString& chemin) {
        if (sqlite3_open_v2(chemin.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            m_db = nullptr;
    }
    // sqlite3_close takes a null handle as a no-op, so a failed open is also closed without harm.
    ~Brut() { sqlite3_close(m_db); }
    bool ok() const { return m_db; }

    // Runs `sql` with `id` bound to each placeholder and reads every column of every row.
    int executer(const char* sql, qint64 id) {
        sqlite3_stmt* st = nullptr;
        // The statement is prepared again at every call, so the floor includes its preparation, as
        // a statement run fresh each time would. A refused statement is reported and returns -1.
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            erreurs << "bare statement refused: " << sql << "\n";
            return -1;
        }
        // Placeholders are numbered from 1, and every one gets the same id; a statement whose two
        // placeholders both compare with the manager would bind it twice.
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
            sqlite3_bind_int64(st, i, id);
        int lignes = 0;
        // The loop stops at the first result that is not a row, errors included, so the count is
        // the number of rows read until then.
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Asking for each value as text makes SQLite fetch and convert every column of the
            // row, as a screen reading it would; the sizes are summed into m_octets.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                m_octets +=
                    sqlite3_column_bytes(st, c) + int(sqlite3_column_text(st, c) != nullptr);
            ++lignes;
        }
        sqlite3_finalize(st);
        return lignes;
    }
    // Runs a statement without parameters, ignoring rows and result; it wraps the deletion floor
    // in BEGIN and COMMIT.
    void executer(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
    // Running total of the bytes read by every bound statement over the whole run.
    qint64 m_octets = 0;
};

// One line of the report: for each kept round, one time for the screen, one for the empty screen
// and one for the floor. On a server plancher stays empty and prints as "-".
struct Mesure {
    QString quoi;
    std::vector<double> ecran;    // ms
    std::vector<double> vide;     // the same screen with nothing to read: the form's own cost
    std::vector<double> plancher; // bare statements
};

// Every measure taken, in order.
std::vector<Mesure>& mesures() {
    // A function-local static, so mesurerHistoriques, mesurerRecherche and main all add to one
    // list; the report prints it in the order the measures were pushed.
    static std::vector<Mesure> m;
    return m;
}

// Opens screen `nom` in the main window, with its layout and first paint.
double ouvrirEcran(const QString& nom) {
    // Open screens are closed and their deferred deletions run before the timing starts, so the
    // previous screen's destruction is not counted. The timed part is the opening plus one turn of
    // the event loop, where the layout and first paint happen.
    Navigation::instance().fermerEcrans();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return chronometrer([&] {
        Navigation::instance().ouvrir(nom);
        QCoreApplication::processEvents();
    });
}

using Mesureur =
    std::function<void(const QString& quoi, const std::function<double()>& ecran,
                       const std::function<double()>& vide, const std::function<void()>& plancher)>;

// The search as one statement run at each change would be, ordered, with `filtre` (the bench's
// own SQL text) added: the floor of a search done in the database.
QByteArray rechercheSql(const char* filtre) {
    // The joins follow key, apartment, cage, residence. The filter is appended right after
    // "r.IDGEST = ?", so it must be empty or start with AND: "AND k.COULEUR = '3'" gives "...
    // WHERE r.IDGEST = ? AND k.COULEUR = '3' ORDER BY ...".
    return QByteArray("SELECT k.ID, k.IDAPPART, k.SERIALGRAVE, k.COULEUR, r.NOM, c.NOM, a.NOM "
                      "FROM Cles k JOIN Appart a ON a.ID = k.IDAPPART JOIN Cage c ON "
                      "c.ID = a.IDCAGE JOIN Residence r ON r.ID = c.IDRES WHERE r.IDGEST = ? ") +
           filtre + " ORDER BY k.SERIALGRAVE DESC, r.NOM, c.NOM, a.NOM";
}

// A key typed into `champ` as the keyboard sends it, up to the repaint of the screen.
double taper(QWidget* champ, int touche, const QString& texte) {
    // Press and release are sent synchronously to the field, then processEvents runs what they
    // queued (the filtering and the repaint) inside the timing.
    return chronometrer([&] {
        QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier, texte);
        QCoreApplication::sendEvent(champ, &appui);
        QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier, texte);
        QCoreApplication::sendEvent(champ, &relache);
        QCoreApplication::processEvents();
    });
}

// The search screen in the main window, and the same screen of a manager without keys on its
// own: the second gives what the form costs whatever the data.
struct EcransRecherche {
    // plein belongs to Navigation, which deletes it when it closes its screens; the QPointer then
    // becomes null. vide belongs to this struct and is destroyed at the end of mesurerRecherche.
    QPointer<Ecran> plein;
    std::unique_ptr<Ecran> vide;

    // Looks the widget up by its object name among all children of the screen, at any depth.
    template <typename T> T* dans(Ecran* e, const char* nom) const {
        return e->findChild<T*>(QLatin1String(nom));
    }
};

void mesurerRecherche(const Mesureur& mesurer, Brut& brut, qint32 idGest, qint32 grande) {
    // The screens read the manager and the other ids from this shared state when they open, so
    // every timed call sets the id it needs first.
    Declaration& d = etat();
    // Counts every key in the table, whatever its manager; it serves only in the label.
    const int cles = entier(QStringLiteral("SELECT count(*) FROM Cles"));
    // The whole-list floor: cages, apartments and keys of the manager, then the residences with
    // their cages in the list's order, each bound to idGest.
    const char* lectures[] = {
        "SELECT c.ID, c.NOM, r.ID, r.NOM FROM Cage c JOIN Residence r ON r.ID = c.IDRES "
        "WHERE r.IDGEST = ?",
        "SELECT a.ID, a.IDCAGE, a.NOM FROM Appart a JOIN Cage c ON c.ID = a.IDCAGE "
        "JOIN Residence r ON r.ID = c.IDRES WHERE r.IDGEST = ?",
        "SELECT k.ID, k.IDAPPART, k.SERIALGRAVE, k.COULEUR FROM Cles k JOIN Appart a ON "
        "a.ID = k.IDAPPART JOIN Cage c ON c.ID = a.IDCAGE JOIN Residence r ON r.ID = c.IDRES "
        "WHERE r.IDGEST = ?",
        "SELECT r.ID, r.NOM, c.ID, c.NOM FROM Residence r LEFT JOIN Cage c ON c.IDRES = r.ID "
        "WHERE r.IDGEST = ? ORDER BY r.NOM, r.ID, c.NOM, c.ID",
    };
    const auto plancherLecture = [&] {
        for (const char* sql : lectures)
            brut.executer(sql, idGest);
    };
    // What the opening reads before the screen shows: the residences, the first keys in serial
    // order, the number of keys (counted up to the keys read at once, plus one) and the places of
    // those first keys (found here through a subquery rather than the list of their apartments the
    // program binds).
    const char* premieres[] = {
        lectures[3],
        "SELECT k.ID, k.IDAPPART, k.SERIALGRAVE, k.COULEUR FROM Cles k WHERE EXISTS (SELECT 1 "
        "FROM Appart a JOIN Cage c ON c.ID = a.IDCAGE JOIN Residence r ON r.ID = c.IDRES WHERE "
        "a.ID = k.IDAPPART AND r.IDGEST = ?) ORDER BY k.SERIALGRAVE DESC LIMIT 100",
        "SELECT count(*) FROM (SELECT 1 FROM Cles k JOIN Appart a ON a.ID = k.IDAPPART JOIN "
        "Cage c ON c.ID = a.IDCAGE JOIN Residence r ON r.ID = c.IDRES WHERE r.IDGEST = ? "
        "LIMIT 5001) t",
        "SELECT a.ID, a.NOM, c.ID, c.NOM, r.ID, r.NOM FROM Appart a JOIN Cage c ON "
        "c.ID = a.IDCAGE JOIN Residence r ON r.ID = c.IDRES WHERE a.ID IN (SELECT IDAPPART FROM "
        "Cles ORDER BY SERIALGRAVE DESC LIMIT 100)",
    };
    const auto plancherPremieres = [&] {
        for (const char* sql : premieres)
            brut.executer(sql, idGest);
    };
    // Both cases open the same screen; only the manager in the shared state differs, idGest for
    // the full list and 0 for the empty form.
    mesurer(
        QStringLiteral("key search opening (%1 keys)").arg(cles),
        [&] {
            // Must be set again at each round, since the empty case just before left it at 0.
            d.IdGest = idGest;
            return ouvrirEcran(QStringLiteral("PTV0012"));
        },
        [&] {
            d.IdGest = 0;
            return ouvrirEcran(QStringLiteral("PTV0012"));
        },
        plancherPremieres);
    // A read of the data module, for the manager and for one without keys.
    const auto module = [&](const QString& quoi, const auto& lireCles,
                            const std::function<void()>& plancher) {
        // One manager's read: residences and cages, then the keys read by the function given,
        // timed together.
        const auto pour = [&](qint32 gestionnaire) {
            return chronometrer([&] {
                recherche::lireResidencesCages(gestionnaire);
                lireCles(gestionnaire);
            });
        };
        mesurer(
            quoi, [&] { return pour(idGest); }, [&] { return pour(0); }, plancher);
    };
    module(
        QStringLiteral("  of which the first rows and the count (data module)"),
        [](qint32 g) { recherche::lirePremieresCles(g); }, plancherPremieres);
    // The rest of the list is read a slice at each turn of the event loop, after the first paint;
    // the longest turn is how long a key typed meanwhile may wait.
    double plusLongTour = 0;
    // Opens the search afresh and turns the event loop until the screen reports no reading in
    // progress, timing the whole and each turn apart. plusLongTour is reset at each call, so it
    // holds the longest turn of the last call only.
    const auto jusquALaListe = [&](qint32 gestionnaire) {
        d.IdGest = gestionnaire;
        Navigation::instance().fermerEcrans();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        plusLongTour = 0;
        return chronometrer([&] {
            auto* ecran =
                qobject_cast<PTV0012*>(Navigation::instance().ouvrir(QStringLiteral("PTV0012")));
            QCoreApplication::processEvents();
            // A null screen skips the loop, and then only the first turn is counted.
            while (ecran && ecran->lectureEnCours())
                plusLongTour =
                    std::max(plusLongTour, chronometrer([] { QCoreApplication::processEvents(); }));
        });
    };
    mesurer(
        QStringLiteral("whole list in (opening, then the rest read)"),
        [&] { return jusquALaListe(idGest); }, [&] { return jusquALaListe(0); }, plancherLecture);
    // A fresh full load whose result is the longest turn, not the total; the empty case returns 0,
    // so the data column equals the turn.
    mesurer(
        QStringLiteral("  longest turn of the event loop meanwhile"),
        [&] {
            jusquALaListe(idGest);
            return plusLongTour;
        },
        [] { return 0.0; }, [] {});
    module(
        QStringLiteral("  of which the whole list read at once (data module)"),
        [](qint32 g) { recherche::lireClesGestionnaire(g); }, plancherLecture);

    EcransRecherche e;
    // The empty screen is built while the manager is 0, then the manager is set back before the
    // main window's screen opens, so each screen is built for its own manager.
    d.IdGest = 0;
    e.vide = std::make_unique<PTV0012>();
    // Shown at a window's size, so the form lays itself out and paints like the one in the main
    // window.
    e.vide->resize(940, 700);
    e.vide->show();
    d.IdGest = idGest;
    Navigation::instance().fermerEcrans();
    e.plein = Navigation::instance().ouvrir(QStringLiteral("PTV0012"));
    QCoreApplication::processEvents();
    // Waits until the whole list is read, so the keystrokes below filter every key and not only
    // the first rows.
    while (e.plein && static_cast<PTV0012*>(e.plein.data())->lectureEnCours())
        QCoreApplication::processEvents();
    // The count shown in the result field; the labels report it as "-> N rows".
    const auto lignes = [&] { return e.dans<QLineEdit>(e.plein, "TxtResult")->text(); };

    // Each keystroke from a given text, timed up to the repaint.
    const auto frappe = [&](const QString& quoi, const char* nomChamp, const QString& avant,
                            int touche, const QString& texte, const char* filtreSql) {
        // The starting text is set and its events run untimed, so only the keystroke from that
        // text is timed on each screen.
        const auto sur = [&](Ecran* ecran) {
            auto* champ = e.dans<QLineEdit>(ecran, nomChamp);
            champ->setText(avant);
            QCoreApplication::processEvents();
            const double ms = taper(champ, touche, texte);
            return ms;
        };
        QString resultat;
        mesurer(
            quoi,
            [&] {
                const double ms = sur(e.plein);
                resultat = lignes();
                return ms;
            },
            [&] { return sur(e.vide.get()); },
            [&] { brut.executer(rechercheSql(filtreSql).constData(), idGest); });
        // Appended to the measure just pushed, with the count left on the full screen after its
        // last round.
        mesures().back().quoi += QStringLiteral(" -> %1 rows").arg(resultat);
        // Both fields are cleared, so the next keystroke starts from an empty filter on both
        // screens.
        e.dans<QLineEdit>(e.plein, nomChamp)->clear();
        e.dans<QLineEdit>(e.vide.get(), nomChamp)->clear();
    };
    // Each floor filter is a case-insensitive substring test on the same column: after "A" then
    // '1' the field holds "A1" and the floor looks for 'a1'; the backspace from "A" empties the
    // field and the floor takes no filter, the whole list.
    frappe(QStringLiteral("key 'A' in the apartment field"), "TxtAppart", {}, Qt::Key_A,
           QStringLiteral("A"), "AND instr(lower(a.NOM), 'a') > 0");
    frappe(QStringLiteral("key '1' after 'A' (apartment)"), "TxtAppart", QStringLiteral("A"),
           Qt::Key_1, QStringLiteral("1"), "AND instr(lower(a.NOM), 'a1') > 0");
    frappe(QStringLiteral("backspace to an empty apartment"), "TxtAppart", QStringLiteral("A"),
           Qt::Key_Backspace, {}, "");
    frappe(QStringLiteral("key '1' in the serial field"), "TxtNom_Serie", {}, Qt::Key_1,
           QStringLiteral("1"), "AND instr(lower(k.SERIALGRAVE), '1') > 0");
    frappe(QStringLiteral("key 'F' after '1A' (serial)"), "TxtNom_Serie", QStringLiteral("1A"),
           Qt::Key_F, QStringLiteral("F"), "AND instr(lower(k.SERIALGRAVE), '1af') > 0");

    // A choice in a list, from the no-filter entry.
    const auto choix = [&](const QString& quoi, const char* nomListe, int entreePleine,
                           const char* filtreSql) {
        // The list is reset to its first entry untimed; the timing covers only the change to the
        // entry asked for, clamped to the last entry: asking for 4 in a list of 3 entries picks 2.
        const auto sur = [&](Ecran* ecran, int entree) {
            auto* liste = e.dans<QComboBox>(ecran, nomListe);
            liste->setCurrentIndex(0);
            QCoreApplication::processEvents();
            return chronometrer([&] {
                liste->setCurrentIndex(qMin(entree, liste->count() - 1));
                QCoreApplication::processEvents();
            });
        };
        QString resultat;
        mesurer(
            quoi,
            [&] {
                const double ms = sur(e.plein, entreePleine);
                resultat = lignes();
                return ms;
            },
            [&] { return sur(e.vide.get(), entreePleine); },
            [&] { brut.executer(rechercheSql(filtreSql).constData(), idGest); });
        mesures().back().quoi += QStringLiteral(" -> %1 rows").arg(resultat);
        // Only the full screen is reset here; the empty one is reset at the start of its next
        // choice.
        e.dans<QComboBox>(e.plein, nomListe)->setCurrentIndex(0);
    };
    auto* residences = e.dans<QComboBox>(e.plein, "CmbRes");
    // The entry whose text is the name of the largest residence, found in the full screen's
    // residence list.
    const int entreeGrande = residences->findText(registre::NomResidence(grande).valeur());
    // The floor selects that residence by its id: for id 42 the filter is "AND r.ID = 42".
    const QByteArray filtreGrande = "AND r.ID = " + QByteArray::number(grande);
    choix(QStringLiteral("largest residence chosen"), "CmbRes", entreeGrande,
          filtreGrande.constData());
    choix(QStringLiteral("colour chosen"), "CmbCouleur", 4, "AND k.COULEUR = '3'");

    // The filter alone, without the view: the query's share of a keystroke.
    auto* modele =
        qobject_cast<ResultatsRecherche*>(e.dans<QTableView>(e.plein, "MsgResult")->model());
    const ResultatsRecherche* modeleVide =
        qobject_cast<ResultatsRecherche*>(e.dans<QTableView>(e.vide.get(), "MsgResult")->model());
    // The two texts are "A" and the empty text, which the label shows as ''.
    for (const QString& texte : {QStringLiteral("A"), QString()}) {
        recherche::Filtres f;
        f.appart = texte;
        mesurer(
            QStringLiteral("  filter alone: apartment '%1'").arg(texte),
            [&] { return chronometrer([&] { recherche::filtrer(modele->cles(), f); }); },
            [&] { return chronometrer([&] { recherche::filtrer(modeleVide->cles(), f); }); },
            [] {});
    }

    // Scrolling from the first row to the last of the unfiltered list.
    mesurer(
        QStringLiteral("scroll to the last of %1 rows").arg(lignes()),
        [&] {
            auto* grille = e.dans<QTableView>(e.plein, "MsgResult");
            // Back at the top untimed; the timed part is the jump to the scroll bar's maximum and
            // the event turn that paints the last rows.
            grille->scrollToTop();
            QCoreApplication::processEvents();
            return chronometrer([&] {
                grille->verticalScrollBar()->setValue(grille->verticalScrollBar()->maximum());
                QCoreApplication::processEvents();
            });
        },
        [] { return 0.0; }, [] {});
    // The empty screen goes before returning; the full one stays with Navigation.
    e.vide.reset();
}

// Copies the database file `chemin` into the server database `uri`, which must be empty, and
// names it in `emplacement`: the screens then read the server.
bool remplirServeur(const QString& uri, const QString& chemin, store::Emplacement* emplacement) {
    // Built from the argument; anything that does not name a server is refused before any copy
    // starts.
    const store::Emplacement cible = store::Emplacement::depuisArgument(uri);
    if (!cible.estServeur()) {
        erreurs << "--serveur: not a server URI (postgresql://...): " << uri << "\n";
        return false;
    }
    QString erreur;
    store::IssueCopie issue = store::IssueCopie::Echec;
    // The time of the whole copy is only printed; it enters no measure.
    const double ms = chronometrer(
        [&] { issue = store::copierBase(store::Emplacement::fichier(chemin), cible, &erreur); });
    if (issue != store::IssueCopie::Reussie) {
        erreurs << "cannot copy the database to " << cible.description() << ": " << erreur << "\n";
        return false;
    }
    sortie << "database copied to " << cible.description() << " in " << qRound(ms) << " ms\n";
    *emplacement = cible;
    return true;
}

} // namespace

// The journal of key programming: a key's history window and an apartment's history grid, each
// read and painted, against the bare read of the same journal rows.
void mesurerHistoriques(const Mesureur& mesurer, Brut& brut, qint32 appart) {
    // The apartment's first key by ID; when the apartment has no key, neither history is measured.
    store::Requete q(QStringLiteral("SELECT ID, SERIALGRAVE FROM Cles WHERE IDAPPART = ? "
                                    "ORDER BY ID LIMIT 1"),
                     {appart});
    if (!q.suivant())
        return;
    const qint32 idCle = q.entier(QStringLiteral("ID"));
    const QString serie = q.texte(QStringLiteral("SERIALGRAVE"));
    // Every journal row in the table, whatever its key; it serves only in the label.
    const int lignes = entier(QStringLiteral("SELECT count(*) FROM JournalCles"));
    // The main window, opened before this is called, is the parent of the history windows.
    QWidget* fenetre = QApplication::activeWindow();
    // Opening, one event turn and a synchronous repaint of the grid are timed, and so is the
    // window's deletion, since it sits inside the timing.
    const auto ouvrirHistorique = [&](qint32 id, const QString& s) {
        return chronometrer([&] {
            FenetreHistorique* h = afficherHistoriqueCle(fenetre, id, s);
            QCoreApplication::processEvents();
            if (h)
                h->grille()->repaint();
            delete h;
        });
    };
    mesurer(
        QStringLiteral("key history window (%1 journal rows in the database)").arg(lignes),
        [&] { return ouvrirHistorique(idCle, serie); },
        [&] { return ouvrirHistorique(0, QStringLiteral("--------")); },
        [&] {
            brut.executer("SELECT * FROM JournalCles WHERE IDCLE = ? ORDER BY ID DESC", idCle);
        });
    // One grid, set up and shown once, is refilled at every round, so its creation stays out of
    // the timing.
    QTableWidget grille;
    preparerGrilleJournal(&grille);
    grille.resize(1000, 300);
    grille.show();
    const auto historiqueAppart = [&](qint32 id) {
        return chronometrer([&] {
            const auto entrees = journal::historiqueAppartement(id);
            // When no history comes back the grid is filled with an empty list, so the previous
            // rows go.
            remplirGrilleJournal(&grille, entrees ? *entrees : QList<journal::Entree>());
            grille.repaint();
        });
    };
    mesurer(
        QStringLiteral("apartment history (%1 rows)")
            .arg(entier(QStringLiteral("SELECT count(*) FROM JournalCles WHERE IDAPPART = ?"),
                        {appart})),
        [&] { return historiqueAppart(appart); }, [&] { return historiqueAppart(0); },
        [&] {
            brut.executer("SELECT * FROM JournalCles WHERE IDAPPART = ? ORDER BY ID DESC", appart);
        });
}

int main(int argc, char* argv[]) {
    // Without a platform chosen, the offscreen one is used so the run needs no display; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Times the registry screens on a large database against bare SQLite statements, or on "
        "a server's database (--serveur) without those floors."));
    options.addHelpOption();
    options.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("a database from portiva-genbase (copied; default: one is built)"),
        "[FILE]");
    const QCommandLineOption tours(QStringLiteral("tours"), QStringLiteral("rounds (21)"),
                                   QStringLiteral("N"), QStringLiteral("21"));
    options.addOption(tours);
    const QCommandLineOption rechercheSeule(
        QStringLiteral("recherche-seule"),
        QStringLiteral("times the key search only (large databases: the registry's deletions "
                       "take long there)"));
    options.addOption(rechercheSeule);
    const QCommandLineOption capture(
        QStringLiteral("capture"),
        QStringLiteral("saves a picture of the main window with the key search open"),
        QStringLiteral("PNG"));
    options.addOption(capture);
    const QCommandLineOption serveur(
        QStringLiteral("serveur"),
        QStringLiteral("times the screens on the empty server database URI "
                       "(postgresql://USER@HOST:PORT/DB), filled first with a copy of FILE; the "
                       "bare SQLite floors are not measured there"),
        QStringLiteral("URI"));
    options.addOption(serveur);
    options.process(application);
    // At least 3 rounds; a value that is not a number reads as 0 and so gives 3.
    const int nombreTours = qMax(3, options.value(tours).toInt());

    // Work happens on a copy in a temporary directory, removed at exit, so the deletions below
    // never touch the file given.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("base.mdb"));
    if (!options.positionalArguments().isEmpty()) {
        if (!QFile::copy(options.positionalArguments().constFirst(), chemin)) {
            erreurs << "cannot copy " << options.positionalArguments().constFirst() << "\n";
            return 1;
        }
    } else {
        QString erreur;
        const double ms = chronometrer([&] {
            // Default sizes, with "bench" as login and password. The build time is printed only
            // once it succeeded.
            if (!genererRegistre(chemin, TailleRegistre(), QStringLiteral("bench"),
                                 QStringLiteral("bench"), nullptr, &erreur))
                erreurs << "portiva-bench-registre: " << erreur << "\n";
        });
        // Failure is judged on the error text, which the generator fills when it fails.
        if (!erreur.isEmpty())
            return 1;
        sortie << "database built in " << qRound(ms) << " ms\n";
    }
    definirDossierApplication(dossier.path());
    const bool surServeur = options.isSet(serveur);
    // The file by default; remplirServeur replaces it by the server only once the copy succeeded.
    store::Emplacement emplacement = store::Emplacement::fichier(chemin);
    if (surServeur && !remplirServeur(options.value(serveur), chemin, &emplacement))
        return 1;
    // Whichever place is chosen, the screens and data module read it from here on.
    if (const store::Diagnostic d = store::ouvrirBase(emplacement, QString()); !d) {
        erreurs << "cannot open the database " << emplacement.description() << ": " << d.detail
                << "\n";
        return 1;
    }
    // Bare SQLite always opens the local file; on a server its floors are not run.
    Brut brut(chemin);
    if (!brut.ok()) {
        erreurs << "cannot open the database with SQLite\n";
        return 1;
    }
    // Installed for the whole run and removed at the end, before this object is destroyed.
    DialoguesBanc reponses;
    installerDialogues(&reponses);

    // The largest residence, one of its doors and one of its apartments with keys.
    Declaration& d = etat();
    // The manager with the lowest ID.
    const qint32 idGest = entier(QStringLiteral("SELECT ID FROM Gestionnaire ORDER BY ID LIMIT 1"));
    d.IdGest = idGest;
    // The cage with the most apartments; its residence is the one the measures call the largest.
    d.IdCage = entier(QStringLiteral("SELECT IDCAGE FROM Appart GROUP BY IDCAGE "
                                     "ORDER BY count(*) DESC LIMIT 1"));
    d.IdRes = entier(QStringLiteral("SELECT IDRES FROM Cage WHERE ID = ?"), {d.IdCage});
    const qint32 porte = entier(
        QStringLiteral("SELECT ID FROM Acces WHERE IDRES = ? ORDER BY ID LIMIT 1"), {d.IdRes});
    // The lowest-ID apartment of that cage that has at least one key, through the join; 0 when
    // none has.
    const qint32 appart =
        entier(QStringLiteral("SELECT IDAPPART FROM Cles c, Appart a WHERE c.IDAPPART = a.ID "
                              "AND a.IDCAGE = ? ORDER BY a.ID LIMIT 1"),
               {d.IdCage});
    const int apparts =
        entier(QStringLiteral("SELECT count(*) FROM Appart WHERE IDCAGE = ?"), {d.IdCage});
    const int residences = entier(QStringLiteral("SELECT count(*) FROM Residence"));
    d.NomRes = registre::NomResidence(d.IdRes).valeur();
    // Kept apart because the measures below overwrite d.IdRes and d.IdCage with 0 or with the
    // residences they delete.
    const qint32 grande = d.IdRes;
    const qint32 grandeCage = d.IdCage;
    sortie << residences << " residences, " << entier(QStringLiteral("SELECT count(*) FROM Acces"))
           << " doors, " << entier(QStringLiteral("SELECT count(*) FROM Appart")) << " apartments, "
           << entier(QStringLiteral("SELECT count(*) FROM Cles")) << " keys\n";

    // Screens must be registered before the main window opens and before any of them is opened by
    // name.
    enregistrerEcransRegistry();
    enregistrerEcransReports();
    PTV0001::ouvrir();
    QCoreApplication::processEvents();

    // Each round runs screen, empty screen and floor, in that order; with --tours 21 there are 23
    // rounds and the last 21 are kept. On a server the floor is never run, so plancher stays
    // empty.
    const auto mesurer = [&](const QString& quoi, const std::function<double()>& ecran,
                             const std::function<double()>& vide,
                             const std::function<void()>& plancher) {
        Mesure m{quoi, {}, {}, {}};
        for (int i = -2; i < nombreTours; ++i) { // two rounds to warm up
            const double e = ecran();
            const double v = vide();
            // The floors are bare SQLite statements: nothing to compare with on a server.
            const double p = surServeur ? 0.0 : chronometrer(plancher);
            if (i >= 0) {
                m.ecran.push_back(e);
                m.vide.push_back(v);
                if (!surServeur)
                    m.plancher.push_back(p);
            }
        }
        mesures().push_back(m);
    };

    // The histories are measured first, before any residence is deleted.
    mesurerHistoriques(mesurer, brut, appart);

    if (!options.isSet(rechercheSeule)) {
        mesurer(
            QStringLiteral("residence list (%1 residences)").arg(residences),
            [&] {
                d.IdGest = idGest;
                return ouvrirEcran(QStringLiteral("PTV0002"));
            },
            [&] {
                d.IdGest = 0;
                return ouvrirEcran(QStringLiteral("PTV0002"));
            },
            [&] {
                // The floor of the list: each residence of the manager with its cages, ordered by
                // name.
                brut.executer("SELECT r.ID, r.NOM, r.ADR, r.ADR2, c.ID AS CID FROM Residence r, "
                              "Cage c WHERE r.IDGEST = ? AND r.ID = c.IDRES ORDER BY r.NOM",
                              idGest);
            });
        mesurer(
            QStringLiteral("residence screen (%1 apartments)").arg(apparts),
            [&] {
                d.IdRes = grande;
                d.IdCage = grandeCage;
                return ouvrirEcran(QStringLiteral("PTV0003"));
            },
            [&] {
                d.IdRes = 0;
                d.IdCage = 0;
                return ouvrirEcran(QStringLiteral("PTV0003"));
            },
            [&] {
                // The three reads of the residence screen: the residence, its doors outside any
                // cage with their central units, and the cage's apartments with their key counts.
                brut.executer("SELECT ID, NOM, ADR, ADR2, CP, VILLE, COMMENTS FROM Residence "
                              "WHERE ID = ?",
                              grande);
                brut.executer(
                    "SELECT a.ID, a.NOM, a.LECT, a.HF, c.ID AS CID, c.SERIE "
                    "FROM Acces a, Bornier b, Centrale c WHERE a.IDRES = ? AND "
                    "a.IDBORN = b.ID AND b.IDCENTRALE = c.ID AND a.IDCAG = 0 ORDER BY a.NOM",
                    grande);
                brut.executer("SELECT A.ID, A.NOM, (SELECT count(*) FROM Cles C WHERE C.IDAPPART = "
                              "A.ID) AS NbCle FROM Appart A WHERE A.IDCAGE = ? ORDER BY A.NOM",
                              grandeCage);
            });
        mesurer(
            QStringLiteral("door screen"),
            [&] {
                d.IdAcces = porte;
                return ouvrirEcran(QStringLiteral("PTV0004"));
            },
            [&] {
                d.IdAcces = 0;
                return ouvrirEcran(QStringLiteral("PTV0004"));
            },
            [&] {
                brut.executer("SELECT a.ID, a.NOM, a.LECT, a.HF, c.ID AS CID, c.SERIE "
                              "FROM Acces a, Bornier b, Centrale c WHERE a.ID = ? AND "
                              "a.IDBORN = b.ID AND b.IDCENTRALE = c.ID",
                              porte);
            });
        mesurer(
            QStringLiteral("apartment screen (%1 keys)")
                .arg(entier(QStringLiteral("SELECT count(*) FROM Cles WHERE IDAPPART = ?"),
                            {appart})),
            [&] {
                d.IdAppart = appart;
                return ouvrirEcran(QStringLiteral("PTV0006"));
            },
            [&] {
                d.IdAppart = 0;
                return ouvrirEcran(QStringLiteral("PTV0006"));
            },
            [&] {
                // The apartment and every column of its keys.
                brut.executer("SELECT ID, NOM, COMMENTS FROM Appart WHERE ID = ?", appart);
                brut.executer("SELECT * FROM Cles WHERE IDAPPART = ?", appart);
            });

        // Deletion: the screen deletes one residence, the floor the next one, both of the usual
        // size.
        std::vector<qint32> aSupprimer;
        {
            // Every residence but the largest, in ID order; the deletions take them from the
            // front.
            store::Requete q(QStringLiteral("SELECT ID FROM Residence WHERE ID <> ? ORDER BY ID"),
                             {grande});
            while (q.suivant())
                aSupprimer.push_back(q.entier(QStringLiteral("ID")));
        }
        std::size_t suivante = 0;
        // The cascade of statements deleting one residence; the floor runs each with the residence
        // id bound to all its placeholders.
        const QStringList cascade = registre::instructionsSuppressionResidence();
        // Each round uses two residences, one deleted by the screen and one by the floor or the
        // data module, so 21 rounds need 2 * 23 = 46; with fewer the deletion is not measured.
        if (aSupprimer.size() >= std::size_t(2 * (nombreTours + 2))) {
            mesurer(
                QStringLiteral("residence deletion, then the list"),
                [&] {
                    // suivante moves on once here and once in the floor (or in the server branch
                    // just below); the empty case uses none.
                    d.IdRes = aSupprimer[suivante++];
                    d.IdCage =
                        entier(QStringLiteral("SELECT ID FROM Cage WHERE IDRES = ?"), {d.IdRes});
                    Navigation::instance().fermerEcrans();
                    // Opening the screen is untimed; only the click and the event turn it triggers
                    // are.
                    Ecran* e = Navigation::instance().ouvrir(QStringLiteral("PTV0003"));
                    QCoreApplication::processEvents();
                    auto* supprimer = e->findChild<QPushButton*>(QStringLiteral("CmdSupprimerRes"));
                    const double ms = chronometrer([&] {
                        supprimer->click();
                        QCoreApplication::processEvents();
                    });
                    // No floor deletes the next one on a server: the data module does, untimed,
                    // so that the key search after reads the same rows as on the file.
                    if (surServeur) {
                        const store::Issue fait =
                            registre::supprimerResidence(aSupprimer[suivante++]);
                        if (!fait)
                            erreurs << "residence not deleted: " << fait.erreur() << "\n";
                    }
                    return ms;
                },
                // What remains once the rows are gone: the list opening again.
                [&] {
                    d.IdGest = idGest;
                    return ouvrirEcran(QStringLiteral("PTV0002"));
                },
                [&] {
                    const qint32 r = aSupprimer[suivante++];
                    // The whole cascade runs in one transaction, so the floor commits once per
                    // residence.
                    brut.executer("BEGIN");
                    for (const QString& sql : cascade)
                        brut.executer(sql.toUtf8().constData(), r);
                    brut.executer("COMMIT");
                });
        }
    }

    // The search runs after the deletions, so it reads the residences left, the same on file and
    // on server.
    mesurerRecherche(mesurer, brut, idGest, grande);
    if (options.isSet(capture)) {
        d.IdGest = idGest;
        Navigation::instance().fermerEcrans();
        const QPointer<Ecran> ecran = Navigation::instance().ouvrir(QStringLiteral("PTV0012"));
        QCoreApplication::processEvents();
        // The picture is taken only once the whole list is read.
        while (ecran && static_cast<PTV0012*>(ecran.data())->lectureEnCours())
            QCoreApplication::processEvents();
        if (!PTV0001::instance()->grab().save(options.value(capture)))
            erreurs << "cannot save " << options.value(capture) << "\n";
    }

    // The form itself (widgets, layout, first paint) costs the same whatever the data; what the
    // data adds is the opening minus the empty form, and that is what compares with the floor.
    // The best round shows the cost with the least interference from other work on the machine.
    if (surServeur)
        sortie << "\non the server " << emplacement.description()
               << ": no floor (the floors are bare SQLite statements on the file)\n";
    // Two tables from the same measures, medians then minimums. mediane takes the middle value
    // after sorting: index 10 of 21 values; with an even count, the upper of the two middles,
    // index 2 of 4.
    for (const auto& [titre, statistique] : {std::pair{QStringLiteral("median"), &mediane},
                                             std::pair{QStringLiteral("best"), &minimum}}) {
        sortie << "\n"
               << titre << " of " << nombreTours
               << " rounds, in ms (empty: the same screen with nothing to read; data = screen - "
                  "empty)\n";
        // A negative width left-aligns the title column in 52 characters; the others are
        // right-aligned.
        sortie << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                      .arg(QStringLiteral("what"), -52)
                      .arg(QStringLiteral("screen"), 8)
                      .arg(QStringLiteral("empty"), 8)
                      .arg(QStringLiteral("data"), 8)
                      .arg(QStringLiteral("floor"), 8)
                      .arg(QStringLiteral("data/floor"), 11);
        for (const Mesure& m : mesures()) {
            const double e = statistique(m.ecran);
            const double v = statistique(m.vide);
            const double p = statistique(m.plancher);
            // With no floor values, p is 0 and never printed: the two last columns show "-".
            const bool plancher = !m.plancher.empty();
            sortie << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                          .arg(m.quoi, -52)
                          .arg(e, 8, 'f', 2)
                          .arg(v, 8, 'f', 2)
                          .arg(e - v, 8, 'f', 2)
                          .arg(plancher ? QString::number(p, 'f', 3) : QStringLiteral("-"), 8)
                          .arg(plancher ? QString::number(p > 0 ? (e - v) / p : 0.0, 'f', 1)
                                        : QStringLiteral("-"),
                               11);
        }
    }
    Navigation::instance().fermerEcrans();
    // Removed before the local answering object is destroyed at the return.
    installerDialogues(nullptr);
    return 0;
}
