// Backup screen: copies the database to a file that the person names, or replaces the database
// with a backup that the person chooses.
#include "shell/PTV0017.h"

#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/SauvegardeAuto.h"
#include "shell/Sauvegardes.h"
#include "ui_PTV0017.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {
// A text of the language file, followed by what the backup tool said when it said something.
void avertirAvecDetail(const QString& cle, const QString& defaut, const QString& detail) {
    // The tool's detail, when there is one, follows the text after a blank line.
    QString texte = LireTexte(QStringLiteral("MsgBox"), cle, defaut);
    if (!detail.isEmpty())
        texte += QStringLiteral("\r\n\r\n") + detail;
    dialogues().avertir(texte);
}

void refuserType() {
    // Key and default text both come from fichiersSauvegarde, so the refusal names the file type
    // in use.
    const FichiersSauvegarde fichiers = fichiersSauvegarde();
    Avertir(QStringLiteral("MsgBox"), fichiers.cleTypeRefuse, fichiers.texteTypeRefuse);
}
} // namespace

// Shown over every window of the program while a restore runs: the main connection is closed
// meanwhile, so nothing else may be done, but the windows keep painting. It says when the restore
// waits for another desk, and cannot be closed: the restore ends by itself within the lock wait
// or once copied.
class FenetreRestauration : public QDialog {
public:
    // The window keeps a reference to the restore object, which must outlive it. Application
    // modality blocks input to every window, the close button is removed and reject does nothing,
    // so only deleting the window ends it. suivre runs once at once so the text is set before the
    // first 100 ms tick.
    FenetreRestauration(const RestaurationAPart& restauration, QWidget* parent)
        : QDialog(parent)
        , m_restauration(restauration)
        , m_texte(new QLabel(this))
        , m_suivi(new QTimer(this)) {
        setObjectName(QStringLiteral("FenRestauration"));
        setWindowTitle(LireTexte(QStringLiteral("TitreMsg"), QStringLiteral("TitreRestauration"),
                                 QStringLiteral("Restauration de la base de données")));
        setWindowModality(Qt::ApplicationModal);
        setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
        m_texte->setObjectName(QStringLiteral("LblRestauration"));
        auto* barre = new QProgressBar(this);
        barre->setObjectName(QStringLiteral("BarRestauration"));
        barre->setRange(0, 0); // how long the copy takes is not known
        auto* disposition = new QVBoxLayout(this);
        disposition->addWidget(m_texte);
        disposition->addWidget(barre);
        connect(m_suivi, &QTimer::timeout, this, &FenetreRestauration::suivre);
        m_suivi->start(100);
        suivre();
    }
    // Escape and other rejections are ignored; finirVerification and finirRestauration delete the
    // window.
    void reject() override {}

private:
    // Checking the backup takes precedence over waiting; otherwise the text says whether the
    // restore waits for another desk or copies.
    void suivre() {
        if (m_restauration.verifie()) {
            m_texte->setText(LireTexte(QStringLiteral("MsgBox"),
                                       QStringLiteral("MsgRestVerification"),
                                       QStringLiteral("Vérification de la sauvegarde...")));
            return;
        }
        m_texte->setText(m_restauration.attend()
                             ? LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgRestAttente"),
                                         QStringLiteral("La base de données est utilisée par un "
                                                        "autre poste : la restauration attend "
                                                        "qu'il ait terminé..."))
                             : LireTexte(QStringLiteral("MsgBox"), QStringLiteral("MsgRestEnCours"),
                                         QStringLiteral("Restauration de la base de données en "
                                                        "cours...")));
    }

    const RestaurationAPart& m_restauration;
    QLabel* m_texte;
    QTimer* m_suivi;
};

bool EstFichierMdb(const QString& chemin) {
    return EstFichierDeType(chemin, QStringLiteral("mdb"));
}

// The type is what follows the first dot of the last path component, which starts after the later
// of / or \. Worked: D:\Sauv\base.mdb gives mdb and matches; base.v2.mdb gives v2.mdb and does
// not; a name with no dot is compared whole; a path ending in a separator gives an empty type.
// Case is ignored.
bool EstFichierDeType(const QString& chemin, const QString& type) {
    const qsizetype separateur =
        std::max(chemin.lastIndexOf(QLatin1Char('/')), chemin.lastIndexOf(QLatin1Char('\\')));
    const QString composant = chemin.mid(separateur + 1);
    const qsizetype point = composant.indexOf(QLatin1Char('.'));
    const QString typeDuFichier = point < 0 ? composant : composant.mid(point + 1);
    return typeDuFichier.compare(type, Qt::CaseInsensitive) == 0;
}

// The documents folder with a trailing separator, in native form, or empty when none is known. As
// it names no file, validating it unchanged fails the type check for any non-empty type.
QString PTV0017::cheminParDefaut() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return {};
    return QDir::toNativeSeparators(documents + QLatin1Char('/'));
}

