// The key reading cycle and the writing of door codes.
#include "keys/CycleLecture.h"

#include "keys/RegistreCles.h"
#include "shell/Dialogues.h"

namespace {
constexpr double kPauseAvantEcriture = 1.0;
constexpr double kPauseEcritureLot = 0.5;
constexpr int kTypeRadio = 41;

// Only key types 14 and 15 carry a SMUC code; lireCanons reads it for them outside batch mode.
bool porteCodeSmuc(int type) {
    return type == 14 || type == 15;
}
bool chargerCanons(CycleLecture& cycle,
                   const registreCles::Resultat<registreCles::CodesPortes>& codes) {
    // The lists are cleared first, so a failed database read leaves no codes from an earlier
    // authorisation or door set in the cycle.
    cycle.definirCanons({}, {});
    if (!codes.ok()) {
        dialogues().avertir(QStringLiteral("Les canons n'ont pas pu être lus dans la base de "
                                           "données : ") +
                            codes.erreur);
        return false;
    }
    cycle.definirCanons(codes.valeur.prox, codes.valeur.hf);
    return true;
}
} // namespace

bool ChargeCanonsAutorisation(CycleLecture& cycle, qint32 idAutorisation) {
    return chargerCanons(cycle, registreCles::codesAutorisation(idAutorisation));
}

bool ChargeCanonsPasse(CycleLecture& cycle, const QList<qint32>& portes) {
    return chargerCanons(cycle, registreCles::codesPortesPasse(portes));
}

// Key types this cycle will not program. apresIdentification shows kTypeRefuse (kTypeRefuseLot in
// batch) for them and reads nothing.
bool TypeRefuse(int typeCle) {
    switch (typeCle) {
    case 4:
    case 6:
    case 9:
    case 11:
    case 12:
    case 16:
    case 61:
        return true;
    default:
        return false;
    }
}

QString TexteRemplacement(const QString& serieEnregistree, const QString& serieLue) {
    return QStringLiteral("Voulez-vous remplacer la clé '") + serieEnregistree +
           QStringLiteral("' actuellement en service, \r\nPar la clé '") + serieLue +
           QStringLiteral("' ?");
}

QString TexteEnregistrementRefuse(const QString& erreur) {
    // The key is still the one last read, so taking it off and laying it again records it
    // without writing anything new.
    return QStringLiteral("La base de données a refusé l'enregistrement de la clé : elle est "
                          "programmée mais n'est pas enregistrée.\r") +
           erreur +
           QStringLiteral("\rRetirez la clé puis reposez-la sur le programmateur pour "
                          "l'enregistrer.");
}

// Default screen behaviour: plain message boxes through dialogues(). refuserEcriture and
// confirmerRemplacement call these through m_ecran.
void EcranCycle::informer(const QString& texte) {
    dialogues().message(texte, Icone::Aucune, Boutons::Ok);
}

bool EcranCycle::confirmer(const QString& question) {
    return dialogues().message(question, Icone::Question, Boutons::OuiNon) == Reponse::Oui;
}

void EcranCycle::avertir(const QString& texte) {
    dialogues().avertir(texte);
}

QString TexteJournalRefuse(const QString& erreur) {
    return QStringLiteral("La base de données a refusé la ligne du journal de programmation : ") +
           erreur;
}

CycleLecture::CycleLecture(SorteEcranCle sorte, EcranCycle& ecran, std::unique_ptr<LienCles> lien)
    : CycleLecture(sorte, ecran, lienAsynchrone(std::move(lien))) {}

CycleLecture::CycleLecture(SorteEcranCle sorte, EcranCycle& ecran,
                           std::unique_ptr<LienAsynchrone> lien)
    : m_sorte(sorte)
    , m_ecran(&ecran)
    , m_lien(std::move(lien)) {
    // Each timeout starts one pass through tick(). The connection lives with m_minuteur, a member,
    // so it ends with the machine.
    m_minuteur.setObjectName(QStringLiteral("TimerLecKey"));
    m_minuteur.setInterval(kIntervalle);
    // A coarse timer may fire 5 % late, a twentieth of a second lost on every key laid.
    m_minuteur.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_minuteur, &QTimer::timeout, [this] { tick(); });
}

