// The single key screen timed from a key laid on the paced emulator to its row in Cles.
#include "EcranCle.h"

#include "Emulateur.h"
#include "SortesCles.h"

#include "keys/LienCles.h"
#include "keys/PTV0007.h"
#include "programmer/Centrales.h"
#include "shell/Declaration.h"
#include "shell/Fichiers.h"
#include "store/Base.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace {

constexpr double kSecondesParOctet = 10.0 / 19200.0;
constexpr double kPauseAvantEnregistrement = 1.0;

int octetsSurLaLigne(const QList<int>& requetes) {
    int octets = 0;
    for (int code : requetes) {
        if (const DescriptionCommande* commande = descriptionCommande(quint8(code)))
            octets += commande->donneesRequete + commande->donneesReponse + 2 * kSurcoutTrame;
    }
    return octets;
}

// The screen's own link, noting when each identification starts and letting the benchmark act
// right after one.
class LienChronometre : public LienProgrammateur {
public:
    using LienProgrammateur::LienProgrammateur;
    std::function<void(Presence)> apresIdentification;
    std::function<void()> avantIdentification;

    Presence identifier(CleLue& cle) override {
        if (avantIdentification)
            avantIdentification();
        const Presence presence = LienProgrammateur::identifier(cle);
        if (apresIdentification)
            apresIdentification(presence);
        return presence;
    }
};

qint32 inserer(const char* table, const store::Colonnes& colonnes) {
    return store::inserer(QLatin1String(table), colonnes);
}

// A residence with two doors, an authorisation giving both and an apartment.
bool preparerSite() {
    Declaration& d = etat();
    d.IdGest = inserer("Gestionnaire", {{"USER", "bench"}, {"NOM", "Banc"}});
    d.IdRes = inserer("Residence", {{"IDGEST", d.IdGest}, {"NOM", "Banc"}});
    d.IdCage = inserer("Cage", {{"IDRES", d.IdRes}, {"NOM", "Banc"}});
    const qint32 autorisation = inserer("Autorisation", {{"IDGEST", d.IdGest}, {"NOM", "Tous"}});
    for (const char* serie : {"11111111", "22222222"}) {
        const qint32 centrale =
            inserer("Centrale", {{"IDGEST", d.IdGest}, {"NOM", serie}, {"SERIE", serie}});
        const qint32 porte = inserer(
            "Acces",
            {{"IDGEST", d.IdGest}, {"IDRES", d.IdRes}, {"NOM", serie}, {"LECT", 1}, {"HF", 0}});
        const qint32 bornier =
            inserer("Bornier", {{"IDCENTRALE", centrale}, {"IDACCES", porte}, {"NUM", 1}});
        store::executer(QStringLiteral("UPDATE Acces SET IDBORN = ? WHERE ID = ?"),
                        {bornier, porte});
        inserer("AutoAcces", {{"IDAUTORIS", autorisation},
                              {"IDACCES", porte},
                              {"LECT", 1},
                              {"C1", 0},
                              {"C2", d.IdRes}});
    }
    d.IdAppart = inserer("Appart", {{"IDCAGE", d.IdCage}, {"NOM", "A1"}});
    return d.IdAppart != 0;
}

struct Tour {
    double total = 0; // key laid to row written, seconds
    double tick = 0;  // key laid to the tick that took it up
    double ligne = 0; // line time of the exchanges
    double cpu = 0;
};

