// The polar grid: the walk over columns and rows and each point's r and θ.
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

// r and θ of offset (t, u) from the grid's centre.
inline GridPoint polarPoint(std::int32_t t, std::int32_t u) {
    GridPoint p{};
    p.r = static_cast<double>(Sqrt(static_cast<Ext>(t * t + u * u)));
    if (t == 0) {
        p.theta = u > 0 ? kHalfPi : kThreeHalfPi;
    } else if (t > 0) {
        p.theta = static_cast<double>(ArcTan(static_cast<Ext>(u) / t));
    } else {
        p.theta = static_cast<double>(ArcTan(static_cast<Ext>(u) / t) + kPi);
    }
    return p;
}

// A distance compared with an integer bound, decided exactly on the integer
// sum of squares.
inline bool distanceBelow(std::int64_t squares, std::int64_t bound) {
    return bound > 0 && squares < bound * bound;
}
inline bool distanceAbove(std::int64_t squares, std::int64_t bound) {
    return bound < 0 || squares > bound * bound;
}

// Round(Sqrt(squares)): never a tie, so the integer root decides.
std::int32_t roundedDistance(std::int64_t squares);

}  // namespace kestrune