CycleLecture::~CycleLecture() {
    m_minuteur.stop();
}

void CycleLecture::demarrer() {
    // Once abandoned, the machine cannot be restarted.
    if (!m_abandonne)
        m_minuteur.start();
}

void CycleLecture::arreter() {
    m_minuteur.stop();
}

// The order matters. m_ecran is nulled and the pending continuations are dropped, so nothing
// reaches a departed screen. The link is cut, then a record still queued on it runs here
// synchronously, and only then is the interrupted write logged.
void CycleLecture::abandonner() {
    if (m_abandonne)
        return;
    m_minuteur.stop();
    m_abandonne = true;
    m_ecran = nullptr;
    m_suiteEcriture = {};
    m_finApresEcriture = {};
    m_lien->abandonner();
    enregistrerSansAttendre();
    // Left once the write reached the key: it may hold the new codes and has no row. The person
    // is gone; a journal that refuses the row cannot be said to anyone.
    if (m_ecritureEntamee) {
        m_ecritureEntamee = false;
        (void)consignerTentative(m_instantane, journal::Aboutissement::Interrompue);
    }
}

void CycleLecture::reinitialiserCle() {
    m_cle = {};
    m_derniereCleLue.clear();
}

void CycleLecture::definirCanons(const QStringList& prox, const QStringList& hf) {
    m_canonsProx = prox;
    m_canonsHf = hf;
}

// Wraps every continuation. It holds only a weak pointer, so a pending request does not keep the
// machine alive. Once the machine is gone or abandoned, the continuation and the end-of-pass
// signal are both skipped; this is what allows m_ecran to be null after abandonner.
CycleLecture::Suite CycleLecture::reprise(Suite suite) {
    return [this, faible = weak_from_this(), suite = std::move(suite)] {
        // The screen may drop the machine during the continuation: it lives until it ends.
        const std::shared_ptr<CycleLecture> garde = faible.lock();
        if (!garde || m_abandonne)
            return;
        suite();
        signalerFinPassage();
    };
}

// Tells the screen once per pass, at the point the machine is back at rest. Intermediate
// continuations that leave a request or pause pending do not signal.
void CycleLecture::signalerFinPassage() {
    if (!m_passageEnCours || m_abandonne || m_etape != Etape::Repos)
        return;
    m_passageEnCours = false;
    m_ecran->finPassage();
}

// `travail` runs on the link with the LienCles; `suite` runs afterwards through reprise. The two
// exchange results only through the shared_ptr values they both capture.
void CycleLecture::demander(Etape etape, LienAsynchrone::Travail travail, Suite suite) {
    m_etape = etape;
    m_lien->demander(std::move(travail), reprise(std::move(suite)));
}

void CycleLecture::patienter(double secondes, Suite suite) {
    m_etape = Etape::Pause;
    m_lien->pause(secondes, reprise(std::move(suite)));
}

void CycleLecture::repos() {
    m_etape = Etape::Repos;
}

void CycleLecture::aide(const QString& texte) {
    m_ecran->afficherAide(texte);
}

// Timer ticks are ignored while a request, pause, handover or write is pending, so passes never
// overlap. The guard keeps the machine alive through the synchronous calls even if the screen
// releases it meanwhile.
void CycleLecture::tick() {
    if (m_etape != Etape::Repos || m_abandonne)
        return;
    const std::shared_ptr<CycleLecture> garde = shared_from_this();
    m_passageEnCours = true;
    verifier();
    signalerFinPassage();
}

void CycleLecture::verifier() {
    // The programmer check runs once; after it succeeds, each pass goes straight to
    // identification.
    if (m_programmateurTrouve) {
        identifier();
        return;
    }
    auto trouve = std::make_shared<bool>(false);
    demander(
        Etape::Verification, [trouve](LienCles& lien) { *trouve = lien.verifierProgrammateur(); },
        [this, trouve] {
            m_programmateurTrouve = *trouve;
            m_ecran->afficherFeu(m_programmateurTrouve);
            identifier();
        });
}

