#include "EnvironnementTest.h"

#include "shell/Declaration.h"
#include "shell/Fichiers.h"
#include "shell/MotDePasse.h"
#include "shell/Navigation.h"
#include "store/Base.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

EnvironnementTest::EnvironnementTest() {
    QVERIFY(m_dossier.isValid());
    definirDossierApplication(m_dossier.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, chemin("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, chemin("settings"));
    etat() = Declaration{};
    Navigation::instance().reinitialiser();
    utiliserHachageRapide();
}

EnvironnementTest::~EnvironnementTest() {
    Navigation::instance().reinitialiser();
    store::fermerBase();
    etat() = Declaration{};
    definirDossierApplication({});
}

QString EnvironnementTest::chemin(const QString& relatif) const {
    return QDir::toNativeSeparators(m_dossier.path() + QLatin1Char('/') + relatif);
}

void EnvironnementTest::ecrireFichier(const QString& relatif, const QString& contenu) {
    const QString complet = chemin(relatif);
    QDir().mkpath(QFileInfo(complet).path());
    QFile f(complet);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(encoderCp1252(contenu));
}

void EnvironnementTest::copierLangues() {
    QDir().mkpath(chemin("Lang"));
    for (const char* nom : {"French.lng", "English.lng"}) {
        const QString source = QStringLiteral(PORTIVA_APP_DIR "/Lang/") + QLatin1String(nom);
        QFile::remove(chemin(QStringLiteral("Lang/") + QLatin1String(nom)));
        QVERIFY2(QFile::copy(source, chemin(QStringLiteral("Lang/") + QLatin1String(nom))),
                 qPrintable(source));
    }
}

void EnvironnementTest::creerBase(const QString& relatif) {
    QDir().mkpath(QFileInfo(chemin(relatif)).path());
    QString erreur;
    QVERIFY2(store::schema::creerOuMettreAJourFichier(chemin(relatif), &erreur),
             qPrintable(erreur));
}

void EnvironnementTest::demarrerAvecBase() {
    creerBase();
    Declaration& d = etat();
    d.CheminIni = chemin("Portiva.ini");
    d.CheminLangue = chemin("Lang/French.lng");
    d.CheminAide = chemin("Aide/AidePortiva.htm");
    d.CheminBase = chemin("base.mdb");
    QVERIFY(store::ouvrirBase(d.CheminBase, QString()));
}

void EnvironnementTest::executerBrut(const QString& relatif, const QStringList& sql) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("brut"));
        db.setDatabaseName(chemin(relatif));
        QVERIFY(db.open());
        for (const QString& s : sql)
            QVERIFY2(QSqlQuery(db).exec(s), qPrintable(s));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("brut"));
}

void EnvironnementTest::abimerTable(const QString& relatif, const QString& table) {
    qint64 page = 0;
    qint64 taille = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("page"));
        db.setDatabaseName(chemin(relatif));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?")));
        q.addBindValue(table);
        QVERIFY(q.exec() && q.next());
        page = q.value(0).toLongLong();
        QVERIFY(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
        taille = q.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("page"));
    QFile f(chemin(relatif));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((page - 1) * taille));
    QCOMPARE(f.write(QByteArray(16, '\x7f')), qint64(16));
}

qint32 EnvironnementTest::creerGestionnaire(const QString& identifiant, const QString& motDePasse) {
    return store::inserer(QStringLiteral("Gestionnaire"),
                          {{QStringLiteral("USER"), identifiant},
                           {QStringLiteral("PWD"), hacherMotDePasse(motDePasse)},
                           {QStringLiteral("NOM"), QStringLiteral("Martin")},
                           {QStringLiteral("PRENOM"), QStringLiteral("Claire")}});
}
