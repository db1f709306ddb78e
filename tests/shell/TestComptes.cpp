// Manager accounts in the database: the password changed by its manager and reset from the
// command line, the fields kept up, and the growing refusal after repeated wrong passwords, kept in
// the database (a restart and a second desk see it) and the same for an identifier nobody has.
#include "EnvironnementTest.h"

#include "shell/Comptes.h"
#include "store/Base.h"
#include "store/Requete.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace {
const QDateTime kDebut(QDate(2026, 5, 6), QTime(8, 0), Qt::UTC);

QDateTime a(int secondes) {
    return kDebut.addSecs(secondes);
}

// The main database as the command line names it: the file, or the server's URI.
QString argumentBase(const store::Emplacement& e) {
    if (!e.estServeur())
        return e.chemin;
    return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
        .arg(e.nomBase, e.serveur)
        .arg(e.port)
        .arg(e.utilisateur);
}

// Runs portiva-base with `args`, `entree` on its standard input (not a terminal); its exit code.
int lancer(const QStringList& args, const QByteArray& entree, QString* sortie) {
    QProcess outil;
    outil.setProcessChannelMode(QProcess::MergedChannels);
    outil.start(QStringLiteral(PORTIVA_APP_DIR "/portiva-base"), args);
    outil.write(entree);
    outil.closeWriteChannel();
    if (!outil.waitForFinished(60000))
        return -1;
    *sortie = QString::fromUtf8(outil.readAll());
    return outil.exitStatus() == QProcess::NormalExit ? outil.exitCode() : -1;
}
} // namespace

class TestComptes : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_env.reset(); }

    void changementDuMotDePasse_data();
    void changementDuMotDePasse();
    void coordonneesModifieesSansToucherAuMotDePasse();
    void reinitialisation_data();
    void reinitialisation();
    void reinitialisationEnLigneDeCommande_data();
    void reinitialisationEnLigneDeCommande();
    void attenteCroissante_data();
    void attenteCroissante();
    void attenteGardeeApresRedemarrageEtVueDUnAutrePoste();
    void bonMotDePasseRefusePendantLAttenteAccepteEnsuite();

private:
    std::unique_ptr<EnvironnementTest> m_env;
    qint32 m_id = 0;
};

void TestComptes::init() {
    m_env = std::make_unique<EnvironnementTest>();
    m_env->demarrerAvecBase();
    m_id = m_env->creerGestionnaire("claire", "secret1");
}

void TestComptes::changementDuMotDePasse_data() {
    QTest::addColumn<QString>("actuel");
    QTest::addColumn<int>("issue");
    QTest::addColumn<QString>("valable"); // the password that logs in afterwards
    QTest::newRow("actuel faux") << "mauvais" << int(ChangementMotDePasse::ActuelFaux) << "secret1";
    QTest::newRow("actuel vide") << "" << int(ChangementMotDePasse::ActuelFaux) << "secret1";
    QTest::newRow("fait") << "secret1" << int(ChangementMotDePasse::Fait) << "neuf1234";
}

void TestComptes::changementDuMotDePasse() {
    QFETCH(QString, actuel);
    QFETCH(int, issue);
    QFETCH(QString, valable);
    const auto change = changerMotDePasse(m_id, actuel, "neuf1234");
    QVERIFY2(change, qPrintable(change.erreur()));
    QCOMPARE(int(*change), issue);
    for (const QString& essai : {QString("secret1"), QString("neuf1234")}) {
        const auto id = chercherCompte("CLAIRE", essai);
        QVERIFY(id);
        QCOMPARE(*id, essai == valable ? m_id : 0);
    }
}

void TestComptes::coordonneesModifieesSansToucherAuMotDePasse() {
    store::Requete avant("SELECT PWD FROM Gestionnaire WHERE ID = ?", {m_id});
    QVERIFY(avant.suivant());
    Compte c;
    c.identifiant = "autre"; // never written: the identifier stays the login key
    c.nom = "Durand";
    c.prenom = "Léa";
    c.societe = "Régie = du Parc";
    c.secteur = "Syndic";
    c.adresse = "1 rue d'Isly";
    c.codePostal = "59000";
    c.ville = "Lille";
    c.pays = "France";
    c.telephone = "0320000000";
    c.email = "lea@exemple.fr";
    c.siret = "12345678901234";
    QVERIFY(modifierCompte(m_id, c));
    const auto lu = lireCompte(m_id);
    QVERIFY(lu);
    QCOMPARE(lu->identifiant, QString("claire"));
    QCOMPARE(lu->societe, c.societe);
    QCOMPARE(lu->adresse, c.adresse);
    QCOMPARE(lu->prenom, c.prenom);
    store::Requete apres("SELECT PWD FROM Gestionnaire WHERE ID = ?", {m_id});
    QVERIFY(apres.suivant());
    QCOMPARE(apres.texte("PWD"), avant.texte("PWD"));
    // An account deleted meanwhile: nothing written, said so.
    QCOMPARE(modifierCompte(m_id + 100, c).cause(), store::Cause::Absente);
    QCOMPARE(lireCompte(m_id + 100).cause(), store::Cause::Absente);
}

