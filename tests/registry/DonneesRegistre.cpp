/*
 * Writes the rows of a small test site with store::inserer and store::executer, reads them back
 * through counting and column queries, and drives Qt widgets with QTest mouse and key events. The
 * creators return new row ids so that callers can chain them: a residence with its stairwell, then
 * apartments in that stairwell and keys in those apartments, while a door links a central unit, a
 * terminal and an access. The reading helpers paste table, column and condition into the SQL text
 * and bind only the values. The screen helpers go through the Navigation singleton.
 */
#include "DonneesRegistre.h"

#include "store/Requete.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QTest>

// The stairwell takes the residence's own name. When `idCage` is null its id is simply not
// reported.
qint32 creerResidenceTest(qint32 idGest, const QString& nom, qint32* idCage, const QString& adr,
                          const QString& adr2) {
    const qint32 id =
        store::inserer(QStringLiteral("Residence"), {{QStringLiteral("IDGEST"), idGest},
                                                     {QStringLiteral("NOM"), nom},
                                                     {QStringLiteral("ADR"), adr},
                                                     {QStringLiteral("ADR2"), adr2}});
    const qint32 cage = store::inserer(
        QStringLiteral("Cage"), {{QStringLiteral("IDRES"), id}, {QStringLiteral("NOM"), nom}});
    if (idCage)
        *idCage = cage;
    return id;
}

PorteTest creerPorteTest(qint32 idGest, qint32 idRes, const QString& nom, const QString& serie,
                         bool lect, bool hf) {
    PorteTest p;
    // The hf flag chooses the TYPE of the central unit (6 or 5), the IDMATOS of the terminal (2 or
    // 3) and makes LECT and HF of the terminal opposites. The residence id goes into the unit's
    // IDCENTRALE column.
    p.centrale = store::inserer(QStringLiteral("Centrale"), {{QStringLiteral("IDGEST"), idGest},
                                                             {QStringLiteral("IDCENTRALE"), idRes},
                                                             {QStringLiteral("NOM"), nom},
                                                             {QStringLiteral("SERIE"), serie},
                                                             {QStringLiteral("TYPE"), hf ? 6 : 5}});
    p.bornier =
        store::inserer(QStringLiteral("Bornier"), {{QStringLiteral("IDCENTRALE"), p.centrale},
                                                   {QStringLiteral("NUM"), 1},
                                                   {QStringLiteral("IDMATOS"), hf ? 2 : 3},
                                                   {QStringLiteral("LECT"), hf ? 0 : 1},
                                                   {QStringLiteral("HF"), hf ? 1 : 0}});
    p.acces = store::inserer(QStringLiteral("Acces"), {{QStringLiteral("IDGEST"), idGest},
                                                       {QStringLiteral("IDRES"), idRes},
                                                       {QStringLiteral("IDBORN"), p.bornier},
                                                       {QStringLiteral("NOM"), nom},
                                                       {QStringLiteral("LECT"), lect ? 1 : 0},
                                                       {QStringLiteral("HF"), hf ? 1 : 0}});
    // The terminal is inserted before its access exists, so its IDACCES can only be filled in now.
    // This update closes the link in both directions.
    store::executer(QStringLiteral("UPDATE Bornier SET IDACCES = ? WHERE ID = ?"),
                    {p.acces, p.bornier});
    return p;
}

qint32 creerAppartTest(qint32 idCage, const QString& nom) {
    return store::inserer(QStringLiteral("Appart"),
                          {{QStringLiteral("IDCAGE"), idCage}, {QStringLiteral("NOM"), nom}});
}

// The same serial goes into both the engraved and the tag columns.
qint32 creerCleTest(qint32 idAppart, const QString& serie, const QVariant& type,
                    const QVariant& couleur) {
    store::Colonnes colonnes{{QStringLiteral("IDAPPART"), idAppart},
                             {QStringLiteral("SERIALGRAVE"), serie},
                             {QStringLiteral("SERIALTAG"), serie}};
    // An invalid QVariant leaves TYPE or COULEUR out of the insert, so the table's default applies
    // instead of an explicit value.
    if (type.isValid())
        colonnes.emplace_back(QStringLiteral("TYPE"), type);
    if (couleur.isValid())
        colonnes.emplace_back(QStringLiteral("COULEUR"), couleur);
    return store::inserer(QStringLiteral("Cles"), colonnes);
}

