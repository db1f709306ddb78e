// The backup screen's work on the program's database.
#include "shell/Sauvegardes.h"

#include "shell/Declaration.h"
#include "store/Base.h"
#include "store/JournalModifs.h"
#include "store/Journaux.h"
#include "store/Schema.h"

#include <QFileInfo>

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

store::EtatBase EtatSauvegarde(const QString& source, QString* detail) {
    return store::etatSauvegarde(source, emplacement(), etat().MotDePasseBase, detail);
}

Restauration RestaurerBaseCourante(const QString& source, QString* detail) {
    store::fermerBase();
    return store::restaurerBase(source, emplacement(), etat().MotDePasseBase, detail);
}

bool RouvrirBaseCourante() {
    store::fermerBase();
    return static_cast<bool>(store::ouvrirBase(emplacement(), etat().MotDePasseBase));
}

void JournaliserRestauration(const QString& source) {
    journaliser(store::modifs::Action::Restauration, source, false);
}
