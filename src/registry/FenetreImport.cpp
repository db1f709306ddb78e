// Import window: the preview of a CSV file of apartments and keys, and its import.
#include "registry/FenetreImport.h"

#include "ui_FenetreImport.h"

#include "keys/CouleursCles.h"
#include "keys/Csv.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Refus.h"
#include "store/Base.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace importappart;

namespace {

// Looks up a label in the "TitreMsg" section, falling back to the UTF-8 default.
QString titre(const char* cle, const char* defaut) {
    return LireTexte(QStringLiteral("TitreMsg"), QLatin1String(cle), QString::fromUtf8(defaut));
}

// The same lookup, in the "MsgBox" section.
QString message(const char* cle, const char* defaut) {
    return LireTexte(QStringLiteral("MsgBox"), QLatin1String(cle), QString::fromUtf8(defaut));
}

// Used for both the open and the save dialogs; index 0 selects the CSV filter.
const QStringList kFiltres{QStringLiteral("Fichiers CSV (*.csv *.txt)"),
                           QStringLiteral("Tous les fichiers (*)")};

QString dossierDocuments() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The progress bar shows only for an import that lasts longer than this.
constexpr int kDelaiProgressionMs = 500;

} // namespace

// An import under way on its thread. The thread reads only what it was given and writes only its
// counters and, last, its outcome; the window reads the outcome once the thread has finished.
struct ImportEnCours {
    // The counters are atomic because the import thread writes them while the window's timer reads
    // them. `total` starts at 1 so that the bar's maximum is never 0 before the first report.
    std::atomic<int> faites{0};
    std::atomic<int> total{1};
    std::optional<store::Resultat<Bilan>> bilan;
    QElapsedTimer depuis;
    QThread* fil = nullptr;
};

namespace {

// Runs in the import's thread: the import on a connection of that thread to the program's
// database, closed before the thread ends.
store::Resultat<Bilan> importerAPart(const Fichier& fichier, qint32 idRes, qint32 idCage,
                                     const Auteur& auteur, const store::Emplacement& emplacement,
                                     const QString& motDePasse, ImportEnCours& suivi) {
    // The connection name is fixed, so only one import connection exists at a time. That is
    // ensured by importer() refusing a second import.
    const QString nom = QStringLiteral("portiva-import");
    std::optional<store::Resultat<Bilan>> bilan;
    {
        // The inner block destroys this QSqlDatabase handle before removeDatabase. Qt warns when
        // removing a connection that still has handles in use.
        const QSqlDatabase db =
            store::ouvrirConnexion(emplacement, nom, store::Acces::LectureEcriture, motDePasse);
        // A connection that fails to open gives a refusal carrying the driver's error text.
        if (!db.isOpen())
            bilan.emplace(store::refusBase(db.lastError().text()));
        else
            bilan.emplace(importer(
                fichier, idRes, idCage, auteur,
                [&suivi](int faites, int total) {
                    // Runs on the import thread; the timer picks these values up on the window's
                    // thread.
                    suivi.total = total;
                    suivi.faites = faites;
                },
                db));
    }
    QSqlDatabase::removeDatabase(nom);
    // One of the two branches always fills `bilan`.
    return std::move(*bilan);
}

} // namespace

// The rows of the preview: line, apartment, key, type, colour, authorisation, status.
class ModeleApercu : public QAbstractTableModel {
public:
    // Column titles are read once, when the model is built.
    explicit ModeleApercu(QObject* parent)
        : QAbstractTableModel(parent)
        , m_titres{
              titre("ImpColLigne", "Ligne"),           titre("ImpColAppartement", "Appartement"),
              titre("ImpColSerie", "Numéro de série"), titre("ImpColType", "Type"),
              titre("ImpColCouleur", "Couleur"),       titre("ImpColAutorisation", "Autorisation"),
              titre("ImpColStatut", "Statut")} {}

    // Keeps a pointer, not a copy, so the list must outlive the model or be replaced through this
    // call. The reset makes views reread everything.
    void definir(const QList<LigneImport>* lignes) {
        beginResetModel();
        m_lignes = lignes;
        endResetModel();
    }

    // A flat table: child indexes have no rows, and there are none before a list is set.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !m_lignes ? 0 : int(m_lignes->size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_titres.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_titres.value(section);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!m_lignes || !index.isValid())
            return {};
        const LigneImport& l = m_lignes->at(index.row());
        // Refused lines get a light red background in every column.
        if (role == Qt::BackgroundRole && estRefusee(l.statut))
            return QColor(0xF6, 0xC4, 0xC4);
        if (role == Qt::DisplayRole)
            return texte(l, index.column());
        return {};
    }

