// Importing apartments and keys from a CSV file: files refused whole with their message, the
// encodings, separators and headings read, each row's status against the stairwell and the
// rest of the file, the rows written with their journal, the export of one residence imported
// into another, and a refusal of the database in the middle leaving nothing.
#include "EnvironnementTest.h"
#include "PiloteEcrans.h"
#include "SiteTest.h"

#include "keys/Csv.h"
#include "keys/ExportCles.h"
#include "keys/Journal.h"
#include "registry/ImportAppartements.h"
#include "store/JournalModifs.h"
#include "store/Journaux.h"
#include "store/Requete.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace importappart;
// Registers Statut with Qt's meta-type system, so QList<Statut> can serve as a QTest data column
// and be compared with QCOMPARE in statutDeChaqueLigne.
Q_DECLARE_METATYPE(importappart::Statut)

namespace {

// The three-byte UTF-8 byte-order mark. Files start with it to test BOM handling, and on its own
// it must read as an empty file.
const QByteArray kBom("\xEF\xBB\xBF");
// The heading that names all six import columns, in the order lignesDeCles and the status rows
// use. It ends in CRLF so data rows can be appended straight after it.
const QByteArray kEntete("Appartement;Commentaire;Numéro de série;Type;Couleur;Autorisation\r\n");

// The apartment names, serials and line numbers of a file's rows.
QStringList resume(const Fichier& f) {
    QStringList r;
    for (const Enregistrement& e : f.lignes) {
        // The serial column's index is -1 when the heading lacks it. The third field is then left
        // empty, as in "2:A1, Nord:". e.ligne is the physical line in the file, so blank lines and
        // quoted line breaks shift it.
        const int serie = f.indexDe(Colonne::Serie);
        r << QStringLiteral("%1:%2:%3")
                 .arg(e.ligne)
                 .arg(e.champs.value(f.indexDe(Colonne::Appartement)))
                 .arg(serie >= 0 ? e.champs.value(serie) : QString());
    }
    return r;
}

// `nombre` rows, two keys per apartment, serials from 00001000 (none of the stairwell's).
QByteArray lignesDeCles(int nombre) {
    // With nombre = 300 this yields 150 apartments, "Appt 0" to "Appt 149", and 300 distinct keys.
    QByteArray t = kEntete;
    // Row i goes to apartment i / 2, so rows 0 and 1 share "Appt 0". Its serial is 0x1000 + i in
    // eight lowercase hex digits: i = 149 gives 00001095.
    for (int i = 0; i < nombre; ++i)
        t += QStringLiteral("Appt %1;;%2;2;Bleue;\r\n")
                 .arg(i / 2)
                 .arg(0x1000 + i, 8, 16, QLatin1Char('0'))
                 .toUtf8();
    return t;
}

} // namespace

// Qt Test case for the apartment import. Each test function runs against a fresh environment and
// database built by init, with one residence, one stairwell, one authorisation, apartment A1 and
// its key 0000000A.
class TestImportAppartements : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Releases the environment after each test function, so the next init builds a new one.
    void cleanup() { m_env.reset(); }

    void fichiersRefusesEntiers_data();
    void fichiersRefusesEntiers();
    void encodagesSeparateursEtEntetes_data();
    void encodagesSeparateursEtEntetes();
    void statutDeChaqueLigne_data();
    void statutDeChaqueLigne();
    void importEcritLesLignesAccepteesEtLeJournal();
    void exportImporteDansUneAutreResidence();
    void refusDeLaBaseAuMilieuNeLaisseRien_data();
    void refusDeLaBaseAuMilieuNeLaisseRien();
    void reverifieSousLeVerrou();
    void lignesRefuseesRelisibles();
    void ligneDeCommande();

private:
    // Runs both stages, reading then analysing, against the fixture's residence and stairwell. It
    // returns an empty preview on either failure.
    Apercu apercuDe(const QByteArray& octets);

    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_gest = 0;
    qint32 m_res = 0;
    qint32 m_cage = 0;
    // The "Résidents" authorisation of the fixture residence. Rows naming it in any case resolve
    // to this id.
    qint32 m_autoris = 0;
    // The pre-existing apartment A1. Its comment and key show what an import keeps or refuses.
    qint32 m_a1 = 0;
};

void TestImportAppartements::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_gest = m_env->creerGestionnaire("gérant", "secret1");
    m_res = site::residence(m_gest, "Les Tilleuls", &m_cage);
    const qint32 porte = site::porte(m_gest, m_res, "Hall");
    // The authorisation opens the Hall door. The import rows name it "résidents" or "RÉSIDENTS"
    // and still match it.
    m_autoris = site::autorisation(m_gest, "Résidents", m_res, {{porte, 1, 0}});
    m_a1 = site::appartement(m_cage, "A1");
    // A1 gets a comment, so the import test can check that an existing apartment's comment stays
    // as it was, even when a row for it carries another one.
    QVERIFY(store::executer("UPDATE Appart SET COMMENTS = ? WHERE ID = ?", {"gardé", m_a1}));
    // Key 0000000A in the stairwell makes any row carrying that serial, in either case, come out
    // as SerieEnregistree.
    site::cle(m_a1, "0000000A", m_autoris);
}

