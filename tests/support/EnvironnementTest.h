// A throw-away application folder for one test: its own Portiva.ini, database and per-user
// settings, the shared state reset, and scripted dialogues.
#pragma once

#include "DialoguesScriptes.h"

#include "store/Emplacement.h"

#include <QTemporaryDir>

class EnvironnementTest {
public:
    EnvironnementTest();
    ~EnvironnementTest();
    EnvironnementTest(const EnvironnementTest&) = delete;
    EnvironnementTest& operator=(const EnvironnementTest&) = delete;

    QString dossier() const { return m_dossier.path(); }
    QString chemin(const QString& relatif) const;

    // Writes a file of the application folder (Windows-1252 from the given text).
    void ecrireFichier(const QString& relatif, const QString& contenu);
    // Copies the built language files into Lang/.
    void copierLangues();
    // Whether this run's main database is on the test server (the test runs on the server
    // store: PORTIVA_TEST_PG names the file of the server's address, written by tests/pg).
    static bool surServeur();
    // The test server's own database ("postgres"), to connect to it as a second desk would to
    // the main one; only when surServeur().
    static store::Emplacement serveurTest(const QString& nomBase);

    // Creates an empty database of the current schema at `relatif` (default base.mdb). On the
    // server store, the main database base.mdb is this test process's database on the server,
    // emptied and made anew; any other name stays a file.
    void creerBase(const QString& relatif = QStringLiteral("base.mdb"));
    // Where the main database is: the file base.mdb, or the server's database.
    store::Emplacement emplacement() const;
    // Creates the database, opens it as the main connection and fills the paths of the shared
    // state as start-up does (French texts, default help path).
    void demarrerAvecBase();
    // Runs statements on the database file `relatif` through a plain SQLite connection of its
    // own, outside the program's checks (to make a file of another program or version).
    void executerBrut(const QString& relatif, const QStringList& sql);
    // Spoils the first page of `table` in the database file `relatif`: its page header no longer
    // reads as a b-tree page, as a damaged disk leaves it.
    void abimerTable(const QString& relatif, const QString& table);
    // Makes the database refuse every `evenement` ("INSERT", "DELETE", ...) on `table` with
    // `message`, or only those whose new row meets `condition` (an expression on NEW), as a full
    // disk or a broken database would: a trigger written for the store in use.
    static bool refuserDansLaBase(const QString& table, const QString& evenement,
                                  const QString& message, const QString& condition = {});
    // Removes that refusal.
    static bool accepterDansLaBase(const QString& table);
    // The database's words for a statement on `table` when no table has that name.
    static QString messageTableAbsente(const QString& table);
    // Adds a manager account with the given identifier and password; returns its ID.
    qint32 creerGestionnaire(const QString& identifiant, const QString& motDePasse);

    DialoguesScriptes dialogues;

private:
    QTemporaryDir m_dossier;
};
