// The polar convention every grid shares: a point's r and θ from its
// offsets (t, u) off the draw's centre, and the distances the draws compare.
//
// t and u are doubles: the integers of the window's grid, or a sample's
// offsets at any size (sampleOffset, sampling.h). t² + u² is formed in
// extended precision from them (exact for the integers), r is its square
// root stored as a double, and θ is ArcTan(u / t) (plus π where t < 0) in
// extended precision stored as a double; where t = 0 exactly θ takes the
// stored constants, π/2 below the centre and 3π/2 above it. r is 0 only
// where t = u = 0, the centre, which no rule shades.
#pragma once

#include <bit>
#include <cstdint>

#include "render/numeric/numeric.h"

namespace kestrune {

// π/2 and 3π/2 on the centre column: stored doubles, not computed.
inline const double kHalfPi = std::bit_cast<double>(std::uint64_t{0x3FF921FB54442D18});
inline const double kThreeHalfPi = std::bit_cast<double>(std::uint64_t{0x4012D97C7F3321D2});

struct GridPoint {
    double r;      // distance from the centre
    double theta;  // polar angle in (−π/2, 3π/2]; meaningless where r = 0
};

// t² + u² in extended precision.
inline Ext squaresOf(double t, double u) { return static_cast<Ext>(t) * t + static_cast<Ext>(u) * u; }

// r and θ of offset (t, u) from the grid's centre.
inline GridPoint polarPoint(double t, double u) {
    GridPoint p{};
    p.r = static_cast<double>(Sqrt(squaresOf(t, u)));
    if (t == 0) {
        p.theta = u > 0 ? kHalfPi : kThreeHalfPi;
    } else if (t > 0) {
        p.theta = static_cast<double>(ArcTan(static_cast<Ext>(u) / t));
    } else {
        p.theta = static_cast<double>(ArcTan(static_cast<Ext>(u) / t) + kPi);
    }
    return p;
}

// A distance compared with an integer bound, decided exactly on an integer
// sum of squares: what comparing its extended square root gives (no such
// root below a bound b ≤ 2^31 rounds up to b, nor one above it down to b).
inline bool distanceBelow(std::int64_t squares, std::int64_t bound) {
    return bound > 0 && squares < bound * bound;
}
inline bool distanceAbove(std::int64_t squares, std::int64_t bound) {
    return bound < 0 || squares > bound * bound;
}

// The k-based draw's ring about (250, 250): the distance Sqrt(dx² + dy²)
// from the squares of the offsets about it, in extended precision and
// unrounded, strictly below outer and above inner.
inline bool inRing(Ext squares, std::int32_t outer, std::int32_t inner) {
    const Ext s = Sqrt(squares);
    return s < static_cast<Ext>(outer) && s > static_cast<Ext>(inner);
}

// The phi-based draw's mask distance R = Round(Sqrt(t² + u²)), ties to even
// (on integer squares never a tie).
inline std::int32_t roundedDistance(Ext squares) { return low32(Round(Sqrt(squares))); }

}  // namespace kestrune