void CycleLecture::identifier() {
    if (m_sorte == SorteEcranCle::Passe) {
        const QString empechement = m_ecran->lectureEmpechee();
        if (!empechement.isEmpty()) {
            aide(empechement);
            repos();
            return;
        }
    }
    auto presence = std::make_shared<Presence>(Presence::SansProgrammateur);
    auto lue = std::make_shared<CleLue>();
    demander(
        Etape::Identification,
        [presence, lue](LienCles& lien) {
            *presence = lien.identifier(*lue);
            // Without a programmer, the link is closed from the link side before the continuation
            // runs.
            if (*presence == Presence::SansProgrammateur)
                lien.fermer();
        },
        [this, presence, lue] { apresIdentification(*presence, *lue); });
}

void CycleLecture::apresIdentification(Presence presence, const CleLue& lue) {
    repos();
    if (presence == Presence::SansProgrammateur) {
        // The timer is stopped: no further passes run until demarrer is called again, and the next
        // pass checks for the programmer anew.
        m_programmateurTrouve = false;
        arreter();
        m_ecran->afficherFeu(false);
        aide(aide::kProgrammateurAbsent);
        if (m_sorte != SorteEcranCle::Lot)
            m_ecran->curseurOccupe(false);
        if (m_sorte == SorteEcranCle::Unique)
            m_ecran->choixActifs(true);
        return;
    }
    if (presence == Presence::SansCle) {
        // Clearing the last serial makes the same key count as new when it is laid again. The pass
        // key screen keeps it.
        if (m_sorte != SorteEcranCle::Passe)
            m_derniereCleLue.clear();
        if (m_sorte == SorteEcranCle::Unique) {
            m_ecran->choixActifs(true);
            aide(m_ecran->autorisationChoisie() ? aide::kPoserCle : aide::kChoisirAutorisation);
        } else {
            aide(aide::kPoserCle);
        }
        return;
    }

    if (m_sorte == SorteEcranCle::Unique) {
        if (!m_ecran->autorisationChoisie()) {
            aide(aide::kRetirerCle);
            return;
        }
        aide(QString());
        m_ecran->choixActifs(false);
    }
    // A key left on the programmer is handled once: later passes seeing the same serial stop here.
    if (lue.serie == m_derniereCleLue) {
        if (m_sorte == SorteEcranCle::Lot)
            aide(aide::kPoserAutreCle);
        return;
    }
    if (TypeRefuse(lue.type)) {
        aide(m_sorte == SorteEcranCle::Lot ? aide::kTypeRefuseLot : aide::kTypeRefuse);
        return;
    }
    if (m_sorte == SorteEcranCle::Lot && !m_ecran->autorisationChoisie()) {
        aide(aide::kSelectionnerAutorisation);
        return;
    }
    // The serial is remembered only after a successful read, so a key whose read failed is tried
    // again on the next pass.
    lireCle(lue, [this, lue] {
        m_derniereCleLue = lue.serie;
        if (m_sorte != SorteEcranCle::Lot) {
            if (confirmerRemplacement(lue))
                montrer(lue);
            else
                repos();
            return;
        }
        // A key programmed in batch replaces no key.
        m_cleRemplacee.clear();
        m_ecran->curseurOccupe(true);
        // In batch the timer stops for the write and montrer restarts it when the handover ends.
        arreter();
        aide(aide::kEcritureEnCours);
        patienter(kPauseEcritureLot, [this, lue] { montrer(lue); });
    });
}

// Reads the key's door codes (and SMUC code), then runs `suite`; a failed read ends the pass.
void CycleLecture::lireCle(const CleLue& lue, Suite suite) {
    if (m_sorte == SorteEcranCle::Lot) {
        lireCanons(lue, std::move(suite));
        return;
    }
    m_ecran->curseurOccupe(true);
    // The busy pointer shows before the reads start.
    patienter(0, [this, lue, suite = std::move(suite)] { lireCanons(lue, suite); });
}

