#include "render/k_draw.h"

#include <array>

#include "render/bulk_pass.h"
#include "render/numeric.h"
#include "render/polar_grid.h"
#include "render/polar_table.h"

namespace kestrune {

namespace {

constexpr int kLast = 512;
constexpr int kCentre = 256;
constexpr int kRingCentre = 250;

// Round(((Sin(v) + 1) / 2) × scale) in 32 bits.
std::int32_t level(Ext sine, int scale) { return low32(Round(((sine + 1) / 2) * scale)); }

// The steps of the shading rule, in its order. The radial ones depend on r
// alone, so the bulk passes work them out once per sum of squares.
Ext logOf(const KGrating& g, double r) { return Ln(Div(r, g.a)); }
Ext logTerm(const KGrating& g, Ext log) { return Mul(log, Div(1, g.k)); }
bool logLight(const KGrating& g, Ext term, double theta) {
    return level(Sin(term + static_cast<Ext>(g.n) * theta), 127) >= 64;
}
// logLight without the rounding: Round(((S + 1) / 2) × 127) ≥ 64 exactly when
// the extended sum S + 1 is at least 1. From S + 1 ≥ 1 the product is at
// least 63.5, which rounds to 64 (ties to even); below 1, S + 1 is at most
// 1 − 2^−64, the product at most 63.5 − 127 × 2^−65, which lies below the
// midpoint 63.5 − 2^−59 between 63.5 and its lower neighbour, so it rounds
// below 63.5 and Round gives at most 63.
bool logLightBulk(const KGrating& g, Ext term, double theta) {
    return Sin(term + static_cast<Ext>(g.n) * theta) + 1 >= 1;
}
Ext radialTerm(const KGrating& g, double r) { return Div(r, g.a); }
std::int32_t firstSumTerm(const KGrating& g, Ext radial, double theta) {
    return level(Sin(radial + static_cast<Ext>(g.n) * theta), 127);
}
std::int32_t secondSumTerm(const KGrating& g, Ext radial, double theta) {
    const Ext sine = Sin(radial + static_cast<Ext>(g.n) * theta);
    return low32(Round(((1 - sine) / 2) * 127));
}
std::int32_t pick(const KLevels& levels, bool light1, bool light2) {
    if (light1) return light2 ? levels.bothLight : levels.firstLight;
    return light2 ? levels.secondLight : levels.bothDark;
}

// The shading rule's radial terms of the first pass, one per sum of squares:
// Ln(r / a) × (1 / k) for spiral type 0, r / a for type 1.
struct RadialTerms {
    CapturedTerms<Ext> first, second;
};

RadialTerms workOutRadialTerms(Scratch& scratch, const KGrating& g1, const KGrating& g2, int spiralType) {
    const PolarTable& table = PolarTable::get();
    const auto perSlot = [&](auto term) {
        return captureEach(
            scratch, table.slotCount(), [&](int s) { return term(table.r(s)); }, PolarTable::kFirstOffCentre);
    };
    if (spiralType == 0) {
        return {perSlot([&](double r) { return logTerm(g1, logOf(g1, r)); }),
                perSlot([&](double r) { return logTerm(g2, logOf(g2, r)); })};
    }
    return {perSlot([&](double r) { return radialTerm(g1, r); }),
            perSlot([&](double r) { return radialTerm(g2, r); })};
}

// A point is shaded into one byte, which the pass's palette turns into its
// colour. Spiral type 0: 2 × light1 + light2, or kCentreCell for the centre.
// Type 1: the sum of the two levels, each within 0 … 127 (so the sum fits),
// and 0 for the centre, whose colour is gray(0).
constexpr std::uint8_t kCentreCell = 4;

using Palette = std::array<Colour, 256>;

Palette paletteOf(const KLevels& levels, int spiralType) {
    Palette palette{};
    for (std::size_t cell = 0; cell < palette.size(); ++cell) {
        palette[cell] = spiralType == 0 ? gray(pick(levels, (cell & 2) != 0, (cell & 1) != 0))
                                        : gray(static_cast<std::int32_t>(cell));
    }
    if (spiralType == 0) palette[kCentreCell] = gray(0);
    return palette;
}

// The cell of a point off the centre, as kShade gives its level, from the
// radial terms of its sum of squares; sign −1 negates them (the second pass).
std::uint8_t bulkCell(const KGrating& g1, const KGrating& g2, int spiralType, const RadialTerms& terms,
                      Ext sign, int slot, double theta) {
    const auto s = static_cast<std::size_t>(slot);
    if (spiralType == 0) {
        const bool light1 = logLightBulk(g1, sign * terms.first.get(s), theta);
        const bool light2 = logLightBulk(g2, sign * terms.second.get(s), theta);
        return static_cast<std::uint8_t>((light1 ? 2 : 0) + (light2 ? 1 : 0));
    }
    const std::int32_t first = firstSumTerm(g1, terms.first.get(s), theta);
    return static_cast<std::uint8_t>(add32(first, secondSumTerm(g2, terms.second.get(s), theta)));
}

bool inRing(int x, int y, std::int32_t outer, std::int32_t inner) {
    const std::int64_t dx = x - kRingCentre, dy = y - kRingCentre;
    const std::int64_t squares = dx * dx + dy * dy;
    return distanceBelow(squares, outer) && distanceAbove(squares, inner);
}

}  // namespace

KParameters kPrepare(PanelTexts& panel) {
    KParameters p{};
    p.g1.n = readField(panel, 2);
    p.g2.n = readField(panel, 6);
    p.g1.a = thousandths(panel, 1);
    p.g2.a = thousandths(panel, 7);
    p.g1.k = thousandths(panel, 3);
    p.g2.k = thousandths(panel, 8);

    writeField32(panel, 4, pitchAngle(p.g1.n, p.g1.k));
    writeField32(panel, 9, pitchAngle(p.g2.n, p.g2.k));
    writeField32(panel, 5, ratioPerTurn(p.g1.k));
    writeField32(panel, 10, ratioPerTurn(p.g2.k));

    p.outer = readField(panel, 11);
    p.inner = readField(panel, 12);
    p.levels.bothLight = readField(panel, 13);
    p.levels.firstLight = readField(panel, 14);
    p.levels.secondLight = readField(panel, 15);
    p.levels.bothDark = readField(panel, 16);
    return p;
}

std::int32_t kShade(const KGrating& g1, const KGrating& g2, const KLevels& levels, int spiralType, double r,
                    double theta) {
    if (spiralType == 0) {
        const bool light1 = logLight(g1, logTerm(g1, logOf(g1, r)), theta);
        const bool light2 = logLight(g2, logTerm(g2, logOf(g2, r)), theta);
        return pick(levels, light1, light2);
    }
    const std::int32_t first = firstSumTerm(g1, radialTerm(g1, r), theta);
    return add32(first, secondSumTerm(g2, radialTerm(g2, r), theta));
}

// The passes are computed in bulk (BulkPass) and committed in walk order.
//
// Every fault the shading rule can meet depends only on a, k and the spiral
// type, never on the point: Div(r, a) faults exactly when a = 0 (r is never 0
// off the centre); r / a underflows to 0 for no 32-bit field, so Ln faults
// exactly when a < 0; Div(1, k) exactly when k = 0; the logarithm stays
// within ±15 and 1 / k within ±1000, so Mul cannot overflow, and the levels
// stay within 0 … 127. So a pass that faults does so at its first point,
// (0, 0), and the rule itself is run there first: a fault then leaves the
// pass before anything is written, and a pass that gets past it meets no
// fault at all. The second pass negates k, which changes none of these
// conditions; so computing only the points inside its ring hides nothing.
//
// The second pass's radial terms are the first pass's negated, exactly and
// with the same faults. For spiral type 1 they are r / a, without k. For type
// 0, Ln(r / a) does not involve k; Div(1, −k) is the exact quotient −(1 / k)
// rounded, and rounding to nearest (ties to even) is symmetric about zero, so
// it is −Div(1, k), and it faults exactly when Div(1, k) does (k = 0; 1 is no
// zero dividend). Likewise Mul(L, −q), the product −(L × q) rounded, is
// −Mul(L, q) and overflows exactly when Mul(L, q) does. Negating an extended
// value is exact, so −term enters the sine as the term worked out with −k.
void kDraw(Drawing& drawing) {
    Picture& picture = drawing.picture;
    Surface& surface = picture.access();
    surface.setPenClear();

    KParameters parameters = kPrepare(drawing.panel);
    KGrating& g1 = parameters.g1;
    KGrating& g2 = parameters.g2;
    const std::int32_t outer = parameters.outer;
    const std::int32_t inner = parameters.inner;
    const KLevels& levels = parameters.levels;

    const int type = drawing.spiralType;
    const PolarTable& table = PolarTable::get();
    const GridPoint firstPoint = polarPoint(-kCentre, -kCentre);
    const auto shadeFirstPoint = [&] {
        atPoint({0, 0}, [&] { kShade(g1, g2, levels, type, firstPoint.r, firstPoint.theta); });
    };

    shadeFirstPoint();
    Scratch scratch;
    const RadialTerms terms = workOutRadialTerms(scratch, g1, g2, type);
    const Palette palette = paletteOf(levels, type);
    const auto colourOf = [&](std::uint8_t cell) { return palette[cell]; };
    BulkPass<std::uint8_t> pass(kLast + 1, scratch);
    const auto shade = [&](Ext sign, bool ringOnly) {
        pass.shade([&](int x, int y) -> std::uint8_t {
            if (ringOnly && !inRing(x, y, outer, inner)) return 0;
            const int t = x - kCentre, u = y - kCentre;
            const std::int32_t slot = table.slot(t, u);
            if (slot == 0) return type == 0 ? kCentreCell : 0;  // the centre
            return bulkCell(g1, g2, type, terms, sign, slot, table.thetaColumn(t)[u + PolarTable::kReach]);
        });
    };

    shade(1, false);
    pass.commit(
        surface, picture, [](int, int) { return true; }, colourOf);

    g1.k = -g1.k;
    g2.k = -g2.k;
    shadeFirstPoint();
    // k takes no part in spiral type 1's rule: the second pass's colours are
    // the first's, and only the ring's points are written again.
    if (type == 0) shade(-1, true);
    pass.commit(
        surface, picture, [&](int x, int y) { return inRing(x, y, outer, inner); }, colourOf);
    surface.convertTo24Bit();
}

}  // namespace kestrune