Apercu TestImportAppartements::apercuDe(const QByteArray& octets) {
    // lireOctets only parses the bytes. analyser then checks the rows against the database. Each
    // returns a result that holds either a value or an error text.
    const auto f = lireOctets(octets);
    // The warning shows the error text in the test log, since the QCOMPARE that follows would only
    // show an empty preview.
    if (!f)
        qWarning() << f.erreur();
    if (!f)
        return {};
    const auto a = analyser(*f, m_res, m_cage);
    if (!a)
        qWarning() << a.erreur();
    return a ? *a : Apercu{};
}

void TestImportAppartements::fichiersRefusesEntiers_data() {
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("message");
    const QByteArray longue = "Appartement\r\n" + QByteArray(1024 * 1024, 'x') + "\r\n";
    // A heading plus 100 000 rows, twice the 50 000-line limit.
    QByteArray centMille = "Appartement\r\n";
    for (int i = 0; i < 100000; ++i)
        centMille += "A" + QByteArray::number(i) + "\r\n";
    QTest::newRow("vide") << QByteArray() << "Le fichier est vide.";
    QTest::newRow("BOM seul") << kBom << "Le fichier est vide.";
    // Lines of spaces or bare separators count as blank, so this file is empty rather than
    // headerless.
    QTest::newRow("lignes blanches") << QByteArray("\r\n  \r\n;;\r\n") << "Le fichier est vide.";
    // The explicit length 9 keeps the NUL bytes, which would otherwise end the literal early.
    QTest::newRow("binaire") << QByteArray("PK\x03\x04\0\0zip", 9)
                             << "Ce fichier n'est pas un fichier texte CSV.";
    // The explicit length 6 keeps the NUL bytes. The expected message shows the file is refused as
    // UTF-16 rather than read as text.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                          "A\0p\0",
                                          6)
                            << "Ce fichier est enregistré en UTF-16 : enregistrez-le en CSV UTF-8 "
                               "ou Windows-1252.";
    QTest::newRow("octet hors Windows-1252")
        << QByteArray("Appartement\r\nA\x81\r\n")
        << "L'encodage de ce fichier n'est pas reconnu : enregistrez-le en CSV UTF-8 ou "
           "Windows-1252.";
    // Once a BOM is present the bytes must be valid UTF-8. The expected message shows there is no
    // fallback to Windows-1252.
    QTest::newRow("BOM puis octets non UTF-8")
        << kBom + QByteArray("Appartement\r\nB\xE9\r\n")
        << "L'encodage de ce fichier n'est pas reconnu : enregistrez-le en CSV UTF-8 ou "
           "Windows-1252.";
    QTest::newRow("sans colonne Appartement")
        << QByteArray("Nom;Numéro de série\r\nA1;0000000B\r\n")
        << "La première ligne doit nommer les colonnes, dont « Appartement » (ou « Apartment ») "
           "; les autres colonnes lues sont « Commentaire », « Numéro de série », « Type », "
           "« Couleur » et « Autorisation ».";
    // Without a heading, the first data row is taken as the heading. It names no Appartement
    // column, so it fails with the same message as a heading that lacks it.
    QTest::newRow("données sans en-tête")
        << QByteArray("A1;;0000000B\r\nA2;;0000000C\r\n")
        << "La première ligne doit nommer les colonnes, dont « Appartement » (ou « Apartment ») "
           "; les autres colonnes lues sont « Commentaire », « Numéro de série », « Type », "
           "« Couleur » et « Autorisation ».";
    // Heading names match case-insensitively and in English too, so "APARTMENT" duplicates
    // "Appartement". The message quotes the second spelling.
    QTest::newRow("colonne en double") << QByteArray("Appartement;APARTMENT\r\nA1;A2\r\n")
                                       << "La colonne « APARTMENT » figure deux fois dans "
                                          "l'en-tête.";
    QTest::newRow("trop de colonnes") << QByteArray("Appartement;Type\r\nA1;2\r\nA2;2;x\r\n")
                                      << "Ligne 3 : 3 colonnes, alors que l'en-tête en nomme 2.";
    QTest::newRow("guillemet jamais fermé") << QByteArray("Appartement\r\nA1\r\n\"A2\r\nA3\r\n")
                                            << "Ligne 3 : un guillemet ouvert n'est jamais fermé.";
    QTest::newRow("texte après guillemet") << QByteArray("Appartement;Type\r\n\"A1\"x;2\r\n")
                                           << "Ligne 2 : du texte suit un guillemet fermant.";
    QTest::newRow("ligne de 1 Mo")
        << longue << "Ligne 2 : ligne trop longue (plus de 10 000 caractères).";
    // A quoted field is measured against the same limit, so quoting does not get past it.
    QTest::newRow("guillemet de 1 Mo")
        << "Appartement\r\n\"" + QByteArray(1024 * 1024, 'x') + "\"\r\n"
        << "Ligne 2 : ligne trop longue (plus de 10 000 caractères).";
    QTest::newRow("100 000 lignes") << centMille
                                    << "Le fichier compte plus de 50 000 lignes : importez-le en "
                                       "plusieurs fois.";
    // The heading parses, but the file is still refused because no data row follows it.
    QTest::newRow("en-tête seul") << kEntete
                                  << "Le fichier ne contient aucune ligne à importer sous son "
                                     "en-tête.";
}