void CycleLecture::lireCanons(const CleLue& lue, Suite suite) {
    // The two flags separate a zone that could not be read (no message) from codes that could not
    // be decoded (a message only on the single key screen).
    auto zoneLue = std::make_shared<bool>(false);
    auto lus = std::make_shared<bool>(false);
    auto liste = std::make_shared<ListeCanons>();
    demander(
        Etape::Lecture,
        [lue, zoneLue, lus, liste](LienCles& lien) {
            QByteArray zone;
            *zoneLue = lien.lireZoneCanons(lue.serie, lue.type, zone);
            if (*zoneLue)
                *lus = lien.lireCanons(lue.serie, lue.type, zone, *liste);
        },
        [this, lue, zoneLue, lus, liste, suite] {
            if (!*zoneLue) {
                finLectureRatee(QString());
                return;
            }
            if (!*lus) {
                finLectureRatee(m_sorte == SorteEcranCle::Unique ? aide::kCanonsIllisibles
                                                                 : QString());
                return;
            }
            m_canonsLus = tasserCanons(*liste);
            // Cleared so that a key without a SMUC code does not show the previous key's code.
            m_cle.smuc.clear();
            if (m_sorte != SorteEcranCle::Lot && porteCodeSmuc(lue.type)) {
                lireSmuc(lue, suite);
                return;
            }
            suite();
        });
}

void CycleLecture::lireSmuc(const CleLue& lue, Suite suite) {
    auto lu = std::make_shared<bool>(false);
    auto code = std::make_shared<QString>();
    demander(
        Etape::Smuc,
        [lue, lu, code](LienCles& lien) { *lu = lien.lireCodeSmuc(lue.serie, lue.type, *code); },
        [this, lu, code, suite] {
            if (!*lu) {
                finLectureRatee(aide::kSmucIllisible);
                return;
            }
            m_cle.smuc = *code;
            suite();
        });
}

void CycleLecture::finLectureRatee(const QString& texte) {
    repos();
    if (!texte.isEmpty())
        aide(texte);
    if (m_sorte != SorteEcranCle::Lot)
        m_ecran->curseurOccupe(false);
}

// Single and pass: asks before a recorded key is replaced by another; false when the pass ends.
bool CycleLecture::confirmerRemplacement(const CleLue& lue) {
    m_cleRemplacee.clear();
    // No recorded key, or the same key laid again, replaces nothing and needs no question.
    const std::optional<QString> enregistree = m_ecran->serieEnregistree();
    if (!enregistree || *enregistree == lue.serie)
        return true;
    // The screen may abandon or drop the machine while the question is shown; the guard keeps it
    // alive for the m_abandonne check that follows.
    const std::shared_ptr<CycleLecture> garde = shared_from_this();
    const bool remplacer = m_ecran->confirmer(TexteRemplacement(*enregistree, lue.serie));
    if (m_abandonne)
        return false;
    if (!remplacer) {
        m_ecran->remplacementRefuse(lue);
        m_ecran->curseurOccupe(false);
        m_ecran->quitter();
        return false;
    }
    // Remembered so that ecrire writes the replaced serial into the key's kEntreeCleRemplacee
    // entry.
    m_cleRemplacee = *enregistree;
    return true;
}

void CycleLecture::montrer(const CleLue& lue) {
    remplirCle(lue);
    m_ecran->afficherCle(m_cle);

    switch (m_sorte) {
    case SorteEcranCle::Unique:
        // Single key: after a one-second pause the key is handed over, and the pass ends once any
        // write the screen starts has finished.
        patienter(kPauseAvantEcriture, [this] { remettre([this] { repos(); }); });
        return;
    case SorteEcranCle::Passe:
        patienter(kPauseAvantEcriture, [this] {
            repos();
            aide(aide::kProgrammerPasse);
            m_ecran->curseurOccupe(false);
        });
        return;
    case SorteEcranCle::Lot:
        // Batch: immediate handover, then the timer restarts for the next key.
        remettre([this] {
            repos();
            m_ecran->curseurOccupe(false);
            demarrer();
        });
        return;
    }
}