void TestComptes::reinitialisation_data() {
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<int>("cause"); // -1: done
    QTest::newRow("fait, sans casse") << "CLAIRE" << -1;
    QTest::newRow("inconnu") << "inconnu" << int(store::Cause::Absente);
    QTest::newRow("deux comptes du même nom") << "double" << int(store::Cause::Doublon);
}

void TestComptes::reinitialisation() {
    QFETCH(QString, identifiant);
    QFETCH(int, cause);
    m_env->creerGestionnaire("double", "a1234");
    m_env->creerGestionnaire("DOUBLE", "b1234");
    // A refusal in progress is cleared with the password.
    for (int i = 0; i < kEchecsAvantAttente; ++i)
        QVERIFY(connecterCompte(identifiant, "mauvais", a(i)));
    QVERIFY(connecterCompte(identifiant, "mauvais", a(10))->refuseJusqua.isValid());
    const store::Issue fait = reinitialiserMotDePasse(identifiant, "neuf");
    if (cause >= 0) {
        QCOMPARE(int(fait.cause()), cause);
        QCOMPARE(*chercherCompte("double", "neuf"), 0);
        return;
    }
    QVERIFY2(fait, qPrintable(fait.erreur()));
    const auto connexion = connecterCompte("claire", "neuf", a(11));
    QVERIFY(connexion);
    QCOMPARE(connexion->id, m_id);
    QCOMPARE(*chercherCompte("claire", "secret1"), 0);
}

void TestComptes::reinitialisationEnLigneDeCommande_data() {
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<QByteArray>("entree");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("dit");
    QTest::addColumn<QString>("valable"); // the password that logs in afterwards
    QTest::newRow("fait") << "  Claire " << QByteArray("neuf1\n") << 0
                          << "Mot de passe changé : Claire"
                          << "neuf1";
    QTest::newRow("sans fin de ligne, CR LF")
        << "claire" << QByteArray("neuf1\r\n") << 0 << "Mot de passe changé"
        << "neuf1";
    QTest::newRow("inconnu") << "inconnu" << QByteArray("neuf1\n") << 1
                             << "no manager account is named inconnu"
                             << "secret1";
    QTest::newRow("trop court") << "claire" << QByteArray("abc\n") << 1 << "4 to 8 characters"
                                << "secret1";
    QTest::newRow("trop long") << "claire" << QByteArray("neuf12345\n") << 1 << "4 to 8 characters"
                               << "secret1";
    QTest::newRow("rien sur l'entrée") << "claire" << QByteArray() << 1 << "no password"
                                       << "secret1";
}

void TestComptes::reinitialisationEnLigneDeCommande() {
    QFETCH(QString, identifiant);
    QFETCH(QByteArray, entree);
    QFETCH(int, statut);
    QFETCH(QString, dit);
    QFETCH(QString, valable);
    const QString base = argumentBase(m_env->emplacement());
    store::fermerBase();
    QString sortie;
    QCOMPARE(lancer({"--reset-password", identifiant, base}, entree, &sortie), statut);
    QVERIFY2(sortie.contains(dit), qPrintable(sortie));
    QVERIFY(store::ouvrirBase(m_env->emplacement(), {}));
    // The next login works with the new password, and only with it.
    for (const QString& essai : {QString("secret1"), QString("neuf1")}) {
        const auto connexion = connecterCompte("claire", essai, QDateTime::currentDateTimeUtc());
        QVERIFY(connexion);
        QCOMPARE(connexion->id, essai == valable ? m_id : 0);
    }
    QCOMPARE(lancer({"--reset-password"}, {}, &sortie), 2);
    QCOMPARE(lancer({"--reset-password", " ", base}, {}, &sortie), 2);
}

