// Generation of a large site registry, in one transaction with prepared statements.
#include "GenerateurBase.h"

#include "shell/MotDePasse.h"
#include "store/Base.h"
#include "store/Journaux.h"
#include "store/Requete.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Creates a new registry database file and fills it with generated sites for testing.
// genererRegistre refuses an existing path, creates the schema and opens the file under this
// connection name. remplir then inserts one manager and the residences inside a single
// store::Transaction that it validates at the end. Generateur prepares one Insertion per
// statement; residence calls porte for each door and cle for each key, and cle also writes the
// journal row. An Insertion stops running after its first failure, so any failure shows up as ok()
// false once the loop ends, and the transaction is then not validated.
const QString kConnexion = QStringLiteral("portiva-genbase");

// One prepared INSERT run many times.
class Insertion {
public:
    // The result of prepare becomes m_ok, so a statement naming a table or column the schema lacks
    // disables this Insertion from the start.
    Insertion(const QSqlDatabase& db, const QString& sql)
        : m_q(db) {
        m_ok = m_q.prepare(sql);
    }
    // Values are bound by position, so the list must follow the order of the `?` marks. It returns
    // lastInsertId as an int, or 0 when disabled or when exec fails. After one failure m_ok stays
    // false, and every later call returns 0 without running. For the UPDATE in m_lien the returned
    // id is ignored.
    qint32 inserer(const QVariantList& valeurs) {
        if (!m_ok)
            return 0;
        for (const QVariant& v : valeurs)
            m_q.addBindValue(v);
        if (!m_q.exec()) {
            m_ok = false;
            return 0;
        }
        return m_q.lastInsertId().toInt();
    }
    bool ok() const { return m_ok; }
    // The text of the query's last error, which erreur() in Generateur reports for the first
    // failed statement.
    QString erreur() const { return m_q.lastError().text(); }

private:
    QSqlQuery m_q;
    bool m_ok = false;
};

// Key types that have a picture, in turn, and every colour code.
constexpr int kTypes[] = {2, 5, 13, 14, 15, 41};

// Holds the connection and one prepared statement per table. The key counter runs over the whole
// run, which keeps serials, types, colours and journal times distinct across residences.
class Generateur {
public:
    // Some values are literals in the SQL: Bornier NUM 1, an empty SERIALFLASH, APB 0, IDPLAGE -1,
    // and the journal's 'bench', 'PTV0007' and 'PROGRAMMEE'. cle hashes the same journal literals,
    // so a change here must be made there too or the chain no longer verifies.
    explicit Generateur(const QSqlDatabase& db)
        : m_db(db)
        , m_residence(db, "INSERT INTO Residence (IDGEST, NOM, ADR, ADR2, CP, VILLE, COMMENTS) "
                          "VALUES (?, ?, ?, ?, ?, ?, '')")
        , m_cage(db, "INSERT INTO Cage (IDRES, NOM) VALUES (?, ?)")
        , m_centrale(db, "INSERT INTO Centrale (IDGEST, IDCENTRALE, NOM, SERIE, TYPE) "
                         "VALUES (?, ?, ?, ?, ?)")
        , m_bornier(db, "INSERT INTO Bornier (IDCENTRALE, NUM, IDMATOS, LECT, HF) "
                        "VALUES (?, 1, ?, ?, ?)")
        , m_acces(db, "INSERT INTO Acces (IDGEST, IDRES, IDBORN, NOM, LECT, HF) "
                      "VALUES (?, ?, ?, ?, ?, ?)")
        , m_lien(db, "UPDATE Bornier SET IDACCES = ? WHERE ID = ?")
        , m_autorisation(db, "INSERT INTO Autorisation (IDGEST, NOM) VALUES (?, ?)")
        , m_autoAcces(db, "INSERT INTO AutoAcces (IDAUTORIS, IDACCES, LECT, C1, C2) "
                          "VALUES (?, ?, ?, ?, ?)")
        , m_appart(db, "INSERT INTO Appart (IDCAGE, NOM, COMMENTS) VALUES (?, ?, '')")
        , m_cle(db, "INSERT INTO Cles (IDAPPART, SERIALGRAVE, SERIALFLASH, SERIALTAG, TYPE, "
                    "COULEUR, HF, APB, IDAUTORIS, IDPLAGE) VALUES (?, ?, '', ?, ?, ?, ?, 0, ?, -1)")
        , m_journal(db, "INSERT INTO JournalCles (DATEHEURE, IDGEST, GESTIONNAIRE, ECRAN, SERIAL, "
                        "TYPE, COULEUR, IDCLE, IDAPPART, IDRES, RESIDENCE, CAGE, APPART, "
                        "IDAUTORIS, CODESPROX, CODESHF, RESULTAT, HASH) VALUES (?, ?, 'bench', "
                        "'PTV0007', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'PROGRAMMEE', ?)") {}