// Every file in the data is refused by lireOctets itself, before any database access, with the
// exact message the user sees.
void TestImportAppartements::fichiersRefusesEntiers() {
    QFETCH(QByteArray, octets);
    QFETCH(QString, message);
    const auto f = lireOctets(octets);
    QVERIFY(!f);
    QCOMPARE(f.erreur(), message);
}

void TestImportAppartements::encodagesSeparateursEtEntetes_data() {
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("encodage");
    QTest::addColumn<QString>("separateur");
    QTest::addColumn<QStringList>("lignes"); // line:apartment:serial

    // Without a BOM, bytes that decode as UTF-8 are read as UTF-8.
    QTest::newRow("UTF-8 sans BOM, point-virgule")
        << QByteArray("Appartement;Numéro de série\r\nBâtiment é;00a1b2c3\r\n") << "UTF-8"
        << ";" << QStringList{"2:Bâtiment é:00a1b2c3"};
    // The separator is detected as a comma from the heading. LF-only line ends are accepted.
    QTest::newRow("UTF-8 avec BOM, virgule")
        << kBom + "Appartement,Numéro de série\nA1,0000000B\nA2,0000000C\n"
        << "UTF-8"
        << "," << QStringList{"2:A1:0000000B", "3:A2:0000000C"};
    // These bytes are not valid UTF-8, so the file is read as Windows-1252. The expected apartment
    // name shows the decoded characters.
    QTest::newRow("Windows-1252")
        << QByteArray("Appartement;Num\xE9ro de s\xE9rie\r\nB\xE2timent \x80 \xE9;0000000B\r\n")
        << "Windows-1252"
        << ";" << QStringList{"2:Bâtiment € é:0000000B"};
    // Columns are found by name in any order and case, and English names are recognised. Unknown
    // columns such as "Ignored" are skipped.
    QTest::newRow("en-tête anglais, casse et ordre quelconques")
        << QByteArray("SERIAL NUMBER,colour,Ignored,apartment\r\n0000000B,Bleue,z,A1\r\n")
        << "UTF-8"
        << "," << QStringList{"2:A1:0000000B"};
    // Heading names are trimmed, runs of spaces are collapsed, and accents and case are ignored
    // before matching.
    QTest::newRow("en-tête sans accents ni casse")
        << QByteArray("  numero DE   serie ;APPARTEMENT\r\n0000000B;A1\r\n") << "UTF-8"
        << ";" << QStringList{"2:A1:0000000B"};
    QTest::newRow("guillemets, séparateur et retour dans un champ")
        << QByteArray("Appartement;Commentaire;Numéro de série\r\n"
                      "\"A;1 \"\"bis\"\"\";\"deux\r\nlignes\";0000000B\r\nA2;;0000000C\r\n")
        << "UTF-8"
        << ";" << QStringList{"2:A;1 \"bis\":0000000B", "4:A2:0000000C"};
    QTest::newRow("virgule dans des guillemets, séparateur virgule")
        << QByteArray("Appartement,Commentaire\r\n\"A1, Nord\",x\r\n") << "UTF-8"
        << "," << QStringList{"2:A1, Nord:"};
    QTest::newRow("fins CR seules, lignes blanches, champs vides en trop")
        << QByteArray("\rAppartement;Numéro de série\r\rA1;0000000B;;;\rA2;0000000C\r") << "UTF-8"
        << ";" << QStringList{"4:A1:0000000B", "5:A2:0000000C"};
    // The key export's own layout reads as an import file. Its extra columns, such as the
    // stairwell, last programming and manager, are ignored.
    QTest::newRow("export de la résidence")
        << kBom + QByteArray("Cage;Appartement;Numéro de série;Type;Couleur;Autorisation;"
                             "Dernière programmation (UTC);Gestionnaire\r\n"
                             "Cage 1;A1;0000000B;2;Noire/Bleue;;2026-03-04T05:06:07.000Z;g\r\n")
        << "UTF-8"
        << ";" << QStringList{"2:A1:0000000B"};
}

// Checks the detected encoding name, the separator, and each row's line, apartment and serial.
void TestImportAppartements::encodagesSeparateursEtEntetes() {
    QFETCH(QByteArray, octets);
    QFETCH(QString, encodage);
    QFETCH(QString, separateur);
    QFETCH(QStringList, lignes);
    const auto f = lireOctets(octets);
    QVERIFY2(f.ok(), qPrintable(f.erreur()));
    QCOMPARE(f->encodage, encodage);
    QCOMPARE(QString(f->separateur), separateur);
    QCOMPARE(resume(*f), lignes);
}

