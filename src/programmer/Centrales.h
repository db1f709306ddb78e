// Requests to the key programmer: the command catalogue, the send-and-wait family, the answer of
// the last exchange and one whole try of an exchange.
#pragma once

#include "programmer/EmiRecep.h"

#include <QByteArray>
#include <QString>

// The key programmer's device address.
inline constexpr quint8 kAdresseProgrammateur = 255;
// Tries of the operations that retry.
inline constexpr qint16 TryLimit = 5;

enum class Commande : quint8 {
    Ping = 0,
    ReadVersion = 1,
    EraseRegion = 2,
    LoadChunk = 3,
    FinishLoad = 4,
    KeyIdentity = 7,
    ReadBlock = 8,
    WriteBlock = 9,
    WriteHfRecord = 12,
};

// One command of the catalogue: its data lengths and its time limits before scaling.
struct DescriptionCommande {
    Commande code;
    const char* nom;
    int donneesRequete;
    int donneesReponse;
    double delai; // seconds
    // The other limit of the command where it has one (0 otherwise): the Ping before a firmware
    // load, the single-try block write.
    double delaiParticulier = 0;
};

// Every command of the catalogue, in code order.
const QList<DescriptionCommande>& catalogue();
// The entry of a command code; nullptr for a code outside the catalogue.
const DescriptionCommande* descriptionCommande(quint8 code);
const DescriptionCommande& descriptionCommande(Commande commande);
// Length of the answer frame of a command (its data length plus 5).
int longueurReponse(Commande commande);
// The catalogue's time limit of a command, times the link's TimingFactor.
double DelaiCommande(const LiaisonSerie& liaison, Commande commande);
// The longest frame of the catalogue, request or answer, in bytes.
int LongueurTrameMaximale();
// Waits until the line has been quiet for a few byte times (at most one longest frame's time at
// the line's speed), then discards what arrived. A retry starts with it, so that the tail of a
// late, doubled or lengthened answer still on its way does not shift the next answer's window.
void AttendreLigneCalme(LiaisonSerie& liaison);

// The text a Ping carries, and the version query's data byte.
inline const QString kTextePing = QStringLiteral("0000");
inline constexpr quint8 kDonneeVersion = 4;

// The key of every frame of the link, loaded with fixed key 1 by the port probe.
QByteArray& LinkKey(LiaisonSerie& liaison);

// The link's last answer received: address, command, data length and data. Its data is kept when
// an answer carries none.
TrameRecue& DerniereReponse(LiaisonSerie& liaison);
qint16 LastAnswerLength(const LiaisonSerie& liaison);
const QByteArray& LastAnswerData(const LiaisonSerie& liaison);
// The challenge byte of the last answer received (the expected one before any answer).
quint8 DernierDefiRecu(const LiaisonSerie& liaison);

// Discards waiting bytes, sends the request and waits until the `longueurTrameReponse` bytes of
// its answer are waiting: 0 then, 1 when the link is not open (nothing sent), 6 when the answer
// did not come within `delai` seconds. The answer is collected by RecevoirReponse.
inline constexpr int kReponseAbsente = 6;
int SendAndWait(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, quint8 commande,
                const QByteArray& donnees, double delai, int longueurTrameReponse);

// The members of the family; `delai` already scaled.
int SendAndWaitPing(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse,
                    const QString& texte, double delai);
int SendAndWaitVersion(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, quint8 octet,
                       double delai);
int SendAndWaitErase(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse,
                     quint8 codeRegion, double delai);
int SendAndWaitChunk(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse,
                     const QByteArray& morceau, double delai);
int SendAndWaitFinish(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, double delai);

// SendFrame that remembers the challenge answer expected, for RecevoirReponse.
int EnvoyerRequete(LiaisonSerie& liaison, const QByteArray& cle, quint8 adresse, quint8 commande,
                   const QByteArray& donnees);
// ReceiveFrame of `longueurTrame` bytes into DerniereReponse(liaison), checked against the
// challenge of the last request sent.
int RecevoirReponse(LiaisonSerie& liaison, const QByteArray& cle, int longueurTrame);

// Outcome of one try of an exchange, by the step that failed.
enum class Essai {
    Reussi,      // answer good: address 255, the request's command and data length
    NonEnvoye,   // link not open
    SansReponse, // the answer's bytes did not all come in time
    Endommagee,  // ReceiveFrame refused the answer (its code in `codeReception`)
    Inattendue,  // good frame, but address, command or data length not the expected ones
};
struct ResultatEssai {
    Essai essai = Essai::NonEnvoye;
    int codeReception = 0;
    bool reussi() const { return essai == Essai::Reussi; }
};
// One try: send with the link's LinkKey, wait for the answer within `delai`, receive it, discard
// what follows, check its fields. The answer is in DerniereReponse(liaison).
ResultatEssai EssaiEchange(LiaisonSerie& liaison, Commande commande, const QByteArray& donnees,
                           double delai);
