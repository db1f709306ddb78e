// Backup and restore of the database.
#include "store/Sauvegarde.h"

#include "store/Moteur.h"
#include "store/Requete.h"
#include "store/SauvegardeServeur.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QThread>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace store {

namespace {

const QString kConnexionSource = QStringLiteral("portiva-restauration");
const QString kConnexionDestination = QStringLiteral("portiva-restauration-base");

// A copy left unchanged this long belongs to no running backup, whoever made it.
constexpr qint64 kAgeRestePerime = 3600;

// This computer's name as it appears in the names of temporary copies: letters and digits only.
QString nomMachine() {
    QString nom;
    for (const QChar c : QSysInfo::machineHostName())
        if (c.isLetterOrNumber() && c.unicode() < 128)
            nom += c;
    return nom.left(32);
}

bool processusVivant(qint64 pid) {
#ifdef Q_OS_WIN
    Q_UNUSED(pid);
    return true;
#else
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

// Whether a file of our naming belongs to no running copy any more.
bool restePerime(const QFileInfo& fichier) {
    static const QRegularExpression nommage(QStringLiteral(
        R"(^\.portiva-(?:([A-Za-z0-9]*)-(\d+)-)?[A-Za-z0-9]{6}\.tmp(?:-journal|-wal|-shm)?$)"));
    const QRegularExpressionMatch m = nommage.match(fichier.fileName());
    if (!m.hasMatch())
        return false;
    const QDateTime modifie = fichier.lastModified();
    if (modifie.secsTo(QDateTime::currentDateTime()) >= kAgeRestePerime)
        return true;
    // Our own process copies nothing while it looks; another one of this computer that has ended
    // left it.
    if (m.hasCaptured(2) && m.captured(1) == nomMachine()) {
        const qint64 pid = m.captured(2).toLongLong();
        return pid == QCoreApplication::applicationPid() || !processusVivant(pid);
    }
    return false;
}

// Forces a file's content to the disk before it is renamed over another one.
bool ecrireSurDisque(const QString& chemin) {
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadWrite))
        return false;
#ifdef Q_OS_WIN
    return _commit(fichier.handle()) == 0;
#else
    return ::fsync(fichier.handle()) == 0;
#endif
}

// Replaces `cible` by `source` in one step: readers see the old file or the new one, never a
// part of it. A link at `cible` is replaced, never followed.
bool renommerSur(const QString& source, const QString& cible) {
    std::error_code erreur;
    std::filesystem::rename(QFile::encodeName(source).toStdString(),
                            QFile::encodeName(cible).toStdString(), erreur);
    return !erreur;
}

bool memeFichier(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies every page of `source` into `destination` in one write transaction of the destination,
// retrying while other connections hold locks on it, for at most `attenteMs`.
Restauration copierEnLigne(const QSqlDatabase& source, const QSqlDatabase& destination,
                           int attenteMs, SuiviRestauration* suivi) {
    sqlite3* depart = poigneeSqlite(source);
    sqlite3* arrivee = poigneeSqlite(destination);
    if (!depart || !arrivee)
        return Restauration::Echec;
    sqlite3_busy_timeout(arrivee, 0); // the loop below waits, so that the limit holds
    sqlite3_backup* copie = sqlite3_backup_init(arrivee, "main", depart, "main");
    if (!copie)
        return Restauration::Echec;
    QElapsedTimer attente;
    attente.start();
    int resultat = SQLITE_OK;
    for (;;) {
        resultat = sqlite3_backup_step(copie, -1);
        if ((resultat != SQLITE_BUSY && resultat != SQLITE_LOCKED) ||
            attente.elapsed() >= attenteMs)
            break;
        if (suivi)
            suivi->attend = true;
        QThread::msleep(20);
    }
    if (suivi)
        suivi->attend = false;
    // Unfinished, the destination's transaction is rolled back: the database stays as it was.
    sqlite3_backup_finish(copie);
    if (resultat == SQLITE_DONE)
        return Restauration::Reussie;
    if (resultat == SQLITE_BUSY || resultat == SQLITE_LOCKED)
        return Restauration::BaseOccupee;
    return Restauration::Echec;
}

} // namespace

QString modeleCopieTemporaire(const QString& cible) {
    return QFileInfo(cible).absolutePath() + QStringLiteral("/.portiva-%1-%2-XXXXXX.tmp")
                                                 .arg(nomMachine())
                                                 .arg(QCoreApplication::applicationPid());
}

CopieAPart::CopieAPart(const QString& cible)
    : m_cible(cible)
    , m_fichier(modeleCopieTemporaire(cible)) {
    m_pret = m_fichier.open() &&
             m_fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_fichier.close();
}