void TestImportAppartements::statutDeChaqueLigne_data() {
    QTest::addColumn<QByteArray>("lignes"); // rows after the heading
    QTest::addColumn<QList<Statut>>("statuts");
    QTest::addColumn<QString>("texteDerniere");
    using S = Statut;
    // Each row is appended to kEntete, so the fields are apartment, comment, serial, type, colour
    // and authorisation.
    QTest::newRow("nouvel appartement et sa clé")
        << QByteArray("B1;un;00a1b2c3;2;Bleue;résidents\r\n") << QList<S>{S::NouvelAppartement}
        << "Nouvel appartement, nouvelle clé";
    QTest::newRow("nouvel appartement sans clé")
        << QByteArray("  B1   bis ;;;;;\r\n") << QList<S>{S::NouvelAppartement}
        << "Nouvel appartement";
    // Apartment names are matched trimmed and case-insensitively against the stairwell, so " a1 "
    // finds A1.
    QTest::newRow("appartement existant, autre casse")
        << QByteArray(" a1 ;;0000000B;;;\r\n") << QList<S>{S::AppartementExistant}
        << "Appartement déjà là, conservé ; nouvelle clé";
    // Serials are compared case-insensitively and shown upper-cased, so 0000000a hits the
    // fixture's key 0000000A.
    QTest::newRow("clé déjà dans la cage, autre casse")
        << QByteArray("B1;;0000000a;;;\r\n") << QList<S>{S::SerieEnregistree}
        << "Refusée : la clé 0000000A est déjà enregistrée dans la cage";
    // A serial must be exactly eight hex digits. Five digits here, nine below, and a non-hex G are
    // each refused with the same wording.
    QTest::newRow("série trop courte")
        << QByteArray("B1;;12345;;;\r\n") << QList<S>{S::SerieMalFormee}
        << "Refusée : numéro de série « 12345 » mal formé (8 "
           "chiffres hexadécimaux attendus)";
    QTest::newRow("série non hexadécimale")
        << QByteArray("B1;;1234567G;;;\r\n") << QList<S>{S::SerieMalFormee}
        << "Refusée : numéro de série « 1234567G » mal formé (8 chiffres hexadécimaux attendus)";
    QTest::newRow("série de 9 chiffres")
        << QByteArray("B1;;123456789;;;\r\n") << QList<S>{S::SerieMalFormee}
        << "Refusée : numéro de série « 123456789 » mal formé (8 "
           "chiffres hexadécimaux attendus)";
    QTest::newRow("couleur inconnue")
        << QByteArray("B1;;0000000C;;Fuchsia;\r\n") << QList<S>{S::CouleurInconnue}
        << "Refusée : couleur « Fuchsia » inconnue";
    QTest::newRow("type non numérique")
        << QByteArray("B1;;0000000C;x;;\r\n") << QList<S>{S::TypeInvalide}
        << "Refusée : type « x » non valide (un nombre de 0 à "
           "65535)";
    // 65536 is the first value past the accepted 0 to 65535 range.
    QTest::newRow("type trop grand")
        << QByteArray("B1;;0000000C;65536;;\r\n") << QList<S>{S::TypeInvalide}
        << "Refusée : type « 65536 » non valide (un nombre de 0 à "
           "65535)";
    QTest::newRow("autorisation inconnue")
        << QByteArray("B1;;0000000C;;;Visiteurs\r\n") << QList<S>{S::AutorisationInconnue}
        << "Refusée : autorisation « Visiteurs » inconnue dans cette résidence";
    // A type, colour or authorisation needs a serial to belong to. Without one the row is refused
    // rather than taken as an apartment alone.
    QTest::newRow("couleur sans série")
        << QByteArray("B1;;;;Bleue;\r\n") << QList<S>{S::CleSansSerie}
        << "Refusée : type, couleur ou autorisation sans numéro "
           "de série";
    // A name of only spaces is empty once trimmed, even though the row carries a comment and a
    // serial.
    QTest::newRow("nom vide") << QByteArray("  ;x;0000000C;;;\r\n") << QList<S>{S::NomVide}
                              << "Refusée : nom d'appartement vide";
    // A serial's second appearance in the file is refused regardless of case, and the message
    // names the line of the first appearance.
    QTest::newRow("série en double dans le fichier")
        << QByteArray("B1;;000000AA;;;\r\nB2;;000000aa;;;\r\n")
        << QList<S>{S::NouvelAppartement, S::SerieEnDouble}
        << "Refusée : la clé 000000AA figure déjà à la ligne 2";
    // A later row for an apartment already in the file, in any case, adds a key to it instead of
    // creating it twice.
    QTest::newRow("deuxième clé d'un appartement du fichier")
        << QByteArray("B1;;000000AA;;;\r\nb1;;000000AB;;;\r\n")
        << QList<S>{S::NouvelAppartement, S::AppartementDuFichier}
        << "Nouvelle clé de l'appartement de la ligne 2";
    QTest::newRow("appartement répété sans clé")
        << QByteArray("B1;;;;;\r\nB1;;;;;\r\n")
        << QList<S>{S::NouvelAppartement, S::AppartementDuFichier}
        << "Appartement déjà à la ligne 2, rien de plus";
    // A refused row does not claim its apartment, so the next B1 row still creates it.
    QTest::newRow("ligne refusée puis la même acceptée")
        << QByteArray("B1;;XYZ;;;\r\nB1;;000000AC;;;\r\n")
        << QList<S>{S::SerieMalFormee, S::NouvelAppartement} << "Nouvel appartement, nouvelle clé";
    // A row refused for its colour does not reserve its serial, so B2 can take 000000AD.
    QTest::newRow("série refusée ne compte pas comme prise")
        << QByteArray("B1;;000000AD;;Fuchsia;\r\nB2;;000000AD;;;\r\n")
        << QList<S>{S::CouleurInconnue, S::NouvelAppartement} << "Nouvel appartement, nouvelle clé";
}

