// The backup screen's work on the program's database.
#include "shell/Sauvegardes.h"

#include "shell/Declaration.h"
#include "store/Base.h"

bool SauvegarderBaseCourante(const QString& cible) {
    return store::baseOuverte() && store::sauvegarderBase(store::base(), etat().CheminBase, cible);
}

store::EtatBase EtatSauvegarde(const QString& source) {
    return store::etatSauvegarde(source, etat().MotDePasseBase);
}

Restauration RestaurerBaseCourante(const QString& source) {
    store::fermerBase();
    return store::restaurerBase(source, etat().CheminBase, etat().MotDePasseBase);
}

bool RouvrirBaseCourante() {
    store::fermerBase();
    return static_cast<bool>(store::ouvrirBase(etat().CheminBase, etat().MotDePasseBase));
}
