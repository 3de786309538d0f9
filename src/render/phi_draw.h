// The phi-based draw (Button3Click): the figure from the pitch angles.
//
// phiDraw is the plain point-by-point draw, kept as the reference: every
// per-point function below raises its fault at the exact operation, so a
// faster draw can reuse them and must give the same pixels and stop at the
// same point.
#pragma once

#include <cstdint>

#include "render/drawing.h"
#include "render/surface.h"

namespace kestrune {

// One grating as the pixel loop uses it (n may be the 12 that stands in for 0).
struct PhiGrating {
    std::int32_t n;
    double a;
    double k;
};

// One region of the sector sawtooth: gray levels of its base and borders.
struct PhiRegion {
    std::int32_t base;
    std::int32_t rightBorder;
    std::int32_t leftBorder;
};

struct SawtoothRegions {
    PhiRegion region1;   // Edit31, Edit33, Edit35
    PhiRegion region2;   // Edit32, Edit34, Edit36
    std::int32_t width;  // w, Edit37: border width in phase steps of a half period
};

struct PhiMask {
    std::int32_t annulusInner;  // Edit11
    std::int32_t annulusOuter;  // Edit12
    std::int32_t radius;        // Edit13
};

// Everything the pixel loop needs, as the preparation established it.
struct PhiParams {
    PhiGrating g1;
    PhiGrating g2;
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
std::int32_t gratingLevel(const PhiGrating& g, double r, double theta, int scale);

// Colour classification: green, blue or yellow from the levels L1 and L2.
Colour classifiedColour(const PhiGrating& g1, const PhiGrating& g2, double r, double theta);

// Archimedean sum: two levels 0 … 127 added into the red byte.
Colour archimedeanColour(const PhiGrating& g1, const PhiGrating& g2, double r, double theta);

// σ, the phase of θ within grating 1's angular period, on the 0 … 1001 scale.
std::int32_t sawtoothPhase(std::int32_t n1, double theta);

// v, the gray level at phase σ; q > 500 swaps the regions' halves.
std::int32_t sawtoothLuminance(const SawtoothRegions& regions, std::int32_t sigma, std::int32_t q);

// Sector sawtooth: σ from grating 1, q from grating 2 (0 … 1001), then v as a gray.
Colour sawtoothColour(const PhiParams& params, double r, double theta);

// The colour of a point off the centre (r > 0) by the rule φ1 and the spiral type choose.
Colour phiShade(const PhiParams& params, int spiralType, double r, double theta);

// Whether the region mask lets the point at squared distance t² + u² be written.
bool phiMaskAdmits(const PhiMask& mask, int regionMask, std::int64_t squares);

// Runs the whole draw; leaves with the first error, as far as it got.
void phiDraw(Drawing& drawing);

}  // namespace kestrune