void TestImportAppartements::statutDeChaqueLigne() {
    QFETCH(QByteArray, lignes);
    QFETCH(QList<Statut>, statuts);
    QFETCH(QString, texteDerniere);
    // Counts taken before the preview, to show that analyser alone inserts nothing.
    const int avant = compterLignes("Appart") + compterLignes("Cles");
    const Apercu a = apercuDe(kEntete + lignes);
    QList<Statut> lus;
    for (const LigneImport& l : a.lignes)
        lus << l.statut;
    QCOMPARE(lus, statuts);
    // Only the last row's text is compared. The earlier rows are checked by status only.
    QCOMPARE(texteStatut(a.lignes.last()), texteDerniere);
    // The preview writes nothing.
    QCOMPARE(compterLignes("Appart") + compterLignes("Cles"), avant);
}

void TestImportAppartements::importEcritLesLignesAccepteesEtLeJournal() {
    // B1 new with a key, a second B1 key, a1 existing with a key, B2 without a key, B3 with the
    // fixture's serial, B4 with a malformed serial. That gives 2 new, 1 existing, 3 keys and 2
    // refused.
    const QByteArray octets = kEntete + "B1;Premier étage;00a1b2c3;41;Noire/Rouge;RÉSIDENTS\r\n"
                                        "B1;autre;000000B2;;;\r\n"
                                        "a1;écrasé ?;000000A2;2;;\r\n"
                                        "B2;;;;;\r\n"
                                        "B3;;0000000A;;;\r\n"
                                        "B4;;0000000Z;;;\r\n";
    const auto f = lireOctets(octets);
    QVERIFY(f.ok());
    const Apercu a = *analyser(*f, m_res, m_cage);
    QCOMPARE(a.nouveauxAppartements, 2);
    QCOMPARE(a.appartementsExistants, 1);
    QCOMPARE(a.nouvellesCles, 3);
    QCOMPARE(a.refusees, 2);

    // The manager id and screen name passed here end up in the journal row checked below.
    const auto bilan = importer(*f, m_res, m_cage, {m_gest, "PTV0003"});
    QVERIFY2(bilan.ok(), qPrintable(bilan.erreur()));
    QCOMPARE(bilan->appartements, 2);
    QCOMPARE(bilan->cles, 3);
    QCOMPARE(bilan->refusees, 2);
    // The key journal's rows of the import follow on its chain; the change journal has the import.
    const auto chaine = store::journaux::verifier(QStringLiteral("JournalCles"));
    // The check must succeed, report the chain as valid, and count at least the three import rows.
    QVERIFY(chaine && *chaine && chaine->lignes >= 3);
    store::modifs::Filtre derniere;
    // A limit of 1 reads only the latest change, which must be this import.
    derniere.limite = 1;
    const auto modif = store::modifs::lire(derniere);
    QVERIFY(modif && modif->size() == 1);
    // The change is named after the apartments created, 2, not the keys.
    QCOMPARE(modif->first().nom, QString("Import de 2 appartements"));
    QCOMPARE(modif->first().idRes, m_res);

    // B2 was created with no comment, so COMMENTS holds an empty string for it.
    QCOMPARE(colonne("Appart", "NOM", "IDCAGE = ?", {m_cage}), (QVariantList{"A1", "B1", "B2"}));
    // A1 keeps "gardé" even though the a1 row carried "écrasé ?".
    QCOMPARE(colonne("Appart", "COMMENTS", "IDCAGE = ?", {m_cage}),
             (QVariantList{"gardé", "Premier étage", ""}));
    const qint32 b1 = colonne("Appart", "ID", "NOM = ?", {"B1"}).value(0).toInt();
    // Both serial columns hold the upper-cased serial, even when the file wrote it in lowercase.
    QCOMPARE(colonne("Cles", "SERIALGRAVE", "IDAPPART = ?", {b1}),
             (QVariantList{"00A1B2C3", "000000B2"}));
    QCOMPARE(colonne("Cles", "SERIALTAG", "IDAPPART = ?", {b1}),
             (QVariantList{"00A1B2C3", "000000B2"}));
    const qint32 cle = colonne("Cles", "ID", "SERIALGRAVE = ?", {"00A1B2C3"}).value(0).toInt();
    QCOMPARE(valeur("Cles", "TYPE", cle).toInt(), 41);
    QCOMPARE(valeur("Cles", "HF", cle).toInt(), 1);
    // The colour name from the file is stored as its code. The journal entry repeats the same code
    // below.
    QCOMPARE(valeur("Cles", "COULEUR", cle).toString(), QString("8"));
    QCOMPARE(valeur("Cles", "IDAUTORIS", cle).toInt(), m_autoris);
    const qint32 sansType = colonne("Cles", "ID", "SERIALGRAVE = ?", {"000000B2"}).value(0).toInt();
    // A key row with an empty type and colour gets type 0 and an empty colour.
    QCOMPARE(valeur("Cles", "TYPE", sansType).toInt(), 0);
    QCOMPARE(valeur("Cles", "COULEUR", sansType).toString(), QString(""));
    // The a1 row's key is attached to the existing A1 rather than to a new apartment.
    QCOMPARE(colonne("Cles", "IDAPPART", "SERIALGRAVE = ?", {"000000A2"}), (QVariantList{m_a1}));

    // One journal row per key, saying it was imported and not programmed.
    const auto historique = journal::historiqueCle(cle, "00A1B2C3");
    QVERIFY(historique.ok());
    QCOMPARE(historique->size(), 1);
    const journal::Entree& e = historique->first();
    QCOMPARE(e.resultat, QString("IMPORTEE"));
    QCOMPARE(journal::libelleCode(e.resultat), QString("Importée, non programmée"));
    QCOMPARE(e.ecran, QString("PTV0003"));
    QCOMPARE(e.gestionnaire, QString("gérant"));
    QCOMPARE(e.residence, QString("Les Tilleuls"));
    QCOMPARE(e.appart, QString("B1"));
    QCOMPARE(e.autorisation, QString("Résidents"));
    QCOMPARE(e.idRes, m_res);
    QCOMPARE(e.type, 41);
    QCOMPARE(e.couleur, QString("8"));
    // One IMPORTEE row for each key created, three in all.
    QCOMPARE(compterLignes("JournalCles", "RESULTAT = ?", {"IMPORTEE"}), 3);
    // An imported key was never programmed: the export leaves its last programming empty.
    const auto export_ = exportcles::lignesCles(m_res);
    QVERIFY(export_.ok());
    // mid(1) skips the heading. Column 6 is the last programming, after stairwell, apartment,
    // serial, type, colour and authorisation.
    for (const QStringList& ligne : export_->mid(1))
        QCOMPARE(ligne.at(6), QString());
}

