// Start-up sequence.
#include "shell/Demarrage.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "store/Base.h"
#include "store/Sauvegarde.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
QString& nomChoisi() {
    static QString nom;
    return nom;
}

// Tells the person why the database cannot be used. Missing, or not a database of this program:
// the historical message.
void signalerBaseInutilisable(store::EtatBase etat, const QString& chemin) {
    const QString fichier = QStringLiteral("\r\n") + QDir::toNativeSeparators(chemin);
    switch (etat) {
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
        Avertir("Msgbox", "ErrBase", "Aucune base de donnée détectée !");
        break;
    }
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

// The database Portiva.ini of `donnees` names, made by the installed portiva-base when missing.
// A database that cannot be made is reported by the start-up that follows.
void creerBaseManquante(const QString& dossierExecutable, const QString& donnees) {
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

    // The quick check finds a damaged file before anything is read from it or written into it.
    const store::Diagnostic base =
        store::ouvrirBase(d.CheminBase, d.MotDePasseBase,
                          QLatin1String(store::kConnexionPrincipale), store::Verification::Rapide);
    if (!base) {
        signalerBaseInutilisable(base.etat, d.CheminBase);
        return false;
    }
    store::supprimerRestes(QFileInfo(d.CheminBase).absolutePath());
    return true;
}

void terminer() {
    store::fermerBase();
}
