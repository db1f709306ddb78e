// Start-up sequence.
#include "shell/Demarrage.h"

#include "shell/Declaration.h"
#include "shell/Fichiers.h"
#include "store/Base.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString& nomChoisi() {
    static QString nom;
    return nom;
}

QString lireSysteme(const char* cle, const char* defaut) {
    return LireIni(etat().CheminIni, QStringLiteral("System"), QLatin1String(cle),
                   QLatin1String(defaut), false);
}
} // namespace

bool estAspectBravena(const QString& nomBase) {
    return nomBase == QLatin1String("BravenaSoft");
}

QString nomBaseExecutable() {
    if (!nomChoisi().isEmpty())
        return nomChoisi();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void definirNomBaseExecutable(const QString& nom) {
    nomChoisi() = nom;
}

QString fichierLangue(const QString& langue) {
    const QString code = langue.toUpper();
    if (code == QLatin1String("ENG"))
        return QStringLiteral("English.lng");
    if (code == QLatin1String("DK"))
        return QStringLiteral("Danemark.lng");
    if (code == QLatin1String("NO"))
        return QStringLiteral("Norwegian.lng");
    return QStringLiteral("French.lng");
}

bool demarrer() {
    Declaration& d = etat();
    d.CheminIni = cheminApplication(QStringLiteral("Portiva.ini"));
    d.CheminLangue =
        cheminApplication(QStringLiteral("Lang/") + fichierLangue(lireSysteme("Langue", "Fr")));
    d.CheminAide = cheminApplication(estAspectBravena(nomBaseExecutable())
                                         ? QStringLiteral("Aide BravenaSoft.hlp")
                                         : QStringLiteral("Aide/AidePortiva.htm"));
    d.TimingFactor = 1.0f;
    d.ModeDebug = lireSysteme("ModeDebug", "No").toUpper() == QLatin1String("YES");
    d.CheminBase = cheminApplication(lireSysteme("Base", "base.mdb"));
    d.MotDePasseBase = lireSysteme("MotDePasseBase", "");

    if (!FichierExiste(d.CheminBase) || !store::ouvrirBase(d.CheminBase, d.MotDePasseBase)) {
        Avertir("Msgbox", "ErrBase", "Aucune base de donnée détectée !");
        return false;
    }
    return true;
}
