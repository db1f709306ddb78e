// The backup screen's work on the program's database.
#include "shell/Sauvegardes.h"

#include "shell/Declaration.h"
#include "store/Base.h"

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
    return store::baseOuverte() &&
           store::sauvegarderBase(store::base(), emplacement(), cible, detail);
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
