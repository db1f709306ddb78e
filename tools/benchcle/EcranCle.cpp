// The key screens timed on the paced emulator: the single key screen from a key laid to its row
// in Cles, the batch screen in keys programmed per minute.
#include "EcranCle.h"

#include "Emulateur.h"
#include "SortesCles.h"

#include "keys/LienCles.h"
#include "keys/PTV0007.h"
#include "keys/PTV0016.h"
#include "programmer/Centrales.h"
#include "shell/Declaration.h"
#include "shell/Fichiers.h"
#include "shell/Navigation.h"
#include "shell/NomsEcrans.h"
#include "store/Base.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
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

    // The link runs on a thread of its own: the hooks, which touch the screen and the
    // emulator's key, run in the interface's thread.
    Presence identifier(CleLue& cle) override {
        if (avantIdentification)
            QMetaObject::invokeMethod(qApp, avantIdentification, Qt::QueuedConnection);
        const Presence presence = LienProgrammateur::identifier(cle);
        if (apresIdentification)
            QMetaObject::invokeMethod(
                qApp, [rappel = apresIdentification, presence] { rappel(presence); },
                Qt::QueuedConnection);
        return presence;
    }
};

qint32 inserer(const char* table, const store::Colonnes& colonnes) {
    return store::inserer(QLatin1String(table), colonnes);
}

// A residence with two doors, an authorisation giving both and an apartment.
bool preparerSite() {
    Declaration& d = etat();
    d.IdGest = inserer("Gestionnaire", {{"\"USER\"", "bench"}, {"NOM", "Banc"}});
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
        // AutoAcces has no ID column to give back.
        store::executer(QStringLiteral("INSERT INTO AutoAcces (IDAUTORIS, IDACCES, LECT, C1, C2) "
                                       "VALUES (?, ?, 1, 0, ?)"),
                        {autorisation, porte, d.IdRes});
    }
    d.IdAppart = inserer("Appart", {{"IDCAGE", d.IdCage}, {"NOM", "A1"}});
    return d.IdAppart != 0;
}

// The longest turn of the interface's event loop while it runs: a 1 ms timer notes the longest
// gap between two of its timeouts (a frozen screen shows as a long gap).
class SondeBoucle {
public:
    SondeBoucle() {
        m_minuterie.setInterval(1);
        m_minuterie.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_minuterie, &QTimer::timeout, [this] {
            m_plusLong = std::max(m_plusLong, m_horloge.nsecsElapsed());
            m_horloge.restart();
        });
    }
    void demarrer() {
        m_plusLong = 0;
        m_horloge.start();
        m_minuterie.start();
    }
    // Milliseconds.
    double plusLongTour() const { return m_plusLong / 1e6; }

private:
    QTimer m_minuterie;
    QElapsedTimer m_horloge;
    qint64 m_plusLong = 0;
};

struct Tour {
    double boucle = 0; // longest turn of the event loop, ms
    double total = 0;  // key laid to row written, seconds
    double tick = 0;   // key laid to the tick that took it up
    double ligne = 0;  // line time of the exchanges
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

    SondeBoucle sonde;
    sonde.demarrer();
    QEventLoop boucle;
    QObject::connect(ecran, &QObject::destroyed, &boucle, &QEventLoop::quit);
    QTimer::singleShot(30000, &boucle, &QEventLoop::quit);
    boucle.exec();
    Tour tour;
    tour.boucle = sonde.plusLongTour();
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

// A database of its own in `dossier` holding the site of preparerSite.
bool ouvrirBaseEssai(const QTemporaryDir& dossier, QTextStream& erreurs) {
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
    return true;
}

void fermerBaseEssai() {
    store::fermerBase();
    definirDossierApplication({});
}

// A key programmed on the batch screen: laid at `pose`, taken up by the tick that started at
// `prise`, recorded at `fin` (nanoseconds of the run's clock).
struct CleLot {
    qint64 pose = -1;
    qint64 prise = -1;
    qint64 fin = -1;
    double ligne = 0; // seconds
};

} // namespace

