// Change journal screen.
#include "reports/PTV0019.h"

#include "ui_PTV0019.h"

#include "keys/Csv.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/Refus.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>

namespace {
// The order of these columns is the order of kTitres and of the cases in data(), and
// NombreColonnes counts them; a new column needs its title at the same place in kTitres.
enum Colonne { Date, Gestionnaire, Poste, Action, Objet, Nom, Changements, NombreColonnes };
const char* const kTitres[] = {"Date",  "Gestionnaire", "Poste",        "Action",
                               "Objet", "Nom",          "Modifications"};
} // namespace

// A model reset makes attached views drop every old row and read the new list whole.
void ModeleJournalModifs::definir(QList<store::modifs::Entree> entrees) {
    beginResetModel();
    m_entrees = std::move(entrees);
    endResetModel();
}

int ModeleJournalModifs::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entrees.size());
}

int ModeleJournalModifs::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NombreColonnes;
}

// A tooltip gets the same text as the cell, so a cut-off value shows in full on hover.
QVariant ModeleJournalModifs::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const store::modifs::Entree& e = m_entrees.at(index.row());
    switch (index.column()) {
    case Date:
        // The screen shows local time; the CSV export writes the same instant in UTC.
        return e.dateHeure.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case Gestionnaire:
        return e.gestionnaire;
    case Poste:
        return e.poste;
    case Action:
        return store::modifs::libelleAction(e.action);
    case Objet:
        return store::modifs::libelleObjet(e.objet);
    case Nom:
        return e.nom;
    case Changements:
        return store::modifs::resumeChangements(e);
    default:
        return {};
    }
}

QVariant ModeleJournalModifs::headerData(int section, Qt::Orientation orientation, int role) const {
    // The bounds check keeps section inside kTitres, which has exactly NombreColonnes entries.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= NombreColonnes)
        return {};
    return QString::fromUtf8(kTitres[section]);
}

PTV0019::PTV0019(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0019>()) {
    ui->setupUi(this);
    ui->GrdJournal->setModel(&m_modele);
    ui->GrdJournal->horizontalHeader()->setStretchLastSection(true);
    // The date whole, without measuring every row.
    ui->GrdJournal->setColumnWidth(Date, ui->GrdJournal->fontMetrics().horizontalAdvance(
                                             QStringLiteral("00/00/0000 00:00:00")) +
                                             16);
    const QDate aujourdhui = QDate::currentDate();
    // The default period is one month back to today, but the date fields stay disabled and ignored
    // by filtre() until ChkPeriode is ticked.
    ui->DtpDebut->setDate(aujourdhui.addMonths(-1));
    ui->DtpFin->setDate(aujourdhui);
    // The filters are filled before their signals are connected, so filling them starts no read.
    remplirFiltres();
    for (QComboBox* liste : {ui->CmbResidence, ui->CmbObjet, ui->CmbGestionnaire})
        connect(liste, &QComboBox::currentIndexChanged, this, &PTV0019::actualiser);
    for (QDateEdit* date : {ui->DtpDebut, ui->DtpFin})
        connect(date, &QDateEdit::dateChanged, this, &PTV0019::actualiser);
    connect(ui->ChkPeriode, &QCheckBox::toggled, this, [this](bool periode) {
        ui->DtpDebut->setEnabled(periode);
        ui->DtpFin->setEnabled(periode);
        actualiser();
    });
    connect(ui->CmdExporter, &QPushButton::clicked, this, &PTV0019::exporter);
    ui->DtpDebut->setEnabled(false);
    ui->DtpFin->setEnabled(false);
    // The first read comes after every connection is made, with the filters at their first
    // entries.
    actualiser();
}

PTV0019::~PTV0019() = default;

void PTV0019::activer() {
    AffichCodeEcran(QStringLiteral("Ecran Jm001"));
}

void PTV0019::remplirFiltres() {
    // Adding the first item moves each list's current index from -1 to 0, which would otherwise
    // emit currentIndexChanged.
    const QSignalBlocker b1(ui->CmbResidence), b2(ui->CmbObjet), b3(ui->CmbGestionnaire);
    // Each list's first entry carries 0, or an empty string for objects, which filtre() passes on
    // as "no filter"; if a list fails to read, only that entry is left.
    ui->CmbResidence->addItem(QStringLiteral("Toutes les résidences"), 0);
    if (const auto residences = store::modifs::residences()) {
        for (const auto& [id, nom] : *residences)
            ui->CmbResidence->addItem(nom, id);
    }
    ui->CmbObjet->addItem(QStringLiteral("Tous les objets"), QString());
    for (const QString& genre : store::modifs::genresObjets())
        ui->CmbObjet->addItem(store::modifs::libelleObjet(genre), genre);
    ui->CmbGestionnaire->addItem(QStringLiteral("Tous les gestionnaires"), 0);
    if (const auto gestionnaires = store::modifs::gestionnaires()) {
        for (const auto& [id, identifiant] : *gestionnaires)
            ui->CmbGestionnaire->addItem(identifiant, id);
    }
}

