// The key reading cycle of the key screens: once a second it makes sure the programmer is there,
// asks which key lies on it, refuses the kinds that cannot be programmed, reads the door codes
// the key holds (and its SMUC code), asks before a recorded key is replaced, shows the key and
// hands over to its screen. It also writes the door codes (ecrire). It is a machine of steps: a
// step sends its request to the programmer and returns; the answer resumes the machine at the
// next step; a pause is a single-shot timer. Nothing in it waits. It owns its timer, the screen's
// link to the programmer and the key programming state; it reaches its screen through
// `EcranCycle`.
#pragma once

#include "keys/EcritureCanons.h"
#include "keys/Instantane.h"
#include "keys/Journal.h"
#include "keys/LienAsynchrone.h"
#include "keys/LienCles.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The three key screens: single key, batch programming, pass key.
enum class SorteEcranCle { Unique, Lot, Passe };

// What the cycle needs of its screen.
class EcranCycle {
public:
    virtual ~EcranCycle() = default;
    virtual void afficherAide(const QString& texte) = 0;
    // The programmer light: green when found, red otherwise.
    virtual void afficherFeu(bool trouve) = 0;
    // Shows the key on the screen's display elements (AfficheCle).
    virtual void afficherCle(const CleCourante& cle) = 0;
    virtual void curseurOccupe(bool occupe) = 0;
    // Single and batch: whether an authorisation is chosen.
    virtual bool autorisationChoisie() const { return true; }
    // Single: its authorisation choice and "Autorisations..." usable or not ("Supprimer la clé"
    // is disabled with them).
    virtual void choixActifs(bool actifs) { (void)actifs; }
    // Pass: why no key is to be read yet (no name, no door); empty text when it may be.
    virtual QString lectureEmpechee() const { return {}; }
    // Single and pass: the serial recorded for the key the screen works on; none for a new key.
    virtual std::optional<QString> serieEnregistree() const { return std::nullopt; }
    // Single and pass: the person refused to replace the recorded key by key `lue`, whose codes
    // were read; the screen is left right after.
    virtual void remplacementRefuse(const CleLue& lue) { (void)lue; }
    // Leaves the screen as its "Retour" button does.
    virtual void quitter() {}
    // The key is shown: single saves it, batch writes and records it.
    virtual void cleEnPlace() {}
    // A pass of the cycle came back to rest, whatever it found.
    virtual void finPassage() {}

    // What the cycle says to the person, through the dialogues: a refused write, a yes/no
    // question, a warning.
    virtual void informer(const QString& texte);
    virtual bool confirmer(const QString& question);
    virtual void avertir(const QString& texte);
};

class CycleLecture : public std::enable_shared_from_this<CycleLecture> {
public:
    static constexpr int kIntervalle = 1000; // ms

    // Where the machine stands. Repos: between two passes; Remise: the key is shown and its
    // screen decides; Ecriture to Enregistrement: the write, its read-back and the record.
    enum class Etape {
        Repos,
        Verification,
        Identification,
        Lecture,
        Smuc,
        Pause,
        Remise,
        Ecriture,
        Relecture,
        Enregistrement,
    };

    CycleLecture(SorteEcranCle sorte, EcranCycle& ecran, std::unique_ptr<LienCles> lien);
    CycleLecture(SorteEcranCle sorte, EcranCycle& ecran, std::unique_ptr<LienAsynchrone> lien);
    ~CycleLecture();
    CycleLecture(const CycleLecture&) = delete;
    CycleLecture& operator=(const CycleLecture&) = delete;

    void demarrer();
    void arreter();
    bool actif() const { return m_minuteur.isActive(); }
    // Starts a pass of the timer's tick; a tick that falls due while a pass runs does nothing.
    void tick();
    bool tickEnCours() const { return m_etape != Etape::Repos; }
    Etape etape() const { return m_etape; }
    // Whether the write has reached the key: from the first block written until it is recorded.
    bool ecritureEntamee() const { return m_ecritureEntamee; }

    // The screen is left: the machine stops at whatever step it is, never reaches the screen
    // again, and the serial port closes (once the request under way has ended).
    void abandonner();
    bool abandonne() const { return m_abandonne; }

    // Writes the door codes into the key (the codes it holds and those to add, at most ten; the
    // same key identified again; the radio record of a type-41 key; the replaced key's serial in
    // entry 10), reads them back, records the key at `destination` with the journal row `entree`
    // in one transaction, and hands the outcome to `suite`. The key, its destination and its
    // journal row are taken now: nothing the screen changes later reaches the write or the
    // record. A refusal gets its journal row before it is shown; a screen left once the write
    // reached the key gets the row "interrupted". Once the screen is left `suite` never runs.
    // Only at rest or while the screen has the key in hand; false when no write could start.
    bool ecrire(const journal::Entree& entree, const Destination& destination,
                std::function<void(const FinEcriture&)> suite);
    bool peutEcrire() const {
        return !m_abandonne && (m_etape == Etape::Repos || m_etape == Etape::Remise);
    }