    bool ok() const {
        return m_residence.ok() && m_cage.ok() && m_centrale.ok() && m_bornier.ok() &&
               m_acces.ok() && m_lien.ok() && m_autorisation.ok() && m_autoAcces.ok() &&
               m_appart.ok() && m_cle.ok() && m_journal.ok();
    }
    // The database's words on the first statement that failed.
    QString erreur() const {
        // The statements are checked in the same order as in ok(), so the first disabled one is
        // the one reported.
        for (const Insertion* i :
             {&m_residence, &m_cage, &m_centrale, &m_bornier, &m_acces, &m_lien, &m_autorisation,
              &m_autoAcces, &m_appart, &m_cle, &m_journal}) {
            if (!i->ok())
                return i->erreur();
        }
        return {};
    }

    // A residence with its stairwell, doors, two authorisations, apartments and keys.
    qint32 residence(qint32 idGest, int numero, int portes, int appartements, int cles,
                     qint32* idCage) {
        // The number is padded to four digits: numero 7 gives "Résidence 0007". It is also the
        // stairwell's name. The building letter cycles A to F, and the postal code is 69000 +
        // numero % 100 (123 gives 69023).
        const QString nom = QStringLiteral("Résidence %1").arg(numero, 4, 10, QLatin1Char('0'));
        const qint32 id = m_residence.inserer(
            {idGest, nom, QStringLiteral("%1 rue des Lilas").arg(numero),
             QStringLiteral("Bâtiment %1").arg(QChar('A' + numero % 6)),
             QStringLiteral("%1").arg(69000 + numero % 100), QStringLiteral("Lyon")});
        *idCage = m_cage.inserer({id, nom});
        QList<qint32> acces;
        QStringList codes;
        // `codes` is filled in the same order as `acces`, so codes[p] is the code of door
        // acces[p].
        for (int p = 0; p < portes; ++p)
            acces << porte(idGest, id, p, &codes);
        const qint32 tous = m_autorisation.inserer({idGest, nom + QStringLiteral(" - tous")});
        const qint32 hall = m_autorisation.inserer({idGest, nom + QStringLiteral(" - hall")});
        // The codes each authorisation gives, as its keys were written with them.
        Codes codesTous;
        Codes codesHall;
        // "tous" opens every door, with C1 set on every third door (p = 0, 3, 6, ...); "hall"
        // opens only the first two doors. C2 holds the residence id. The Codes lists copy these
        // choices: with 5 doors, "tous" has all 5 proximity codes and the radio codes of doors 0
        // and 3, while "hall" has doors 0 and 1.
        for (int p = 0; p < acces.size(); ++p) {
            m_autoAcces.inserer({tous, acces[p], 1, p % 3 == 0 ? 1 : 0, id});
            codesTous.prox << codes[p];
            if (p % 3 == 0)
                codesTous.hf << codes[p];
            if (p < 2) {
                m_autoAcces.inserer({hall, acces[p], 1, 0, id});
                codesHall.prox << codes[p];
            }
        }
        for (int a = 1; a <= appartements; ++a) {
            // The letter advances every 100 apartments and the number runs 1 to 100 with at least
            // two digits: a = 1 gives "A01", a = 100 gives "A100", a = 101 gives "B01". The
            // letters wrap after 2600 apartments.
            const QString nomAppart = QStringLiteral("%1%2")
                                          .arg(QChar('A' + (a - 1) / 100 % 26))
                                          .arg((a - 1) % 100 + 1, 2, 10, QLatin1Char('0'));
            // The apartment row is inserted here, and its id goes into the Lieu shared by the
            // apartment's keys.
            const Lieu lieu{idGest, id, nom, m_appart.inserer({*idCage, nomAppart}), nomAppart};
            for (int c = 0; c < cles; ++c) {
                // Keys in odd apartments get "tous"; keys in even apartments get "hall".
                if (a % 2)
                    cle(lieu, tous, codesTous);
                else
                    cle(lieu, hall, codesHall);
            }
        }
        // The residence id is returned; the stairwell's id is passed back through idCage.
        return id;
    }

private:
    struct Codes {
        QStringList prox;
        QStringList hf;
    };

