// The automatic backup of the program's database.
#include "shell/SauvegardeAuto.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "store/Base.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

namespace sv = store::sauvegardes;

namespace {

QString lireSauvegarde(const char* cle) {
    // Missing keys read as empty; trimmed so that " Non " still turns the backup off.
    return LireIni(etat().CheminIni, QStringLiteral("Sauvegarde"), QLatin1String(cle), {}, false)
        .trimmed();
}

bool estNon(const QString& valeur) {
    static const QStringList kNon = {QStringLiteral("non"), QStringLiteral("no"),
                                     QStringLiteral("0"), QStringLiteral("off"),
                                     QStringLiteral("false")};
    // Compared in lower case, so "NON" or "Off" match; any other value, empty included, leaves the
    // backup on.
    return kNon.contains(valeur.toLower());
}

// Where the database is; a run that has not set it (a test's own file) names the file.
store::Emplacement emplacementCourant() {
    const Declaration& d = etat();
    if (d.EmplacementBase.estServeur())
        return d.EmplacementBase;
    return store::Emplacement::fichier(d.CheminBase);
}

// Written by the backup thread and read by the finished handler only after that thread has ended;
// both lambdas share it through a shared_ptr, so it lives until the later of the two lets it go.
struct Resultat {
    sv::Compte compte;
    int retirees = 0;
};

} // namespace

ReglagesSauvegarde lireReglagesSauvegarde() {
    ReglagesSauvegarde r;
    r.automatique = !estNon(lireSauvegarde("Auto"));
    r.texteGarder = lireSauvegarde("Garder");
    // An invalid text leaves garder empty; texteGarder keeps it as written for the message of
    // finir.
    r.garder = sv::lireConservation(r.texteGarder);
    QString dossier = lireSauvegarde("Dossier");
    // Backslashes become "/" so that a Windows path written in the ini is read the same way by
    // QDir everywhere.
    dossier.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (dossier.isEmpty()) {
        const store::Emplacement e = emplacementCourant();
        // With no folder set: a file at "/data/base.mdb" gives "/data/Sauvegardes", and a server's
        // database gives the application folder's "Sauvegardes".
        r.dossier = e.estServeur()
                        ? cheminApplication(QStringLiteral("Sauvegardes"))
                        : QFileInfo(e.chemin).absolutePath() + QStringLiteral("/Sauvegardes");
    } else {
        // A relative folder is taken from the application folder; an absolute one stays as
        // written.
        r.dossier = QDir(dossierApplication()).absoluteFilePath(dossier);
    }
    // Removes "." and ".." parts and doubled separators, so "a/./b//Sauvegardes" becomes
    // "a/b/Sauvegardes".
    r.dossier = QDir::cleanPath(r.dossier);
    return r;
}

QString decrireSauvegarde(const sv::Sauvegarde& s) {
    // The French locale gives the thousands separator and the size text; the size has one decimal
    // in SI units (powers of 1000).
    const QLocale francais(QLocale::French);
    const qint64 lignes = s.manifeste.totalLignes();
    return QStringLiteral("%1 - %2 %3 - %4")
        .arg(s.manifeste.moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
             francais.toString(lignes),
             lignes == 1 ? LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgRestLigne"),
                                     QStringLiteral("ligne"))
                         : LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgRestLignes"),
                                     QStringLiteral("lignes")),
             francais.formattedDataSize(s.manifeste.taille, 1, QLocale::DataSizeSIFormat));
}

SauvegardeAutomatique::SauvegardeAutomatique(QObject* parent)
    : QObject(parent) {}

SauvegardeAutomatique::~SauvegardeAutomatique() {
    if (m_fil) {
        // The thread is waited for before it is deleted; its end is no longer handled then.
        m_fil->wait();
        delete m_fil;
    }
}