    // Opening of a screen: an empty current key and no key read yet.
    void reinitialiserCle();
    CleCourante& cleCourante() { return m_cle; }
    const CanonsLus& canonsLus() const { return m_canonsLus; }
    void viderCanonsLus() { m_canonsLus = {}; }
    // Forgets the door codes read but keeps the key's entry 10: a write that replaces the codes
    // never gives back the access of the key that this one cancels.
    void oublierCodesLus() { m_canonsLus = CanonsLus{{}, m_canonsLus.remplacee}; }
    const QString& derniereCleLue() const { return m_derniereCleLue; }
    void oublierDerniereCle() { m_derniereCleLue.clear(); }
    const QString& cleRemplacee() const { return m_cleRemplacee; }
    bool programmateurTrouve() const { return m_programmateurTrouve; }
    void definirProgrammateurTrouve(bool trouve) { m_programmateurTrouve = trouve; }
    // The codes to write (CanonsProx and CanonsHF).
    void definirCanons(const QStringList& prox, const QStringList& hf);
    const QStringList& canonsProx() const { return m_canonsProx; }
    const QStringList& canonsHf() const { return m_canonsHf; }

private:
    using Suite = std::function<void()>;
    // `suite` as the answer's continuation: it runs only while the machine is wanted, and the
    // machine lives until it ends.
    Suite reprise(Suite suite);
    void demander(Etape etape, LienAsynchrone::Travail travail, Suite suite);
    void patienter(double secondes, Suite suite);
    void repos();
    // Tells the screen that the pass came back to rest.
    void signalerFinPassage();

    void verifier();
    void identifier();
    void apresIdentification(Presence presence, const CleLue& lue);
    void lireCle(const CleLue& lue, Suite suite);
    void lireCanons(const CleLue& lue, Suite suite);
    void lireSmuc(const CleLue& lue, Suite suite);
    void finLectureRatee(const QString& texte);
    bool confirmerRemplacement(const CleLue& lue);
    void montrer(const CleLue& lue);
    void remettre(Suite fin);
    void remplirCle(const CleLue& cle);
    void aide(const QString& texte);

    void ecrireCanons(int type, const ListeCanons& liste);
    void relire(int type, const ListeCanons& liste);
    void enregistrer();
    // The screen is left while the record waits its turn on the link: it is made here.
    void enregistrerSansAttendre();
    void refuserEcriture(journal::Aboutissement echec, const QString& texte);
    void terminerEcriture(const FinEcriture& fin);

    SorteEcranCle m_sorte;
    EcranCycle* m_ecran;
    std::unique_ptr<LienAsynchrone> m_lien;
    QTimer m_minuteur;
    Etape m_etape = Etape::Repos;
    bool m_passageEnCours = false;
    bool m_abandonne = false;
    bool m_programmateurTrouve = false;
    bool m_ecritureEntamee = false;
    Instantane m_instantane;
    // Who makes the record under way: the link's thread once it took it, the interface's thread
    // when the link was cut before.
    enum class Prise { Attendue, Prise, Reprise };
    std::shared_ptr<std::atomic<Prise>> m_enregistrement;
    std::function<void(const FinEcriture&)> m_suiteEcriture;
    Suite m_finApresEcriture;

    CleCourante m_cle;
    CanonsLus m_canonsLus;
    QString m_derniereCleLue;
    QString m_cleRemplacee;
    QStringList m_canonsProx;
    QStringList m_canonsHf;
};

// Help-line texts of the key screens.
namespace aide {
inline const QString kProgrammateurAbsent = QStringLiteral("Le programmateur n'a pas été trouvé !");
inline const QString kPoserCle = QStringLiteral("Veuillez poser une clé sur le programmateur...");
inline const QString kChoisirAutorisation =
    QStringLiteral("Veuillez choisir ou créer une autorisation");
inline const QString kRetirerCle =
    QStringLiteral("Retirez la clé du programmateur et choisissez une autorisation");
inline const QString kPoserAutreCle =
    QStringLiteral("Veuillez poser une autre clé sur le programmateur...");
inline const QString kTypeRefuse =
    QStringLiteral("Cette clé ne peut pas être programmée par Portiva !");
inline const QString kTypeRefuseLot =
    QStringLiteral("Cette clé n'est pas programmable par Portiva !");
inline const QString kSelectionnerAutorisation =
    QStringLiteral("Veuillez sélectionner une autorisation !");
inline const QString kCanonsIllisibles =
    QStringLiteral("Impossible de lire les canons de la clé !");
inline const QString kSmucIllisible = QStringLiteral("Impossible de lire le code SMUC de la clé !");
inline const QString kEcritureEnCours = QStringLiteral("Ecriture en cours...");
inline const QString kProgrammerPasse = QStringLiteral("Appuyez sur 'programmer la clé'");
} // namespace aide

// The door codes of authorisation `idAutorisation` as the codes to write (CanonsProx, CanonsHF);
// false, with the database's message shown and no codes, when they cannot be read.
bool ChargeCanonsAutorisation(CycleLecture& cycle, qint32 idAutorisation);
// The door codes of a pass key's doors, in the order of its door list, as the codes to write.
bool ChargeCanonsPasse(CycleLecture& cycle, const QList<qint32>& portes);

// Kinds of key the cycle never programs.
bool TypeRefuse(int typeCle);
// "Voulez-vous remplacer la clé '...' actuellement en service, ..."
QString TexteRemplacement(const QString& serieEnregistree, const QString& serieLue);
// The database refused the row of a key just programmed; what the person then does.
QString TexteEnregistrementRefuse(const QString& erreur);
// The database refused the journal row of an attempt that recorded no key.
QString TexteJournalRefuse(const QString& erreur);
