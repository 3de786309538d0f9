#include "render/draws/p_draw.h"

#include <algorithm>
#include <cmath>

#include "panel/field_table.h"
#include "render/fastpath/fast_sine.h"
#include "render/grid/grid.h"
#include "render/grid/polar_grid.h"
#include "render/grid/polar_terms.h"
#include "render/numeric/numeric.h"
#include "render/pass/pass.h"

namespace kestrune {

namespace {

// The rule's radial term: Ln(r / a) × (1 / k) for Bernoulli's spiral, r / a
// for every other type.
TermRule termRuleOf(SpiralType type) { return type == SpiralType::Bernoulli ? kLogarithmicRule : kRatioRule; }

// The count levels as cells into out, sixteen a step as vectors; whether
// any is undecided (negative).
bool narrowLevels(const std::int16_t* levels, int count, std::uint8_t* out) {
    using Shorts = std::int16_t __attribute__((vector_size(32)));
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    constexpr int kStep = 16;
    Shorts lacking{};
    int y = 0;
    for (; y + kStep <= count; y += kStep) {
        Shorts v;
        __builtin_memcpy(&v, levels + y, sizeof v);
        const Bytes cells = __builtin_convertvector(v, Bytes);
        __builtin_memcpy(out + y, &cells, sizeof cells);
        lacking |= v;
    }
    std::int16_t rest = 0;
    for (int k = 0; k < kStep; ++k) rest = static_cast<std::int16_t>(rest | lacking[k]);
    for (; y < count; ++y) {
        out[y] = static_cast<std::uint8_t>(levels[y]);
        rest = static_cast<std::int16_t>(rest | levels[y]);
    }
    return rest < 0;
}

// The p-based draw on any grid: a sample's cell is its level, 0 … 255,
// whose gray is its colour; the centre's 0. The fast path's levels first,
// in one plain loop down a chunk; the rows it leaves then on the x87 as
// pShade, in order.
class PShader {
public:
    using Cell = std::uint8_t;

    PShader(const Grating& g, const PolarTerms& terms) : g_(g), terms_(terms) {}

    ColumnEnd shade(int j, Cell* cells) const {
        const Grid& grid = terms_.grid();
        for (int from = grid.first(); from < grid.end(); from += terms_.chunkRows()) {
            const int count = std::min(terms_.chunkRows(), grid.end() - from);
            const ColumnEnd end = shadeChunk(j, from, count, cells);
            if (end.fault != Fault::None) return end;
        }
        return {grid.end()};
    }
    std::uint32_t shown(Cell cell) const { return Surface::shown(gray(cell)); }
    // Past its first point (pDraw) no point faults (render/numeric/grating.h).
    bool faultless() const { return true; }
    bool keeps() const { return false; }

private:
    ColumnEnd shadeChunk(int j, int from, int count, Cell* cells) const {
        PolarTerms::Chunk chunk;
        terms_.begin(chunk, j, from, count);
        alignas(32) std::int16_t levels[PolarTerms::kChunkRows];
        terms_.answers(chunk, 0, kLevels, offCentre(terms_.grid(), j, fastsine::Runs::of(from, from + count)),
                       levels);
        Cell* out = cells + from;
        if (!narrowLevels(levels, count, out)) return {from + count};
        int y = 0;
        try {
            for (; y < count; ++y) {
                if (levels[y] < 0) out[y] = static_cast<Cell>(x87Level(j, from + y, levels[y]));
            }
        } catch (...) {
            return {from + y, currentFault()};
        }
        return {from + count};
    }

    // Row k's level on the x87 (the centre's 0), a fallback counted.
    std::int32_t x87Level(int j, int k, std::int16_t answer) const {
        const SamplePoint p = terms_.point(j, k);
        if (p.centre()) return 0;
        return fallbackLevel(levelValue(Sin(sineArgument(g_, terms_.term(0, p), p.theta)), 255), answer);
    }

    static constexpr Ask kLevels{Ask::kLevel, 127.5, false, nullptr};

    Grating g_;
    const PolarTerms& terms_;
};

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
    return sineLevel(g, termRuleOf(type).x87(g, r), theta, 255);
}

// Every fault the shading rule can meet depends only on a, k and the spiral
// type, never on the point (the argument is in render/numeric/grating.h). So a draw
// that faults does so at its first point, and the rule itself is run there
// first: a fault then leaves before anything is painted.
void pDraw(Drawing& drawing) {
    Picture& picture = drawing.picture;
    Surface& surface = picture.access();
    surface.setPenClear();

    const Grating g = pPrepare(drawing.panel);
    const SpiralType type = drawing.spiralType;
    const Grid grid(picture.sampling(), kPGrid);
    const int first = grid.first();
    const GridPoint firstPoint = grid.point(first, first);
    if (firstPoint.r != 0) {
        const int pixel = grid.pixelOf(first);
        atPoint({pixel, pixel}, [&] { pShade(g, type, firstPoint.r, firstPoint.theta); });
    }

    Scratch scratch;
    const TermRule rule = termRuleOf(type);
    const PolarTerms terms(scratch, grid, {&g, 1}, {&rule, 1});
    runPass(picture, grid, PShader(g, terms), scratch);
    surface.convertTo24Bit();
}

}  // namespace kestrune