qint32 creerAutorisationTest(qint32 idGest, const QString& nom) {
    return store::inserer(QStringLiteral("Autorisation"),
                          {{QStringLiteral("IDGEST"), idGest}, {QStringLiteral("NOM"), nom}});
}

void autoriserPorteTest(qint32 idAutoris, qint32 idAcces, qint32 idRes) {
    // Every authorisation row gets LECT 1, and C2 receives the residence id.
    store::executer(QStringLiteral("INSERT INTO AutoAcces (IDAUTORIS, IDACCES, LECT, C2) "
                                   "VALUES (?, ?, 1, ?)"),
                    {idAutoris, idAcces, idRes});
}

int compterLignes(const QString& table, const QString& condition, const QVariantList& valeurs) {
    // The condition is pasted into the SQL as text, and only `valeurs` are bound to its
    // placeholders. The default condition "1" matches every row. A count query always yields one
    // row, so -1 comes back only when the query yields none.
    store::Requete q(QStringLiteral("SELECT count(*) AS N FROM %1 WHERE %2").arg(table, condition),
                     valeurs);
    return q.suivant() ? q.entier(QStringLiteral("N")) : -1;
}

QVariantList colonne(const QString& table, const QString& col, const QString& condition,
                     const QVariantList& valeurs) {
    // ORDER BY rowid keeps rows in insertion order, which the tests rely on when they compare
    // whole lists.
    store::Requete q(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid").arg(col, table, condition),
        valeurs);
    QVariantList resultat;
    while (q.suivant())
        resultat << q.valeur(col);
    return resultat;
}

// Gives an invalid QVariant when no row has that ID, so toString() then gives an empty string and
// toInt() gives 0.
QVariant valeur(const QString& table, const QString& col, qint32 id) {
    const QVariantList v = colonne(table, col, QStringLiteral("ID = ?"), {id});
    return v.isEmpty() ? QVariant() : v.first();
}

Ecran* ouvrirEcran(const QString& nom) {
    return Navigation::instance().ouvrir(nom);
}

Ecran* ecranCourant() {
    return Navigation::instance().ecranCourant();
}

QString nomEcranCourant() {
    Ecran* e = ecranCourant();
    // A current screen that is hidden counts as no screen, and its name comes back empty.
    return e && e->isVisible() ? e->objectName() : QString();
}

void cliquerLigne(QTableWidget* grille, int ligne) {
    // On a missing cell, QVERIFY returns from this helper only. The calling test goes on unless it
    // checks QTest::currentTestFailed().
    QTableWidgetItem* cellule = grille->item(ligne, 0);
    QVERIFY(cellule);
    // Scrolling first keeps the cell's visual rectangle inside the viewport. For a row below the
    // visible area the click would otherwise land outside the grid.
    grille->scrollToItem(cellule);
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualItemRect(cellule).center());
}

void cliquerEntete(QTableWidget* grille) {
    QHeaderView* entete = grille->horizontalHeader();
    // Clicks the middle of the first header section, in coordinates of the header's own viewport.
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {},
                      QPoint(entete->sectionSize(0) / 2, entete->height() / 2));
}

QStringList texteColonne(const QTableWidget* grille, int col) {
    QStringList textes;
    for (int l = 0; l < grille->rowCount(); ++l)
        textes << (grille->item(l, col) ? grille->item(l, col)->text() : QString());
    return textes;
}

void taper(QWidget* champ, const QString& texte) {
    for (const QChar c : texte) {
        // ASCII characters go through keyClick, which maps each one to a key. Other characters,
        // such as the é of "l'été", are sent as Key_unknown carrying the character as text, so the
        // field still inserts it.
        if (c.unicode() < 128)
            QTest::keyClick(champ, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, champ, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