CopieAPart::~CopieAPart() {
    // What the engine may have written beside a copy that did not take the target's place.
    QFile::remove(chemin() + QStringLiteral("-journal"));
}

bool CopieAPart::remplacerCible() {
    if (!ecrireSurDisque(chemin()) || !renommerSur(chemin(), m_cible))
        return false;
    m_fichier.setAutoRemove(false);
    return true;
}

void supprimerRestes(const QString& dossier) {
    const QFileInfoList fichiers = QDir(dossier).entryInfoList(
        {QStringLiteral(".portiva-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& fichier : fichiers)
        if (!fichier.isSymLink() && restePerime(fichier))
            QFile::remove(fichier.absoluteFilePath());
}

bool sauvegarderBase(const QSqlDatabase& db, const QString& cheminBase, const QString& cible) {
    supprimerRestes(QFileInfo(cible).absolutePath());
    supprimerRestes(QFileInfo(cheminBase).absolutePath());
    // The open database file itself cannot take its own backup's place, and a write-protected
    // file is not replaced.
    const QFileInfo existant(cible);
    if (!db.isOpen() || memeFichier(cible, cheminBase) ||
        (existant.exists() && !existant.isWritable()))
        return false;
    CopieAPart copie(cible);
    // A consistent snapshot written by the engine itself, even while other connections write.
    return copie.pret() && executer(QStringLiteral("VACUUM INTO ?"), {copie.chemin()}, db) &&
           copie.remplacerCible();
}

EtatBase etatSauvegarde(const QString& source, const QString& motDePasse) {
    if (!QFileInfo(source).isFile())
        return EtatBase::Absente;
    EtatBase etat = EtatBase::Illisible;
    {
        const QSqlDatabase db =
            ouvrirConnexion(source, kConnexionSource, Acces::LectureSeule, motDePasse);
        etat = diagnostiquer(db, Verification::Complete).etat;
    }
    fermerBase(kConnexionSource);
    return etat;
}

bool baseRestaurable(const QString& source, const QString& motDePasse) {
    return etatSauvegarde(source, motDePasse) == EtatBase::Ouverte;
}

Restauration restaurerBase(const QString& source, const QString& cheminBase,
                           const QString& motDePasse, int attenteMs, SuiviRestauration* suivi) {
    if (!baseRestaurable(source, motDePasse))
        return Restauration::SourceRefusee;
    // The database already holds exactly that content.
    if (memeFichier(source, cheminBase))
        return Restauration::Reussie;
    Restauration resultat = Restauration::Echec;
    {
        const QSqlDatabase depart =
            ouvrirConnexion(source, kConnexionSource, Acces::LectureSeule, motDePasse);
        const QSqlDatabase arrivee =
            ouvrirConnexion(cheminBase, kConnexionDestination, Acces::Creation, motDePasse);
        if (depart.isOpen() && arrivee.isOpen())
            resultat = copierEnLigne(depart, arrivee, attenteMs, suivi);
    }
    fermerBase(kConnexionSource);
    fermerBase(kConnexionDestination);
    return resultat;
}

bool sauvegarderBase(const QSqlDatabase& db, const Emplacement& emplacement, const QString& cible,
                     QString* detail) {
    if (!emplacement.estServeur())
        return sauvegarderBase(db, emplacement.chemin, cible);
    supprimerRestes(QFileInfo(cible).absolutePath());
    const QFileInfo existant(cible);
    if (existant.exists() && !existant.isWritable())
        return false;
    CopieAPart copie(cible);
    return copie.pret() && ecrireDump(emplacement, copie.chemin(), detail) &&
           copie.remplacerCible();
}

EtatBase etatSauvegarde(const QString& source, const Emplacement& emplacement,
                        const QString& motDePasse, QString* detail) {
    if (!emplacement.estServeur())
        return etatSauvegarde(source, motDePasse);
    return dumpRestaurable(source, detail) ? EtatBase::Ouverte : EtatBase::Etrangere;
}

bool baseRestaurable(const QString& source, const Emplacement& emplacement,
                     const QString& motDePasse, QString* detail) {
    return etatSauvegarde(source, emplacement, motDePasse, detail) == EtatBase::Ouverte;
}

Restauration restaurerBase(const QString& source, const Emplacement& emplacement,
                           const QString& motDePasse, QString* detail, SuiviRestauration* suivi) {
    if (emplacement.estServeur())
        return restaurerDump(source, emplacement, detail, suivi);
    return restaurerBase(source, emplacement.chemin, motDePasse, attenteVerrou(), suivi);
}

} // namespace store
