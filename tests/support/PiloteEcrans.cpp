/*
 * Test helpers that read rows back through store::Requete and drive the widgets with QTest events,
 * so the screens' own slots run as they would for a user. The row readers paste the table, column
 * and condition into the SQL text and bind only `valeurs`. Screens are opened and found through
 * the Navigation singleton. In these void helpers, a failed QVERIFY or QCOMPARE returns at once
 * and fails the test, so no click or key is sent.
 */
#include "PiloteEcrans.h"

#include "EnvironnementTest.h"

#include "store/Requete.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

int compterLignes(const QString& table, const QString& condition, const QVariantList& valeurs) {
    store::Requete q(QStringLiteral("SELECT count(*) AS N FROM %1 WHERE %2").arg(table, condition),
                     valeurs);
    // Gives -1 when no row comes back, which a test can tell apart from a real count of 0.
    return q.suivant() ? q.entier(QStringLiteral("N")) : -1;
}

QVariantList colonne(const QString& table, const QString& col, const QString& condition,
                     const QVariantList& valeurs) {
    // Insertion order: the identifier's, or for the link tables without one, where each store
    // keeps the rows.
    const bool avecId = store::Requete(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table))
                            .sql()
                            .record()
                            .contains(QStringLiteral("ID"));
    // Without an ID, the order is PostgreSQL's ctid on the server store and SQLite's rowid
    // otherwise.
    const QString ordre = avecId                            ? QStringLiteral("ID")
                          : EnvironnementTest::surServeur() ? QStringLiteral("ctid")
                                                            : QStringLiteral("rowid");
    store::Requete q(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4").arg(col, table, condition, ordre),
        valeurs);
    QVariantList resultat;
    while (q.suivant())
        resultat << q.valeur(col);
    return resultat;
}

QVariant valeur(const QString& table, const QString& col, qint32 id) {
    const QVariantList v = colonne(table, col, QStringLiteral("ID = ?"), {id});
    // Gives an invalid QVariant when no row has that ID.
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
    // Gives an empty name when no screen is current or the current one is hidden, so a screen that
    // was left reads as no screen.
    return e && e->isVisible() ? e->objectName() : QString();
}

void cliquerLigne(QTableWidget* grille, int ligne) {
    QTableWidgetItem* cellule = grille->item(ligne, 0);
    QVERIFY(cellule);
    // Scrolling first puts the cell's visual rect inside the viewport, so the click lands on it.
    grille->scrollToItem(cellule);
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualItemRect(cellule).center());
}

void cliquerEntete(QTableWidget* grille) {
    QHeaderView* entete = grille->horizontalHeader();
    // Clicks the middle of the first section, in header viewport coordinates.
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
        // ASCII characters are sent as key clicks. Others, such as 'é', are sent as a click event
        // that carries the text, with Qt::Key_unknown.
        if (c.unicode() < 128)
            QTest::keyClick(champ, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, champ, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void appuyerEntreeSur(QWidget* widget) {
    QVERIFY(widget);
    widget->setFocus();
    // Fails the test when the focus did not move (for example, on a hidden or disabled widget), so
    // Enter is never sent to another widget.
    QCOMPARE(widget->window()->focusWidget(), widget);
    QTest::keyClick(widget, Qt::Key_Return);
}