// Hands the key shown to the screen; `fin` ends the pass, after the write when the screen
// started one.
void CycleLecture::remettre(Suite fin) {
    // cleEnPlace may start a write through ecrire, which moves m_etape on. A stage still at Remise
    // or Repos means nothing is pending, so `fin` runs now; otherwise terminerEcriture runs it
    // later.
    m_etape = Etape::Remise;
    const std::shared_ptr<CycleLecture> garde = shared_from_this();
    m_ecran->cleEnPlace();
    if (m_abandonne)
        return;
    if (m_etape == Etape::Remise || m_etape == Etape::Repos)
        fin();
    else
        m_finApresEcriture = std::move(fin);
}

void CycleLecture::remplirCle(const CleLue& lue) {
    m_cle.serie = lue.serie;
    m_cle.type = lue.type;
    m_cle.couleur = lue.couleur;
    // hf is 1 only for kTypeRadio keys. plage is reset to -1 on each key shown.
    m_cle.hf = lue.type == kTypeRadio ? 1 : 0;
    m_cle.plage = -1;
}

// --- The write ---

bool CycleLecture::ecrire(const journal::Entree& entree, const Destination& destination,
                          std::function<void(const FinEcriture&)> suite) {
    // Returns false, changing nothing, only when peutEcrire refuses. Every other outcome,
    // including a refusal, returns true and reaches `suite` through terminerEcriture.
    if (!peutEcrire())
        return false;
    // A snapshot of the key, journal entry and destination, taken before any step. The journal row
    // and the record use it even if m_cle changes meanwhile.
    m_instantane = {m_cle, entree, destination};
    m_suiteEcriture = std::move(suite);
    m_ecritureEntamee = false;
    const QString serie = m_cle.serie;
    auto fusion = std::make_shared<Fusion>(FusionCanons(m_canonsLus, m_canonsProx));
    // A merge that is not accepted is refused before the key is touched, with the count already in
    // the key and the count to be written.
    if (!fusion->acceptee) {
        refuserEcriture(journal::Aboutissement::LimiteDix,
                        TexteRefusDixCanons(fusion->dansCle, fusion->aEcrire));
        return true;
    }
    auto presence = std::make_shared<Presence>(Presence::SansProgrammateur);
    auto relue = std::make_shared<CleLue>();
    demander(
        Etape::Ecriture, [presence, relue](LienCles& lien) { *presence = lien.identifier(*relue); },
        [this, serie, presence, relue, fusion] {
            // The key is identified again just before writing. A missing key, or a different
            // serial from the one shown, is refused without writing.
            if (*presence != Presence::Identifiee || relue->serie != serie) {
                refuserEcriture(journal::Aboutissement::EchecEcriture, TextePresenterCle(serie));
                return;
            }
            ListeCanons liste = fusion->liste;
            if (!m_cleRemplacee.isEmpty())
                liste[kEntreeCleRemplacee] = m_cleRemplacee;
            const int type = relue->type;
            if (type != kTypeRadio) {
                ecrireCanons(type, liste);
                return;
            }
            // From here the key may already hold new codes, so abandoning now logs an interrupted
            // write.
            m_ecritureEntamee = true;
            auto ecrit = std::make_shared<bool>(false);
            demander(
                Etape::Ecriture,
                [serie, type, ecrit, hf = m_canonsHf, remplacee = m_cleRemplacee](LienCles& lien) {
                    *ecrit = lien.ecrireCodesHf(serie, type, hf, remplacee);
                },
                [this, serie, type, liste, ecrit] {
                    if (!*ecrit)
                        refuserEcriture(journal::Aboutissement::EchecEcriture,
                                        TexteEcritureEntamee(TexteErreurEcritureHf(serie)));
                    else
                        ecrireCanons(type, liste);
                });
        });
    return true;
}

void CycleLecture::ecrireCanons(int type, const ListeCanons& liste) {
    const QString serie = m_cle.serie;
    m_ecritureEntamee = true;
    auto ecrit = std::make_shared<bool>(false);
    demander(
        Etape::Ecriture,
        [serie, type, liste, ecrit](LienCles& lien) {
            *ecrit = lien.ecrireCanons(serie, type, liste);
        },
        [this, serie, type, liste, ecrit] {
            if (!*ecrit)
                refuserEcriture(journal::Aboutissement::EchecEcriture,
                                TexteEcritureEntamee(TexteErreurEcriture(serie)));
            else
                relire(type, liste);
        });
}

