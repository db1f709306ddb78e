// A programmer link and a key screen for the key reading cycle's tests: the link holds one key
// (or none, or no programmer) and its codes in memory, and can fail each operation on demand; the
// screen records what the cycle showed.
#pragma once

#include "keys/CycleLecture.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class LienFactice : public LienCles {
public:
    bool programmateur = true;
    std::optional<CleLue> cle; // the key lying on the programmer
    // After the first identification of a tick's write, this key lies there instead.
    std::optional<CleLue> cleApresLecture;
    ListeCanons memoire;
    QString smuc;
    bool zoneLisible = true;
    bool canonsLisibles = true;
    bool smucLisible = true;
    bool hfEcrit = true;
    bool canonsEcrits = true;
    bool ecritureGardee = true; // false: the key answers the write but keeps its old memory

    int verifications = 0;
    int identifications = 0;
    int lecturesCanons = 0;
    int fermetures = 0;
    QList<ListeCanons> ecritures;
    QStringList codesHfEcrits;
    QString remplaceeHf;
    int ecrituresHf = 0;
    QList<double> pauses;
    // Runs during each pause, as the interface does (a button pressed, the screen left).
    std::function<void(double)> pendantPause;
    // Answers at the next turn of events, by signal, as the program's link does.
    bool differe = false;
    // Runs before each block write.
    std::function<void()> avantEcriture;
    // Runs as each request starts, with its name: "verification", "identification", "lecture",
    // "smuc", "pause", "ecriture".
    std::function<void(const QString&)> surDemande;
    void demande(const char* nom) {
        if (surDemande)
            surDemande(QString::fromLatin1(nom));
    }

    bool repondDiffere() const override { return differe; }

    bool verifierProgrammateur() override {
        demande("verification");
        ++verifications;
        return programmateur;
    }
    Presence identifier(CleLue& lue) override {
        demande("identification");
        ++identifications;
        if (!programmateur)
            return Presence::SansProgrammateur;
        if (!cle)
            return Presence::SansCle;
        lue = *cle;
        return Presence::Identifiee;
    }
    bool lireZoneCanons(const QString&, int, QByteArray& zone) override {
        zone = QByteArray(32, '\0');
        return zoneLisible;
    }
    bool lireCanons(const QString&, int, const QByteArray&, ListeCanons& liste) override {
        demande("lecture");
        ++lecturesCanons;
        if (!canonsLisibles)
            return false;
        liste = memoire;
        if (cleApresLecture)
            cle = cleApresLecture;
        return true;
    }
    bool lireCodeSmuc(const QString&, int, QString& code) override {
        demande("smuc");
        code = smucLisible ? smuc : QString();
        return smucLisible;
    }
    bool ecrireCodesHf(const QString&, int, const QStringList& codes,
                       const QString& remplacee) override {
        demande("hf");
        ++ecrituresHf;
        codesHfEcrits = codes;
        remplaceeHf = remplacee;
        return hfEcrit;
    }
    bool ecrireCanons(const QString&, int, const ListeCanons& liste) override {
        if (avantEcriture)
            avantEcriture();
        demande("ecriture");
        ecritures.append(liste);
        if (canonsEcrits && ecritureGardee)
            memoire = liste;
        return canonsEcrits;
    }
    void fermer() override { ++fermetures; }
    void pause(double secondes) override {
        demande("pause");
        pauses.append(secondes);
        if (pendantPause)
            pendantPause(secondes);
    }
};

class EcranFactice : public EcranCycle {
public:
    QString aide;
    QStringList aides;
    std::optional<bool> feu;
    bool occupe = false;
    bool autorisation = true;
    std::optional<bool> choix;
    QString empechement;
    std::optional<QString> enregistree;
    int quitte = 0;
    int enPlace = 0;
    int affichages = 0;
    CleCourante montree;
    std::function<void()> surEnPlace;

    void afficherAide(const QString& texte) override {
        aide = texte;
        aides << texte;
    }
    void afficherFeu(bool trouve) override { feu = trouve; }
    void afficherCle(const CleCourante& cle) override {
        ++affichages;
        montree = cle;
    }
    void curseurOccupe(bool o) override { occupe = o; }
    bool autorisationChoisie() const override { return autorisation; }
    void choixActifs(bool actifs) override { choix = actifs; }
    QString lectureEmpechee() const override { return empechement; }
    std::optional<QString> serieEnregistree() const override { return enregistree; }
    void quitter() override { ++quitte; }
    void cleEnPlace() override {
        ++enPlace;
        if (surEnPlace)
            surEnPlace();
    }
};
