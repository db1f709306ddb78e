// Start-up sequence.
#include "shell/Demarrage.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/SauvegardeAuto.h"
#include "store/Base.h"
#include "store/Journaux.h"
#include "store/Sauvegarde.h"
#include "store/SauvegardesAuto.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace {
QString& nomChoisi() {
    static QString nom;
    return nom;
}

// Tells the person why the database cannot be used. Missing, or not a database of this program:
// the historical message.
void signalerBaseInutilisable(const store::Diagnostic& diagnostic,
                              const store::Emplacement& emplacement) {
    const QString chemin =
        emplacement.estServeur() ? emplacement.description() : emplacement.chemin;
    const QString fichier = QStringLiteral("\r\n") + QDir::toNativeSeparators(chemin);
    switch (diagnostic.etat) {
    case store::EtatBase::Injoignable:
        // Which server and which user were tried, and the server's own words.
        dialogues().avertir(
            LireTexte("MsgBox", "ErrBaseServeur",
                      "Portiva n'a pas pu se connecter à la base de données %1 sur le serveur "
                      "avec l'utilisateur %2.*/*Vérifiez la section Base de Portiva.ini et le "
                      "fichier de mots de passe de cet utilisateur, puis relancez Portiva.")
                .arg(emplacement.description(), emplacement.utilisateurEffectif()) +
            QStringLiteral("\r\n") + diagnostic.detail.trimmed());
        break;
    case store::EtatBase::Verrouillee:
        dialogues().avertir(LireTexte("MsgBox", "ErrBaseVerrouillee",
                                      "La base de données est verrouillée par un autre "
                                      "programme.*/*Fermez-le, puis relancez Portiva.") +
                            fichier);
        break;
    case store::EtatBase::LectureSeule:
        dialogues().avertir(LireTexte("MsgBox", "ErrBaseLectureSeule",
                                      "La base de données est en lecture seule : Portiva ne "
                                      "peut pas y enregistrer.*/*Donnez le droit d'écriture sur "
                                      "le fichier et son dossier, puis relancez Portiva.") +
                            fichier);
        break;
    case store::EtatBase::Endommagee:
        dialogues().avertir(LireTexte("MsgBox", "ErrBaseEndommagee",
                                      "La base de données est endommagée !*/*Remplacez-la par "
                                      "votre dernière sauvegarde, puis relancez Portiva.") +
                            fichier);
        break;
    case store::EtatBase::VersionPlusRecente:
        dialogues().avertir(LireTexte("MsgBox", "ErrBaseVersion",
                                      "Cette base de données vient d'une version plus récente "
                                      "de Portiva.*/*Installez cette version pour l'ouvrir.") +
                            fichier);
        break;
    case store::EtatBase::VersionAncienne:
        // The program changes no table itself: the schema tool brings the file up to date.
        dialogues().avertir(
            LireTexte("MsgBox", "ErrBaseAncienne",
                      "Cette base de données vient d'une version plus ancienne "
                      "de Portiva : elle n'a pas été modifiée.*/*Mettez-la à "
                      "jour avec la commande portiva-base suivie du nom du "
                      "fichier, puis relancez Portiva :") +
            QStringLiteral("\r\nportiva-base \"%1\"").arg(QDir::toNativeSeparators(chemin)));
        break;
    default:
        if (emplacement.estServeur() && diagnostic.etat == store::EtatBase::Illisible) {
            dialogues().avertir(LireTexte("MsgBox", "ErrBaseServeurLecture",
                                          "La base de données du serveur n'a pas pu être "
                                          "lue :") +
                                fichier + QStringLiteral("\r\n") + diagnostic.detail.trimmed());
            break;
        }
        Avertir("Msgbox", "ErrBase", "Aucune base de donnée détectée !");
        break;
    }
}

namespace sv = store::sauvegardes;

