// The loss of a recorded key on its own screen: "Déclarer perdue..." (a comment asked, which
// also confirms), "Clé retrouvée" while it is not yet replaced, and the mark that says since when
// it is lost. Shared by the single key and pass key screens.
#pragma once

#include "keys/ClesPerdues.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;

class CommandesPerte : public QObject {
    Q_OBJECT
public:
    CommandesPerte(QPushButton* declarer, QPushButton* retrouvee, QLabel* marque, QObject* parent);

    // The key the screen shows, recorded with `serie`, of manager `idGest`; a target of id 0 (a key
    // not yet recorded) hides the buttons and the mark.
    void definirCle(perdues::Cible cible, const QString& serie, qint32 idGest);
    // The buttons usable or not (not while a key is being written); the mark stays.
    void activer(bool actives);
    // Whether the key is lost and not yet replaced, as last read.
    bool perdue() const { return m_perte.has_value(); }

    void declarer();
    void retrouver();

private:
    void actualiser();

    QPointer<QPushButton> m_declarer;
    QPointer<QPushButton> m_retrouvee;
    QPointer<QLabel> m_marque;
    perdues::Cible m_cible;
    QString m_serie;
    qint32 m_idGest = 0;
    bool m_actives = true;
    std::optional<perdues::Perte> m_perte;
};