// The restore object is a child of this screen and outlives every waiting window; its two signals
// carry the verification result and the end of the restore.
PTV0017::PTV0017(QWidget* parent)
    : Ecran(parent)
    , m_ui(std::make_unique<Ui::PTV0017>())
    , m_restauration(new RestaurationAPart(this)) {
    m_ui->setupUi(this);
    m_ui->OptActionBase->setId(m_ui->OptSauvegarder, 0);
    m_ui->OptActionBase->setId(m_ui->OptRestaurer, 1);
    m_ui->TxtFichSauvRest->setText(cheminParDefaut());
    // Choosing either action starts again from the default path.
    connect(m_ui->OptActionBase, &QButtonGroup::idClicked, this,
            [this](int) { m_ui->TxtFichSauvRest->setText(cheminParDefaut()); });
    connect(m_ui->CmdParcourir, &QPushButton::clicked, this, &PTV0017::parcourir);
    connect(m_ui->CmdValider, &QPushButton::clicked, this, &PTV0017::valider);
    // A click or an activation of a listed backup both fill the path and select restore.
    connect(m_ui->LstSauvegardesAuto, &QListWidget::itemClicked, this,
            &PTV0017::choisirSauvegardeAuto);
    connect(m_ui->LstSauvegardesAuto, &QListWidget::itemActivated, this,
            &PTV0017::choisirSauvegardeAuto);
    connect(m_restauration, &RestaurationAPart::verifiee, this, &PTV0017::finirVerification);
    connect(m_restauration, &RestaurationAPart::terminee, this, &PTV0017::finirRestauration);
    listerSauvegardesAuto();
}

PTV0017::~PTV0017() = default;

bool PTV0017::restaurationEnCours() const {
    return m_restauration->enCours();
}

// Each time the screen comes in front it starts over on save with the default path, and the list
// is read again so it reflects the folder at that moment.
void PTV0017::activer() {
    AffichCodeEcran(QStringLiteral("Ecran Sa001"));
    m_ui->OptSauvegarder->setChecked(true);
    m_ui->TxtFichSauvRest->setText(cheminParDefaut());
    listerSauvegardesAuto();
}

// Lists the backups found in the folder named by the backup settings, keeping only files of the
// current type; each item shows decrireSauvegarde's text and keeps the native full path under
// Qt::UserRole for choisirSauvegardeAuto.
void PTV0017::listerSauvegardesAuto() {
    const QString dossier = lireReglagesSauvegarde().dossier;
    m_ui->LblDossierSauvegardes->setText(QDir::toNativeSeparators(dossier));
    m_ui->LstSauvegardesAuto->clear();
    const QString type = fichiersSauvegarde().type;
    for (const store::sauvegardes::Sauvegarde& s : store::sauvegardes::lister(dossier)) {
        // Only the backups this database can take back.
        if (!EstFichierDeType(s.chemin, type))
            continue;
        auto* entree = new QListWidgetItem(decrireSauvegarde(s), m_ui->LstSauvegardesAuto);
        entree->setData(Qt::UserRole, QDir::toNativeSeparators(s.chemin));
    }
}

void PTV0017::choisirSauvegardeAuto() {
    const QListWidgetItem* entree = m_ui->LstSauvegardesAuto->currentItem();
    if (!entree)
        return;
    m_ui->OptRestaurer->setChecked(true);
    m_ui->TxtFichSauvRest->setText(entree->data(Qt::UserRole).toString());
}

void PTV0017::parcourir() {
    const QString actuel = m_ui->TxtFichSauvRest->text();
    const FichiersSauvegarde fichiers = fichiersSauvegarde();
    // The dialog opens at the field's path, or at the default folder when the field is empty.
    const QString choisi = dialogues().choisirFichier(actuel.isEmpty() ? cheminParDefaut() : actuel,
                                                      fichiers.filtres, fichiers.filtreChoisi);
    // A cancelled dialog leaves the path as it was.
    if (!choisi.isEmpty())
        m_ui->TxtFichSauvRest->setText(choisi);
}

void PTV0017::valider() {
    // Ignored while a restore runs, so a second one never starts from here.
    if (restaurationEnCours())
        return;
    const QString chemin = m_ui->TxtFichSauvRest->text();
    if (m_ui->OptRestaurer->isChecked())
        restaurer(chemin);
    else
        sauvegarder(chemin);
}

void PTV0017::sauvegarder(const QString& chemin) {
    // Empty path, wrong type, then the copy; SauvegarderBaseCourante fills detail, which is shown
    // only on failure.
    if (chemin.isEmpty()) {
        Avertir("MsgBox", "MsgSauvBase1",
                "Veuillez saisir un nom pour le fichier de destination !");
        return;
    }
    if (!EstFichierDeType(chemin, fichiersSauvegarde().type)) {
        refuserType();
        return;
    }
    QString detail;
    const bool reussi = SauvegarderBaseCourante(chemin, &detail);
    if (reussi)
        Avertir("MsgBox", "MsgSauvBase4", "La base de données a été sauvegardée avec succès !");
    else
        avertirAvecDetail("MsgSauvBase5", "Echec de la sauvegarde de la base de données !", detail);
}