    // A door with its central unit and terminal; its central unit's code goes into `codes`.
    qint32 porte(qint32 idGest, qint32 idRes, int p, QStringList* codes) {
        // Every fourth door (p = 3, 7, ...) is a radio door: central type 6, terminal IDMATOS 2,
        // no reader. The others are type 5, IDMATOS 3, with a reader.
        const bool hf = p % 4 == 3;
        const QString nom = QStringLiteral("Porte %1").arg(p + 1, 2, 10, QLatin1Char('0'));
        // idRes 12 and p 3 give "10001203". Codes stay distinct across residences only while a
        // residence has fewer than 100 doors.
        const QString code = QStringLiteral("%1").arg(10000000 + idRes * 100 + p);
        *codes << code;
        const qint32 centrale = m_centrale.inserer({idGest, idRes, nom, code, hf ? 6 : 5});
        const qint32 bornier = m_bornier.inserer({centrale, hf ? 2 : 3, hf ? 0 : 1, hf ? 1 : 0});
        const qint32 acces = m_acces.inserer({idGest, idRes, bornier, nom, hf ? 0 : 1, hf ? 1 : 0});
        // The terminal is inserted before the access that points to it, and this UPDATE then
        // points the terminal back at the access, since each row needs the other's id.
        m_lien.inserer({acces, bornier});
        return acces;
    }

    struct Lieu {
        qint32 idGest;
        qint32 idRes;
        QString residence; // its stairwell has the same name
        qint32 appart;
        QString nomAppart;
    };

    // A key and the journal row of its programming.
    void cle(const Lieu& lieu, qint32 autorisation, const Codes& codesAutorisation) {
        // The counter is incremented first, so the first key is 1: type kTypes[1] = 5, serial
        // "00000001", colour "1", one minute after the start time. Types repeat every 6 keys and
        // colours run 0 to 17. Only type 41 keys get HF 1.
        ++m_cles;
        const int type = kTypes[m_cles % std::size(kTypes)];
        // Eight zero-padded hexadecimal digits in upper case (255 gives "000000FF"). The same
        // serial fills both SERIALGRAVE and SERIALTAG.
        const QString serie = QStringLiteral("%1").arg(m_cles, 8, 16, QLatin1Char('0')).toUpper();
        const QString couleur = QString::number(m_cles % 18);
        const qint32 id = m_cle.inserer(
            {lieu.appart, serie, serie, type, couleur, type == 41 ? 1 : 0, autorisation});
        // Rows are one minute apart from a fixed UTC start, so journal order follows key order.
        const QString date = QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC)
                                 .addSecs(m_cles * 60)
                                 .toString(Qt::ISODateWithMs);
        const QString prox = codesAutorisation.prox.join(QLatin1Char(' '));
        // The key screens note the authorisation's radio codes whatever the key; the column holds
        // empty text, never NULL.
        QString hf(QLatin1String(""));
        if (!codesAutorisation.hf.isEmpty())
            hf = codesAutorisation.hf.join(QLatin1Char(' '));
        // Chained as the program chains its rows, so that the generated journal checks whole.
        m_empreinte = store::journaux::empreinteLigne(
            QStringLiteral("JournalCles"), m_empreinte,
            {{QStringLiteral("DATEHEURE"), date},
             {QStringLiteral("IDGEST"), lieu.idGest},
             {QStringLiteral("GESTIONNAIRE"), QStringLiteral("bench")},
             {QStringLiteral("ECRAN"), QStringLiteral("PTV0007")},
             {QStringLiteral("SERIAL"), serie},
             {QStringLiteral("TYPE"), type},
             {QStringLiteral("COULEUR"), couleur},
             {QStringLiteral("IDCLE"), id},
             {QStringLiteral("IDAPPART"), lieu.appart},
             {QStringLiteral("IDRES"), lieu.idRes},
             {QStringLiteral("RESIDENCE"), lieu.residence},
             {QStringLiteral("CAGE"), lieu.residence},
             {QStringLiteral("APPART"), lieu.nomAppart},
             {QStringLiteral("IDAUTORIS"), autorisation},
             {QStringLiteral("CODESPROX"), prox},
             {QStringLiteral("CODESHF"), hf},
             {QStringLiteral("RESULTAT"), QStringLiteral("PROGRAMMEE")}});
        // Values follow the `?` order of the journal statement and match the fields hashed above.
        // The hash is stored in HASH and becomes the previous hash for the next row.
        m_journal.inserer({date, lieu.idGest, serie, type, couleur, id, lieu.appart, lieu.idRes,
                           lieu.residence, lieu.residence, lieu.nomAppart, autorisation, prox, hf,
                           m_empreinte});
    }

    QSqlDatabase m_db;
    QString m_empreinte; // the hash of the last journal row written
    Insertion m_residence, m_cage, m_centrale, m_bornier, m_acces, m_lien, m_autorisation,
        m_autoAcces, m_appart, m_cle, m_journal;
    // Counts every key written so far in the run, not per residence.
    qint64 m_cles = 0;
};