// One key laid on a new single key screen; no value when it was not recorded.
std::optional<Tour> unTour(progsim::Emulateur& emulateur, int numero) {
    etat().IdCle = 0;
    LienChronometre* lien = nullptr;
    definirFabriqueLienCles([&lien]() -> std::unique_ptr<LienCles> {
        auto nouveau = std::make_unique<LienChronometre>(dossierApplication());
        lien = nouveau.get();
        return nouveau;
    });
    emulateur.retirerCle();
    QPointer<PTV0007> ecran = new PTV0007;
    definirFabriqueLienCles({});
    auto* liste = ecran->findChild<QComboBox*>(QStringLiteral("CmbAutorisation"));
    liste->setCurrentIndex(1);
    auto* aide = ecran->findChild<QLabel*>(QStringLiteral("lblAide"));

    progsim::DescriptionCle description;
    description.serie = QStringLiteral("5EC0%1").arg(numero, 4, 16, QLatin1Char('0')).toUpper();
    description.couleur = 2;
    const auto cle = progsim::fabriquerCle(description, nullptr);

    QElapsedTimer horloge;
    qint64 pose = -1;
    qint64 prise = -1;
    std::clock_t cpuAvant = 0;
    // The key goes down right after a tick found none, at the screen's resting state.
    lien->apresIdentification = [&](Presence presence) {
        if (pose >= 0 || presence != Presence::SansCle ||
            aide->text() != QStringLiteral("Veuillez poser une clé sur le programmateur..."))
            return;
        emulateur.effacerJournal();
        emulateur.poserCle(cle);
        cpuAvant = std::clock();
        horloge.start();
        pose = 0;
    };
    lien->avantIdentification = [&] {
        if (pose >= 0 && prise < 0)
            prise = horloge.nsecsElapsed();
    };

    QEventLoop boucle;
    QObject::connect(ecran, &QObject::destroyed, &boucle, &QEventLoop::quit);
    QTimer::singleShot(30000, &boucle, &QEventLoop::quit);
    boucle.exec();
    Tour tour;
    tour.total = horloge.nsecsElapsed() / 1e9;
    tour.cpu = double(std::clock() - cpuAvant) / CLOCKS_PER_SEC;
    if (ecran) {
        delete ecran;
        return std::nullopt;
    }
    store::Requete ligne(QStringLiteral("SELECT COUNT(*) AS N FROM Cles WHERE SERIALGRAVE = ?"),
                         {description.serie});
    if (pose < 0 || prise < 0 || !ligne.suivant() || ligne.entier(QStringLiteral("N")) != 1)
        return std::nullopt;
    tour.tick = prise / 1e9;
    tour.ligne = octetsSurLaLigne(emulateur.requetes()) * kSecondesParOctet;
    return tour;
}

} // namespace

bool mesurerEcranCle(progsim::Emulateur& emulateur, int tours, QTextStream& sortie,
                     QTextStream& erreurs) {
    QTemporaryDir dossier;
    definirDossierApplication(dossier.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dossier.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    const QString base = dossier.path() + QStringLiteral("/base.mdb");
    QString erreur;
    if (!store::schema::creerOuMettreAJourFichier(base, &erreur) ||
        !store::ouvrirBase(base, QString()) || !preparerSite()) {
        erreurs << "Base de l'essai : " << erreur << "\n";
        return false;
    }
    etat().CheminIni = dossier.path() + QStringLiteral("/Portiva.ini");

    sortie << "Ecran d'une clé (PTV0007), de la clé posée à sa ligne dans Cles, " << tours
           << " clés\n";
    bool bon = true;
    QList<double> parts;
    double cpu = 0;
    double total = 0;
    for (int numero = 0; numero < tours; ++numero) {
        const std::optional<Tour> tour = unTour(emulateur, numero);
        if (!tour) {
            erreurs << "Clé " << numero << " : pas enregistrée\n";
            bon = false;
            break;
        }
        const double plancher = tour->tick + tour->ligne + kPauseAvantEnregistrement;
        const double part = (tour->total - plancher) / tour->total;
        parts.append(part);
        cpu += tour->cpu;
        total += tour->total;
        sortie << QStringLiteral("  clé %1 : %2 ms ; plancher %3 ms (attente du tick %4 + ligne "
                                 "%5 + pause %6) ; part du programme %7 ms = %8 % ; CPU %9 ms\n")
                      .arg(numero + 1)
                      .arg(1000 * tour->total, 0, 'f', 0)
                      .arg(1000 * plancher, 0, 'f', 0)
                      .arg(1000 * tour->tick, 0, 'f', 0)
                      .arg(1000 * tour->ligne, 0, 'f', 0)
                      .arg(1000 * kPauseAvantEnregistrement, 0, 'f', 0)
                      .arg(1000 * (tour->total - plancher), 0, 'f', 0)
                      .arg(100 * part, 0, 'f', 1)
                      .arg(1000 * tour->cpu, 0, 'f', 0);
    }
    store::fermerBase();
    definirDossierApplication({});
    if (!bon || parts.isEmpty())
        return false;
    // The median: a shared machine stalls a single key now and then, which the processor time
    // beside it shows not to be the program's own work.
    std::sort(parts.begin(), parts.end());
    const double mediane = parts.at(parts.size() / 2);
    sortie << QStringLiteral("Part du programme : médiane %1 %, la plus grande %2 % (limite 5 %) ; "
                             "CPU %3 % du temps (programme et émulateur)\n")
                  .arg(100 * mediane, 0, 'f', 1)
                  .arg(100 * parts.constLast(), 0, 'f', 1)
                  .arg(100 * cpu / total, 0, 'f', 1);
    return mediane < 0.05;
}
