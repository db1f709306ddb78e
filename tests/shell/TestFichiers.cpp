// Reading initialisation files and language texts, and the field helpers.
#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/Fichiers.h"

#include <QFile>
#include <QTest>

// Qt Test runs each private slot as a test function, and init and cleanup run around every one of
// them, once per data row for the data-driven ones, so each row starts from a fresh
// EnvironnementTest.
class TestFichiers : public QObject {
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    void lireIni_data();
    void lireIni();
    void fichierAbsentDonneLeDefaut();
    void texteWindows1252();
    void valeurLimiteeA254Caracteres();
    void sautsDeLigne_data();
    void sautsDeLigne();
    void fichierModifieReluALaRechercheSuivante();
    void cp1252AllerRetour();

    void nettoieChaine_data();
    void nettoieChaine();
    void nombres_data();
    void nombres();
    void validateurs_data();
    void validateurs();

private:
    // Owned here and replaced in each init; files written through it by one row are gone before
    // the next row runs.
    std::unique_ptr<EnvironnementTest> m_env;
};

// Each row names a section and key to read back from the file that lireIni writes. For example,
// "Blancs =   a  b   " yields "a  b": blanks are trimmed around the key and the value, but the run
// inside the value is kept.
void TestFichiers::lireIni_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("attendu");
    // The file says "[System]" and "Langue", so matching of sections and keys ignores case.
    QTest::newRow("section and key in other case") << "SYSTEM"
                                                   << "langue"
                                                   << "ENG";
    QTest::newRow("blanks around dropped") << "System"
                                           << "Blancs"
                                           << "a  b";
    // The file holds ""x"", so only one outer pair of double quotes is stripped. A lone opening
    // quote, as in Bancal, is left in place.
    QTest::newRow("one pair of double quotes") << "System"
                                               << "Guillemets"
                                               << "\"x\"";
    QTest::newRow("single quotes") << "System"
                                   << "Apostrophes"
                                   << "y";
    QTest::newRow("unbalanced quote kept") << "System"
                                           << "Bancal"
                                           << "\"z";
    // A key that is present with nothing after '=' returns the empty string, not the default, so
    // callers can tell an empty value from a missing key.
    QTest::newRow("empty value is empty, not the default") << "System"
                                                           << "Vide"
                                                           << "";
    QTest::newRow("missing key gives default") << "System"
                                               << "Absente"
                                               << "defaut";
    QTest::newRow("missing section gives default") << "Autre"
                                                   << "Langue"
                                                   << "defaut";
    // Double appears twice; the lookup stops at the first match and returns "1".
    QTest::newRow("first of a repeated key") << "System"
                                             << "Double"
                                             << "1";
    // The line starting with ';' is skipped as a comment, so its text never becomes a key and the
    // default comes back.
    QTest::newRow("comment line ignored") << "System"
                                          << ";Commentaire"
                                          << "defaut";
    // The file ends with bare "\n" lines after "\r\n" ones, so both line endings must be accepted
    // in one file.
    QTest::newRow("second section") << "Ports"
                                    << "COM3"
                                    << "/dev/ttyUSB0";
}

void TestFichiers::lireIni() {
    QFETCH(QString, section);
    QFETCH(QString, cle);
    QFETCH(QString, attendu);
    m_env->ecrireFichier("t.ini", "; en-tête\r\n"
                                  "[System]\r\n"
                                  "Langue=ENG\r\n"
                                  "Blancs =   a  b   \r\n"
                                  "Guillemets=\"\"x\"\"\r\n"
                                  "Apostrophes='y'\r\n"
                                  "Bancal=\"z\r\n"
                                  "Vide=\r\n"
                                  "Double=1\r\n"
                                  "Double=2\r\n"
                                  ";Commentaire=non\r\n"
                                  "[Ports]\n"
                                  "COM3 = /dev/ttyUSB0\n");
    QCOMPARE(LireIni(m_env->chemin("t.ini"), section, cle, "defaut", false), attendu);
}

void TestFichiers::fichierAbsentDonneLeDefaut() {
    // A file that does not exist gives the default, without any error.
    QCOMPARE(LireIni(m_env->chemin("absent.ini"), "System", "Base", "base.mdb", false),
             QString("base.mdb"));
    // Without a language file every text is the built-in French one, line breaks included.
    etat().CheminLangue = m_env->chemin("Lang/French.lng");
    QCOMPARE(LireTexte("MsgBox", "Essai", "un*/*deux"), QString("un\r\ndeux"));
}