// What start-up can mend with a backup: a file that is damaged, not readable as a database, kept
// locked by something that never lets go, or missing.
bool restaurable(const store::Diagnostic& diagnostic, const store::Emplacement& emplacement) {
    if (emplacement.estServeur())
        return false;
    switch (diagnostic.etat) {
    case store::EtatBase::Endommagee:
    case store::EtatBase::Illisible:
    case store::EtatBase::Verrouillee:
    case store::EtatBase::Absente:
        return true;
    default:
        return false;
    }
}

// The backups a restore at start may take: verified ones of this database's kind and version.
QList<sv::Sauvegarde> sauvegardesRestaurables(const store::Emplacement& emplacement) {
    QList<sv::Sauvegarde> retenues;
    for (const sv::Sauvegarde& s : sv::lister(lireReglagesSauvegarde().dossier))
        if (s.manifeste.versionSchema == store::schema::kVersion &&
            QFileInfo(s.chemin).suffix() == sv::extension(emplacement))
            retenues.append(s);
    return retenues;
}

// Why the database cannot be used, as the offer of a restore says it.
QString raisonRestauration(const store::Diagnostic& diagnostic) {
    switch (diagnostic.etat) {
    case store::EtatBase::Absente:
        return LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgRestAbsente"),
                         QStringLiteral("La base de données est introuvable."));
    case store::EtatBase::Verrouillee:
        return LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgRestVerrouillee"),
                         QStringLiteral("La base de données reste verrouillée."));
    default:
        return LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgRestEndommagee"),
                         QStringLiteral("La base de données est endommagée."));
    }
}

// Moves the unusable database file, and the journal that belongs to it, aside under a dated
// name; its content is never deleted. The new name, or empty when it could not be moved.
QString mettreDeCote(const QString& chemin) {
    if (!QFileInfo::exists(chemin))
        return chemin;
    const QString cote = chemin + QStringLiteral(".endommagee-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFileInfo::exists(cote) || !QFile::rename(chemin, cote))
        return {};
    for (const char* suffixe : {"-journal", "-wal", "-shm"})
        if (QFileInfo::exists(chemin + QLatin1String(suffixe)))
            QFile::rename(chemin + QLatin1String(suffixe), cote + QLatin1String(suffixe));
    return cote;
}

// Puts the backup `source` in place of the database file: the file there is moved aside first,
// and put back when the restore fails.
bool restaurerALaPlace(const QString& source, const QString& chemin, const QString& motDePasse) {
    const QString cote = mettreDeCote(chemin);
    if (cote.isEmpty())
        return false;
    if (store::restaurerBase(source, chemin, motDePasse) == store::Restauration::Reussie)
        return true;
    QFile::remove(chemin);
    QFile::remove(chemin + QStringLiteral("-journal"));
    if (cote != chemin)
        QFile::rename(cote, chemin);
    return false;
}

// Offers the verified backups when the database cannot be used; true once the chosen one is in
// place and open. False, having said nothing, when there is no backup to offer; false after
// its own message when the person quits or the restore fails.
bool offrirRestauration(const store::Diagnostic& diagnostic, bool* offerte) {
    Declaration& d = etat();
    *offerte = false;
    if (!restaurable(diagnostic, d.EmplacementBase))
        return false;
    const QList<sv::Sauvegarde> sauvegardes = sauvegardesRestaurables(d.EmplacementBase);
    if (sauvegardes.isEmpty())
        return false;
    *offerte = true;
    QStringList entrees;
    for (const sv::Sauvegarde& s : sauvegardes)
        entrees << decrireSauvegarde(s);
    const QString texte =
        raisonRestauration(diagnostic) + QStringLiteral("\r\n") +
        QDir::toNativeSeparators(d.CheminBase) + QStringLiteral("\r\n\r\n") +
        LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgRestOffre"),
                  QStringLiteral("Choisissez une sauvegarde vérifiée à restaurer (la plus "
                                 "récente en premier). Le fichier actuel est gardé à côté, "
                                 "renommé avec sa date."));
    const std::optional<int> choix = dialogues().choisirDansListe(
        texte, entrees,
        LireTexte(QStringLiteral("MsgBox"), QStringLiteral("CmdRestaurerSauvegarde"),
                  QStringLiteral("Restaurer une sauvegarde...")),
        LireTexte(QStringLiteral("MsgBox"), QStringLiteral("CmdQuitter"),
                  QStringLiteral("Quitter")));
    if (!choix || *choix < 0 || *choix >= sauvegardes.size())
        return false;
    const QString source = sauvegardes.at(*choix).chemin;
    QString detail;
    // Checked again: the file may have changed since its manifest was written.
    const bool verifiee = sv::verifier(source, &detail);
    if (verifiee && restaurerALaPlace(source, d.CheminBase, d.MotDePasseBase) &&
        store::ouvrirBase(d.EmplacementBase, d.MotDePasseBase,
                          QLatin1String(store::kConnexionPrincipale), store::Verification::Rapide))
        return true;
    dialogues().avertir(LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgSauvBase11"),
                                  QStringLiteral("Echec de la restauration de la base de "
                                                 "données !")) +
                        (detail.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + detail));
    return false;
}