// A key is recorded only on a write that it kept: read the codes back.
void CycleLecture::relire(int type, const ListeCanons& liste) {
    const QString serie = m_cle.serie;
    auto lu = std::make_shared<bool>(false);
    auto relu = std::make_shared<ListeCanons>();
    demander(
        Etape::Relecture,
        [serie, type, lu, relu](LienCles& lien) {
            QByteArray zone;
            *lu =
                lien.lireZoneCanons(serie, type, zone) && lien.lireCanons(serie, type, zone, *relu);
        },
        [this, serie, type, liste, lu, relu] {
            // A write counts only when the read-back list matches the intended one under
            // MemesCanons for this type. The codes read back then become m_canonsLus.
            if (!*lu || !MemesCanons(liste, *relu, type)) {
                refuserEcriture(journal::Aboutissement::EcartVerification,
                                TexteEcritureEntamee(TexteErreurEcriture(serie)));
                return;
            }
            m_canonsLus = tasserCanons(*relu);
            enregistrer();
        });
}

// The record runs where the link runs, off the interface's thread: its commit waits on the disk
// or the server. The key kept its codes, so it is recorded whatever the screen does meanwhile.
void CycleLecture::enregistrer() {
    m_ecritureEntamee = false;
    auto fin = std::make_shared<FinEcriture>();
    // Shared with the link task. Exactly one of that task and enregistrerSansAttendre wins the
    // exchange from Attendue, so the record is made once.
    m_enregistrement = std::make_shared<std::atomic<Prise>>(Prise::Attendue);
    demander(
        Etape::Enregistrement,
        [instantane = m_instantane, prise = m_enregistrement, fin](LienCles&) {
            Prise attendue = Prise::Attendue;
            if (prise->compare_exchange_strong(attendue, Prise::Prise))
                *fin = enregistrerEcriture(instantane);
        },
        [this, fin] {
            m_enregistrement.reset();
            terminerEcriture(*fin);
        });
}

void CycleLecture::enregistrerSansAttendre() {
    if (!m_enregistrement)
        return;
    // Still queued when the link was cut: it would never run.
    Prise attendue = Prise::Attendue;
    // If the link task already took the record, the exchange fails and nothing is recorded twice.
    if (m_enregistrement->compare_exchange_strong(attendue, Prise::Reprise))
        (void)enregistrerEcriture(m_instantane);
    m_enregistrement.reset();
}

void CycleLecture::refuserEcriture(journal::Aboutissement echec, const QString& texte) {
    m_etape = Etape::Enregistrement;
    // The outcome is known: a screen left during the message has no write cut off to note.
    m_ecritureEntamee = false;
    const std::shared_ptr<CycleLecture> garde = shared_from_this();
    // The row comes first: the person may leave while the message is shown.
    const auto consignee = consignerTentative(m_instantane, echec);
    if (!consignee) {
        m_ecran->avertir(TexteJournalRefuse(consignee.erreur()));
        if (m_abandonne)
            return;
    }
    m_ecran->informer(texte);
    if (m_abandonne)
        return;
    // An empty FinEcriture tells `suite` that nothing was recorded.
    terminerEcriture({});
}

void CycleLecture::terminerEcriture(const FinEcriture& fin) {
    m_etape = Etape::Enregistrement;
    // The outcome is known: the screen shows it, and leaving meanwhile cuts nothing off.
    m_ecritureEntamee = false;
    const std::shared_ptr<CycleLecture> garde = shared_from_this();
    if (m_suiteEcriture) {
        // Moved out and cleared before the call, so a callback that starts another write can set a
        // new continuation without it being wiped.
        const auto suite = std::move(m_suiteEcriture);
        m_suiteEcriture = {};
        suite(fin);
    }
    if (m_abandonne)
        return;
    if (m_finApresEcriture) {
        const Suite finPassage = std::move(m_finApresEcriture);
        m_finApresEcriture = {};
        finPassage();
        return;
    }
    // A callback that started another request has changed m_etape; the stage is reset to rest only
    // when it has not.
    if (m_etape == Etape::Enregistrement)
        repos();
}
