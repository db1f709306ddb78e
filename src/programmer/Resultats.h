// The numbered results of the programmer link, by family, and the one table of their texts that
// messages and portiva-prog show. The numbers are those the screens and scripts rely on.
#pragma once

#include <QString>

// ReceiveFrame.
enum ResultatReception : int {
    kReceptionBonne = 0,
    kReceptionLiaisonFermee = 1,
    kReceptionDefiFaux = 2,
    kReceptionLongueurFausse = 3,
    kReceptionControleFaux = 4,
    kReceptionIncomplete = 5,
};

// Block, page and radio-record transfers.
enum ResultatTransfert : int {
    kTransfertFait = 0,
    kTransfertEchoue = 2, // no good answer, or the key refused
    kTransfertRefuse = 4, // refused before sending, or failed inside
    kAutreCle = 5,        // another key answered
};

// IdentifyKey.
enum ResultatIdentification : int {
    kCleIdentifiee = 0,
    kIdentificationEchouee = 1,
    kIdentificationSansCle = 2, // no usable key this time
};

// Exit statuses of portiva-prog.
enum StatutCommande : int {
    kStatutSucces = 0,
    kStatutUsage = 2,
    kStatutIntrouvable = 3,
    kStatutSansCle = 4,
    kStatutEchange = 5,
    kStatutPortFerme = 6,
};

enum class FamilleResultat { Reception, Transfert, Identification, Commande };

// What result `valeur` of the family means, in the program's words; "résultat N" for a number the
// family does not have.
QString TexteResultat(FamilleResultat famille, int valeur);
