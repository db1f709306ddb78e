// What the registry benchmarks share: a stopwatch, the median and fastest of a series, and a
// count read from the database.
#pragma once

#include "store/Requete.h"

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

// Milliseconds that `f` took.
inline double chronometrer(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

inline double mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

inline double minimum(std::vector<double> v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// The first column of the first row of `sql`; 0 when there is none.
inline qint32 entier(const QString& sql, const QVariantList& valeurs = {}) {
    store::Requete q(sql, valeurs);
    return q.suivant() ? q.sql().value(0).toInt() : 0;
}

} // namespace bench
