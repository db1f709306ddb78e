// The key commands of portiva-prog: identify the key on the programmer, read its door codes,
// write door codes into it.
#pragma once

#include "programmer/EmiRecep.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the key commands report about a key.
struct RapportCle {
    QString serie;
    int type = 0;
    int couleur = 0;
    QString smuc;
    bool avecCanons = false; // read and write report the door codes too
    QStringList canons;      // the non-empty entries 0 to 9, in slot order
    QString remplacee;       // entry 10
};

// Outcome of a key command: the exit status and, on failure, what to tell the person.
struct IssueCommande {
    int sortie = 0;
    QString message;
};

// What `write` is asked to write, read from its arguments.
struct DemandeEcriture {
    QStringList canons;
    QString remplacee;
    QStringList codesHf;
};
// Reads `CODE... [--replaces SERIAL] [--hf CODE...]`; on a usage error gives the message.
bool lireDemandeEcriture(const QStringList& arguments, DemandeEcriture& demande, QString& message);

IssueCommande identifierCle(LiaisonSerie& liaison, RapportCle& rapport);
IssueCommande lireCle(LiaisonSerie& liaison, RapportCle& rapport);
IssueCommande ecrireCle(LiaisonSerie& liaison, const DemandeEcriture& demande, RapportCle& rapport);

// The report as lines for people, or as one JSON object.
QString texteRapport(const RapportCle& rapport);
QByteArray jsonRapport(const RapportCle& rapport);
