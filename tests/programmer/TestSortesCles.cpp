// The keys of the emulator as a person lays them from its prompt.
#include "SortesCles.h"

#include "programmer/CodesCanons.h"

#include <QTest>

using namespace progsim;

// Each row of description_data is one line typed at the emulator prompt, split on single spaces. A
// row expects either an error text and no key, or an empty error and the key's content text. For
// example, the complete mifare row accepts the lowercase serial 7f3a9c21, expects the canon 1234
// padded to 00001234, and expects remplace=0a0b0c0d to be shown upper case as 0A0B0C0D.
class TestSortesCles : public QObject {
    Q_OBJECT

private slots:
    void description_data() {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QString>("erreur");
        QTest::addColumn<QString>("contenu");
        QTest::newRow("mifare complète")
            << "mifare 7f3a9c21 couleur=3 canons=12345678,,1234 remplace=0a0b0c0d smuc=SM1"
            << ""
            << "canons : 0:12345678 1:00001234; code SMUC : SM1; remplace la clé 0A0B0C0D";
        QTest::newRow("radio") << "hf868 01020304 hf=1,22222222 remplace=0A0B0C0D"
                               << ""
                               << "canons : aucun; remplace la clé 0A0B0C0D; radio : 00000001 "
                                  "22222222, remplace 0A0B0C0D";
        QTest::newRow("ultralight") << "ultralight 01020304 canons=,5"
                                    << ""
                                    << "canons : 1:00000005";
        QTest::newRow("sans série") << "export couleur=9"
                                    << ""
                                    << "canons : aucun";
        QTest::newRow("sorte inconnue") << "mifar 01020304"
                                        << "Sorte de clé inconnue : mifar"
                                        << "";
        QTest::newRow("réglage inconnu") << "mifare 01020304 coleur=3"
                                         << "Réglage incompris : coleur=3"
                                         << "";
        QTest::newRow("couleur impossible") << "ultralight 01020304 couleur=3"
                                            << "Cette sorte de clé ne peut pas avoir la couleur 3."
                                            << "";
        // The nine-digit canon is refused; the expected message names eight digits as the limit.
        QTest::newRow("canon trop long") << "mifare 01020304 canons=123456789"
                                         << "Canon invalide : 123456789 (8 chiffres au plus)."
                                         << "";
        QTest::newRow("radio sur une clé sans radio")
            << "mifare 01020304 hf=1"
            << "Cette sorte de clé n'a pas de partie radio."
            << "";
        QTest::newRow("clé remplacée sur ultralight")
            << "ultralight 01020304 remplace=0A0B0C0D"
            << "Cette sorte de clé ne garde pas de clé remplacée."
            << "";
        QTest::newRow("défaut impossible") << "ultralight 01020304 defaut=signature"
                                           << "Ce défaut ne s'applique pas à cette sorte de clé."
                                           << "";
        // "0102" has only four hex digits, so the serial is refused even though the kind is known.
        QTest::newRow("série courte") << "mifare 0102"
                                      << "Le numéro de série doit compter 8 chiffres hexadécimaux."
                                      << "";
    }
    void description() {
        QFETCH(QString, saisie);
        QFETCH(QString, erreur);
        QFETCH(QString, contenu);
        QString obtenue;
        // The same `obtenue` string receives the error from both steps, and fabriquerCle runs only
        // when parsing succeeded, so at most one error is compared.
        const auto description = lireDescription(saisie.split(QLatin1Char(' ')), &obtenue);
        std::shared_ptr<CleMemoire> cle;
        if (description)
            cle = fabriquerCle(*description, &obtenue);
        QCOMPARE(obtenue, erreur);
        // A key is built exactly when the row expects no error, so an unexpected success or
        // failure shows up here even if both error strings happen to match.
        QCOMPARE(bool(cle), erreur.isEmpty());
        if (!cle)
            return;
        QCOMPARE(contenuCle(*cle), contenu);
        // The serial text is checked for eight characters on every built key, including the "sans
        // série" row, whose line gives no serial at all.
        QCOMPARE(TexteSerie(cle->serie()).size(), 8);
    }

    void aideNommeChaqueSorte() {
        const QString aide = aideSortesCles();
        // Every kind that sortesCles() lists must appear by name in the help text. A kind added
        // without help fails here, and the failure message carries its name.
        for (const SorteCle& sorte : sortesCles())
            QVERIFY2(aide.contains(sorte.nom), qPrintable(sorte.nom));
    }
};

QTEST_GUILESS_MAIN(TestSortesCles)
#include "TestSortesCles.moc"