void PTV0017::restaurer(const QString& chemin) {
    if (chemin.isEmpty()) {
        // An empty path skips verification and goes straight on with Absente, where the person is
        // asked for a file and the current base is reopened.
        poursuivreRestauration(chemin, store::EtatBase::Absente, {});
        return;
    }
    // The backup is checked on the restore's thread, the waiting window shown meanwhile.
    m_cheminRestaure = chemin;
    // The path is kept for finirVerification; the waiting window shows only when verifier accepted
    // the job.
    if (m_restauration->verifier(chemin))
        montrerAttente();
}

void PTV0017::montrerAttente() {
    // m_attente is deleted when the verification or the restore ends.
    m_attente = new FenetreRestauration(*m_restauration, this);
    m_attente->show();
}

void PTV0017::finirVerification(store::EtatBase sauvegarde, const QString& detail) {
    // The waiting window goes before anything else; the signal carries only the state and detail,
    // so the path comes from m_cheminRestaure.
    delete m_attente;
    poursuivreRestauration(m_cheminRestaure, sauvegarde, detail);
}

void PTV0017::poursuivreRestauration(const QString& chemin, store::EtatBase sauvegarde,
                                     const QString& detail) {
    const auto echec = [&detail] {
        avertirAvecDetail("MsgSauvBase11", "Echec de la restauration de la base de données !",
                          detail);
    };
    // A backup of an older version: the program changes no table itself, not even in a copy, so
    // the schema tool brings the file up to date first. Nothing is touched.
    if (sauvegarde == store::EtatBase::VersionAncienne) {
        // The command line quotes the path in native form so that a path with spaces can be copied
        // as it is.
        dialogues().avertir(
            LireTexte("MsgBox", "ErrRestVersionAncienne",
                      "Cette sauvegarde vient d'une version plus ancienne de Portiva : elle n'a "
                      "pas été restaurée.*/*Mettez-la à jour avec la commande portiva-base "
                      "suivie du nom du fichier, puis restaurez-la :") +
            QStringLiteral("\r\nportiva-base \"%1\"").arg(QDir::toNativeSeparators(chemin)));
        return;
    }
    // Not a backup of this program, or a damaged one: nothing is touched.
    if (!chemin.isEmpty() && sauvegarde != store::EtatBase::Ouverte) {
        echec();
        return;
    }
    // Past these checks the backup opened; an empty path, a wrong type, a cancelled confirmation
    // or a launch that did not start leaves lancee false.
    bool lancee = false;
    if (chemin.isEmpty()) {
        Avertir("MsgBox", "MsgSauvBase6", "Veuillez sélectionner un fichier source !");
    } else if (!EstFichierDeType(chemin, fichiersSauvegarde().type)) {
        refuserType();
    } else if (dialogues().message(LireTexte("MsgBox", "MsgSauvBase8",
                                             "Etes vous sûr de restaurer votre base,\r\n"
                                             "vos anciennes données seront supprimées ?"),
                                   Icone::Question, Boutons::OkAnnuler) == Reponse::Ok) {
        lancee = lancerRestauration(chemin);
    }
    if (lancee)
        return;
    // Nothing restored: the main connection is made current again on the same database.
    if (!RouvrirBaseCourante())
        echec();
}

bool PTV0017::lancerRestauration(const QString& chemin) {
    // One restore at a time; the path is stored for the journal in finirRestauration and the
    // window shows only when lancer accepts.
    if (m_restauration->enCours())
        return false;
    m_cheminRestaure = chemin;
    if (!m_restauration->lancer(chemin))
        return false;
    montrerAttente();
    return true;
}

// Worked cases: Reussie and reopened journals the path and reports success; BaseOccupee and
// reopened warns that the base is busy and nothing more; BaseOccupee not reopened gives both
// warnings; any other result gives the failure message with its detail. restaurationTerminee is
// emitted in every case.
void PTV0017::finirRestauration(Restauration resultat, const QString& detail, bool rouverte) {
    delete m_attente;
    if (resultat == Restauration::BaseOccupee)
        Avertir("MsgBox", "ErrRestBaseOccupee",
                "La base de données est utilisée par un autre poste : elle n'a pas été "
                "restaurée.*/*Réessayez quand il aura terminé.");
    const bool refusee = resultat != Restauration::Reussie && resultat != Restauration::BaseOccupee;
    if (refusee || !rouverte) {
        avertirAvecDetail("MsgSauvBase11", "Echec de la restauration de la base de données !",
                          detail);
    } else if (resultat == Restauration::Reussie) {
        JournaliserRestauration(m_cheminRestaure);
        Avertir("MsgBox", "MsgSauvBase9", "La base de données a été restaurée avec succès !");
    }
    emit restaurationTerminee();
}
