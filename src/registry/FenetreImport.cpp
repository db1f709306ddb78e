// Import window: the preview of a CSV file of apartments and keys, and its import.
#include "registry/FenetreImport.h"

#include "ui_FenetreImport.h"

#include "keys/CouleursCles.h"
#include "keys/Csv.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Refus.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>

using namespace importappart;

namespace {

QString titre(const char* cle, const char* defaut) {
    return LireTexte(QStringLiteral("TitreMsg"), QLatin1String(cle), QString::fromUtf8(defaut));
}

QString message(const char* cle, const char* defaut) {
    return LireTexte(QStringLiteral("MsgBox"), QLatin1String(cle), QString::fromUtf8(defaut));
}

const QStringList kFiltres{QStringLiteral("Fichiers CSV (*.csv *.txt)"),
                           QStringLiteral("Tous les fichiers (*)")};

QString dossierDocuments() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

// The rows of the preview: line, apartment, key, type, colour, authorisation, status.
class ModeleApercu : public QAbstractTableModel {
public:
    explicit ModeleApercu(QObject* parent)
        : QAbstractTableModel(parent)
        , m_titres{
              titre("ImpColLigne", "Ligne"),           titre("ImpColAppartement", "Appartement"),
              titre("ImpColSerie", "Numéro de série"), titre("ImpColType", "Type"),
              titre("ImpColCouleur", "Couleur"),       titre("ImpColAutorisation", "Autorisation"),
              titre("ImpColStatut", "Statut")} {}

    void definir(const QList<LigneImport>* lignes) {
        beginResetModel();
        m_lignes = lignes;
        endResetModel();
    }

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
        if (role == Qt::BackgroundRole && estRefusee(l.statut))
            return QColor(0xF6, 0xC4, 0xC4);
        if (role == Qt::DisplayRole)
            return texte(l, index.column());
        return {};
    }

private:
    static QString texte(const LigneImport& l, int colonne) {
        switch (colonne) {
        case 0:
            return QString::number(l.source.ligne);
        case 1:
            return l.appartement;
        case 2:
            return l.serie;
        case 3:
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
}

FenetreImport::~FenetreImport() = default;

void FenetreImport::choisirFichier() {
    const QPointer<FenetreImport> garde(this);
    const QString chemin =
        dialogues().choisirFichier(m_chemin.isEmpty() ? dossierDocuments() : m_chemin, kFiltres, 0);
    if (!garde || chemin.isEmpty())
        return;
    charger(chemin);
}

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
    ui->CmdImporter->setEnabled(m_apercu.acceptees() > 0);
}

void FenetreImport::importer() {
    if (!m_fichier)
        return;
    // The progress shows only when the import lasts more than half a second.
    QProgressDialog progression(
        message("MsgImportEnCours", "Import des appartements et des clés..."), QString(), 0,
        std::max(1, m_apercu.acceptees()), this);
    progression.setWindowModality(Qt::WindowModal);
    progression.setMinimumDuration(500);
    progression.setAutoClose(false);
    const auto bilan =
        importappart::importer(*m_fichier, m_idRes, m_idCage, {m_idGest, QStringLiteral("PTV0003")},
                               [&progression](int faites, int total) {
                                   progression.setMaximum(total);
                                   progression.setValue(faites);
                               });
    progression.close();
    if (!bilan) {
        avertirEcritureRefusee(bilan.refus());
        return;
    }
    const QString texte = message("MsgImportFait", "Import terminé.*/*Appartements créés : "
                                                   "%1*/*Clés créées : %2*/*Lignes refusées : %3")
                              .arg(QString::number(bilan->appartements),
                                   QString::number(bilan->cles), QString::number(bilan->refusees));
    const QPointer<FenetreImport> garde(this);
    if (bilan->refusees == 0)
        dialogues().message(texte, Icone::Information, Boutons::Ok);
    else
        proposerLignesRefusees(*bilan, texte);
    if (garde)
        accept();
}

void FenetreImport::proposerLignesRefusees(const Bilan& bilan, const QString& compte) {
    const QString texte = compte + QStringLiteral("\r\n") +
                          message("MsgImportRefusees", "Enregistrer les lignes refusées dans un "
                                                       "fichier CSV à côté du fichier importé ?");
    if (dialogues().message(texte, Icone::Question, Boutons::OuiNon) != Reponse::Oui)
        return;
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
    QString chemin = dialogues().choisirFichierEnregistrement(
        QDir(dossierDocuments())
            .filePath(titre("ImpNomModele", "Modèle d'import d'appartements") +
                      QStringLiteral(".csv")),
        kFiltres, 0);
    if (!garde || chemin.isEmpty())
        return;
    if (QFileInfo(chemin).suffix().isEmpty())
        chemin += QStringLiteral(".csv");
    QString erreur;
    if (!csv::ecrire(chemin, modele(), &erreur))
        dialogues().avertir(message("ErrExportCles", "Le fichier n'a pas pu être écrit !") +
                            QStringLiteral("\r\n") + QDir::toNativeSeparators(chemin) +
                            QStringLiteral("\r\n") + erreur);
}
