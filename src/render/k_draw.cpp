#include "render/k_draw.h"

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

// The shading rule's radial terms of one pass, one per sum of squares.
struct RadialTerms {
    std::vector<Captured<Ext>> first, second;
};

void workOutRadialTerms(RadialTerms& terms, const KGrating& g1, const KGrating& g2, int spiralType,
                        const RadialTerms& logs) {
    const PolarTable& table = PolarTable::get();
    const int slots = table.slotCount();
    if (spiralType == 0) {
        captureEach(terms.first, slots,
                    [&](int s) { return logTerm(g1, logs.first[static_cast<std::size_t>(s)].get()); });
        captureEach(terms.second, slots,
                    [&](int s) { return logTerm(g2, logs.second[static_cast<std::size_t>(s)].get()); });
    } else {
        captureEach(terms.first, slots, [&](int s) { return radialTerm(g1, table.r(s)); });
        captureEach(terms.second, slots, [&](int s) { return radialTerm(g2, table.r(s)); });
    }
}

// What a draw works in, kept from one draw to the next on the same thread.
struct Scratch {
    RadialTerms logs, terms;
    BulkPass first{kLast + 1}, second{kLast + 1};
};

// The gray level of the point (x, y) off the centre, as kShade gives it,
// from the radial terms of its sum of squares.
std::int32_t bulkShade(const KGrating& g1, const KGrating& g2, const KLevels& levels, int spiralType,
                       const RadialTerms& terms, int slot, double theta) {
    const auto s = static_cast<std::size_t>(slot);
    if (spiralType == 0) {
        const bool light1 = logLightBulk(g1, terms.first[s].get(), theta);
        const bool light2 = logLightBulk(g2, terms.second[s].get(), theta);
        return pick(levels, light1, light2);
    }
    const std::int32_t first = firstSumTerm(g1, terms.first[s].get(), theta);
    return add32(first, secondSumTerm(g2, terms.second[s].get(), theta));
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

    thread_local Scratch kept;  // the helpers see it only through this reference
    Scratch& scratch = kept;
    // An outer radius of 0 or less, or an inner one at least as large, leaves
    // the ring without points (the defaults do): its terms are never read.
    const bool ringEmpty = outer <= 0 || (inner >= 0 && inner >= outer);
    const auto pass = [&](BulkPass& bulk, bool ringOnly) {
        RadialTerms& terms = scratch.terms;
        if (!(ringOnly && ringEmpty)) workOutRadialTerms(terms, g1, g2, type, scratch.logs);
        bulk.shade([&](int x, int y) -> Colour {
            if (ringOnly && !inRing(x, y, outer, inner)) return 0;
            const int t = x - kCentre, row = y - kCentre + PolarTable::kReach;
            const std::int32_t slot = table.slotColumn(t)[row];
            if (slot == 0) return gray(0);  // the centre
            return gray(bulkShade(g1, g2, levels, type, terms, slot, table.thetaColumn(t)[row]));
        });
    };

    shadeFirstPoint();
    if (type == 0) {  // ln(r / a) is the same in both passes; only 1 / k changes sign
        captureEach(scratch.logs.first, table.slotCount(), [&](int s) { return logOf(g1, table.r(s)); });
        captureEach(scratch.logs.second, table.slotCount(), [&](int s) { return logOf(g2, table.r(s)); });
    }
    BulkPass& first = scratch.first;
    pass(first, false);
    first.commit(surface, picture, [](int, int) { return true; });

    g1.k = -g1.k;
    g2.k = -g2.k;
    shadeFirstPoint();
    const auto ring = [&](int x, int y) { return inRing(x, y, outer, inner); };
    if (type == 0) {
        BulkPass& second = scratch.second;
        pass(second, true);
        second.commit(surface, picture, ring);
    } else {
        // k takes no part in this rule: the second pass's colours are the first's.
        first.commit(surface, picture, ring);
    }
    surface.convertTo24Bit();
}

}  // namespace kestrune
