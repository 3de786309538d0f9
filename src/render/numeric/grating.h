// A spiral grating and the steps every draw's shading rule builds from it.
//
// Why the draws' faults depend only on a and k, never on the point. A rule
// shades points off the centre, where r ≥ 1 (at most 363), and a and k are
// finite doubles (a a field's thousandths, |a| ≤ 2^31 / 1000; k likewise or
// derived, nonzero or exactly 0). Then, step by step in the order of the
// radial terms below:
// - Div(r, a) faults exactly when a = 0 (r is never 0); so does Div(−r, a);
// - r / a is at least 2^−22 in size, never 0, so Ln faults exactly when a < 0,
//   and the logarithm stays within ±15;
// - Div(1, k) faults exactly when k = 0; a nonzero double's reciprocal is
//   below 2^1075, so it never overflows the extended range, nor does its
//   product with the logarithm (Mul);
// - the level's sine lies within −1 … 1 (0 out of the FPU's reach), so Round
//   meets a value within 0 … scale and never faults.
// So a rule that faults at one point faults at every point with the same
// fault, and the draws raise it at their first point before they write
// anything (each draw's comment says what it adds to this).
#pragma once

#include <cstdint>

#include "render/numeric/numeric.h"

namespace kestrune {

// One grating as a rule uses it: spiral count, radial scale in pixels, pitch
// constant.
struct Grating {
    std::int32_t n;
    double a;
    double k;
};

// Ln(r / a) × (1 / k): the radial term of a logarithmic spiral. Each
// faulting step in its own statement, so the first fault in evaluation
// order is the one raised.
inline Ext logarithmicTerm(const Grating& g, double r) {
    const Ext log = Ln(Div(r, g.a));
    const Ext reciprocal = Div(1, g.k);
    return Mul(log, reciprocal);
}

// r / a: the radial term of an Archimedean spiral.
inline Ext archimedeanTerm(const Grating& g, double r) { return Div(r, g.a); }

// radial + n × θ: the sine's argument at a point.
inline Ext sineArgument(const Grating& g, Ext radial, double theta) {
    return radial + static_cast<Ext>(g.n) * theta;
}

// ((sine + 1) / 2) × scale: the level before its rounding.
inline Ext levelValue(Ext sine, int scale) { return ((sine + 1) / 2) * scale; }

// Round(((Sin(radial + n × θ) + 1) / 2) × scale) in 32 bits: the grating's
// level at a point, 0 … scale, from its radial term.
inline std::int32_t sineLevel(const Grating& g, Ext radial, double theta, int scale) {
    return low32(Round(levelValue(Sin(sineArgument(g, radial, theta)), scale)));
}

}  // namespace kestrune
