// Backup screen: copies the database to a file that the person names, or replaces the database
// with a backup that the person chooses.
#include "shell/PTV0017.h"

#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "store/Base.h"
#include "store/Requete.h"
#include "store/Schema.h"
#include "ui_PTV0017.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

const QString kConnexionSource = QStringLiteral("portiva-restauration");
const QString kConnexionCopie = QStringLiteral("portiva-restauration-copie");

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
// part of it.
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

// A consistent snapshot of the database open as `db`, written to `cible` (which must not exist
// or be empty) by the engine itself, even while other connections use the database.
bool copierVers(const QSqlDatabase& db, const QString& cible) {
    return store::executer(QStringLiteral("VACUUM INTO ?"), {cible}, db);
}

// A file beside `cible`, empty, removed unless kept; its content then replaces `cible`.
class CopieAPart {
public:
    explicit CopieAPart(const QString& cible)
        : m_cible(cible)
        , m_fichier(QFileInfo(cible).absolutePath() + QStringLiteral("/.portiva-XXXXXX.tmp")) {
        m_pret = m_fichier.open();
        m_fichier.close();
    }
    bool pret() const { return m_pret; }
    QString chemin() const { return m_fichier.fileName(); }
    // Puts the copy in place of the target.
    bool remplacerCible() {
        if (!ecrireSurDisque(chemin()) || !renommerSur(chemin(), m_cible))
            return false;
        m_fichier.setAutoRemove(false);
        return true;
    }

private:
    QString m_cible;
    QTemporaryFile m_fichier;
    bool m_pret = false;
};

// Opens `chemin` read-only under `connexion`: true when it is a database of this program that
// passes the engine's integrity check. The connection stays open for the caller.
bool ouvrirBaseVerifiee(const QString& chemin, const QString& connexion) {
    store::fermerBase(connexion);
    if (!QFileInfo(chemin).isFile())
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connexion);
    db.setDatabaseName(chemin);
    db.setPassword(etat().MotDePasseBase);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open() || !store::schema::estBasePortiva(db))
        return false;
    QSqlQuery verification(db);
    return verification.exec(QStringLiteral("PRAGMA integrity_check")) && verification.next() &&
           verification.value(0).toString() == QLatin1String("ok");
}

// Copies a verified backup beside the database, checks the copy, then puts it in place of the
// database with the main connection closed. Every failure leaves the database file as it was.
bool remplacerBase(const QString& source) {
    const QString base = etat().CheminBase;
    CopieAPart copie(base);
    bool copiee = false;
    {
        if (ouvrirBaseVerifiee(source, kConnexionSource))
            copiee = copie.pret() &&
                     copierVers(QSqlDatabase::database(kConnexionSource, false), copie.chemin());
        store::fermerBase(kConnexionSource);
        copiee = copiee && ouvrirBaseVerifiee(copie.chemin(), kConnexionCopie);
        store::fermerBase(kConnexionCopie);
    }
    if (!copiee)
        return false;
    QFile::setPermissions(copie.chemin(), QFileInfo(base).permissions());
    store::fermerBase();
    return copie.remplacerCible();
}

} // namespace

bool EstFichierMdb(const QString& chemin) {
    const qsizetype separateur =
        std::max(chemin.lastIndexOf(QLatin1Char('/')), chemin.lastIndexOf(QLatin1Char('\\')));
    const QString composant = chemin.mid(separateur + 1);
    const qsizetype point = composant.indexOf(QLatin1Char('.'));
    const QString type = point < 0 ? composant : composant.mid(point + 1);
    return type.compare(QLatin1String("MDB"), Qt::CaseInsensitive) == 0;
}

QString PTV0017::cheminParDefaut() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return {};
    return QDir::toNativeSeparators(documents + QLatin1Char('/'));
}

PTV0017::PTV0017(QWidget* parent)
    : Ecran(parent)
    , m_ui(std::make_unique<Ui::PTV0017>()) {
    m_ui->setupUi(this);
    m_ui->OptActionBase->setId(m_ui->OptSauvegarder, 0);
    m_ui->OptActionBase->setId(m_ui->OptRestaurer, 1);
    m_ui->TxtFichSauvRest->setText(cheminParDefaut());
    // Choosing either action starts again from the default path.
    connect(m_ui->OptActionBase, &QButtonGroup::idClicked, this,
            [this](int) { m_ui->TxtFichSauvRest->setText(cheminParDefaut()); });
    connect(m_ui->CmdParcourir, &QPushButton::clicked, this, &PTV0017::parcourir);
    connect(m_ui->CmdValider, &QPushButton::clicked, this, &PTV0017::valider);
}