void TestImportAppartements::exportImporteDansUneAutreResidence() {
    // A name with French quotes, a separator and double quotes, so the export must quote it and
    // the import must unquote it.
    const qint32 a2 = site::appartement(m_cage, "A2 « bis »; \"x\"");
    // Keys with a type and colour, with neither, and on A1, so every optional column makes the
    // round trip.
    site::cle(a2, "000000C1", QVariant(13), QVariant("14"));
    site::cle(a2, "000000C2", QVariant(), QVariant());
    site::cle(m_a1, "000000C3", QVariant(41), QVariant("6"));
    qint32 cage2 = 0;
    const qint32 res2 = site::residence(m_gest, "Les Ormes", &cage2);
    // The other residence spells its authorisation in lowercase. The import still resolves the
    // exported "Résidents" to it.
    site::autorisation(m_gest, "résidents", res2, {{site::porte(m_gest, res2, "Entrée"), 1, 0}});

    const auto lignes = exportcles::lignesCles(m_res);
    QVERIFY(lignes.ok());
    const auto f = lireOctets(csv::document(*lignes));
    QVERIFY2(f.ok(), qPrintable(f.erreur()));
    // The file goes into the other residence's stairwell and must be accepted whole.
    const auto bilan = importer(*f, res2, cage2, {m_gest, "portiva-base"});
    QVERIFY2(bilan.ok(), qPrintable(bilan.erreur()));
    QCOMPARE(bilan->refusees, 0);

    // The same apartments and keys, stairwell and programming columns apart.
    auto sansCage = [](QList<QStringList> l) {
        for (QStringList& ligne : l) {
            ligne.removeAt(0);
            ligne = ligne.mid(0, 5);
            ligne[4] = ligne[4].toLower(); // the authorisation as each residence spells it
        }
        return l;
    };
    const auto lignes2 = exportcles::lignesCles(res2);
    QVERIFY(lignes2.ok());
    QCOMPARE(sansCage(*lignes2), sansCage(*lignes));
    // A heading plus four keys: 0000000A and 000000C3 on A1, 000000C1 and 000000C2 on the quoted
    // apartment.
    QCOMPARE(lignes2->size(), 5);
}

