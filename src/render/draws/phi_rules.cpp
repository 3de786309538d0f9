#include "render/draws/phi_rules.h"

#include "panel/field_table.h"
#include "render/grid/polar_grid.h"
#include "render/grid/shifted_angles.h"
#include "render/numeric/numeric.h"

namespace kestrune {

namespace {

// The n used where φ is 0 and the panel's n is 0; the field keeps its 0.
constexpr std::int32_t kStandInCount = 12;

std::int32_t sub32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

bool isRightAngle(std::int32_t phi) { return phi == 90 || phi == -90; }

// One grating's k and n for the pixel loop, writing the k field as the case
// requires. k is the k field's value as read; rereadK reads it once more
// where the n = 0 case applies.
Grating deriveGrating(PanelTexts& panel, int kField, std::int32_t phi, std::int32_t n, double a, double k,
                      bool rereadK) {
    if (phi == 0) {
        panel.setText(kField, "100");
        return {n == 0 ? kStandInCount : n, a, 0.1};
    }
    if (n == 0) {
        if (rereadK) k = thousandths(panel, kField);
        return {0, a, k};
    }
    const double derived = pitchConstant(phi, n);
    writeField64(panel, kField, Round(Mul(derived, 1000)));
    return {n, a, derived};
}

// The fields the preparation reads in the middle of its reads, in their
// order: the mask, the background colour and the sawtooth's regions.
struct MiddleReads {
    PhiMask mask;
    Colour background;
    SawtoothRegions regions;
};

SawtoothRegions readRegions(const PanelTexts& panel) {
    SawtoothRegions regions{};
    regions.region1.base = readField(panel, field::B1);
    regions.region2.base = readField(panel, field::B2);
    regions.region1.rightBorder = readField(panel, field::RB1);
    regions.region2.rightBorder = readField(panel, field::RB2);
    regions.region1.leftBorder = readField(panel, field::LB1);
    regions.region2.leftBorder = readField(panel, field::LB2);
    regions.width = readField(panel, field::w);
    return regions;
}

MiddleReads readMiddle(const PanelTexts& panel) {
    MiddleReads reads{};
    reads.mask.annulusInner = readField(panel, field::annulus1);
    reads.mask.annulusOuter = readField(panel, field::annulus2);
    reads.mask.radius = readField(panel, field::radius);
    const std::int32_t red = readField(panel, field::bg_red);
    const std::int32_t green = readField(panel, field::bg_green);
    const std::int32_t blue = readField(panel, field::bg_blue);
    reads.background = add32(add32(mul32(blue, 65536), mul32(green, 256)), red);
    // Read only: a bad text still stops the draw.
    for (int n = field::colour1_red; n <= field::colour4_blue; ++n) readField(panel, n);
    reads.regions = readRegions(panel);
    return reads;
}

// A right pitch angle sets the grating's n, and its field, to 0.
void applyRightAngle(PanelTexts& panel, int nField, std::int32_t phi, std::int32_t& n) {
    if (!isRightAngle(phi)) return;
    n = 0;
    writeField32(panel, nField, 0);
}

// 2π in the border weight is the double nearest to it, 2.4e-16 short of 2π.
// The weight is exactly 1/2 where d = w / 3, and the defined border levels
// (an odd border − base there rounds toward the base: 27.5 gives 27) need it
// to fall just below; the extended 2π lands just above and would give 28.
constexpr double kTwoPiDouble = 2 * 3.14159265358979323846;

}  // namespace

double pitchConstant(std::int32_t phi, std::int32_t n) {
    const Ext tangent = Tan(Div(static_cast<Ext>(phi) * kPi, 180));
    return toDouble(Div(1, Mul(tangent, n)));
}

PhiParams phiParameters(Drawing& drawing) {
    PanelTexts& panel = drawing.panel;
    readField(panel, field::gap);
    readField(panel, field::gap_lightness);
    Surface& surface = drawing.picture.access();
    surface.setPenClear();

    std::int32_t n1 = readField(panel, field::n1);
    std::int32_t n2 = readField(panel, field::n2);
    const double a1 = thousandths(panel, field::a1);
    const double a2 = thousandths(panel, field::a2);
    const std::int32_t phi1 = readField(panel, field::phi1);
    const std::int32_t phi2 = readField(panel, field::phi2);
    const MiddleReads middle = readMiddle(panel);
    surface.fill(middle.background);

    applyRightAngle(panel, field::n1, phi1, n1);
    applyRightAngle(panel, field::n2, phi2, n2);
    const double k1 = thousandths(panel, field::k1);
    const double k2 = thousandths(panel, field::k2);

    PhiParams params{};
    params.g1 = deriveGrating(panel, field::k1, phi1, n1, a1, k1, false);
    params.g2 = deriveGrating(panel, field::k2, phi2, n2, a2, k2, isRightAngle(phi2));
    params.phi1Zero = phi1 == 0;
    params.regions = middle.regions;
    params.mask = middle.mask;

    writeField32(panel, field::p1, ratioPerTurn(params.g1.k));
    writeField32(panel, field::p2, ratioPerTurn(params.g2.k));
    return params;
}

namespace phi {

Colour classifiedLevels(std::int32_t level1, std::int32_t level2) {
    if (level1 > 63) return level2 > 111 ? kGreen : kBlue;
    return level2 > 15 ? kYellow : kGreen;
}

std::int64_t sawtoothPeriod(std::int32_t n1) { return Round(Div(36000, n1)); }

Ext borderWeight(std::int32_t d, std::int32_t w) {
    const Ext angle = Div(static_cast<Ext>(d) * kPi, static_cast<Ext>(add32(w, w)));
    return 1 + Sin(kTwoPiDouble - angle);
}

std::int32_t borderLevel(std::int32_t base, std::int32_t edge, Ext weight) {
    return add32(base, low32(Round(weight * static_cast<Ext>(sub32(edge, base)))));
}

std::int32_t phaseOf(std::int64_t shifted, std::int64_t period) {
    const std::int64_t scaled = mul64(mod64(shifted, period), 1001);
    return low32(Round(Div(static_cast<Ext>(scaled), static_cast<Ext>(period))));
}

}  // namespace phi

std::int32_t gratingLevel(const Grating& g, double r, double theta, int scale) {
    return sineLevel(g, logarithmicTerm(g, r), theta, scale);
}

Colour classifiedColour(const Grating& g1, const Grating& g2, double r, double theta) {
    const std::int32_t level1 = gratingLevel(g1, r, theta, 1000);
    const std::int32_t level2 = gratingLevel(g2, r, theta, 1000);
    return phi::classifiedLevels(level1, level2);
}

Colour archimedeanColour(const Grating& g1, const Grating& g2, double r, double theta) {
    const std::int32_t first = sineLevel(g1, phi::firstSumTerm(g1, r), theta, 127);
    const std::int32_t second = sineLevel(g2, phi::secondSumTerm(g2, r), theta, 127);
    return add32(first, second);
}

std::int32_t sawtoothPhase(std::int32_t n1, double theta) {
    const std::int64_t period = phi::sawtoothPeriod(n1);
    const std::int64_t shifted = shiftedAngle(theta);
    return phi::phaseOf(shifted, period);
}

std::int32_t sawtoothLuminance(const SawtoothRegions& regions, std::int32_t sigma, std::int32_t q) {
    return phi::luminanceWith(regions, sigma, q,
                              [&](std::int32_t d) { return phi::borderWeight(d, regions.width); });
}

Colour sawtoothColour(const PhiParams& params, double r, double theta) {
    const std::int32_t sigma = sawtoothPhase(params.g1.n, theta);
    const std::int32_t q = gratingLevel(params.g2, r, theta, 1001);
    return gray(sawtoothLuminance(params.regions, sigma, q));
}

Colour phiShade(const PhiParams& params, SpiralType type, double r, double theta) {
    if (type == SpiralType::Archimedean) return archimedeanColour(params.g1, params.g2, r, theta);
    if (!params.phi1Zero) return classifiedColour(params.g1, params.g2, r, theta);
    return sawtoothColour(params, r, theta);
}

bool phiMaskAdmits(const PhiMask& mask, RegionMask regionMask, std::int64_t squares) {
    return phiMaskAdmitsDistance(mask, regionMask, roundedDistance(squares));
}

bool phiMaskAdmitsDistance(const PhiMask& mask, RegionMask regionMask, std::int32_t R) {
    switch (regionMask) {
        case RegionMask::OutsideRadius: return R > mask.radius;
        case RegionMask::InsideRadius: return R < mask.radius;
        case RegionMask::Annulus: return mask.annulusInner < R && R < mask.annulusOuter;
    }
    return false;
}

}  // namespace kestrune