void TestFichiers::texteWindows1252() {
    QFile f(m_env->chemin("cp.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The bytes are written with QFile rather than ecrireFichier, so the file holds raw
    // Windows-1252 bytes. The literal is split after "\xE9" because "\xE9es" would otherwise be
    // parsed as a single longer hex escape, since 'e' is a hex digit.
    f.write("[MsgBox]\r\nErr=Donn\xE9"
            "es \x80 \x9C"
            "uvre\r\n");
    f.close();
    QCOMPARE(LireIni(m_env->chemin("cp.ini"), "MsgBox", "Err", "", false),
             QString("Données € œuvre"));
}

// Values longer than 254 characters are cut. With 300 'a' characters, both a value read from the
// file and a default that is returned unchanged come back as the first 254.
void TestFichiers::valeurLimiteeA254Caracteres() {
    const QString longue(300, QLatin1Char('a'));
    m_env->ecrireFichier("l.ini", "[S]\nK=" + longue + "\n");
    QCOMPARE(LireIni(m_env->chemin("l.ini"), "S", "K", "", false), longue.left(254));
    QCOMPARE(LireIni(m_env->chemin("l.ini"), "S", "Absente", longue, false), longue.left(254));
}

void TestFichiers::sautsDeLigne_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("one break") << "premier*/*second"
                               << "premier\r\nsecond";
    QTest::newRow("asterisk and slash alone") << "a*/b"
                                              << "a*/b";
    QTest::newRow("two asterisks and a slash") << "a**/b"
                                               << "a**/b";
    QTest::newRow("two sequences in a row") << "a*/**/*b"
                                            << "a\r\n\r\nb";
    QTest::newRow("at the end") << "fin*/*"
                                << "fin\r\n";
}

void TestFichiers::sautsDeLigne() {
    QFETCH(QString, valeur);
    QFETCH(QString, attendu);
    // The language file is rewritten for every row, and CheminLangue is pointed at it before
    // LireTexte is called, because LireTexte reads from that path.
    m_env->ecrireFichier("Lang/French.lng", "[MsgBox]\nCle=" + valeur + "\n");
    etat().CheminLangue = m_env->chemin("Lang/French.lng");
    QCOMPARE(LireTexte("MsgBox", "Cle", "defaut"), attendu);
    // Without the switch the characters stay as they are.
    QCOMPARE(LireIni(etat().CheminLangue, "MsgBox", "Cle", "", false), valeur);
}

// Each LireTexte call sees the file's current content. A rewrite between two lookups shows the new
// text, and once the file is deleted the default is returned.
void TestFichiers::fichierModifieReluALaRechercheSuivante() {
    m_env->ecrireFichier("Lang/French.lng", "[MsgBox]\nCle=avant\n");
    etat().CheminLangue = m_env->chemin("Lang/French.lng");
    QCOMPARE(LireTexte("MsgBox", "Cle", ""), QString("avant"));
    m_env->ecrireFichier("Lang/French.lng", "[MsgBox]\nCle=après la modification\n");
    QCOMPARE(LireTexte("MsgBox", "Cle", ""), QString("après la modification"));
    QFile::remove(etat().CheminLangue);
    QCOMPARE(LireTexte("MsgBox", "Cle", "défaut"), QString("défaut"));
}

// Every character in this string exists in Windows-1252, so encoding then decoding gives it back
// unchanged. The euro sign becomes the single byte 0x80, and a character outside the code page
// becomes '?', so such text does not survive a round trip.
void TestFichiers::cp1252AllerRetour() {
    const QString texte = QString::fromUtf8("Résidence « Œillets » – 20 € ‰ ÿ");
    QCOMPARE(decoderCp1252(encoderCp1252(texte)), texte);
    QCOMPARE(encoderCp1252(QString::fromUtf8("€")), QByteArray("\x80"));
    QCOMPARE(encoderCp1252(QString::fromUtf8("日")), QByteArray("?"));
}

// NettoieChaine trims both ends and collapses runs of spaces into one. A string of blanks only
// becomes empty.
void TestFichiers::nettoieChaine_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("outer blanks") << "  admin  "
                                  << "admin";
    QTest::newRow("runs inside") << "a  b     c"
                                 << "a b c";
    QTest::newRow("blanks only") << "     "
                                 << "";
    // Tabs are not treated as blanks, which is where NettoieChaine differs from
    // QString::simplified, which would turn the tab into a space.
    QTest::newRow("tabs kept") << "a\tb"
                               << "a\tb";
    QTest::newRow("nothing to do") << "Le Parc"
                                   << "Le Parc";
}

