// The backup screen's work on the program's database: the store's backup and restore, on the
// database that start-up opened (a file or a server's) and with its password.
#pragma once

#include "store/Sauvegarde.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;

using store::Restauration;

// The kind of file a backup of the open database is: the type its name must have (the text after
// its first "."), the file dialog's filters (every file first) with the one chosen at first, and
// the text that asks for that type.
struct FichiersSauvegarde {
    QString type;
    QStringList filtres;
    int filtreChoisi = 1;
    QString cleTypeRefuse;
    QString texteTypeRefuse;
};
FichiersSauvegarde fichiersSauvegarde();

// Writes a copy of the open database to `cible`; `detail` takes the tool's words when it failed.
bool SauvegarderBaseCourante(const QString& cible, QString* detail = nullptr);

// A restore of the open database, and the check of its backup before it, run on a thread of its
// own, on connections of that thread, so that the windows keep answering while it checks, copies
// or waits for another desk (for at most the lock wait). The main connection is closed when it
// starts and opened again when it ends; `terminee` comes on the thread that started it.
class RestaurationAPart : public QObject {
    Q_OBJECT
public:
    explicit RestaurationAPart(QObject* parent = nullptr);
    // Only a restore left with the program is still under way here: it is waited for.
    ~RestaurationAPart() override;

    // Checks what a restore would find in `source` (a file's full integrity check can take
    // seconds), on the same thread; false when a check or a restore is already under way.
    bool verifier(const QString& source);
    // Starts the restore of `source`; false when a check or a restore is already under way.
    bool lancer(const QString& source);
    bool enCours() const { return m_fil != nullptr; }
    // Whether what is under way is a check, not a restore.
    bool verifie() const;
    // Whether the restore now waits for another desk's transaction to end.
    bool attend() const;

signals:
    // The check started by verifier() has ended: `EtatBase::Ouverte` for a backup the restore
    // may take; `detail` says why not when the server's tool refused it.
    void verifiee(store::EtatBase etat, const QString& detail);
    // The restore has ended; `rouverte` says whether the main connection is open again (on the
    // restored content, or on the previous one when it was not restored).
    void terminee(Restauration resultat, const QString& detail, bool rouverte);

private:
    void finir();
    bool demarrer(std::function<void()> travail);

    struct EnCours;
    std::unique_ptr<EnCours> m_enCours;
    QThread* m_fil = nullptr;
};
// Opens the main connection again on the database (closed first if still open).
bool RouvrirBaseCourante();
// Writes the change journal's row of a restore from `source` into the database now open.
void JournaliserRestauration(const QString& source);
