// The key reading cycle and the writing of door codes.
#include "keys/CycleLecture.h"

#include "keys/RegistreCles.h"
#include "shell/Dialogues.h"

namespace {
constexpr double kPauseAvantEcriture = 1.0;
constexpr double kPauseEcritureLot = 0.5;
constexpr int kTypeRadio = 41;

bool porteCodeSmuc(int type) {
    return type == 14 || type == 15;
}
bool chargerCanons(CycleLecture& cycle,
                   const registreCles::Resultat<registreCles::CodesPortes>& codes) {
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

CycleLecture::CycleLecture(SorteEcranCle sorte, EcranCycle& ecran, std::unique_ptr<LienCles> lien)
    : m_sorte(sorte)
    , m_ecran(&ecran)
    , m_lien(std::move(lien)) {
    m_minuteur.setObjectName(QStringLiteral("TimerLecKey"));
    m_minuteur.setInterval(kIntervalle);
    // A coarse timer may fire 5 % late, a twentieth of a second lost on every key laid.
    m_minuteur.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_minuteur, &QTimer::timeout, [this] { tick(); });
}

CycleLecture::~CycleLecture() {
    m_minuteur.stop();
    m_lien->fermer();
}

void CycleLecture::demarrer() {
    if (!m_abandonne)
        m_minuteur.start();
}

void CycleLecture::arreter() {
    m_minuteur.stop();
}

void CycleLecture::abandonner() {
    m_minuteur.stop();
    m_abandonne = true;
    m_ecran = nullptr;
    // A tick that waits still uses the port: it closes it when it ends.
    if (!m_enCours)
        m_lien->fermer();
}

void CycleLecture::reinitialiserCle() {
    m_cle = {};
    m_derniereCleLue.clear();
}

void CycleLecture::definirCanons(const QStringList& prox, const QStringList& hf) {
    m_canonsProx = prox;
    m_canonsHf = hf;
}

void CycleLecture::tick() {
    if (m_enCours || m_abandonne)
        return;
    // The screen may drop the cycle during a wait of the tick: it lives until the tick ends.
    const std::shared_ptr<CycleLecture> garde = shared_from_this();
    m_enCours = true;
    derouler();
    m_enCours = false;
    if (m_abandonne)
        m_lien->fermer();
}

void CycleLecture::aide(const QString& texte) {
    m_ecran->afficherAide(texte);
}

void CycleLecture::derouler() {
    if (!m_programmateurTrouve) {
        m_programmateurTrouve = m_lien->verifierProgrammateur();
        if (!voulu())
            return;
        m_ecran->afficherFeu(m_programmateurTrouve);
    }
    if (m_sorte == SorteEcranCle::Passe) {
        const QString empechement = m_ecran->lectureEmpechee();
        if (!empechement.isEmpty()) {
            aide(empechement);
            return;
        }
    }

    CleLue lue;
    const Presence presence = m_lien->identifier(lue);
    if (!voulu())
        return;
    if (presence == Presence::SansProgrammateur) {
        m_lien->fermer();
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

    if (!lireCle(lue))
        return;
    m_derniereCleLue = lue.serie;

    if (m_sorte == SorteEcranCle::Lot) {
        // A key programmed in batch replaces no key.
        m_cleRemplacee.clear();
        m_ecran->curseurOccupe(true);
        arreter();
        aide(aide::kEcritureEnCours);
        m_lien->pause(kPauseEcritureLot);
        if (!voulu())
            return;
    } else if (!confirmerRemplacement(lue)) {
        return;
    }

    remplirCle(lue);
    m_ecran->afficherCle(m_cle);

    switch (m_sorte) {
    case SorteEcranCle::Unique:
        m_lien->pause(kPauseAvantEcriture);
        if (voulu())
            m_ecran->cleEnPlace();
        return;
    case SorteEcranCle::Passe:
        m_lien->pause(kPauseAvantEcriture);
        if (!voulu())
            return;
        aide(aide::kProgrammerPasse);
        m_ecran->curseurOccupe(false);
        return;
    case SorteEcranCle::Lot:
        m_ecran->cleEnPlace();
        if (!voulu())
            return;
        m_ecran->curseurOccupe(false);
        demarrer();
        return;
    }
}

// Reads the key's door codes (and SMUC code); false when the tick is to end.
bool CycleLecture::lireCle(const CleLue& lue) {
    const bool pointeur = m_sorte != SorteEcranCle::Lot;
    const auto finir = [&](const QString& texte) {
        if (!voulu())
            return false;
        if (!texte.isEmpty())
            aide(texte);
        if (pointeur)
            m_ecran->curseurOccupe(false);
        return false;
    };
    if (pointeur) {
        m_ecran->curseurOccupe(true);
        m_lien->pause(0);
        if (!voulu())
            return false;
    }
    QByteArray zone;
    if (!m_lien->lireZoneCanons(lue.serie, lue.type, zone))
        return finir(QString());
    ListeCanons liste;
    if (!m_lien->lireCanons(lue.serie, lue.type, zone, liste))
        return finir(m_sorte == SorteEcranCle::Unique ? aide::kCanonsIllisibles : QString());
    if (!voulu())
        return false;
    m_canonsLus = tasserCanons(liste);

    m_cle.smuc.clear();
    if (pointeur && porteCodeSmuc(lue.type)) {
        QString code;
        if (!m_lien->lireCodeSmuc(lue.serie, lue.type, code))
            return finir(aide::kSmucIllisible);
        if (!voulu())
            return false;
        m_cle.smuc = code;
    }
    return true;
}

// Single and pass: asks before a recorded key is replaced by another; false when the tick ends.
bool CycleLecture::confirmerRemplacement(const CleLue& lue) {
    m_cleRemplacee.clear();
    const std::optional<QString> enregistree = m_ecran->serieEnregistree();
    if (!enregistree || *enregistree == lue.serie)
        return true;
    const Reponse reponse = dialogues().message(TexteRemplacement(*enregistree, lue.serie),
                                                Icone::Question, Boutons::OuiNon);
    if (!voulu())
        return false;
    if (reponse != Reponse::Oui) {
        m_ecran->remplacementRefuse(lue);
        m_ecran->curseurOccupe(false);
        m_ecran->quitter();
        return false;
    }
    m_cleRemplacee = *enregistree;
    return true;
}

void CycleLecture::remplirCle(const CleLue& lue) {
    m_cle.serie = lue.serie;
    m_cle.type = lue.type;
    m_cle.couleur = lue.couleur;
    m_cle.hf = lue.type == kTypeRadio ? 1 : 0;
    m_cle.plage = -1;
}

CycleLecture::Ecriture CycleLecture::EcritCanons() {
    const auto refuser = [this](journal::Aboutissement echec, const QString& texte) {
        m_echecEcriture = echec;
        dialogues().message(texte, Icone::Aucune, Boutons::Ok);
        return Ecriture::Refusee;
    };
    using journal::Aboutissement;
    const QString serie = m_cle.serie;
    Fusion fusion = FusionCanons(m_canonsLus, m_canonsProx);
    if (!fusion.acceptee)
        return refuser(Aboutissement::LimiteDix,
                       TexteRefusDixCanons(fusion.dansCle, fusion.aEcrire));

    CleLue relue;
    const Presence presence = m_lien->identifier(relue);
    if (m_abandonne)
        return Ecriture::Abandonnee;
    if (presence != Presence::Identifiee || relue.serie != serie)
        return refuser(Aboutissement::EchecEcriture, TextePresenterCle(serie));

    if (relue.type == kTypeRadio) {
        const bool ecrit = m_lien->ecrireCodesHf(serie, relue.type, m_canonsHf, m_cleRemplacee);
        if (m_abandonne)
            return Ecriture::Abandonnee;
        if (!ecrit)
            return refuser(Aboutissement::EchecEcriture, TexteErreurEcritureHf(serie));
    }
    ListeCanons& liste = fusion.liste;
    if (!m_cleRemplacee.isEmpty())
        liste[kEntreeCleRemplacee] = m_cleRemplacee;
    const bool ecrit = m_lien->ecrireCanons(serie, relue.type, liste);
    if (m_abandonne)
        return Ecriture::Abandonnee;
    if (!ecrit)
        return refuser(Aboutissement::EchecEcriture, TexteErreurEcriture(serie));

    // A key is recorded only on a write that it kept: read the codes back.
    QByteArray zone;
    ListeCanons relu;
    const bool lu = m_lien->lireZoneCanons(serie, relue.type, zone) &&
                    m_lien->lireCanons(serie, relue.type, zone, relu);
    if (m_abandonne)
        return Ecriture::Abandonnee;
    if (!lu || !MemesCanons(liste, relu, relue.type))
        return refuser(Aboutissement::EcartVerification, TexteErreurEcriture(serie));
    m_canonsLus = tasserCanons(relu);
    return Ecriture::Ecrite;
}