bool SauvegardeAutomatique::lancerSiDue(const QDate& jour) {
    // One backup at a time: a call while one runs starts nothing.
    if (m_fil)
        return false;
    // Settings are read again on each call, so an edited ini counts at the next try; the copy is
    // kept for the messages of finir.
    m_reglages = lireReglagesSauvegarde();
    if (!m_reglages.automatique || sv::sauvegardeDuJour(m_reglages.dossier, jour))
        return false;
    // Everything the thread needs is copied now: it touches no shared state.
    const store::Emplacement emplacement = emplacementCourant();
    const QString motDePasse = etat().MotDePasseBase;
    const ReglagesSauvegarde reglages = m_reglages;
    // The thread works on these copies only, never on the Declaration or this object.
    auto resultat = std::make_shared<Resultat>();
    m_fil = QThread::create([emplacement, motDePasse, reglages, resultat] {
        resultat->compte = sv::sauvegarder(emplacement, motDePasse, reglages.dossier);
        // Only a new verified backup lets older ones go, and only under valid settings.
        if (resultat->compte && reglages.garder)
            resultat->retirees = sv::tourner(reglages.dossier, *reglages.garder);
    });
    m_fil->setObjectName(QStringLiteral("portiva-sauvegarde"));
    connect(m_fil, &QThread::finished, this, [this, resultat] {
        // The handler does nothing when m_fil was already cleared.
        if (!m_fil)
            return;
        m_fil->wait();
        delete m_fil;
        m_fil = nullptr;
        // m_fil is cleared before finir, so enCours() is false and a new lancerSiDue can start
        // from a handler of terminee.
        finir(resultat->compte, resultat->retirees);
    });
    // Low priority so that the screens keep the processor first.
    m_fil->start(QThread::LowPriority);
    return true;
}

void SauvegardeAutomatique::attendre() {
    if (!m_fil)
        return;
    m_fil->wait();
    // The thread posted its end before it stopped: delivered now rather than by an event loop
    // that may not run again.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void SauvegardeAutomatique::terminer(const QDate& jour) {
    attendre();
    // After the wait, a further backup only when the database is open and was changed since it
    // opened.
    if (!store::baseOuverte() || !store::modifieeDepuisOuverture(store::base()))
        return;
    // lancerSiDue checks the day again, so a day that already has its backup starts nothing; a
    // backup started here is waited for before the run ends.
    if (lancerSiDue(jour))
        attendre();
}

void SauvegardeAutomatique::finir(const sv::Compte& compte, int retirees) {
    Q_UNUSED(retirees);
    // Failure: the folder in native separators, then the tool's detail after a blank line.
    if (!compte) {
        signalerEchec(LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgSauvAutoEchec"),
                                QStringLiteral("La sauvegarde automatique de la base de données "
                                               "a échoué : vos données ne sont pas "
                                               "sauvegardées aujourd'hui.*/*Dossier des "
                                               "sauvegardes :")) +
                      QStringLiteral("\r\n") + QDir::toNativeSeparators(m_reglages.dossier) +
                      QStringLiteral("\r\n\r\n") + compte.detail);
    } else if (!m_reglages.garder) {
        // The backup worked, but with garder empty no older backup was removed; the message shows
        // the Garder value as written.
        signalerEchec(LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgSauvAutoGarder"),
                                QStringLiteral("La sauvegarde automatique a réussi, mais la "
                                               "valeur Garder de la section Sauvegarde de "
                                               "Portiva.ini est invalide : aucune ancienne "
                                               "sauvegarde n'a été supprimée.*/*Écrivez trois "
                                               "nombres : jours, semaines, mois (par exemple "
                                               "7,4,12).")) +
                      QStringLiteral("\r\nGarder=") + m_reglages.texteGarder);
    }
    // Emitted at each end, after any message.
    emit terminee(static_cast<bool>(compte));
}

void SauvegardeAutomatique::signalerEchec(const QString& texte) {
    // Said once a run: the person knows, and the next start tries again.
    if (m_echecSignale)
        return;
    // Set before the dialog; the flag lives as long as the instance, one per run.
    m_echecSignale = true;
    dialogues().avertir(texte);
}

SauvegardeAutomatique& sauvegardeAutomatique() {
    // Created at the first call and kept until the program ends.
    static SauvegardeAutomatique instance;
    return instance;
}
