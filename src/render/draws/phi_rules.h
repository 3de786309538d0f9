// The phi-based draw's rules: its preparation, and the shading rules and the
// region mask point by point.
//
// The point-by-point reference draw (tests/reference) is these functions in
// a plain loop; the draw itself (phi_draw.h) computes the same steps in bulk.
// Every function raises its fault at the exact operation, so both give the
// same pixels and stop at the same point.
#pragma once

#include <cstdint>

#include "render/draws/drawing.h"
#include "render/fastpath/fast_sine_rows.h"
#include "render/numeric/grating.h"
#include "render/surface/surface.h"

namespace kestrune {

// One region of the sector sawtooth: gray levels of its base and borders.
struct PhiRegion {
    std::int32_t base;
    std::int32_t rightBorder;
    std::int32_t leftBorder;
};

struct SawtoothRegions {
    PhiRegion region1;   // fields B1, RB1, LB1
    PhiRegion region2;   // fields B2, RB2, LB2
    std::int32_t width;  // field w: border width in phase steps of a half period
};

struct PhiMask {
    std::int32_t annulusInner;  // field annulus1
    std::int32_t annulusOuter;  // field annulus2
    std::int32_t radius;        // field radius
};

// Everything the pixel loop needs, as the preparation established it. A
// grating's n may be the 12 that stands in for 0 where its φ is 0.
struct PhiParams {
    Grating g1;
    Grating g2;
    bool phi1Zero;
    SawtoothRegions regions;
    PhiMask mask;
};

// The fixed colours of the colour classification.
inline constexpr Colour kGreen = 0x00FF00;
inline constexpr Colour kBlue = 0xFF0000;
inline constexpr Colour kYellow = 0x00FFFF;

// k = 1 / (Tan(φ × π / 180) × n), stored as a double.
double pitchConstant(std::int32_t phi, std::int32_t n);

// Everything before the pixel loop: the reads in their order, the clear pen,
// the background fill, the ±90 rule, k with its write-back, p's display.
PhiParams phiParameters(Drawing& drawing);

// The grating level Round(((Sin(Ln(r / a) × (1 / k) + n × θ) + 1) / 2) × scale), in 32 bits.
std::int32_t gratingLevel(const Grating& g, double r, double theta, int scale);

// Colour classification: green, blue or yellow from the levels L1 and L2.
Colour classifiedColour(const Grating& g1, const Grating& g2, double r, double theta);

// Archimedean sum: two levels 0 … 127 added into the red byte.
Colour archimedeanColour(const Grating& g1, const Grating& g2, double r, double theta);

// σ, the phase of θ within grating 1's angular period, on the 0 … 1001 scale.
std::int32_t sawtoothPhase(std::int32_t n1, double theta);

// v, the gray level at phase σ; q > 500 swaps the regions' halves.
std::int32_t sawtoothLuminance(const SawtoothRegions& regions, std::int32_t sigma, std::int32_t q);

// Sector sawtooth: σ from grating 1, q from grating 2 (0 … 1001), then v as a gray.
Colour sawtoothColour(const PhiParams& params, double r, double theta);

// The colour of a point off the centre (r > 0) by the rule φ1 and the spiral
// type choose (the Archimedean sum for SpiralType::Archimedean alone).
Colour phiShade(const PhiParams& params, SpiralType type, double r, double theta);

// Whether the region mask lets the point at squared distance t² + u² be
// written; no point for a mask outside the three.
bool phiMaskAdmits(const PhiMask& mask, RegionMask regionMask, std::int64_t squares);
// The same from the rounded distance R itself.
bool phiMaskAdmitsDistance(const PhiMask& mask, RegionMask regionMask, std::int32_t R);

// The steps of the rules above, which the bulk draw works out apart.
namespace phi {

// The colour of the classification from the two levels (scale 1000).
Colour classifiedLevels(std::int32_t level1, std::int32_t level2);

// What the classification asks of its levels: L1 > 63, and L2 > 15 or
// L2 > 111. The angles asin(2 × (L + 1/2) / 1000 − 1) are the doubles
// nearest them, worked out once with MPFR (fast_sine_test checks them);
// each rate is 500 × cos of its angle rounded down to a whole number.
inline constexpr fastsine::LevelBands kFirstLevelBands{1, {63, 0}, {-0x1.0fb2a9bd42415p+0, 0}, {243, 0}};
inline constexpr fastsine::LevelBands kSecondLevelBands{
    2, {15, 111}, {-0x1.5236ec56f7285p+0, -0x1.c79f23d586c5cp-1}, {123, 314}};

// The radial terms of the Archimedean sum: r / a1 and −r / a2.
inline Ext firstSumTerm(const Grating& g1, double r) { return archimedeanTerm(g1, r); }
inline Ext secondSumTerm(const Grating& g2, double r) { return Div(-static_cast<Ext>(r), g2.a); }

// The sawtooth's angular period Round(36000 / n1), in hundredths of a degree.
std::int64_t sawtoothPeriod(std::int32_t n1);

// σ of a shifted angle (shifted_angles.h) within the period.
std::int32_t phaseOf(std::int64_t shifted, std::int64_t period);

// The border weight 1 + Sin(2π − d × π / (2w)) at phase distance d from a
// half's edge: 1 there, falling to 0 at d = w. It depends on d and w alone,
// not on the region or the side.
Ext borderWeight(std::int32_t d, std::int32_t w);

// A border's level from its weight: base + Round(weight × (edge − base)).
std::int32_t borderLevel(std::int32_t base, std::int32_t edge, Ext weight);

// v at phase σ as sawtoothLuminance works it out, with weight(d) giving
// borderWeight(d, w) (or raising its fault) where a border asks for it.
template <class Weight>
std::int32_t luminanceWith(const SawtoothRegions& regions, std::int32_t sigma, std::int32_t q,
                           Weight&& weight) {
    const std::int32_t w = regions.width;
    const bool firstHalf = sigma <= 500;
    // Where grating 2 is in the upper half of its range the regions trade halves.
    const PhiRegion region = firstHalf == (q <= 500) ? regions.region1 : regions.region2;
    std::int32_t v = region.base;
    if (firstHalf) {
        if (500 - sigma <= w) v = borderLevel(region.base, region.rightBorder, weight(500 - sigma));
        if (sigma <= w) v = borderLevel(region.base, region.leftBorder, weight(sigma));
    } else {
        if (1001 - sigma <= w) v = borderLevel(region.base, region.rightBorder, weight(1001 - sigma));
        if (sigma - 500 <= w) v = borderLevel(region.base, region.leftBorder, weight(sigma - 501));
    }
    return v;
}

}  // namespace phi

}  // namespace kestrune