store::modifs::Filtre PTV0019::filtre() const {
    store::modifs::Filtre f;
    if (ui->ChkPeriode->isChecked()) {
        // Whole local days, from the first day's start to the end of the last one.
        f.debut = QDateTime(ui->DtpDebut->date(), QTime(0, 0)).toUTC();
        f.fin = QDateTime(ui->DtpFin->date().addDays(1), QTime(0, 0)).toUTC();
    }
    f.idRes = ui->CmbResidence->currentData().toInt();
    f.objet = ui->CmbObjet->currentData().toString();
    f.idGest = ui->CmbGestionnaire->currentData().toInt();
    return f;
}

void PTV0019::actualiser() {
    store::modifs::Filtre f = filtre();
    // Only the screen read is capped; exporter() reads with filtre() as it is, without setting
    // limite.
    f.limite = kLignesAffichees;
    const auto entrees = store::modifs::lire(f);
    if (!entrees) {
        // On a refused read the grid and the count are emptied before the warning, so no stale
        // rows stay on screen.
        m_modele.definir({});
        ui->LblNombre->clear();
        avertirLectureRefusee(entrees.refus());
        return;
    }
    m_modele.definir(*entrees);
    // A read that returns kLignesAffichees rows may have more behind it: with 200 rows the label
    // says "the 200 most recent", with 150 it says "150 modification(s)".
    ui->LblNombre->setText(entrees->size() >= kLignesAffichees
                               ? QStringLiteral("Les %1 modifications les plus récentes ; "
                                                "l'export les contient toutes.")
                                     .arg(kLignesAffichees)
                               : QStringLiteral("%1 modification(s)").arg(entrees->size()));
}

bool PTV0019::exporter() {
    const QString dossier = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString chemin = dialogues().choisirFichierEnregistrement(
        QDir(dossier).filePath(QStringLiteral("Journal des modifications.csv")),
        {QStringLiteral("Fichiers CSV (*.csv)")}, 0);
    // An empty path means the dialog was cancelled.
    if (chemin.isEmpty())
        return false;
    // "Journal" becomes "Journal.csv", while "Journal.txt" keeps its suffix.
    if (QFileInfo(chemin).suffix().isEmpty())
        chemin += QStringLiteral(".csv");
    // The rows are read again when the export runs, so the file follows the database at that
    // moment, not the grid on screen.
    const auto entrees = store::modifs::lire(filtre());
    if (!entrees) {
        avertirLectureRefusee(entrees.refus());
        return false;
    }
    QString erreur;
    if (!csv::ecrire(chemin, lignesCsvJournalModifs(*entrees), &erreur)) {
        // The message is the translated text, the path and the writer's error, each on its own
        // CRLF-separated line.
        dialogues().avertir(
            LireTexte("MsgBox", "ErrExportJournal", "Le fichier n'a pas pu être enregistré :") +
            QStringLiteral("\r\n") + chemin + QStringLiteral("\r\n") + erreur);
        return false;
    }
    return true;
}

QList<QStringList> lignesCsvJournalModifs(const QList<store::modifs::Entree>& entrees) {
    // The heading's order must match the fields appended for each entry below; the date is written
    // as UTC ISO with milliseconds, and the identifiers as plain numbers.
    QList<QStringList> lignes{{QStringLiteral("Date (UTC)"), QStringLiteral("Gestionnaire"),
                               QStringLiteral("Poste"), QStringLiteral("Action"),
                               QStringLiteral("Objet"), QStringLiteral("Identifiant"),
                               QStringLiteral("Résidence"), QStringLiteral("Nom"),
                               QStringLiteral("Modifications"), QStringLiteral("Empreinte")}};
    for (const store::modifs::Entree& e : entrees)
        lignes.append({e.dateHeure.toUTC().toString(Qt::ISODateWithMs), e.gestionnaire, e.poste,
                       store::modifs::libelleAction(e.action), store::modifs::libelleObjet(e.objet),
                       QString::number(e.idObjet), QString::number(e.idRes), e.nom,
                       store::modifs::resumeChangements(e), e.empreinte});
    return lignes;
}