// Each step: seconds after the start, the password (right or wrong), and what comes of it: "ok",
// "faux" (wrong, no refusal), or "refus+N" (refused until N seconds after the start).
void TestComptes::attenteCroissante_data() {
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<QStringList>("etapes");
    const QStringList cinqFaux = {"0 faux faux", "60 faux faux", "120 faux faux", "180 faux faux",
                                  "240 faux refus+270"};
    for (const QString identifiant : {"claire", "inconnu"}) {
        const bool connu = identifiant == "claire";
        // Nobody's password opens an unknown identifier: its fifth try is a wrong one.
        QTest::newRow(qPrintable(identifiant + ": quatre erreurs, puis le bon"))
            << identifiant
            << QStringList{"0 faux faux",
                           "1 faux faux",
                           "2 faux faux",
                           "3 faux faux",
                           connu ? "4 bon ok" : "4 bon refus+34",
                           connu ? "5 faux faux" : "5 faux refus+34"};
        QTest::newRow(qPrintable(identifiant + ": cinq en dix minutes"))
            << identifiant << cinqFaux + QStringList{"250 bon refus+270", "269 faux refus+270"};
        QTest::newRow(qPrintable(identifiant + ": cinq en plus de dix minutes"))
            << identifiant << QStringList{"0 faux faux",   "200 faux faux", "400 faux faux",
                                          "599 faux faux", "601 faux faux", "602 faux faux"};
        // After each refusal, one wrong password starts the next, twice as long, up to 15 min.
        QTest::newRow(qPrintable(identifiant + ": doublement jusqu'au plafond"))
            << identifiant
            << cinqFaux +
                   QStringList{
                       "270 faux refus+330",   "330 faux refus+450",
                       "450 faux refus+690",   "690 faux refus+1170",
                       "1170 faux refus+2070", "2070 faux refus+2970",
                       "2970 faux refus+3870", connu ? "3870 bon ok" : "3870 bon refus+4770"};
        // A refusal long over (one window after its end) starts the count afresh.
        QTest::newRow(qPrintable(identifiant + ": oubli après une fenêtre"))
            << identifiant << cinqFaux + QStringList{"870 faux faux", "871 faux faux"};
    }
}

void TestComptes::attenteCroissante() {
    QFETCH(QString, identifiant);
    QFETCH(QStringList, etapes);
    for (const QString& etape : etapes) {
        const QStringList p = etape.split(' ');
        const int t = p.at(0).toInt();
        const auto connexion =
            connecterCompte(identifiant, p.at(1) == "bon" ? "secret1" : "mauvais", a(t));
        QVERIFY2(connexion, qPrintable(connexion.erreur()));
        QString obtenu = connexion->id == m_id ? "ok" : "faux";
        if (connexion->refuseJusqua.isValid())
            obtenu = QString("refus+%1").arg(kDebut.secsTo(connexion->refuseJusqua));
        QVERIFY2(connexion->id == 0 || !connexion->refuseJusqua.isValid(), qPrintable(etape));
        QCOMPARE(etape + " -> " + obtenu, etape + " -> " + p.at(2));
    }
}

void TestComptes::attenteGardeeApresRedemarrageEtVueDUnAutrePoste() {
    for (int i = 0; i < kEchecsAvantAttente; ++i)
        QVERIFY(connecterCompte("claire", "mauvais", a(i)));
    // A restart: the main connection closed and opened again.
    store::fermerBase();
    QVERIFY(store::ouvrirBase(m_env->emplacement(), {}));
    auto connexion = connecterCompte("claire", "secret1", a(10));
    QVERIFY(connexion);
    QCOMPARE(connexion->refuseJusqua, a(4 + 30));
    // Another desk: a connection of its own sees the same refusal, and adds to it.
    {
        const QSqlDatabase autre =
            store::ouvrirConnexion(m_env->emplacement(), "autre-poste", store::Acces::LectureSeule);
        QSqlQuery q(autre);
        QVERIFY(q.exec("SELECT IDENTIFIANT, REFUSE FROM EchecsConnexion"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("claire"));
        QCOMPARE(QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs), a(34));
    }
    store::fermerBase("autre-poste");
    connexion = connecterCompte("CLAIRE", "mauvais", a(40));
    QVERIFY(connexion);
    QCOMPARE(connexion->refuseJusqua, a(40 + 60));
}

void TestComptes::bonMotDePasseRefusePendantLAttenteAccepteEnsuite() {
    for (int i = 0; i < kEchecsAvantAttente; ++i)
        QVERIFY(connecterCompte("claire", "mauvais", a(i)));
    QCOMPARE(connecterCompte("claire", "secret1", a(33))->id, 0);
    QCOMPARE(connecterCompte("claire", "secret1", a(34))->id, m_id);
    // The right password cleared the count: the next wrong one starts from one again.
    QVERIFY(!connecterCompte("claire", "mauvais", a(35))->refuseJusqua.isValid());
    QCOMPARE(store::Requete("SELECT ECHECS FROM EchecsConnexion").nombre(), 1);
}

QTEST_MAIN(TestComptes)
#include "TestComptes.moc"