private:
    // The column order matches `m_titres`. Column 6, and anything beyond it, shows the status.
    static QString texte(const LigneImport& l, int colonne) {
        switch (colonne) {
        case 0:
            return QString::number(l.source.ligne);
        case 1:
            return l.appartement;
        case 2:
            return l.serie;
        case 3:
            // A null type or colour leaves the cell empty instead of showing "0".
            return l.type.isNull() ? QString() : l.type.toString();
        case 4:
            return l.couleur.isNull() ? QString()
                                      : legendeCouleur(l.couleur.toInt(), Legende::ListesCles);
        case 5:
            return l.autorisation;
        default:
            return texteStatut(l);
        }
    }

    QStringList m_titres;
    const QList<LigneImport>* m_lignes = nullptr;
};

// The progress bar is added hidden to the dialog's own layout. The 100 ms timer polls the import's
// counters once it is started.
FenetreImport::FenetreImport(qint32 idRes, qint32 idCage, qint32 idGest, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FenetreImport>())
    , m_modele(new ModeleApercu(this))
    , m_idRes(idRes)
    , m_idCage(idCage)
    , m_idGest(idGest) {
    ui->setupUi(this);
    ui->TblApercu->setModel(m_modele);
    ui->TblApercu->verticalHeader()->hide();
    ui->TblApercu->horizontalHeader()->setStretchLastSection(true);
    connect(ui->CmdChoisirFichier, &QPushButton::clicked, this, &FenetreImport::choisirFichier);
    connect(ui->CmdModele, &QPushButton::clicked, this, &FenetreImport::enregistrerModele);
    connect(ui->CmdImporter, &QPushButton::clicked, this, &FenetreImport::importer);
    connect(ui->CmdAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    m_progression = new QProgressBar(this);
    m_progression->setObjectName(QStringLiteral("BarImport"));
    m_progression->setFormat(message("MsgImportEnCours", "Import des appartements et des clés..."));
    m_progression->hide();
    layout()->addWidget(m_progression);
    m_suivi = new QTimer(this);
    m_suivi->setInterval(100);
    connect(m_suivi, &QTimer::timeout, this, &FenetreImport::suivreImport);
}

// Waits so that the thread never writes into an ImportEnCours that `m_import` has already
// destroyed.
FenetreImport::~FenetreImport() {
    // Only a window destroyed with the program can still have an import under way.
    if (m_import)
        m_import->fil->wait();
}

void FenetreImport::choisirFichier() {
    // The file dialog can run while the window is destroyed. The guard is checked before any
    // member is touched.
    const QPointer<FenetreImport> garde(this);
    const QString chemin =
        dialogues().choisirFichier(m_chemin.isEmpty() ? dossierDocuments() : m_chemin, kFiltres, 0);
    if (!garde || chemin.isEmpty())
        return;
    charger(chemin);
}

// The file is read, then analysed. On either failure the previous file, path and preview stay as
// they were; all three are replaced only on success.
bool FenetreImport::charger(const QString& chemin) {
    auto fichier = lireFichier(chemin);
    if (!fichier) {
        dialogues().avertir(message("ErrImportFichier", "Ce fichier ne peut pas être importé :") +
                            QStringLiteral("\r\n") + QDir::toNativeSeparators(chemin) +
                            QStringLiteral("\r\n") + fichier.erreur());
        return false;
    }
    auto apercu = analyser(*fichier, m_idRes, m_idCage);
    if (!apercu) {
        avertirLectureRefusee(apercu.refus());
        return false;
    }
    m_chemin = chemin;
    m_fichier = std::move(fichier.valeur());
    m_apercu = std::move(apercu.valeur());
    afficherApercu();
    return true;
}

void FenetreImport::afficherApercu() {
    ui->LblFichier->setText(QDir::toNativeSeparators(m_chemin));
    ui->LblComptes->setText(
        titre("ImpComptes", "Lignes : %1 ; nouveaux appartements : %2 ; appartements déjà là : "
                            "%3 ; nouvelles clés : %4 ; lignes refusées : %5")
            .arg(QString::number(m_apercu.lignes.size()),
                 QString::number(m_apercu.nouveauxAppartements),
                 QString::number(m_apercu.appartementsExistants),
                 QString::number(m_apercu.nouvellesCles), QString::number(m_apercu.refusees)));
    m_modele->definir(&m_apercu.lignes);
    ui->TblApercu->resizeColumnsToContents();
    // The import button is enabled only when at least one line was accepted.
    ui->CmdImporter->setEnabled(m_apercu.acceptees() > 0);
}

void FenetreImport::importer() {
    // Does nothing without a loaded file, or while an import is under way.
    if (!m_fichier || m_import)
        return;
    m_import = std::make_unique<ImportEnCours>();
    m_import->total = std::max(1, m_apercu.acceptees());
    m_import->depuis.start();
    // The thread gets copies: the window may change nothing it reads.
    ImportEnCours* suivi = m_import.get();
    m_import->fil =
        QThread::create([suivi, fichier = *m_fichier, idRes = m_idRes, idCage = m_idCage,
                         auteur = Auteur{m_idGest, QStringLiteral("PTV0003")},
                         emplacement = etat().EmplacementBase, motDePasse = etat().MotDePasseBase] {
            suivi->bilan.emplace(
                importerAPart(fichier, idRes, idCage, auteur, emplacement, motDePasse, *suivi));
        });
    m_import->fil->setObjectName(QStringLiteral("portiva-import"));
    // `finished` is emitted on the import thread and handled on the window's thread, after the
    // thread's work is done.
    connect(m_import->fil, &QThread::finished, this, &FenetreImport::finirImport);
    // The buttons are disabled before the thread starts, so nothing can start a second import or
    // close the window.
    occuper(true);
    m_suivi->start();
    m_import->fil->start();
}

// While an import runs, Escape and closing the window are ignored.
void FenetreImport::reject() {
    if (!m_import)
        QDialog::reject();
}

void FenetreImport::occuper(bool occupee) {
    for (QPushButton* bouton : {ui->CmdChoisirFichier, ui->CmdModele, ui->CmdAnnuler})
        bouton->setEnabled(!occupee);
    // Importer comes back only when the preview has accepted lines.
    ui->CmdImporter->setEnabled(!occupee && m_apercu.acceptees() > 0);
    if (!occupee)
        m_progression->hide();
}

void FenetreImport::suivreImport() {
    // An import shorter than 500 ms never shows the bar; for example, one that lasts 300 ms
    // finishes before the first display.
    if (!m_import || m_import->depuis.elapsed() < kDelaiProgressionMs)
        return;
    m_progression->setMaximum(m_import->total);
    m_progression->setValue(m_import->faites);
    m_progression->show();
}

// wait() makes sure the thread has fully ended before its outcome is read. deleteLater() is used
// because this slot runs from the thread's own signal.
void FenetreImport::finirImport() {
    m_suivi->stop();
    m_import->fil->wait();
    m_import->fil->deleteLater();
    const store::Resultat<Bilan> bilan = std::move(*m_import->bilan);
    // Resetting here lets reject() and importer() work again before any message is shown.
    m_import.reset();
    occuper(false);
    // The message dialogs may let the window be destroyed, so the guard is checked before accept()
    // and before the signal.
    const QPointer<FenetreImport> garde(this);
    if (!bilan) {
        avertirEcritureRefusee(bilan.refus());
    } else {
        const QString texte =
            message("MsgImportFait", "Import terminé.*/*Appartements créés : "
                                     "%1*/*Clés créées : %2*/*Lignes refusées : %3")
                .arg(QString::number(bilan->appartements), QString::number(bilan->cles),
                     QString::number(bilan->refusees));
        if (bilan->refusees == 0)
            dialogues().message(texte, Icone::Information, Boutons::Ok);
        else
            proposerLignesRefusees(*bilan, texte);
        // Only a successful import closes the window; a refused one leaves it open.
        if (garde)
            accept();
    }
    // Emitted after a success and after a failure alike.
    if (garde)
        emit importFini();
}

void FenetreImport::proposerLignesRefusees(const Bilan& bilan, const QString& compte) {
    const QString texte = compte + QStringLiteral("\r\n") +
                          message("MsgImportRefusees", "Enregistrer les lignes refusées dans un "
                                                       "fichier CSV à côté du fichier importé ?");
    if (dialogues().message(texte, Icone::Question, Boutons::OuiNon) != Reponse::Oui)
        return;
    // The output path is derived from the imported file's path. The lines written are those of the
    // file that `bilan.verifie` designates.
    const QString chemin = cheminRefusees(m_chemin);
    QString erreur;
    if (!csv::ecrire(chemin, lignesRefusees(*m_fichier, bilan.verifie), &erreur)) {
        dialogues().avertir(message("ErrExportCles", "Le fichier n'a pas pu être écrit !") +
                            QStringLiteral("\r\n") + QDir::toNativeSeparators(chemin) +
                            QStringLiteral("\r\n") + erreur);
        return;
    }
    dialogues().message(
        message("MsgImportRefuseesFait", "Les lignes refusées ont été enregistrées dans :") +
            QStringLiteral("\r\n") + QDir::toNativeSeparators(chemin),
        Icone::Information, Boutons::Ok);
}

void FenetreImport::enregistrerModele() {
    const QPointer<FenetreImport> garde(this);
    // Proposes the template's name in the documents folder.
    QString chemin = dialogues().choisirFichierEnregistrement(
        QDir(dossierDocuments())
            .filePath(titre("ImpNomModele", "Modèle d'import d'appartements") +
                      QStringLiteral(".csv")),
        kFiltres, 0);
    if (!garde || chemin.isEmpty())
        return;
    // A name typed without an extension gets ".csv": "modele" becomes "modele.csv".
    if (QFileInfo(chemin).suffix().isEmpty())
        chemin += QStringLiteral(".csv");
    QString erreur;
    if (!csv::ecrire(chemin, modele(), &erreur))
        dialogues().avertir(message("ErrExportCles", "Le fichier n'a pas pu être écrit !") +
                            QStringLiteral("\r\n") + QDir::toNativeSeparators(chemin) +
                            QStringLiteral("\r\n") + erreur);
}