void TestImportAppartements::refusDeLaBaseAuMilieuNeLaisseRien_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    // The 150th row of the file (line 151) is apartment 74's second key.
    const QString serie = QStringLiteral("%1").arg(0x1000 + 149, 8, 16, QLatin1Char('0')).toUpper();
    QTest::newRow("clé") << "Cles" << QStringLiteral("NEW.SERIALGRAVE = '%1'").arg(serie);
    QTest::newRow("journal") << "JournalCles" << QStringLiteral("NEW.SERIAL = '%1'").arg(serie);
    // "Appt 100" comes from rows i = 200 and 201 (200 / 2 = 100), so this refusal falls after the
    // first 200 rows, whereas the key and its journal row fall within them.
    QTest::newRow("appartement") << "Appart" << QStringLiteral("NEW.NOM = 'Appt 100'");
}

void TestImportAppartements::refusDeLaBaseAuMilieuNeLaisseRien() {
    QFETCH(QString, table);
    QFETCH(QString, condition);
    const auto f = lireOctets(lignesDeCles(300));
    QVERIFY(f.ok());
    const int appart = compterLignes("Appart");
    const int cles = compterLignes("Cles");
    const int journal = compterLignes("JournalCles");
    // From now on the database refuses inserts into the given table that match the condition, with
    // "disque plein" as the error.
    QVERIFY(EnvironnementTest::refuserDansLaBase(table, "INSERT", "disque plein", condition));
    QList<int> avancement;
    const auto bilan = importer(*f, m_res, m_cage, {m_gest, "PTV0003"},
                                [&](int faites, int) { avancement << faites; });
    QVERIFY(!bilan);
    QVERIFY2(bilan.erreur().contains("disque plein"), qPrintable(bilan.erreur()));
    // Counts are back where they started, so the writes of every row before the refusal were
    // undone as one unit.
    QCOMPARE(compterLignes("Appart"), appart);
    QCOMPARE(compterLignes("Cles"), cles);
    QCOMPARE(compterLignes("JournalCles"), journal);

    // Lifts the refusal. The same parsed file is then imported again from the start.
    QVERIFY(EnvironnementTest::accepterDansLaBase(table));
    avancement.clear();
    const auto reprise = importer(*f, m_res, m_cage, {m_gest, "PTV0003"},
                                  [&](int faites, int) { avancement << faites; });
    QVERIFY2(reprise.ok(), qPrintable(reprise.erreur()));
    QCOMPARE(reprise->cles, 300);
    // Progress is reported with the rows done: at 200, then at 300, the end.
    QCOMPARE(avancement, (QList<int>{200, 300}));
    QCOMPARE(compterLignes("Cles"), cles + 300);
    // 300 rows, two keys per apartment, give 150 apartments.
    QCOMPARE(compterLignes("Appart"), appart + 150);
    QCOMPARE(compterLignes("JournalCles"), journal + 300);
}

void TestImportAppartements::reverifieSousLeVerrou() {
    const auto f = lireOctets(kEntete + "B1;;000000B1;;;\r\nB2;;000000B2;;;\r\n");
    QVERIFY(f.ok());
    // At preview time both keys and both apartments are new.
    QCOMPARE(analyser(*f, m_res, m_cage)->nouvellesCles, 2);
    // Another desk records one of the keys and creates one of the apartments meanwhile.
    const qint32 b2 = site::appartement(m_cage, "B2");
    site::cle(m_a1, "000000B1", 0);
    // importer checks the rows again against the database. B1's serial is now taken and refused,
    // and B2's key goes to the B2 created meanwhile, so no apartment is created.
    const auto bilan = importer(*f, m_res, m_cage, {m_gest, "PTV0003"});
    QVERIFY(bilan.ok());
    QCOMPARE(bilan->cles, 1);
    QCOMPARE(bilan->appartements, 0);
    QCOMPARE(bilan->refusees, 1);
    QCOMPARE(compterLignes("Cles", "SERIALGRAVE = ?", {"000000B1"}), 1);
    QCOMPARE(colonne("Cles", "IDAPPART", "SERIALGRAVE = ?", {"000000B2"}), QVariantList{b2});
}

