// How screens replace one another beside the menu column, and the link to the main window.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "shell/Ecran.h"
class QWidget;

// What the main window offers to the screens; absent in tests that drive a screen alone.
class HoteEcrans {
public:
    virtual ~HoteEcrans() = default;
    // The area beside the menu column where the screen in front is placed.
    virtual QWidget* zoneEcrans() = 0;
    virtual void afficherCode(const QString& texte) = 0;
    // Shows or hides the menu entry "Autorisations".
    virtual void afficherEntreeAutorisations(bool visible) = 0;
};

class Navigation {
public:
    using Fabrique = std::function<Ecran*()>;

    static Navigation& instance();

    // Screens are known by name ("PTV0003"); the application registers them at start.
    void enregistrer(const QString& nom, Fabrique fabrique);
    bool connait(const QString& nom) const { return m_fabriques.contains(nom); }
    // Every registered name, sorted.
    QStringList ecransEnregistres() const;
    void definirHote(HoteEcrans* hote) { m_hote = hote; }

    // Opens screen `nom` in front; nullptr when no such screen exists (yet).
    Ecran* ouvrir(const QString& nom);
    // Closes `actuel`, then opens `nom`: how a screen hands over to the next one. An unknown
    // name is refused (nullptr) and `actuel` stays open.
    Ecran* remplacer(Ecran* actuel, const QString& nom);
    // Opens screen `nom` as a modal window and returns once it has closed; the screen in front
    // then becomes the active window again. False when no such screen exists.
    bool ouvrirModal(const QString& nom);
    // Closes the screen in front, remembering it in `EcranPrecedent`.
    void fermerEcrans();
    Ecran* ecranCourant() const { return m_courant.data(); }
    // The person came back to the screen in front (the modal one, if any) from another window
    // of the program.
    void reactiverEcranCourant();

    // The screen-code label and the "Autorisations" entry of the main window.
    void afficherCode(const QString& texte);
    QString codeAffiche() const { return m_code; }
    void afficherEntreeAutorisations(bool visible);
    bool entreeAutorisationsVisible() const { return m_autorisationsVisible; }

    // Back to the state of a program that has just started (tests).
    void reinitialiser();

private:
    QHash<QString, Fabrique> m_fabriques;
    HoteEcrans* m_hote = nullptr;
    QPointer<Ecran> m_courant;
    QPointer<Ecran> m_modal; // the screen open as a modal window, if any
    QString m_code = QStringLiteral("Ecran Re001");
    bool m_autorisationsVisible = true;
};

// Sets the screen-code label of the main window.
void AffichCodeEcran(const QString& texte);
