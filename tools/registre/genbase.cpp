// portiva-genbase: builds a database of a large site registry, to try the program or time it.
#include "GenerateurBase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Builds a database holding many residences, doors, apartments and keys."));
    options.addHelpOption();
    options.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("database to create"));
    // The defaults come from TailleRegistre. The numbers in the help texts are written by hand and
    // do not follow it.
    const TailleRegistre defaut;
    // Each option registered here takes a value N whose default is the given number. The returned
    // copy is later used to read the value back.
    const auto nombre = [&](const char* nom, const char* aide, int valeur) {
        QCommandLineOption o(QString::fromLatin1(nom), QString::fromLatin1(aide),
                             QStringLiteral("N"), QString::number(valeur));
        options.addOption(o);
        return o;
    };
    const QCommandLineOption residences =
        nombre("residences", "number of residences (300)", defaut.residences);
    const QCommandLineOption portes =
        nombre("portes", "doors per residence (10)", defaut.portesParResidence);
    const QCommandLineOption appartements =
        nombre("appartements", "apartments per residence (100)", defaut.appartementsParResidence);
    const QCommandLineOption cles =
        nombre("cles", "keys per apartment (3)", defaut.clesParAppartement);
    const QCommandLineOption grande =
        nombre("grande", "apartments of one more residence (1000; 0 for none)",
               defaut.appartementsGrandeResidence);
    const QCommandLineOption identifiant(QStringLiteral("identifiant"),
                                         QStringLiteral("manager's login (bench)"),
                                         QStringLiteral("TEXT"), QStringLiteral("bench"));
    const QCommandLineOption motDePasse(QStringLiteral("mot-de-passe"),
                                        QStringLiteral("manager's password (bench)"),
                                        QStringLiteral("TEXT"), QStringLiteral("bench"));
    options.addOption(identifiant);
    options.addOption(motDePasse);
    options.process(application);
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    // Exactly one FILE is required. Usage errors exit with 2, while a failed build exits with 1.
    if (options.positionalArguments().size() != 1) {
        erreurs << options.helpText();
        return 2;
    }

    TailleRegistre taille;
    bool ok = true;
    // ok stays false once any option fails. For example, "--cles -1" parses but fails the v >= 0
    // test, and "--cles abc" fails toInt. Either way main exits with 2 before the bad value is
    // used.
    const auto lire = [&](const QCommandLineOption& o, int& valeur) {
        bool lu = false;
        const int v = options.value(o).toInt(&lu);
        ok = ok && lu && v >= 0;
        valeur = v;
    };
    lire(residences, taille.residences);
    lire(portes, taille.portesParResidence);
    lire(appartements, taille.appartementsParResidence);
    lire(cles, taille.clesParAppartement);
    lire(grande, taille.appartementsGrandeResidence);
    if (!ok) {
        erreurs << "counts are whole numbers, 0 or more\n";
        return 2;
    }

    // The timing covers only genererRegistre, after all options have been checked.
    QElapsedTimer chrono;
    chrono.start();
    QString erreur;
    // genererRegistre fills r with the manager ID and the large residence's ID, which are printed
    // below.
    RegistreGenere r;
    if (!genererRegistre(options.positionalArguments().constFirst(), taille,
                         options.value(identifiant), options.value(motDePasse), &r, &erreur)) {
        erreurs << "portiva-genbase: " << erreur << "\n";
        return 1;
    }
    sortie << "database built in " << chrono.elapsed() << " ms; manager " << r.idGest
           << ", residence with many apartments " << r.grandeResidence << "\n";
    return 0;
}