void signalerTypeInconnu(const QString& cheminIni) {
    dialogues().avertir(
        LireTexte("MsgBox", "ErrBaseType",
                  "La section Base de Portiva.ini est invalide : Type doit valoir SQLite ou "
                  "PostgreSQL, et Port un numéro de port.") +
        QStringLiteral("\r\n") + QDir::toNativeSeparators(cheminIni));
}

QString lireSysteme(const char* cle, const char* defaut) {
    return LireIni(etat().CheminIni, QStringLiteral("System"), QLatin1String(cle),
                   QLatin1String(defaut), false);
}

// Folders of the installed defaults that the program refreshes when the package brings new ones;
// Portiva.ini and the database belong to the user and are never replaced.
const QStringList kDossiersDefauts = {QStringLiteral("Lang"), QStringLiteral("Aide")};
// Remembers which installed defaults the user's folder was last filled from.
const QString kEmpreinteDefauts = QStringLiteral(".defauts");

bool estDossierAutonome(const QString& dossier) {
    return QFileInfo(dossier + QStringLiteral("/Portiva.ini")).isFile() &&
           QFileInfo(dossier).isWritable();
}

// The files of the refreshed folders, relative to `defauts`, in a stable order.
QStringList fichiersDefauts(const QString& defauts) {
    QStringList fichiers;
    for (const QString& sousDossier : kDossiersDefauts) {
        QDirIterator it(defauts + QLatin1Char('/') + sousDossier, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            fichiers.append(QDir(defauts).relativeFilePath(it.next()));
    }
    fichiers.sort();
    return fichiers;
}

// Names, sizes and times of the installed defaults: changes when a new package installs others.
QByteArray empreinteDefauts(const QString& defauts, const QStringList& fichiers) {
    QCryptographicHash hachage(QCryptographicHash::Sha256);
    for (const QString& relatif : fichiers) {
        const QFileInfo info(defauts + QLatin1Char('/') + relatif);
        hachage.addData(relatif.toUtf8());
        hachage.addData(QByteArray::number(info.size()));
        hachage.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    }
    return hachage.result().toHex();
}

// Copies `relatif` from `source` to `cible` (replacing it with `remplacer`); the copy is made
// beside the target and renamed, so that no half-written file is left behind.
bool copierDefaut(const QString& source, const QString& cible, const QString& relatif,
                  bool remplacer) {
    const QString destination = cible + QLatin1Char('/') + relatif;
    if (!remplacer && QFileInfo::exists(destination))
        return true;
    QDir().mkpath(QFileInfo(destination).absolutePath());
    const QString provisoire = destination + QStringLiteral(".nouveau");
    QFile::remove(provisoire);
    if (!QFile::copy(source + QLatin1Char('/') + relatif, provisoire))
        return false;
    QFile::setPermissions(provisoire, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther);
    QFile::remove(destination);
    return QFile::rename(provisoire, destination);
}

void remplirDossierDonnees(const QString& defauts, const QString& donnees) {
    QDir().mkpath(donnees);
    copierDefaut(defauts, donnees, QStringLiteral("Portiva.ini"), false);
    const QStringList fichiers = fichiersDefauts(defauts);
    const QByteArray empreinte = empreinteDefauts(defauts, fichiers);
    QFile marque(donnees + QLatin1Char('/') + kEmpreinteDefauts);
    const bool renouveler = !marque.open(QIODevice::ReadOnly) || marque.readAll() != empreinte;
    marque.close();
    bool toutCopie = true;
    for (const QString& relatif : fichiers)
        toutCopie = copierDefaut(defauts, donnees, relatif, renouveler) && toutCopie;
    if (renouveler && toutCopie && marque.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marque.write(empreinte);
}

// The database file Portiva.ini of `donnees` names, made by the installed portiva-base when
// missing; a server's database is its owner's to make. A database that cannot be made is reported
// by the start-up that follows.
void creerBaseManquante(const QString& dossierExecutable, const QString& donnees) {
    store::Emplacement emplacement;
    if (!lireEmplacementBase(donnees + QStringLiteral("/Portiva.ini"), &emplacement) ||
        emplacement.estServeur())
        return;
    QString base = LireIni(donnees + QStringLiteral("/Portiva.ini"), QStringLiteral("System"),
                           QStringLiteral("Base"), QStringLiteral("base.mdb"), false);
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString chemin = QDir(donnees).absoluteFilePath(base);
    if (QFileInfo::exists(chemin))
        return;
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QProcess portivaBase;
    portivaBase.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    portivaBase.setStandardOutputFile(QProcess::nullDevice());
    portivaBase.start(dossierExecutable + QStringLiteral("/portiva-base"), {chemin});
    portivaBase.waitForFinished(60'000);
}
} // namespace

QString preparerDossierApplication(const QString& dossierExecutable, const QString& dossierDonnees,
                                   bool creerBase) {
    if (estDossierAutonome(dossierExecutable))
        return dossierExecutable;
    const QString defauts =
        QDir::cleanPath(dossierExecutable + QStringLiteral("/../share/portiva"));
    if (!QFileInfo(defauts + QStringLiteral("/Portiva.ini")).isFile())
        return dossierExecutable;
    remplirDossierDonnees(defauts, dossierDonnees);
    if (creerBase)
        creerBaseManquante(dossierExecutable, dossierDonnees);
    return dossierDonnees;
}

void choisirDossierApplication(bool creerBase) {
    const QString executable = QCoreApplication::applicationDirPath();
    if (dossierApplication() != executable)
        return;
    const QString donnees = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Portiva");
    definirDossierApplication(preparerDossierApplication(executable, donnees, creerBase));
}

bool estAspectBravena(const QString& nomBase) {
    return nomBase == QLatin1String("BravenaSoft");
}

QString nomBaseExecutable() {
    if (!nomChoisi().isEmpty())
        return nomChoisi();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void definirNomBaseExecutable(const QString& nom) {
    nomChoisi() = nom;
}

QString fichierLangue(const QString& langue) {
    const QString code = langue.toUpper();
    if (code == QLatin1String("ENG"))
        return QStringLiteral("English.lng");
    if (code == QLatin1String("DK"))
        return QStringLiteral("Danemark.lng");
    if (code == QLatin1String("NO"))
        return QStringLiteral("Norwegian.lng");
    return QStringLiteral("French.lng");
}

namespace {
// The help document in the language of the texts: the English guide when English is chosen and
// present, otherwise the French one.
QString documentAide(const QString& langue) {
    if (estAspectBravena(nomBaseExecutable()))
        return cheminApplication(QStringLiteral("Aide BravenaSoft.hlp"));
    const QString anglais = cheminApplication(QStringLiteral("Aide/en/AidePortiva.htm"));
    if (fichierLangue(langue) == QLatin1String("English.lng") && FichierExiste(anglais))
        return anglais;
    return cheminApplication(QStringLiteral("Aide/AidePortiva.htm"));
}
} // namespace

bool lireEmplacementBase(const QString& cheminIni, store::Emplacement* emplacement) {
    const auto lire = [&](const char* section, const char* cle, const char* defaut = "") {
        return LireIni(cheminIni, QLatin1String(section), QLatin1String(cle), QLatin1String(defaut),
                       false);
    };
    store::Emplacement e;
    const QString type = lire("Base", "Type", "SQLite");
    if (type.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        e.type = store::Emplacement::Type::PostgreSQL;
    } else if (type.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    // The file beside the configuration, as cheminApplication makes it.
    QString fichier = lire("System", "Base", "base.mdb");
    fichier.replace(QLatin1Char('\\'), QLatin1Char('/'));
    e.chemin =
        QDir::toNativeSeparators(QFileInfo(cheminIni).absolutePath() + QLatin1Char('/') + fichier);
    e.serveur = lire("Base", "Serveur");
    e.nomBase = lire("Base", "NomBase");
    e.utilisateur = lire("Base", "Utilisateur");
    e.service = lire("Base", "Service");
    e.sslMode = lire("Base", "SSLMode");
    if (const QString port = lire("Base", "Port"); !port.isEmpty()) {
        bool nombre = false;
        e.port = port.toInt(&nombre);
        if (!nombre || e.port <= 0 || e.port > 65535)
            return false;
    }
    *emplacement = e;
    return true;
}

bool demarrer() {
    choisirDossierApplication(true);
    Declaration& d = etat();
    d.CheminIni = cheminApplication(QStringLiteral("Portiva.ini"));
    d.CheminLangue =
        cheminApplication(QStringLiteral("Lang/") + fichierLangue(lireSysteme("Langue", "Fr")));
    d.CheminAide = documentAide(lireSysteme("Langue", "Fr"));
    d.TimingFactor = 1.0f;
    d.ModeDebug = lireSysteme("ModeDebug", "No").toUpper() == QLatin1String("YES");
    d.CheminBase = cheminApplication(lireSysteme("Base", "base.mdb"));
    d.MotDePasseBase = lireSysteme("MotDePasseBase", "");
    if (!lireEmplacementBase(d.CheminIni, &d.EmplacementBase)) {
        signalerTypeInconnu(d.CheminIni);
        return false;
    }
    d.EmplacementBase.chemin = d.CheminBase;

    // The quick check finds a damaged file before anything is read from it or written into it.
    const store::Diagnostic base =
        store::ouvrirBase(d.EmplacementBase, d.MotDePasseBase,
                          QLatin1String(store::kConnexionPrincipale), store::Verification::Rapide);
    if (!base) {
        bool offerte = false;
        if (offrirRestauration(base, &offerte))
            return true;
        if (!offerte)
            signalerBaseInutilisable(base, d.EmplacementBase);
        return false;
    }
    if (!d.EmplacementBase.estServeur())
        store::supprimerRestes(QFileInfo(d.CheminBase).absolutePath());
    verifierJournaux();
    return true;
}

namespace {
std::function<void()>& avantFermeture() {
    static std::function<void()> f;
    return f;
}
} // namespace

void definirAvantFermeture(std::function<void()> f) {
    avantFermeture() = std::move(f);
}

void verifierJournaux() {
    for (const QString& journal : store::schema::journaux()) {
        const auto verification = store::journaux::verifier(journal, kLignesVerifieesAuDemarrage);
        // A journal that cannot be read says so where it is read; only a broken chain warns here.
        if (!verification || *verification)
            continue;
        dialogues().avertir(
            LireTexte("MsgBox", "ErrJournalAltere",
                      "Le journal %1 a été modifié en dehors de Portiva à partir de la ligne "
                      "%2.*/*Lancez portiva-base --verify pour le détail, et comparez avec votre "
                      "dernière sauvegarde.")
                .arg(journal)
                .arg(verification->premiereFausse));
    }
}

void terminer() {
    // Once: the main window's end and the program's end both come here.
    if (const std::function<void()> f = std::exchange(avantFermeture(), {}))
        f();
    store::fermerBase();
}