void TestImportAppartements::lignesRefuseesRelisibles() {
    // The extra column carries a quoted comma. B3's row has fewer fields than the heading and is
    // still read.
    const auto f = lireOctets("Apartment,Serial number,Extra\r\nB1,XYZ,\"a,b\"\r\nB2,000000B2,"
                              "\r\nB3\r\n");
    QVERIFY(f.ok());
    const Apercu a = *analyser(*f, m_res, m_cage);
    // Returns the original heading with "Motif du refus" added, and each refused row's original
    // fields followed by its refusal text.
    const QList<QStringList> refusees = lignesRefusees(*f, a);
    QCOMPARE(refusees,
             (QList<QStringList>{{"Apartment", "Serial number", "Extra", "Motif du refus"},
                                 {"B1", "XYZ", "a,b",
                                  "Refusée : numéro de série « XYZ » mal formé (8 chiffres "
                                  "hexadécimaux attendus)"}}));
    // Written as the export writes, the refused rows can be read back as an import file.
    const auto relu = lireOctets(csv::document(refusees));
    QVERIFY2(relu.ok(), qPrintable(relu.erreur()));
    // The heading keeps the file's own column names, so the refused rows parse again as import
    // rows.
    QCOMPARE(resume(*relu), QStringList{"2:B1:XYZ"});
    // The refused rows are saved beside the source, with " - lignes refusées" before the
    // extension.
    QCOMPARE(cheminRefusees("/tmp/site/clés.csv"), QString("/tmp/site/clés - lignes refusées.csv"));
    // The template is an import file that the preview accepts whole.
    const auto f2 = lireOctets(csv::document(modele()));
    QVERIFY(f2.ok());
    QCOMPARE(analyser(*f2, m_res, m_cage)->refusees, 0);
}

void TestImportAppartements::ligneDeCommande() {
    // The command is handed a database file path, which a server-backed run does not use.
    if (EnvironnementTest::surServeur())
        QSKIP("the command is given the database file of this test");
    const QString chemin = m_env->chemin("import.csv");
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    fichier.write(kEntete + "B1;;000000b1;;;\r\nB2;;XYZ;;;\r\n");
    fichier.close();
    // Closes the test's connection before the tool opens the same file.
    store::fermerBase();
    const QString base = m_env->chemin("base.mdb");
    const QString res = QString::number(m_res);
    auto lancer = [&](const QStringList& args, QString* sortie) {
        QProcess outil;
        outil.setProcessChannelMode(QProcess::MergedChannels);
        outil.start(QStringLiteral(PORTIVA_APP_DIR "/portiva-base"), args);
        // After 60 seconds the lambda returns -1, so the QCOMPARE fails instead of the test
        // hanging.
        if (!outil.waitForFinished(60000))
            return -1;
        *sortie = QString::fromUtf8(outil.readAll());
        return outil.exitCode();
    };
    const QString refus = "Ligne 3 : B2 : Refusée : numéro de série « XYZ » mal formé (8 "
                          "chiffres hexadécimaux attendus)\n";
    QString sortie;
    // A dry run with a refused row exits with 1. It prints the totals, then one line per row with
    // its status.
    QCOMPARE(lancer({"--import-apartments", "--dry-run", res, chemin, base}, &sortie), 1);
    // The serial is printed upper-cased although the file wrote it in lowercase.
    QCOMPARE(sortie, "Lignes : 2 ; nouveaux appartements : 1 ; appartements déjà là : 0 ; "
                     "nouvelles clés : 1 ; lignes refusées : 1\n"
                     "Ligne 2 : B1 000000B1 : Nouvel appartement, nouvelle clé\n" +
                         refus);
    // A real import with refused rows exits with 3 and prints the created and refused counts.
    QCOMPARE(lancer({"--import-apartments", res, chemin, base}, &sortie), 3);
    QVERIFY2(sortie.contains("Appartements créés : 1 ; clés créées : 1 ; lignes refusées : 1"),
             qPrintable(sortie));
    QVERIFY2(sortie.contains("Ligne 3 : Refusée : numéro de série « XYZ »"), qPrintable(sortie));
    // Imported once: the second preview finds the apartment and its key.
    QCOMPARE(lancer({"--import-apartments", "--dry-run", res, chemin, base}, &sortie), 1);
    QVERIFY2(sortie.contains("Ligne 2 : B1 000000B1 : Refusée : la clé 000000B1 est déjà "
                             "enregistrée dans la cage"),
             qPrintable(sortie));
    // An unknown residence and an unreadable file each exit with 1 and say why.
    QCOMPARE(lancer({"--import-apartments", "9999", chemin, base}, &sortie), 1);
    QVERIFY2(sortie.contains("no residence 9999"), qPrintable(sortie));
    QCOMPARE(lancer({"--import-apartments", res, m_env->chemin("absent.csv"), base}, &sortie), 1);
    QVERIFY2(sortie.contains("Le fichier n'a pas pu être lu"), qPrintable(sortie));
    // A non-numeric residence exits with 2, unlike the failures above.
    QCOMPARE(lancer({"--import-apartments", "abc", chemin, base}, &sortie), 2);

    // Reopens the test's own connection to check what the tool wrote.
    QVERIFY(store::ouvrirBase(base, {}));
    QCOMPARE(compterLignes("Cles", "SERIALGRAVE = ?", {"000000B1"}), 1);
    // The tool records its own name as the screen, and the fixture's manager as the manager,
    // although no manager was given on the command line.
    QCOMPARE(colonne("JournalCles", "ECRAN", "SERIAL = ?", {"000000B1"}),
             QVariantList{"portiva-base"});
    QCOMPARE(colonne("JournalCles", "GESTIONNAIRE", "SERIAL = ?", {"000000B1"}),
             QVariantList{"gérant"});
}

QTEST_MAIN(TestImportAppartements)
#include "TestImportAppartements.moc"