bool mesurerEcranCle(progsim::Emulateur& emulateur, int tours, QTextStream& sortie,
                     QTextStream& erreurs) {
    QTemporaryDir dossier;
    if (!ouvrirBaseEssai(dossier, erreurs))
        return false;
    // The key screen hands over to the apartment screen once the key is recorded: a bare one.
    if (!Navigation::instance().connait(ecrans::kAppartement))
        Navigation::instance().enregistrer(ecrans::kAppartement, [] { return new Ecran; });

    sortie << "Ecran d'une clé (PTV0007), de la clé posée à sa ligne dans Cles, " << tours
           << " clés\n";
    bool bon = true;
    QList<double> parts;
    double cpu = 0;
    double total = 0;
    double plusLongTour = 0;
    for (int numero = 0; numero < tours; ++numero) {
        const std::optional<Tour> tour = unTour(emulateur, numero);
        Navigation::instance().fermerEcrans();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
                                 "%5 + pause %6) ; part du programme %7 ms = %8 % ; CPU %9 ms ; "
                                 "tour de boucle le plus long %10 ms\n")
                      .arg(numero + 1)
                      .arg(1000 * tour->total, 0, 'f', 0)
                      .arg(1000 * plancher, 0, 'f', 0)
                      .arg(1000 * tour->tick, 0, 'f', 0)
                      .arg(1000 * tour->ligne, 0, 'f', 0)
                      .arg(1000 * kPauseAvantEnregistrement, 0, 'f', 0)
                      .arg(1000 * (tour->total - plancher), 0, 'f', 0)
                      .arg(100 * part, 0, 'f', 1)
                      .arg(1000 * tour->cpu, 0, 'f', 0)
                      .arg(tour->boucle, 0, 'f', 1);
        plusLongTour = std::max(plusLongTour, tour->boucle);
    }
    fermerBaseEssai();
    if (!bon || parts.isEmpty())
        return false;
    // The median: a shared machine stalls a single key now and then, which the processor time
    // beside it shows not to be the program's own work.
    std::sort(parts.begin(), parts.end());
    const double mediane = parts.at(parts.size() / 2);
    sortie << QStringLiteral("Part du programme : médiane %1 %, la plus grande %2 % (limite 5 %) ; "
                             "CPU %3 % du temps (programme et émulateur) ; tour de boucle le plus "
                             "long %4 ms (objectif 16 ms)\n")
                  .arg(100 * mediane, 0, 'f', 1)
                  .arg(100 * parts.constLast(), 0, 'f', 1)
                  .arg(100 * cpu / total, 0, 'f', 1)
                  .arg(plusLongTour, 0, 'f', 1);
    return mediane < 0.05;
}

