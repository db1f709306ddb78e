// Reads of one key's memory, unit by unit, as the programmer performs them.
#pragma once

#include <QByteArray>

// Each call returns 0 on success or the failure code of the transfer (2 no good answer or the
// key refused, 4 refused before sending or failed inside, 5 another key answered).
class AccesMemoireCle {
public:
    virtual ~AccesMemoireCle() = default;
    // Mifare keys: one 16-byte block, 0 to 63.
    virtual int lireBloc(int bloc, QByteArray& donnees) = 0;
    // Ultralight keys: the 16 bytes of pages `page` to `page` + 3.
    virtual int lirePage(int page, QByteArray& donnees) = 0;
    // After a block read that gave 2: true when no good answer came (the link failed), false when
    // the key refused the read.
    virtual bool derniereSansReponse() const { return false; }
};
