// The automatic backup of the program's database: once a day, at the first start of that day, on a
// thread of its own so that the screens never wait for it, and at the end of a run that changed
// the database when that day has none yet. Silent when it works; a failure is said once.
#pragma once

#include "store/SauvegardesAuto.h"

#include <QDate>
#include <QObject>
#include <QString>

class QThread;

// Section `Sauvegarde` of Portiva.ini.
struct ReglagesSauvegarde {
    bool automatique = true; // `Auto`: "Non" (or No, 0, Off, False) turns it off
    QString dossier;         // `Dossier`: relative to the application folder when not absolute
    std::optional<store::sauvegardes::Conservation> garder; // `Garder`; none when invalid
    QString texteGarder;                                    // as written, for the message
};
// The settings as Portiva.ini says them; the default folder is `Sauvegardes` beside the database
// file, or in the application folder for a server's database.
ReglagesSauvegarde lireReglagesSauvegarde();

// "13/12/2026 09:14 - 93 412 lignes - 18,2 Mo": what tells two backups apart in a list.
QString decrireSauvegarde(const store::sauvegardes::Sauvegarde& sauvegarde);

class SauvegardeAutomatique : public QObject {
    Q_OBJECT
public:
    explicit SauvegardeAutomatique(QObject* parent = nullptr);
    ~SauvegardeAutomatique() override;

    // Starts the day's backup on its own thread when it is on and `jour` has none yet; false
    // when there was nothing to start.
    bool lancerSiDue(const QDate& jour = QDate::currentDate());
    bool enCours() const { return m_fil != nullptr; }
    // The end of the run: waits for a backup under way, then, when the database was changed and
    // the day still has no backup, makes it before the database closes.
    void terminer(const QDate& jour = QDate::currentDate());

signals:
    // A backup ended (the failure has been said to the person already).
    void terminee(bool reussie);

private:
    void finir(const store::sauvegardes::Compte& compte, int retirees);
    void signalerEchec(const QString& texte);
    void attendre();

    QThread* m_fil = nullptr;
    ReglagesSauvegarde m_reglages;
    bool m_echecSignale = false;
};

// The one instance of the running program.
SauvegardeAutomatique& sauvegardeAutomatique();
