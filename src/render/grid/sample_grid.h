// The polar grid at real offsets: r and θ of a sample of a figure drawn at
// any size (sampling.h), under the numeric rules of the integer grid.
//
// Contract: t and u are the sample's offsets as doubles (sampleOffset);
// t² + u² is formed in extended precision from them, r is its square root
// stored as a double, and θ is ArcTan(u / t) (plus π where t < 0) in
// extended precision stored as a double; where t = 0 exactly θ takes the
// integer grid's stored constants, π/2 below the centre and 3π/2 above it.
// r is 0 only where t = u = 0, a sample on the centre, which no rule
// shades. With integer offsets this is polarPoint exactly.
#pragma once

#include <cstdint>

#include "render/grid/polar_grid.h"
#include "render/numeric/numeric.h"

namespace kestrune {

struct SamplePoint {
    Ext squares;  // t² + u², extended
    GridPoint polar;
};

inline SamplePoint samplePoint(double t, double u) {
    SamplePoint p{};
    p.squares = static_cast<Ext>(t) * t + static_cast<Ext>(u) * u;
    p.polar.r = static_cast<double>(Sqrt(p.squares));
    if (t == 0) {
        p.polar.theta = u > 0 ? kHalfPi : kThreeHalfPi;
    } else if (t > 0) {
        p.polar.theta = static_cast<double>(ArcTan(static_cast<Ext>(u) / t));
    } else {
        p.polar.theta = static_cast<double>(ArcTan(static_cast<Ext>(u) / t) + kPi);
    }
    return p;
}

// The k-based draw's ring about (250, 250) at real offsets dx, dy: the
// distance Sqrt(dx² + dy²), in extended precision and unrounded, strictly
// below outer and above inner.
inline bool sampleInRing(double dx, double dy, std::int32_t outer, std::int32_t inner) {
    const Ext s = Sqrt(static_cast<Ext>(dx) * dx + static_cast<Ext>(dy) * dy);
    return s < static_cast<Ext>(outer) && s > static_cast<Ext>(inner);
}

// The phi-based draw's mask distance R = Round(Sqrt(t² + u²)), ties to even.
inline std::int32_t sampleRoundedDistance(Ext squares) { return low32(Round(Sqrt(squares))); }

}  // namespace kestrune
