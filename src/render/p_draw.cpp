#include "render/p_draw.h"

#include "render/bulk_pass.h"
#include "render/numeric.h"
#include "render/polar_grid.h"
#include "render/polar_table.h"

namespace kestrune {

namespace {

// The grid: 501 × 501 points about (250, 250). Columns and rows 501 … 511
// of the surface are left as the previous draw painted them.
constexpr int kLast = 500;
constexpr int kCentre = 250;

// The two steps of the shading rule: the radial term, which depends on r
// alone (the bulk pass works it out once per sum of squares), and the level.
Ext radialTerm(const PGrating& g, int spiralType, double r) {
    // Each faulting step in its own statement, so the first fault in
    // evaluation order is the one raised.
    const Ext radial = Div(r, g.a);
    if (spiralType != 0) return radial;
    const Ext log = Ln(radial);
    const Ext reciprocal = Div(1, g.k);
    return Mul(log, reciprocal);
}

std::int32_t level(const PGrating& g, Ext radial, double theta) {
    const Ext arg = radial + static_cast<Ext>(g.n) * theta;
    return low32(Round(((Sin(arg) + 1) / 2) * 255));
}

}  // namespace

double pitchFromRatio(std::int32_t p) {
    const Ext log = Ln(Div(p, 100));
    return toDouble(Div(-log, 2 * kPi));
}

PGrating pPrepare(PanelTexts& panel) {
    PGrating g{};
    g.n = readField(panel, 2);
    g.a = thousandths(panel, 1);
    const std::int32_t p = readField(panel, 5);
    g.k = pitchFromRatio(p);
    writeField64(panel, 3, Round(Mul(g.k, 1000)));
    writeField32(panel, 4, pitchAngle(g.n, g.k));
    return g;
}

std::int32_t pShade(const PGrating& g, int spiralType, double r, double theta) {
    return level(g, radialTerm(g, spiralType, r), theta);
}

// The pass is computed in bulk (BulkPass) and committed in walk order.
//
// Every fault the shading rule can meet depends only on a, k and the spiral
// type, never on the point: Div(r, a) faults exactly when a = 0 (r is never 0
// off the centre); r / a underflows to 0 for no 32-bit field, so Ln faults
// exactly when a < 0; Div(1, k) exactly when k = 0; the logarithm stays
// within ±15 and 1 / k within ±1000 (k comes from a 32-bit ratio), so Mul
// cannot overflow, and the level stays within 0 … 255. So a draw that faults
// does so at its first point, (0, 0), and the rule itself is run there first:
// a fault then leaves before anything is painted.
void pDraw(Drawing& drawing) {
    Picture& picture = drawing.picture;
    Surface& surface = picture.access();
    surface.setPenClear();

    const PGrating g = pPrepare(drawing.panel);

    const int type = drawing.spiralType;
    const GridPoint firstPoint = polarPoint(-kCentre, -kCentre);
    atPoint({0, 0}, [&] { pShade(g, type, firstPoint.r, firstPoint.theta); });

    const PolarTable& table = PolarTable::get();
    Scratch scratch;
    const CapturedTerms<Ext> radial = captureEach(
        scratch, table.slotCount(), [&](int s) { return radialTerm(g, type, table.r(s)); },
        PolarTable::kFirstOffCentre);

    // A point is shaded into one byte: its level, within 0 … 255, whose gray
    // is its colour; the centre, whose colour is gray(0), into 0.
    BulkPass<std::uint8_t> pass(kLast + 1, scratch);
    pass.shade([&](int x, int y) -> std::uint8_t {
        const int t = x - kCentre, u = y - kCentre;
        const std::int32_t slot = table.slot(t, u);
        if (slot == 0) return 0;  // the centre
        const double theta = table.thetaColumn(t)[u + PolarTable::kReach];
        return static_cast<std::uint8_t>(level(g, radial.get(static_cast<std::size_t>(slot)), theta));
    });
    pass.commit(
        surface, picture, [](int, int) { return true; },
        [](std::uint8_t cell) { return gray(static_cast<std::int32_t>(cell)); });
    surface.convertTo24Bit();
}

}  // namespace kestrune
