// Base of every management screen: shown beside the menu column of the main window (or as a
// modal window), handing F1 and F2 to the shared function keys.
#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

class Ecran : public QWidget {
    Q_OBJECT
public:
    explicit Ecran(QWidget* parent = nullptr);

    // The screen becomes the active window: when it is shown, and when the person comes back to it
    // from another window of the program (the printout viewer, a screen opened modally).
    virtual void activer() {}

    // Whether the screen was opened as a modal window over another one.
    bool estModal() const { return m_modal; }
    void marquerModal() { m_modal = true; }

signals:
    // The screen has closed; it is deleted afterwards.
    void ferme();

protected:
    // Enter presses the push button that has the focus, otherwise `entree`, the screen's default
    // button; Escape presses `echap`. Either may be null; a hidden or disabled button is never
    // pressed. A field that keeps Enter for itself, such as a multi-line comment, still gets it.
    void definirBoutonsClavier(QAbstractButton* entree, QAbstractButton* echap);
    void keyPressEvent(QKeyEvent* evenement) override;
    void closeEvent(QCloseEvent* evenement) override;

private:
    // The button that key `touche` presses now, or null.
    QAbstractButton* boutonDeLaTouche(int touche) const;

    bool m_modal = false;
    QPointer<QAbstractButton> m_boutonEntree;
    QPointer<QAbstractButton> m_boutonEchap;
};
