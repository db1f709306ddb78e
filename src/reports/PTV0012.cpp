// Key search screen.
#include "reports/PTV0012.h"

#include "ui_PTV0012.h"

#include "keys/CouleursCles.h"
#include "keys/DeleguesCles.h"
#include "keys/LecteurCle.h"
#include "reports/ResultatsRecherche.h"
#include "shell/Declaration.h"
#include "shell/Dialogues.h"
#include "shell/Fichiers.h"
#include "shell/Grilles.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <numeric>

namespace {
constexpr qint16 kOrigineRecherche = 2;
constexpr int kHauteurLigne = 28;
constexpr int kNombreCouleurs = 16; // the filter offers codes 0 to 15
recherche::Decoupage decoupageLecture;

// The identifier behind the chosen entry of a filter whose first entry is "no filter".
std::optional<qint32> idChoisi(const QComboBox* liste, const QList<qint32>& ids) {
    const int entree = liste->currentIndex() - 1;
    if (entree < 0 || entree >= ids.size())
        return std::nullopt;
    return ids[entree];
}
} // namespace

PTV0012::PTV0012(QWidget* parent)
    : Ecran(parent)
    , ui(std::make_unique<Ui::PTV0012>())
    , m_resultats(new ResultatsRecherche(this))
    , m_lecteur(std::make_shared<LecteurCle>()) {
    ui->setupUi(this);
    AffichCodeEcran(QStringLiteral("Ecran SE002"));
    etat().OrigineEcranCle = 0;

    m_resultats->definirEntetes({LireTexte("TitreMsg", "RechRes", "Résidence"),
                                 LireTexte("TitreMsg", "RechCage", "Cage"),
                                 LireTexte("TitreMsg", "RechAppart", "Appart"),
                                 LireTexte("TitreMsg", "RechSerie", "N°Série"),
                                 LireTexte("TitreMsg", "RechCouleur", "Couleur")});
    QTableView* grille = ui->MsgResult;
    grille->setModel(m_resultats);
    grille->setItemDelegateForColumn(ResultatsRecherche::ColCouleur,
                                     new DeleguePastille(Legende::ListesCles, grille));
    grille->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grille->horizontalHeader()->setHighlightSections(false);
    grille->verticalHeader()->hide();
    // Rows of one height: the view places any row without measuring those above it.
    grille->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grille->verticalHeader()->setDefaultSectionSize(kHauteurLigne);
    grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    grille->setSelectionMode(QAbstractItemView::SingleSelection);
    grille->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grille->setWordWrap(false);

    remplirCouleurs();
    lireDonnees();

    connect(ui->CmbRes, &QComboBox::currentIndexChanged, this, &PTV0012::choixResidence);
    connect(ui->CmbCage, &QComboBox::currentIndexChanged, this, &PTV0012::rechercher);
    connect(ui->CmbCouleur, &QComboBox::currentIndexChanged, this, &PTV0012::rechercher);
    connect(ui->TxtAppart, &QLineEdit::textChanged, this, &PTV0012::rechercher);
    connect(ui->TxtNom_Serie, &QLineEdit::textChanged, this, &PTV0012::rechercher);
    connect(grille, &QTableView::clicked, this,
            [this](const QModelIndex& index) { ouvrirCle(index.row()); });
    entreeOuvreLaLigne(grille, [this](int ligne) { ouvrirCle(ligne); });
    connect(ui->CmdLireCle, &QPushButton::clicked, this, &PTV0012::lireCle);
    rechercher();
}

PTV0012::~PTV0012() {
    // Deleted during a read without being closed: the busy pointer goes with the read.
    if (m_lecteur->enCours())
        QApplication::restoreOverrideCursor();
    m_lecteur->abandonner();
}

void PTV0012::definirDecoupage(const recherche::Decoupage& decoupage) {
    decoupageLecture = decoupage;
    decoupageLecture.lignes = qMax(1, decoupage.lignes);
}

void PTV0012::closeEvent(QCloseEvent* evenement) {
    // A read under way ends instead of holding the port after the screen.
    if (m_lecteur->enCours())
        QApplication::restoreOverrideCursor();
    m_lecteur->abandonner();
    // The list is no longer wanted: its statement ends now, not when the screen is deleted.
    m_lecture.reset();
    Ecran::closeEvent(evenement);
}

void PTV0012::remplirCouleurs() {
    QComboBox* liste = ui->CmbCouleur;
    liste->clear();
    liste->addItem(LireTexte("TitreMsg", "CmbCouleurVide", "-Choix d'une couleur-"));
    for (int code = 0; code < kNombreCouleurs; ++code) {
        QString nom;
        int bandes = 0;
        NomCouleur(code, nom, bandes);
        liste->addItem(nom);
    }
}