void TestFichiers::nettoieChaine() {
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    QCOMPARE(NettoieChaine(texte), attendu);
}

// EstNumerique accepts what reads as a number: a sign, an exponent, the locale's decimal point and
// blanks around it. QueChiffres accepts only digits.
void TestFichiers::nombres_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("numerique");
    QTest::addColumn<bool>("chiffres");
    // The separator comes from QLocale, so the decimal rows hold whatever locale the tests run
    // under.
    const QString decimal = QStringLiteral("12") + QLocale().decimalPoint() + QStringLiteral("5");
    QTest::newRow("ten digits") << "0123456789" << true << true;
    QTest::newRow("decimal separator") << decimal << true << false;
    QTest::newRow("letters") << "01AB" << false << false;
    QTest::newRow("sign") << "-12" << true << false;
    QTest::newRow("exponent") << "1e5" << true << false;
    QTest::newRow("blanks around") << " 12 " << true << false;
    QTest::newRow("blank between digits") << "01 23" << false << false;
    // An empty string is not a number, but it passes QueChiffres, because there is no character in
    // it that is not a digit.
    QTest::newRow("empty") << "" << false << true;
    QTest::newRow("two separators") << decimal + QLocale().decimalPoint() << false << false;
}

void TestFichiers::nombres() {
    QFETCH(QString, texte);
    QFETCH(bool, numerique);
    QFETCH(bool, chiffres);
    QCOMPARE(EstNumerique(texte), numerique);
    QCOMPARE(QueChiffres(texte), chiffres);
}

// The email rows show the checks. Nothing is required before the '@'. A '.' must follow the '@'
// ("c.laire@exemple" fails even though it has a '.' before it). Something must follow the last
// '.', and the '.' may not come right after the '@'.
void TestFichiers::validateurs_data() {
    QTest::addColumn<QString>("quoi");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("message"); // empty when valid
    QTest::newRow("email ok") << "email"
                              << "claire@exemple.fr"
                              << "";
    QTest::newRow("email starting with @") << "email"
                                           << "@exemple.fr"
                                           << "";
    QTest::newRow("no at sign") << "email"
                                << "claire.exemple.fr"
                                << "Il manque le caractère '@' dans l' adresse email !";
    QTest::newRow("no full stop after @") << "email"
                                          << "c.laire@exemple"
                                          << "Il manque le caractère '.' dans l'adresse email !";
    QTest::newRow("ends with the full stop")
        << "email"
        << "claire@exemple."
        << "Il manque le nom de domaine dans l'adresse email !";
    QTest::newRow("full stop right after @") << "email"
                                             << "claire@.fr"
                                             << "L'adresse email n'est pas valide !";
    QTest::newRow("fax ok") << "fax"
                            << "0102030405"
                            << "";
    // Fax and Siret are first checked with the numeric test, then with the digits-only test. "01
    // 02" fails the first, while "+33102" and "12E3" pass it and fail the second, each with its
    // own message.
    QTest::newRow("fax with a blank") << "fax"
                                      << "01 02"
                                      << "Le Numero de fax doit être numerique !";
    QTest::newRow("fax signed") << "fax"
                                << "+33102"
                                << "Le Numero de fax doit être un nombre entier !";
    QTest::newRow("siret ok") << "siret"
                              << "12345678900011"
                              << "";
    QTest::newRow("siret letters") << "siret"
                                   << "123AB"
                                   << "Le Numero de Siret doit être numerique !";
    QTest::newRow("siret exponent") << "siret"
                                    << "12E3"
                                    << "Le Numero de Siret doit être un nombre entier !";
}

void TestFichiers::validateurs() {
    QFETCH(QString, quoi);
    QFETCH(QString, texte);
    QFETCH(QString, message);
    // Any value of quoi other than "email" or "fax" goes to VerifSiret.
    const Verdict v = quoi == "email" ? VerifEmail(texte)
                      : quoi == "fax" ? VerifFax(texte)
                                      : VerifSiret(texte);
    // A verdict is valid exactly when its message is empty, so a valid verdict must also carry an
    // empty message.
    QCOMPARE(v.valide, message.isEmpty());
    QCOMPARE(v.message, message);
}

QTEST_GUILESS_MAIN(TestFichiers)
#include "TestFichiers.moc"
