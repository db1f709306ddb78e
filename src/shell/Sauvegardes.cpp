// The backup screen's work on the program's database.
#include "shell/Sauvegardes.h"

#include "shell/Declaration.h"
#include "store/Base.h"
#include "store/JournalModifs.h"
#include "store/Journaux.h"
#include "store/Schema.h"

#include <QFileInfo>
#include <QThread>

namespace {
// Every file, those without an extension too ("*.*" would hide them outside Windows).
const QString kFiltreTousLesFichiers = QStringLiteral("Tous les fichiers (*)");

// Where the database is; a run that has not set it (a test's own file) names the file.
store::Emplacement emplacement() {
    const Declaration& d = etat();
    if (d.EmplacementBase.estServeur())
        return d.EmplacementBase;
    return store::Emplacement::fichier(d.CheminBase);
}

// The change journal's row of a backup or a restore; a backup records the last hash of each
// journal, which the backup holds too, so that rows removed from their end later show against
// either. A row that cannot be written is only logged: the backup or the restore is done.
void journaliser(store::modifs::Action action, const QString& fichier, bool empreintes) {
    store::modifs::Champs details{{QStringLiteral("FICHIER"), fichier}};
    if (empreintes) {
        for (const QString& journal : store::schema::journaux()) {
            const auto derniere = store::journaux::derniereEmpreinte(journal);
            details.append(
                {QStringLiteral("EMPREINTE ") + journal, derniere ? *derniere : derniere.erreur()});
        }
    }
    const store::Issue ecrit = store::modifs::consignerSeul(
        action, {store::modifs::objets::kBase, 0, 0, QFileInfo(fichier).fileName()}, details);
    if (!ecrit)
        qWarning("change journal: %s", qPrintable(ecrit.erreur()));
}

} // namespace

FichiersSauvegarde fichiersSauvegarde() {
    // A server's backups are the server tool's custom-format dumps, which only that tool reads.
    if (emplacement().estServeur())
        return {QStringLiteral("dump"),
                {kFiltreTousLesFichiers,
                 QStringLiteral("Sauvegardes PostgreSQL, format personnalisé (*.dump)")},
                1,
                QStringLiteral("MsgSauvBaseDump"),
                QStringLiteral("Veuillez sélectionner un fichier de type '.dump' !")};
    return {QStringLiteral("mdb"),
            {kFiltreTousLesFichiers, QStringLiteral("Fichiers Access (*.mdb)")},
            1,
            QStringLiteral("MsgSauvBase2"),
            QStringLiteral("Veuillez sélectionner un fichier de type '.mdb' !")};
}

bool SauvegarderBaseCourante(const QString& cible, QString* detail) {
    if (!store::baseOuverte() ||
        !store::sauvegarderBase(store::base(), emplacement(), cible, detail))
        return false;
    journaliser(store::modifs::Action::Sauvegarde, cible, true);
    return true;
}

bool RouvrirBaseCourante() {
    store::fermerBase();
    return static_cast<bool>(store::ouvrirBase(emplacement(), etat().MotDePasseBase));
}

void JournaliserRestauration(const QString& source) {
    journaliser(store::modifs::Action::Restauration, source, false);
}

// What the thread of a check or a restore reads and writes: it is given its inputs, writes its
// progress to the atomic and, last, its outcome, which the starting thread reads once the thread
// has finished.
struct RestaurationAPart::EnCours {
    bool verification = false;
    store::SuiviRestauration suivi;
    store::EtatBase etat = store::EtatBase::Illisible;
    Restauration resultat = Restauration::Echec;
    QString detail;
};

RestaurationAPart::RestaurationAPart(QObject* parent)
    : QObject(parent) {}

RestaurationAPart::~RestaurationAPart() {
    if (m_fil) {
        m_fil->wait();
        delete m_fil;
    }
}

bool RestaurationAPart::verifie() const {
    return m_enCours && m_enCours->verification;
}

bool RestaurationAPart::attend() const {
    return m_enCours && m_enCours->suivi.attend;
}

bool RestaurationAPart::verifier(const QString& source) {
    if (m_fil)
        return false;
    m_enCours = std::make_unique<EnCours>();
    m_enCours->verification = true;
    EnCours* enCours = m_enCours.get();
    return demarrer([enCours, source, lieu = emplacement(), motDePasse = etat().MotDePasseBase] {
        enCours->etat = store::etatSauvegarde(source, lieu, motDePasse, &enCours->detail);
    });
}

bool RestaurationAPart::lancer(const QString& source) {
    if (m_fil)
        return false;
    // The main connection belongs to this thread: it is closed here, before the copy.
    store::fermerBase();
    m_enCours = std::make_unique<EnCours>();
    EnCours* enCours = m_enCours.get();
    return demarrer([enCours, source, lieu = emplacement(), motDePasse = etat().MotDePasseBase] {
        enCours->resultat =
            store::restaurerBase(source, lieu, motDePasse, &enCours->detail, &enCours->suivi);
    });
}

bool RestaurationAPart::demarrer(std::function<void()> travail) {
    m_fil = QThread::create(std::move(travail));
    m_fil->setObjectName(QStringLiteral("portiva-restauration"));
    connect(m_fil, &QThread::finished, this, &RestaurationAPart::finir);
    m_fil->start();
    return true;
}

void RestaurationAPart::finir() {
    m_fil->wait();
    m_fil->deleteLater();
    m_fil = nullptr;
    const std::unique_ptr<EnCours> fini = std::move(m_enCours);
    if (fini->verification) {
        emit verifiee(fini->etat, fini->detail);
        return;
    }
    const bool rouverte = RouvrirBaseCourante();
    emit terminee(fini->resultat, fini->detail, rouverte);
}
