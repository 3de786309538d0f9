#include "render/phi_draw.h"

#include <algorithm>

#include "render/bulk_pass.h"
#include "render/numeric.h"
#include "render/polar_grid.h"
#include "render/polar_table.h"
#include "render/shifted_angles.h"

namespace kestrune {

namespace {

constexpr int kLast = 512;
constexpr int kCentre = 256;

// The n used where φ is 0 and the panel's n is 0; the field keeps its 0.
constexpr std::int32_t kStandInCount = 12;

std::int32_t sub32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

bool isRightAngle(std::int32_t phi) { return phi == 90 || phi == -90; }

// One grating's k and n for the pixel loop, writing the k field as the case
// requires. k is the k field's value as read; rereadK reads it once more
// where the n = 0 case applies.
PhiGrating deriveGrating(PanelTexts& panel, int kField, std::int32_t phi, std::int32_t n, double a, double k,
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

PhiRegion regionOf(const SawtoothRegions& regions, bool first) {
    return first ? regions.region1 : regions.region2;
}

// 2π in the border weight is the double nearest to it, 2.4e-16 short of 2π.
// The weight is exactly 1/2 where d = w / 3, and the defined border levels
// (an odd border − base there rounds toward the base: 27.5 gives 27) need it
// to fall just below; the extended 2π lands just above and would give 28.
constexpr double kTwoPiDouble = 2 * 3.14159265358979323846;

// base + Round((1 + Sin(2π − d × π / (2w))) × (edge − base)): 1 at the half's
// edge (d = 0), falling to 0 at d = w.
std::int32_t borderLevel(std::int32_t base, std::int32_t edge, std::int32_t d, std::int32_t w) {
    const Ext angle = Div(static_cast<Ext>(d) * kPi, static_cast<Ext>(add32(w, w)));
    const Ext weight = 1 + Sin(kTwoPiDouble - angle);
    return add32(base, low32(Round(weight * static_cast<Ext>(sub32(edge, base)))));
}

}  // namespace

double pitchConstant(std::int32_t phi, std::int32_t n) {
    const Ext tangent = Tan(Div(static_cast<Ext>(phi) * kPi, 180));
    return toDouble(Div(1, Mul(tangent, n)));
}

PhiParams phiParameters(Drawing& drawing) {
    PanelTexts& panel = drawing.panel;
    readField(panel, 17);
    readField(panel, 18);
    Surface& surface = drawing.picture.access();
    surface.setPenClear();

    std::int32_t n1 = readField(panel, 2);
    std::int32_t n2 = readField(panel, 6);
    const double a1 = thousandths(panel, 1);
    const double a2 = thousandths(panel, 7);
    const std::int32_t phi1 = readField(panel, 4);
    const std::int32_t phi2 = readField(panel, 9);

    PhiParams params{};
    params.mask.annulusInner = readField(panel, 11);
    params.mask.annulusOuter = readField(panel, 12);
    params.mask.radius = readField(panel, 13);
    const std::int32_t red = readField(panel, 14);
    const std::int32_t green = readField(panel, 15);
    const std::int32_t blue = readField(panel, 16);
    for (int n = 19; n <= 30; ++n) readField(panel, n);  // read only: a bad text still stops the draw
    SawtoothRegions& regions = params.regions;
    regions.region1.base = readField(panel, 31);
    regions.region2.base = readField(panel, 32);
    regions.region1.rightBorder = readField(panel, 33);
    regions.region2.rightBorder = readField(panel, 34);
    regions.region1.leftBorder = readField(panel, 35);
    regions.region2.leftBorder = readField(panel, 36);
    regions.width = readField(panel, 37);

    surface.fill(add32(add32(mul32(blue, 65536), mul32(green, 256)), red));

    if (isRightAngle(phi1)) {
        n1 = 0;
        writeField32(panel, 2, 0);
    }
    if (isRightAngle(phi2)) {
        n2 = 0;
        writeField32(panel, 6, 0);
    }

    const double k1 = thousandths(panel, 3);
    const double k2 = thousandths(panel, 8);
    params.g1 = deriveGrating(panel, 3, phi1, n1, a1, k1, false);
    params.g2 = deriveGrating(panel, 8, phi2, n2, a2, k2, isRightAngle(phi2));
    params.phi1Zero = phi1 == 0;

    writeField32(panel, 5, ratioPerTurn(params.g1.k));
    writeField32(panel, 10, ratioPerTurn(params.g2.k));
    return params;
}

// The steps of the shading rules, in their order. The bulk pass works out
// the radial terms once per sum of squares, the shifted angle once per offset
// and the phase and luminance once per value.
namespace {

// Ln(r / a) × (1 / k): the part of a grating's level that depends on r alone.
Ext gratingTerm(const PhiGrating& g, double r) {
    const Ext log = Ln(Div(r, g.a));
    return Mul(log, Div(1, g.k));
}

std::int32_t levelOfTerm(const PhiGrating& g, Ext term, double theta, int scale) {
    const Ext arg = term + static_cast<Ext>(g.n) * theta;
    return low32(Round(((Sin(arg) + 1) / 2) * scale));
}

Colour classifiedLevels(std::int32_t level1, std::int32_t level2) {
    if (level1 > 63) return level2 > 111 ? kGreen : kBlue;
    return level2 > 15 ? kYellow : kGreen;
}

// The radial terms of the Archimedean sum: r / a1 and −r / a2.
Ext firstSumTerm(const PhiGrating& g1, double r) { return Div(r, g1.a); }
Ext secondSumTerm(const PhiGrating& g2, double r) { return Div(-static_cast<Ext>(r), g2.a); }

std::int32_t sumLevel(const PhiGrating& g, Ext term, double theta) {
    const Ext arg = term + static_cast<Ext>(g.n) * theta;
    return low32(Round(((Sin(arg) + 1) / 2) * 127));
}

std::int64_t sawtoothPeriod(std::int32_t n1) { return Round(Div(36000, n1)); }

std::int32_t phaseOf(std::int64_t shifted, std::int64_t period) {
    const std::int64_t scaled = mul64(mod64(shifted, period), 1001);
    return low32(Round(Div(static_cast<Ext>(scaled), static_cast<Ext>(period))));
}

}  // namespace

std::int32_t gratingLevel(const PhiGrating& g, double r, double theta, int scale) {
    return levelOfTerm(g, gratingTerm(g, r), theta, scale);
}

Colour classifiedColour(const PhiGrating& g1, const PhiGrating& g2, double r, double theta) {
    const std::int32_t level1 = gratingLevel(g1, r, theta, 1000);
    const std::int32_t level2 = gratingLevel(g2, r, theta, 1000);
    return classifiedLevels(level1, level2);
}

Colour archimedeanColour(const PhiGrating& g1, const PhiGrating& g2, double r, double theta) {
    const std::int32_t first = sumLevel(g1, firstSumTerm(g1, r), theta);
    const std::int32_t second = sumLevel(g2, secondSumTerm(g2, r), theta);
    return add32(first, second);
}

std::int32_t sawtoothPhase(std::int32_t n1, double theta) {
    const std::int64_t period = sawtoothPeriod(n1);
    const std::int64_t shifted = shiftedAngle(theta);
    return phaseOf(shifted, period);
}

std::int32_t sawtoothLuminance(const SawtoothRegions& regions, std::int32_t sigma, std::int32_t q) {
    const std::int32_t w = regions.width;
    const bool firstHalf = sigma <= 500;
    // Where grating 2 is in the upper half of its range the regions trade halves.
    const PhiRegion region = regionOf(regions, firstHalf == (q <= 500));
    std::int32_t v = region.base;
    if (firstHalf) {
        if (500 - sigma <= w) v = borderLevel(region.base, region.rightBorder, 500 - sigma, w);
        if (sigma <= w) v = borderLevel(region.base, region.leftBorder, sigma, w);
    } else {
        if (1001 - sigma <= w) v = borderLevel(region.base, region.rightBorder, 1001 - sigma, w);
        if (sigma - 500 <= w) v = borderLevel(region.base, region.leftBorder, sigma - 501, w);
    }
    return v;
}

Colour sawtoothColour(const PhiParams& params, double r, double theta) {
    const std::int32_t sigma = sawtoothPhase(params.g1.n, theta);
    const std::int32_t q = gratingLevel(params.g2, r, theta, 1001);
    return gray(sawtoothLuminance(params.regions, sigma, q));
}

Colour phiShade(const PhiParams& params, int spiralType, double r, double theta) {
    if (spiralType == 1) return archimedeanColour(params.g1, params.g2, r, theta);
    if (!params.phi1Zero) return classifiedColour(params.g1, params.g2, r, theta);
    return sawtoothColour(params, r, theta);
}

bool phiMaskAdmits(const PhiMask& mask, int regionMask, std::int64_t squares) {
    const std::int32_t R = roundedDistance(squares);
    switch (regionMask) {
        case 0: return R > mask.radius;
        case 1: return R < mask.radius;
        case 2: return mask.annulusInner < R && R < mask.annulusOuter;
        default: return false;
    }
}

namespace {

enum class PhiRule { ColourClassification, ArchimedeanSum, SectorSawtooth };

PhiRule ruleOf(const PhiParams& params, int spiralType) {
    if (spiralType == 1) return PhiRule::ArchimedeanSum;
    return params.phi1Zero ? PhiRule::SectorSawtooth : PhiRule::ColourClassification;
}

// |σ| never exceeds 1001: the remainder is smaller than the period.
constexpr std::int32_t kPhaseReach = 1001;

}  // namespace

// The pass is computed in bulk (BulkPass) and committed in walk order; the
// mask is consulted at commit, as the point-by-point draw does after shading.
//
// Faults: the radial terms' faults (a = 0, a < 0, k = 0) depend only on the
// parameters; a zero period faults the phase at every point; the luminance
// faults (w = 0) depend on σ and are kept per σ. Past its radial terms no step
// of a rule can fault (Sin, the levels' Round on 0 … 1001), so a point the mask
// leaves unwritten needs no sine: only its terms' faults and, in the sawtooth,
// its luminance fault can show, the latter the same for either region (its
// only faulting step, the division by 2w, does not involve the region) —
// where the two differ after all, the point is shaded in full.
void phiDraw(Drawing& drawing) {
    const PhiParams params = phiParameters(drawing);
    Picture& picture = drawing.picture;
    Surface& surface = picture.access();

    const int type = drawing.spiralType;
    const PhiRule rule = ruleOf(params, type);
    const GridPoint firstPoint = polarPoint(-kCentre, -kCentre);
    // A parameter fault stops the draw here, at the grid's first point.
    atPoint({0, 0}, [&] { phiShade(params, type, firstPoint.r, firstPoint.theta); });

    const PolarTable& table = PolarTable::get();
    Scratch scratch;
    const PhiGrating& g1 = params.g1;
    const PhiGrating& g2 = params.g2;
    const int slots = table.slotCount();

    const std::span<bool> admitted =
        scratch.take<bool>(static_cast<std::size_t>(slots));  // the mask per sum of squares
    for (int s = 0; s < slots; ++s) {
        admitted[static_cast<std::size_t>(s)] =
            phiMaskAdmits(params.mask, drawing.regionMask, table.squares(s));
    }

    CapturedTerms<Ext> first, second;       // radial terms per sum of squares
    CapturedTerms<std::int32_t> phases;     // σ per shifted angle
    CapturedTerms<std::int32_t> luminance;  // v per σ: [2 × (σ + 1001) + (q > 500)]
    const auto perSlot = [&](auto term) {
        return captureEach(
            scratch, slots, [&](int s) { return term(table.r(s)); }, PolarTable::kFirstOffCentre);
    };
    const ShiftedAngles* angles = nullptr;
    std::span<bool> regionFree;  // σ whose luminance faults alike in both regions
    switch (rule) {
        case PhiRule::ColourClassification:
            first = perSlot([&](double r) { return gratingTerm(g1, r); });
            second = perSlot([&](double r) { return gratingTerm(g2, r); });
            break;
        case PhiRule::ArchimedeanSum:
            first = perSlot([&](double r) { return firstSumTerm(g1, r); });
            second = perSlot([&](double r) { return secondSumTerm(g2, r); });
            break;
        case PhiRule::SectorSawtooth: {
            angles = &ShiftedAngles::get();
            const Captured<std::int64_t> period = capture([&] { return sawtoothPeriod(g1.n); });
            phases = captureEach(scratch, angles->greatest - angles->least + 1,
                                 [&](int i) { return phaseOf(angles->least + i, period.get()); });
            second = perSlot([&](double r) { return gratingTerm(g2, r); });
            luminance = captureEach(scratch, 2 * (2 * kPhaseReach + 1), [&](int i) {
                return sawtoothLuminance(params.regions, i / 2 - kPhaseReach, i % 2 == 0 ? 0 : 1001);
            });
            regionFree = scratch.take<bool>(2 * kPhaseReach + 1);
            for (std::size_t i = 0; i < regionFree.size(); ++i) {
                regionFree[i] = luminance.fault(2 * i) == luminance.fault(2 * i + 1);
            }
            break;
        }
    }

    BulkPass<Colour> pass(kLast + 1, scratch);
    pass.shade([&](int x, int y) -> Colour {
        const int t = x - kCentre, u = y - kCentre, row = u + PolarTable::kReach;
        const std::int32_t slot = table.slot(t, u);
        if (slot == 0) return 0;  // the centre
        const auto s = static_cast<std::size_t>(slot);
        const double theta = table.thetaColumn(t)[row];
        const bool shown = admitted[s];
        switch (rule) {
            case PhiRule::ColourClassification: {
                const Ext term1 = first.get(s);
                if (!shown) {
                    second.get(s);
                    return 0;
                }
                const std::int32_t level1 = levelOfTerm(g1, term1, theta, 1000);
                return classifiedLevels(level1, levelOfTerm(g2, second.get(s), theta, 1000));
            }
            case PhiRule::ArchimedeanSum: {
                const Ext term1 = first.get(s);
                if (!shown) {
                    second.get(s);
                    return 0;
                }
                const std::int32_t level1 = sumLevel(g1, term1, theta);
                return add32(level1, sumLevel(g2, second.get(s), theta));
            }
            case PhiRule::SectorSawtooth: {
                const std::int32_t phase = angles->column(t)[row] - angles->least;
                const std::int32_t sigma = phases.get(static_cast<std::size_t>(phase));
                const Ext term2 = second.get(s);
                const auto at = static_cast<std::size_t>(sigma + kPhaseReach);
                if (!shown && regionFree[at]) {
                    luminance.get(2 * at);
                    return 0;
                }
                const std::int32_t q = levelOfTerm(g2, term2, theta, 1001);
                return gray(luminance.get(2 * at + (q > 500 ? 1 : 0)));
            }
        }
        return 0;
    });
    pass.commit(
        surface, picture,
        [&](int x, int y) {
            return admitted[static_cast<std::size_t>(table.slot(x - kCentre, y - kCentre))];
        },
        [](Colour colour) { return colour; });
    surface.convertTo24Bit();
}

}  // namespace kestrune
