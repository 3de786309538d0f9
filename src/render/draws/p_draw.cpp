#include "render/draws/p_draw.h"

#include "panel/field_table.h"
#include "render/fastpath/fast_sine.h"
#include "render/grid/grid.h"
#include "render/grid/polar_grid.h"
#include "render/grid/polar_table.h"
#include "render/grid/slot_terms.h"
#include "render/numeric/numeric.h"
#include "render/pass/bulk_pass.h"

namespace kestrune {

namespace {

// The grid: 501 × 501 points about (250, 250). Columns and rows 501 … 511
// of the surface are left as the previous draw painted them.
constexpr int kLast = kPGrid.last;
constexpr int kCentre = kPGrid.centre;

// The two steps of the shading rule: the radial term, which depends on r
// alone (the bulk pass works it out once per sum of squares), and the level.
Ext radialTerm(const Grating& g, SpiralType type, double r) {
    return type == SpiralType::Bernoulli ? logarithmicTerm(g, r) : archimedeanTerm(g, r);
}

std::int32_t level(const Grating& g, Ext radial, double theta) { return sineLevel(g, radial, theta, 255); }

// A column's cells: a row the fast path answers is off the centre, its
// level is the cell. Every row from the answers first, in one plain loop;
// the rows without one are shaded after by point(y), in order.
template <class Point>
void fillColumn(const fastsine::ColumnSines& levels, std::uint8_t* cells, int& y, Point&& point) {
    std::int16_t lacking = -1;  // negative where a row lacks an answer
    if (const std::int16_t* __restrict answers = levels.answers()) {
        std::uint8_t* __restrict out = cells;
        lacking = 0;
        for (int row = y; row <= kLast; ++row) {
            out[row] = static_cast<std::uint8_t>(answers[row]);
            lacking = static_cast<std::int16_t>(lacking | answers[row]);
        }
    }
    for (; lacking < 0 && y <= kLast; ++y) {
        if (levels.answer(y) < 0) cells[y] = point(y);
    }
    y = kLast + 1;
}

}  // namespace

double pitchFromRatio(std::int32_t p) {
    const Ext log = Ln(Div(p, 100));
    return toDouble(Div(-log, 2 * kPi));
}

Grating pPrepare(PanelTexts& panel) {
    Grating g{};
    g.n = readField(panel, field::n1);
    g.a = thousandths(panel, field::a1);
    const std::int32_t p = readField(panel, field::p1);
    g.k = pitchFromRatio(p);
    writeField64(panel, field::k1, Round(Mul(g.k, 1000)));
    writeField32(panel, field::phi1, pitchAngle(g.n, g.k));
    return g;
}

std::int32_t pShade(const Grating& g, SpiralType type, double r, double theta) {
    return level(g, radialTerm(g, type, r), theta);
}

// The pass is computed in bulk (BulkPass) and committed in walk order.
//
// Every fault the shading rule can meet depends only on a, k and the spiral
// type, never on the point (the argument is in render/numeric/grating.h). So a draw
// that faults does so at its first point, (0, 0), and the rule itself is run
// there first: a fault then leaves before anything is painted.
void pDraw(Drawing& drawing) {
    Picture& picture = drawing.picture;
    Surface& surface = picture.access();
    surface.setPenClear();

    const Grating g = pPrepare(drawing.panel);

    const SpiralType type = drawing.spiralType;
    const GridPoint firstPoint = polarPoint(-kCentre, -kCentre);
    atPoint({0, 0}, [&] { pShade(g, type, firstPoint.r, firstPoint.theta); });

    const PolarTable& table = PolarTable::get();
    Scratch scratch;
    const SlotTerms radial = type == SpiralType::Bernoulli
                                 ? SlotTerms(scratch, g, &logarithmicTerm, fastsine::TermKind::LogRadiusOverA)
                                 : SlotTerms(scratch, g, &archimedeanTerm, fastsine::TermKind::RadiusOverA);

    // A point is shaded into one byte: its level, within 0 … 255, whose gray
    // is its colour; the centre, whose colour is gray(0), into 0.
    // The column's levels are worked out before its points (fast_sine.h);
    // where they leave a row, the x87 as pShade.
    BulkPass<std::uint8_t> pass(kLast + 1, scratch);
    const auto prepare = [&](int x, fastsine::ColumnSines& levels) {
        const int t = x - kCentre;
        const double* thetas = table.thetaColumn(t) + (PolarTable::kReach - kCentre);
        fastsine::Runs offCentre;
        offCentre.add(0, kLast + 1);
        if (t == 0) offCentre = offCentre.without(kCentre);
        levels.levels({t, -kCentre, kLast + 1, thetas}, radial.fast(), offCentre, g.n, 255);
    };
    const auto point = [&](const fastsine::ColumnSines& levels, int x, int y) -> std::uint8_t {
        const int t = x - kCentre, u = y - kCentre;
        const std::int32_t slot = table.slot(t, u);
        if (slot == 0) return 0;  // the centre
        const double theta = table.thetaColumn(t)[u + PolarTable::kReach];
        // The term is fetched only for the x87's sine: where the column
        // has the level, it was there without a fault.
        return static_cast<std::uint8_t>(levels.level(y, [&] {
            const Ext term = radial.get(static_cast<std::size_t>(slot));
            return levelValue(Sin(sineArgument(g, term, theta)), 255);
        }));
    };
    const auto fill = [&](const fastsine::ColumnSines& levels, int x, std::uint8_t* cells, int& y) {
        fillColumn(levels, cells, y, [&](int row) { return point(levels, x, row); });
    };
    const auto colourOf = [](std::uint8_t cell) { return gray(static_cast<std::int32_t>(cell)); };
    // Past the first point no point faults: where nothing watches the
    // progress, the pool writes the pixels as it shades.
    if (!picture.watched()) {
        pass.shadeAndWrite<fastsine::ColumnSines>(surface, picture, prepare, fill, colourOf);
    } else {
        pass.shadeColumns<fastsine::ColumnSines>(prepare, fill);
        pass.commit(
            surface, picture, [](int, int) { return true; }, colourOf);
    }
    surface.convertTo24Bit();
}

}  // namespace kestrune
