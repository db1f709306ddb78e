// Key memory through the programmer: block and page transfers, the radio record, and the
// door-code list of a key read and written.
#pragma once

#include "programmer/CodesCanons.h"
#include "programmer/EmiRecep.h"
#include "programmer/Resultats.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The word every block and page transfer must be given; any other text is refused unsent. It
// guards key memory against a transfer started by mistake.
inline const QString GuardWord = QStringLiteral("SERRURE");

// Reads ("Read") or writes ("Write", any letter case) block 0 to 63 of the key named by its
// serial text, in up to five tries: a ResultatTransfert. A read fills `tampon` with 16 bytes; a
// write sends them. `sansReponse`, when given, tells a result 2 that no try brought a good answer
// from one where the key refused.
int TransferBlock(const QString& operation, const QString& serie, LiaisonSerie& liaison, int bloc,
                  const QString& motDeGarde, QByteArray& tampon, bool* sansReponse = nullptr);
// The same for unit 0 to 15 of an Ultralight key (pages `unite` to `unite` + 3), in one try;
// every failure of the link gives 4.
int TransferPage(const QString& operation, const QString& serie, LiaisonSerie& liaison, int unite,
                 const QString& motDeGarde, QByteArray& tampon);
// Writes the 29-byte radio record, in one try: 0, 2, 4 or 5 as TransferPage.
int TransferHfRecord(const QString& operation, const QString& serie, LiaisonSerie& liaison,
                     const QByteArray& enregistrement);

// Reads the memory that holds the key's door codes: 0, or 1 when a read fails or the kind of
// key keeps none. `zone` receives up to 40 bytes (the Ultralight code pages).
int ReadCodeArea(LiaisonSerie& liaison, const QString& serie, int typeCle, QByteArray& zone);
// The key's door-code list: 0, or 1 when a block cannot be read or the kind of key is not
// handled (the person is told so through the link's signalements).
int GetCanons(LiaisonSerie& liaison, const QString& serie, int typeCle, const QByteArray& zone,
              ListeCanons& liste);
// Writes the list into the key: 0, or 1 at the first write that fails (blocks already written
// stay written) or when the kind of key is not handled.
int SetCanons(LiaisonSerie& liaison, const QString& serie, int typeCle, const ListeCanons& liste);
// Writes the radio record of a key of type 4 or 41. False on success, true on failure.
bool WriteHfCodes(LiaisonSerie& liaison, const QString& serie, int typeCle,
                  const QStringList& codesHf, const QString& serieRemplacee);
