// Main window: the screen-code label and the menu on the left, the screen in front on the right.
#pragma once

#include "shell/Navigation.h"

#include <QLabel>
#include <QWidget>

#include <memory>

namespace Ui {
class PTV0001;
}

// One menu entry: a caption drawn over a picture that is normal or pressed. A click on the caption
// and a click elsewhere on the entry are told apart; the area stays clickable when the picture is
// hidden.
class EntreeMenu : public QWidget {
    Q_OBJECT
public:
    enum class Dessin { Bouton, Quitter };
    EntreeMenu(int index, const QString& legende, const QString& infobulle, Dessin dessin,
               QWidget* parent = nullptr);

    int index() const { return m_index; }
    bool estEnfonce() const { return m_enfonce; }
    void setEnfonce(bool enfonce);
    void setImageVisible(bool visible);
    bool imageVisible() const { return m_imageVisible; }
    QLabel* legende() const { return m_legende; }

signals:
    void legendeCliquee(int index);
    void imageCliquee(int index);

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;
    // Enter, Return or Space press the entry that has the keyboard, as a click does.
    void keyPressEvent(QKeyEvent* evenement) override;
    void focusInEvent(QFocusEvent* evenement) override;
    void focusOutEvent(QFocusEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    int m_index;
    Dessin m_dessin;
    bool m_enfonce = false;
    bool m_imageVisible = true;
    QLabel* m_legende;
};

class PTV0001 : public QWidget, public HoteEcrans {
    Q_OBJECT
public:
    // Opens the main window after a login, with the residence list in front.
    static PTV0001* ouvrir();
    // The open main window, if any.
    static PTV0001* instance();
    // The name of the screen that menu entry `index` opens; empty for quit.
    static QString ecranDeLEntree(int index);

    explicit PTV0001(QWidget* parent = nullptr);
    ~PTV0001() override;

    // Selects menu entry `index` as a click on its picture does.
    void selectionnerEntree(int index);
    // A click on the caption of entry `index`: forgets the preselected authorisation first.
    void cliquerLegende(int index);
    EntreeMenu* entree(int index) const;
    // Closes every window, this one included, and ends the program.
    void quitter();

    QWidget* zoneEcrans() override;
    void afficherCode(const QString& texte) override;
    void afficherEntreeAutorisations(bool visible) override;

protected:
    void closeEvent(QCloseEvent* evenement) override;
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void creerEntrees();
    void appliquerAspect();

    std::unique_ptr<Ui::PTV0001> ui;
    QList<EntreeMenu*> m_entrees; // by index
    QLabel* m_bandeau = nullptr;
};