PTV0017::~PTV0017() = default;

void PTV0017::activer() {
    AffichCodeEcran(QStringLiteral("Ecran Sa001"));
    m_ui->OptSauvegarder->setChecked(true);
    m_ui->TxtFichSauvRest->setText(cheminParDefaut());
}

void PTV0017::parcourir() {
    const QString actuel = m_ui->TxtFichSauvRest->text();
    const QString choisi = dialogues().choisirFichier(
        actuel.isEmpty() ? cheminParDefaut() : actuel,
        {QStringLiteral("Tous les fichiers(*.*)"), QStringLiteral("Fichiers Access (*.mdb)")}, 1);
    // A cancelled dialog leaves the path as it was.
    if (!choisi.isEmpty())
        m_ui->TxtFichSauvRest->setText(choisi);
}

void PTV0017::valider() {
    const QString chemin = m_ui->TxtFichSauvRest->text();
    if (m_ui->OptRestaurer->isChecked())
        restaurer(chemin);
    else
        sauvegarder(chemin);
}

void PTV0017::sauvegarder(const QString& chemin) {
    if (chemin.isEmpty()) {
        Avertir("MsgBox", "MsgSauvBase1",
                "Veuillez saisir un nom pour le fichier de destination !");
        return;
    }
    if (!EstFichierMdb(chemin)) {
        Avertir("MsgBox", "MsgSauvBase2", "Veuillez sélectionner un fichier de type '.mdb' !");
        return;
    }
    // The open database file itself cannot take its own backup's place, and a write-protected
    // file is not replaced.
    const QFileInfo cible(chemin);
    bool reussi = !memeFichier(chemin, etat().CheminBase) && store::baseOuverte() &&
                  !(cible.exists() && !cible.isWritable());
    if (reussi) {
        CopieAPart copie(chemin);
        reussi =
            copie.pret() && copierVers(store::base(), copie.chemin()) && copie.remplacerCible();
    }
    if (reussi)
        Avertir("MsgBox", "MsgSauvBase4", "La base de données a été sauvegardée avec succès !");
    else
        Avertir("MsgBox", "MsgSauvBase5", "Echec de la sauvegarde de la base de données !");
}

void PTV0017::restaurer(const QString& chemin) {
    const auto echec = [] {
        Avertir("MsgBox", "MsgSauvBase11", "Echec de la restauration de la base de données !");
    };
    // Not a database of this program, or a damaged one: nothing is touched.
    if (!chemin.isEmpty()) {
        const bool valide = ouvrirBaseVerifiee(chemin, kConnexionSource);
        store::fermerBase(kConnexionSource);
        if (!valide) {
            echec();
            return;
        }
    }
    bool remplacee = false;
    bool tentee = false;
    if (chemin.isEmpty()) {
        Avertir("MsgBox", "MsgSauvBase6", "Veuillez sélectionner un fichier source !");
    } else if (!EstFichierMdb(chemin)) {
        Avertir("MsgBox", "MsgSauvBase2", "Veuillez sélectionner un fichier de type '.mdb' !");
    } else if (dialogues().message(LireTexte("MsgBox", "MsgSauvBase8",
                                             "Etes vous sûr de restaurer votre base,\r\n"
                                             "vos anciennes données seront supprimées ?"),
                                   Icone::Question, Boutons::OkAnnuler) == Reponse::Ok) {
        tentee = true;
        remplacee = remplacerBase(chemin);
    }
    // The main connection is made current again, on the restored file or on the previous one.
    store::fermerBase();
    const bool rouverte = store::ouvrirBase(etat().CheminBase, etat().MotDePasseBase);
    if (tentee && remplacee && rouverte)
        Avertir("MsgBox", "MsgSauvBase9", "La base de données a été restaurée avec succès !");
    else if ((tentee && !remplacee) || !rouverte)
        echec();
}