bool mesurerLot(progsim::Emulateur& emulateur, int cles, QTextStream& sortie,
                QTextStream& erreurs) {
    QTemporaryDir dossier;
    if (!ouvrirBaseEssai(dossier, erreurs))
        return false;
    // One key per apartment, and one apartment more so that the stairwell never ends.
    for (int i = 0; i < cles; ++i)
        inserer("Appart", {{"IDCAGE", etat().IdCage}, {"NOM", QStringLiteral("A%1").arg(i + 2)}});
    QStringList series;
    QList<std::shared_ptr<progsim::CleMemoire>> aPoser;
    for (int i = 0; i < cles; ++i) {
        progsim::DescriptionCle description;
        description.serie = QStringLiteral("10700%1").arg(i, 3, 16, QLatin1Char('0')).toUpper();
        description.couleur = 2;
        series.append(description.serie);
        aPoser.append(progsim::fabriquerCle(description, nullptr));
    }

    LienChronometre* lien = nullptr;
    definirFabriqueLienCles([&lien]() -> std::unique_ptr<LienCles> {
        auto nouveau = std::make_unique<LienChronometre>(dossierApplication());
        lien = nouveau.get();
        return nouveau;
    });
    emulateur.retirerCle();
    QPointer<PTV0016> ecran = new PTV0016;
    definirFabriqueLienCles({});
    ecran->findChild<QComboBox*>(QStringLiteral("CmbAutorisation"))->setCurrentIndex(1);
    ecran->findChild<QLineEdit*>(QStringLiteral("TxtNbCleToProg"))->setText(QStringLiteral("1"));
    auto* aide = ecran->findChild<QLabel*>(QStringLiteral("lblAide"));
    auto* compte = ecran->findChild<QLineEdit*>(QStringLiteral("TxtNbCleAppart"));

    QElapsedTimer horloge;
    QList<CleLot> mesures;
    std::clock_t cpuAvant = 0;
    QEventLoop boucle;
    const auto poser = [&] {
        emulateur.effacerJournal();
        emulateur.poserCle(aPoser.at(mesures.size()));
        mesures.append({horloge.nsecsElapsed(), -1, -1, 0});
    };
    // The first key goes down right after a tick found none, at the screen's resting state.
    lien->apresIdentification = [&](Presence presence) {
        if (!mesures.isEmpty() || presence != Presence::SansCle || aide->text() != aide::kPoserCle)
            return;
        cpuAvant = std::clock();
        horloge.start();
        poser();
    };
    lien->avantIdentification = [&] {
        if (!mesures.isEmpty() && mesures.last().prise < 0)
            mesures.last().prise = horloge.nsecsElapsed();
    };
    // The count goes up once the row is written: the next key goes down at once.
    QObject::connect(compte, &QLineEdit::textChanged, &boucle, [&] {
        if (mesures.isEmpty() || mesures.last().fin >= 0)
            return;
        store::Requete ligne(QStringLiteral("SELECT COUNT(*) AS N FROM Cles WHERE SERIALGRAVE = ?"),
                             {series.at(mesures.size() - 1)});
        if (!ligne.suivant() || ligne.entier(QStringLiteral("N")) != 1)
            return;
        CleLot& faite = mesures.last();
        faite.fin = horloge.nsecsElapsed();
        faite.ligne = octetsSurLaLigne(emulateur.requetes()) * kSecondesParOctet;
        if (mesures.size() == cles)
            boucle.quit();
        else
            poser();
    });
    QTimer::singleShot(30000 + 5000 * cles, &boucle, &QEventLoop::quit);
    boucle.exec();
    const double cpu = double(std::clock() - cpuAvant) / CLOCKS_PER_SEC;
    delete ecran;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fermerBaseEssai();

    if (mesures.size() != cles || mesures.last().fin < 0) {
        erreurs << "Programmation par lot : " << mesures.size() - (mesures.isEmpty() ? 0 : 1)
                << " clés enregistrées sur " << cles << "\n";
        return false;
    }
    // From the first key's row on, every key is laid as its predecessor is recorded: the wait
    // for the next tick is then the timer's whole interval.
    constexpr double kAttenteTick = CycleLecture::kIntervalle / 1000.0;
    constexpr double kPauseEcriture = 0.5;
    sortie << "Programmation par lot (PTV0016), une clé posée dès que la précédente est "
              "enregistrée, "
           << cles << " clés\n";
    double plancher = 0;
    double ligneTotale = 0;
    for (int i = 0; i < mesures.size(); ++i) {
        const CleLot& m = mesures.at(i);
        const double total = (m.fin - m.pose) / 1e9;
        if (i > 0) {
            plancher += kAttenteTick + m.ligne + kPauseEcriture;
            ligneTotale += m.ligne;
        }
        sortie << QStringLiteral("  clé %1 : %2 ms de la pose à la ligne (attente du tick %3, "
                                 "ligne %4)\n")
                      .arg(i + 1)
                      .arg(1000 * total, 0, 'f', 0)
                      .arg(1000 * (m.prise - m.pose) / 1e9, 0, 'f', 0)
                      .arg(1000 * m.ligne, 0, 'f', 0);
    }
    if (cles < 2)
        return true;
    const int suivantes = cles - 1;
    const double reel = (mesures.last().fin - mesures.first().fin) / 1e9;
    sortie << QStringLiteral("Clés %1 à %2 : %3 s, %4 clés par minute ; plancher %5 clés par "
                             "minute (tick %6 ms + ligne %7 ms + pause %8 ms par clé) ; écart au "
                             "plancher %9 % ; CPU %10 % du temps\n")
                  .arg(2)
                  .arg(cles)
                  .arg(reel, 0, 'f', 2)
                  .arg(60.0 * suivantes / reel, 0, 'f', 1)
                  .arg(60.0 * suivantes / plancher, 0, 'f', 1)
                  .arg(1000 * kAttenteTick, 0, 'f', 0)
                  .arg(1000 * ligneTotale / suivantes, 0, 'f', 0)
                  .arg(1000 * kPauseEcriture, 0, 'f', 0)
                  .arg(100 * (reel - plancher) / reel, 0, 'f', 1)
                  .arg(100 * cpu / ((mesures.last().fin - mesures.first().pose) / 1e9), 0, 'f', 1);
    return true;
}
