// One tick of a key screen's cycle as its timer runs it, for tests that run the ticks themselves:
// the pass starts, and the events run (the programmer's answers come by signal) until it is back
// at rest or the screen was left.
#pragma once

#include "keys/CycleLecture.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

// Lets the events run until the cycle is back at rest (a write started by a button has ended) or
// the screen was left; true unless `limiteMs` passed first.
inline bool attendreRepos(const std::weak_ptr<CycleLecture>& suivi, int limiteMs = 60000) {
    QElapsedTimer horloge;
    horloge.start();
    for (;;) {
        {
            const std::shared_ptr<CycleLecture> enCours = suivi.lock();
            if (!enCours || enCours->abandonne() || !enCours->tickEnCours())
                return true;
        }
        if (horloge.elapsed() > limiteMs)
            return false;
        QTest::qWait(1);
    }
}

inline bool passer(CycleLecture& cycle, int limiteMs = 60000) {
    const std::weak_ptr<CycleLecture> suivi = cycle.weak_from_this();
    cycle.tick();
    return attendreRepos(suivi, limiteMs);
}
