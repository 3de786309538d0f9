// The rows of a sample column that lie within a band about the centre (the
// k-based draw's ring, the phi-based draw's region mask): a point's distance
// from the centre falls as its row nears the centre's and grows past it, so
// each half of the column holds its rows within the band as one run, whose
// ends are found by halving.
#pragma once

#include "render/fastpath/fast_sine.h"

namespace kestrune {

// The first k of from … to − 1 where holds(k), holds being false and then
// true as k grows; to where none.
template <class Holds>
int firstWhere(int from, int to, Holds&& holds) {
    while (from < to) {
        const int half = from + (to - from) / 2;
        if (holds(half)) {
            to = half;
        } else {
            from = half + 1;
        }
    }
    return from;
}

// Of the rows first … end − 1, middle the first at or past the centre, those
// where inside(k), the distance not past the band's outer edge, and
// beyond(k), the distance past its inner one: at most two runs, one where
// the halves' runs meet at middle.
template <class Inside, class Beyond>
fastsine::Runs bandRows(int first, int middle, int end, Inside&& inside, Beyond&& beyond) {
    const int lowFrom = firstWhere(first, middle, inside);
    const int lowTo = firstWhere(lowFrom, middle, [&](int k) { return !beyond(k); });
    const int highFrom = firstWhere(middle, end, beyond);
    const int highTo = firstWhere(highFrom, end, [&](int k) { return !inside(k); });
    fastsine::Runs runs;
    if (lowFrom < lowTo && lowTo == highFrom && highFrom < highTo) {
        runs.add(lowFrom, highTo);
        return runs;
    }
    runs.add(lowFrom, lowTo);
    runs.add(highFrom, highTo);
    return runs;
}

}  // namespace kestrune
