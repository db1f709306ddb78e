// A throw-away application folder for one test: its own Portiva.ini, database and per-user
// settings, the shared state reset, and scripted dialogues.
#pragma once

#include "DialoguesScriptes.h"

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
    // Creates an empty database of the current schema at `relatif` (default base.mdb).
    void creerBase(const QString& relatif = QStringLiteral("base.mdb"));
    // Creates the database, opens it as the main connection and fills the paths of the shared
    // state as start-up does (French texts, default help path).
    void demarrerAvecBase();
    // Runs statements on the database file `relatif` through a plain SQLite connection of its
    // own, outside the program's checks (to make a file of another program or version).
    void executerBrut(const QString& relatif, const QStringList& sql);
    // Spoils the first page of `table` in the database file `relatif`: its page header no longer
    // reads as a b-tree page, as a damaged disk leaves it.
    void abimerTable(const QString& relatif, const QString& table);
    // Adds a manager account with the given identifier and password; returns its ID.
    qint32 creerGestionnaire(const QString& identifiant, const QString& motDePasse);

    DialoguesScriptes dialogues;

private:
    QTemporaryDir m_dossier;
};