// The manager row is written first, with its password hashed by hacherMotDePasse, and an id of 0
// is taken as failure. Generateur is built on the same connection, inside the transaction.
bool remplir(const QSqlDatabase& db, const TailleRegistre& taille, const QString& identifiant,
             const QString& motDePasse, RegistreGenere* resultat, QString* erreur) {
    store::Transaction transaction(db);
    const qint32 idGest = store::inserer(QStringLiteral("Gestionnaire"),
                                         {{QStringLiteral("\"USER\""), identifiant},
                                          {QStringLiteral("PWD"), hacherMotDePasse(motDePasse)},
                                          {QStringLiteral("NOM"), QStringLiteral("Banc")},
                                          {QStringLiteral("PRENOM"), QStringLiteral("Essai")}},
                                         db);
    Generateur g(db);
    if (idGest == 0 || !g.ok()) {
        *erreur = QStringLiteral("the statements could not be prepared");
        return false;
    }
    RegistreGenere r;
    r.idGest = idGest;
    // The stairwells of the ordinary residences are not kept; only the large residence's stairwell
    // reaches the result.
    qint32 cage = 0;
    for (int i = 1; i <= taille.residences; ++i)
        g.residence(idGest, i, taille.portesParResidence, taille.appartementsParResidence,
                    taille.clesParAppartement, &cage);
    if (taille.appartementsGrandeResidence > 0) {
        // The large residence is numbered one past the last ordinary one, so its names follow
        // theirs.
        r.grandeResidence = g.residence(idGest, taille.residences + 1, taille.portesParResidence,
                                        taille.appartementsGrandeResidence,
                                        taille.clesParAppartement, &r.grandeCage);
    }
    // ok() is checked first, so valider is never called after a failed insert. If only valider
    // fails, g.erreur() can be empty.
    if (!g.ok() || !transaction.valider()) {
        *erreur = QStringLiteral("an insertion failed: ") + g.erreur();
        return false;
    }
    // The result is optional and written only on success.
    if (resultat)
        *resultat = r;
    return true;
}

} // namespace

// An existing file is refused, so a registry is never overwritten. If schema creation fails, it
// fills `message` itself. `erreur` is optional.
bool genererRegistre(const QString& chemin, const TailleRegistre& taille,
                     const QString& identifiant, const QString& motDePasse,
                     RegistreGenere* resultat, QString* erreur) {
    QString message;
    if (QFile::exists(chemin)) {
        message = QStringLiteral("%1 already exists").arg(chemin);
    } else if (!store::schema::creerOuMettreAJourFichier(chemin, &message)) {
        // message set by the schema
    } else if (!store::ouvrirBase(chemin, QString(), kConnexion)) {
        message = QStringLiteral("cannot open %1").arg(chemin);
    } else {
        // Passing false fetches the connection without opening it, since ouvrirBase has already
        // opened it.
        const bool ok = remplir(QSqlDatabase::database(kConnexion, false), taille, identifiant,
                                motDePasse, resultat, &message);
        // The connection is closed whether the fill succeeded or not.
        store::fermerBase(kConnexion);
        if (ok)
            return true;
    }
    if (erreur)
        *erreur = message;
    return false;
}