void PTV0012::lireDonnees() {
    const qint32 idGest = etat().IdGest;
    auto residences = recherche::lireResidencesCages(idGest);
    auto premieres = recherche::lirePremieresCles(idGest, decoupageLecture);
    // A read that failed is said; the screen then lists nothing rather than a wrong list.
    if (!residences.ok() || !premieres.ok())
        signalerErreurLecture(residences.ok() ? premieres.erreur : residences.erreur);
    m_residencesCages = std::move(residences.valeur);
    // The first rows, shown unfiltered since the screen opens without filter, with the number of
    // every key; the rest is read once the screen is on view.
    recherche::PremieresCles& page = premieres.valeur;
    const int total = page.total;
    const bool complete = page.complete;
    afficherCles(std::move(page.cles));
    std::vector<int> lignes(m_resultats->cles().cles.size());
    std::iota(lignes.begin(), lignes.end(), 0);
    m_resultats->definirLignes(std::move(lignes));
    afficherNombre(total, complete || !premieres.ok());
    if (premieres.ok() && !complete) {
        m_lecture = std::make_unique<recherche::LectureCles>(idGest);
        QTimer::singleShot(0, this, &PTV0012::lireSuite);
    }

    QComboBox* liste = ui->CmbRes;
    const QSignalBlocker bloque(liste);
    liste->clear();
    m_idsResidences.clear();
    liste->addItem(LireTexte("TitreMsg", "CmbResVide", "-Choix d'une résidence-"));
    for (const recherche::ResidenceCage& rc : std::as_const(m_residencesCages)) {
        if (m_idsResidences.contains(rc.idRes))
            continue;
        m_idsResidences.append(rc.idRes);
        liste->addItem(rc.nomRes);
    }
    liste->setCurrentIndex(0);
    remplirCages();
}

void PTV0012::lireSuite() {
    // The screen closed meanwhile.
    if (!m_lecture)
        return;
    if (!m_lecture->avancer(decoupageLecture.trancheMs)) {
        // The keys read so far, once they are more than the lower bound shown at opening.
        if (m_lecture->clesLues() > m_auMoins)
            afficherNombre(m_lecture->clesLues(), false);
        QTimer::singleShot(0, this, &PTV0012::lireSuite);
        return;
    }
    auto lecture = m_lecture->prendre();
    m_lecture.reset();
    afficherCles(std::move(lecture.valeur));
    // The filters typed or chosen meanwhile apply to the whole list.
    rechercher();
    if (!lecture.ok())
        signalerErreurLecture(lecture.erreur);
}

void PTV0012::afficherNombre(int nombre, bool exact) {
    m_auMoins = exact ? 0 : nombre;
    ui->TxtResult->setText(exact ? QString::number(nombre)
                                 : LireTexte("TitreMsg", "TxtResultAuMoins", "au moins %1")
                                       .arg(QString::number(nombre)));
}

void PTV0012::afficherCles(recherche::ClesGestionnaire cles) {
    m_resultats->definirCles(std::make_shared<const recherche::ClesGestionnaire>(std::move(cles)));
}

void PTV0012::signalerErreurLecture(const QString& erreur) {
    dialogues().avertir(
        LireTexte("MsgBox", "ErrLectureBase", "La base de données n'a pas pu être lue :") +
        QStringLiteral("\r\n") + erreur);
}

void PTV0012::remplirCages() {
    const std::optional<qint32> residence = idChoisi(ui->CmbRes, m_idsResidences);
    QComboBox* liste = ui->CmbCage;
    const QSignalBlocker bloque(liste);
    liste->clear();
    m_idsCages.clear();
    liste->addItem(LireTexte("TitreMsg", "CmbCageVide", "-Choix d'une cage-"));
    for (const recherche::ResidenceCage& rc : std::as_const(m_residencesCages)) {
        if (rc.idCage == 0 || (residence && rc.idRes != *residence))
            continue;
        m_idsCages.append(rc.idCage);
        liste->addItem(rc.nomCage);
    }
    liste->setCurrentIndex(0);
}

void PTV0012::choixResidence() {
    remplirCages();
    rechercher();
}

recherche::Filtres PTV0012::filtres() const {
    recherche::Filtres f;
    f.idRes = idChoisi(ui->CmbRes, m_idsResidences);
    f.idCage = idChoisi(ui->CmbCage, m_idsCages);
    f.appart = NettoieChaine(ui->TxtAppart->text());
    f.serie = NettoieChaine(ui->TxtNom_Serie->text());
    if (ui->CmbCouleur->currentIndex() > 0)
        f.couleur = ui->CmbCouleur->currentIndex() - 1;
    return f;
}

void PTV0012::rechercher() {
    if (m_lecture)
        return;
    m_resultats->definirLignes(recherche::filtrer(m_resultats->cles(), filtres()));
    ui->TxtResult->setText(QString::number(m_resultats->rowCount()));
}

void PTV0012::ouvrirCle(int ligne) {
    const recherche::Cle* cle = m_resultats->cle(ligne);
    // Nothing changes in the shared state unless the key screen is there to open.
    if (!cle || !Navigation::instance().connait(ecrans::kCle))
        return;
    const recherche::ClesGestionnaire& cles = m_resultats->cles();
    Declaration& d = etat();
    d.IdCle = cle->id;
    d.IdAppart = cles.appart(*cle).id;
    // The single key screen works in the residence and stairwell of the key's own apartment.
    d.IdCage = cles.cage(*cle).id;
    d.IdRes = cles.residence(*cle).id;
    d.NomRes = cles.residence(*cle).nom;
    d.OrigineEcranCle = kOrigineRecherche;
    Navigation::instance().remplacer(this, ecrans::kCle);
}

void PTV0012::lireCle() {
    if (m_lecteur->enCours())
        return;
    // The read runs off the interface: the person may leave the screen meanwhile, which ends it.
    ui->CmdLireCle->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QPointer<PTV0012> garde(this);
    m_lecteur->lire(dossierApplication(), [this, garde](const LecteurCle::Resultat& lu) {
        QApplication::restoreOverrideCursor();
        if (!garde)
            return;
        ui->CmdLireCle->setEnabled(true);
        if (lu.issue != LecteurCle::Issue::Lue) {
            dialogues().avertir(messageLecture(lu.issue));
            return;
        }
        ui->TxtNom_Serie->setText(lu.serie);
    });
}
