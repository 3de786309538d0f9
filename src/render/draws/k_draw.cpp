#include "render/draws/k_draw.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "panel/field_table.h"
#include "render/fastpath/fast_sine.h"
#include "render/grid/band_rows.h"
#include "render/grid/grid.h"
#include "render/grid/polar_grid.h"
#include "render/grid/polar_terms.h"
#include "render/numeric/numeric.h"
#include "render/pass/pass.h"

namespace kestrune {

namespace {

// The steps of the shading rule, in its order.
bool isLight(const Grating& g, Ext term, double theta) { return sineLevel(g, term, theta, 127) >= 64; }
// isLight without the rounding, as the passes decide it: Round(((S + 1) /
// 2) × 127) ≥ 64 exactly when the extended sum S + 1 is at least 1. From
// S + 1 ≥ 1 the product is at least 63.5, which rounds to 64 (ties to even);
// below 1, S + 1 is at most 1 − 2^−64, the product at most 63.5 − 127 ×
// 2^−65, which lies below the midpoint 63.5 − 2^−59 between 63.5 and its
// lower neighbour, so it rounds below 63.5 and Round gives at most 63
// (fastsine::ColumnSines::light).
std::int32_t mirroredLevel(const Grating& g, Ext radial, double theta) {
    return low32(Round(mirroredValue(Sin(sineArgument(g, radial, theta)))));
}

// The rule's radial terms: Ln(r / a) × (1 / k) for Bernoulli's spirals,
// r / a for every other type.
std::array<TermRule, 2> termRulesOf(SpiralType type) {
    const TermRule rule = type == SpiralType::Bernoulli ? kLogarithmicRule : kRatioRule;
    return {rule, rule};
}

// A sample is shaded into one byte, which the pass's palette shows.
// Bernoulli's spirals: 2 × light1 + light2, or kCentreCell for the centre.
// Archimedean: the sum of the two levels, each within 0 … 127 (so the sum
// fits), and 0 for the centre, whose colour is gray(0). kKeepCell: a
// sample the ring's pass leaves, its pixel keeping the first pass's colour.
constexpr std::uint8_t kCentreCell = 4;
constexpr std::uint8_t kKeepCell = 0xFF;

using Palette = std::array<std::uint32_t, 256>;

Palette paletteOf(const KLevels& levels, SpiralType type) {
    const bool logarithmic = type == SpiralType::Bernoulli;
    Palette palette{};
    for (std::size_t cell = 0; cell < palette.size(); ++cell) {
        palette[cell] = Surface::shown(logarithmic ? gray(pick(levels, (cell & 2) != 0, (cell & 1) != 0))
                                                   : gray(static_cast<std::int32_t>(cell)));
    }
    if (logarithmic) palette[kCentreCell] = Surface::shown(gray(0));
    palette[kKeepCell] = kKeep;
    return palette;
}

// No distance lies above inner and below outer: the ring takes no point.
bool ringEmpty(std::int32_t outer, std::int32_t inner) { return outer <= inner || outer <= 0; }

// The ring about (250, 250): each sample's offsets from its centre.
class Ring {
public:
    Ring(const Grid& grid, std::int32_t outer, std::int32_t inner)
        : grid_(grid),
          offsets_(grid.offsetsAbout(kRingCentre)),
          outer_(outer),
          inner_(inner),
          integral_(grid.integral()) {
        const auto up = std::find_if(offsets_.begin(), offsets_.end(), [](double d) { return d >= 0; });
        middle_ = static_cast<int>(up - offsets_.begin());
    }

    bool holds(int j, int k) const { return inRing(squares(j, k), outer_, inner_); }

    // Whether a sample of output column i can lie in the ring: never where
    // every sample column's |dx| reaches outer.
    bool mayMeet(int i) const {
        const int s = grid_.supersample();
        for (int j = i * s; j < (i + 1) * s; ++j) {
            if (std::abs(offsets_[static_cast<std::size_t>(j)]) < outer_) return true;
        }
        return false;
    }

    // The rows k of sample column j for which holds(j, k): the distance
    // grows with |dy|, so the ring's rows of each half of the column (dy
    // below 0, |dy| falling; then dy ≥ 0, |dy| rising) are one run, its
    // ends found by halving.
    fastsine::Runs rows(int j) const {
        const auto below = [&](int k) {
            return integral_ ? distanceBelow(integerSquares(j, k), outer_)
                             : Sqrt(squares(j, k)) < static_cast<Ext>(outer_);
        };
        const auto above = [&](int k) {
            return integral_ ? distanceAbove(integerSquares(j, k), inner_)
                             : Sqrt(squares(j, k)) > static_cast<Ext>(inner_);
        };
        return bandRows(grid_.first(), middle_, grid_.end(), below, above);
    }

private:
    Ext squares(int j, int k) const {
        return squaresOf(offsets_[static_cast<std::size_t>(j)], offsets_[static_cast<std::size_t>(k)]);
    }
    // On the integral grid the same sum in integers, which decides the
    // comparisons exactly as the extended root does (polar_grid.h).
    static std::int64_t integerSquares(int j, int k) {
        const std::int64_t dx = j - kRingCentre, dy = k - kRingCentre;
        return dx * dx + dy * dy;
    }

    const Grid& grid_;
    std::vector<double> offsets_;
    std::int32_t outer_, inner_;
    bool integral_;
    int middle_ = 0;  // the first row with dy ≥ 0
};

// The k-based draw's passes on any grid. The first shades every sample.
// The second negates k and shades the ring about (250, 250): where a pixel
// is its one sample, only the ring's samples, the others keeping the first
// pass's colour; where a pixel is the mean of several, every sample of a
// column that may meet the ring, each outside it shaded again under the
// first pass's k, as the mean takes it.
//
// A sample's cell comes from the fast path's answers where it has both
// gratings' (a code per row for Bernoulli's spirals, the levels for
// Archimedean ones), for every row of a chunk in one plain loop; the rows
// it leaves then on the x87 as kShade, in order. The second pass's radial
// terms are the first's negated (kDraw).
class KShader {
public:
    using Cell = std::uint8_t;

    // ring: the second pass's, or null for the first pass.
    KShader(const KParameters& parameters, SpiralType type, const PolarTerms& terms, const Palette& palette,
            const Ring* ring, std::span<const std::uint8_t> everyColumnsCodes)
        : parameters_(parameters),
          logarithmic_(type == SpiralType::Bernoulli),
          terms_(terms),
          grid_(terms.grid()),
          palette_(palette),
          ring_(ring),
          everyColumnsCodes_(everyColumnsCodes) {}

    ColumnEnd shade(int j, Cell* cells) const {
        const auto all = [](int from, int count) { return fastsine::Runs::of(from, from + count); };
        if (!ring_) return shadeRows(j, 1, cells, all);
        std::fill(cells + grid_.first(), cells + grid_.end(), kKeepCell);
        if (grid_.supersample() == 1) {
            const fastsine::Runs ring = ring_->rows(j);
            return shadeRows(j, -1, cells,
                             [&](int from, int count) { return ring.within(from, from + count); });
        }
        if (!ring_->mayMeet(grid_.pixelOf(j))) return {grid_.end()};
        return shadeBothWays(j, cells);
    }
    std::uint32_t shown(Cell cell) const { return palette_[cell]; }
    // Past the first point of each pass (kDraw) no sample faults.
    bool faultless() const { return true; }
    bool keeps() const { return ring_ != nullptr; }

private:
    // Column j chunk by chunk, the rows wanted(from, count) of each, under
    // the first pass's k (sign 1) or its negation (−1).
    template <class Wanted>
    ColumnEnd shadeRows(int j, double sign, Cell* cells, Wanted&& wanted) const {
        for (int from = grid_.first(); from < grid_.end(); from += terms_.chunkRows()) {
            const int count = std::min(terms_.chunkRows(), grid_.end() - from);
            const ColumnEnd end = shadeChunk(j, from, count, sign, wanted(from, count), cells + from);
            if (end.fault != Fault::None) return end;
        }
        return {grid_.end()};
    }

    // Each sample twice, under the negated k and under the first pass's,
    // the second pass's cell where the sample lies in the ring.
    ColumnEnd shadeBothWays(int j, Cell* cells) const {
        alignas(32) Cell first[PolarTerms::kChunkRows];
        for (int from = grid_.first(); from < grid_.end(); from += terms_.chunkRows()) {
            const int count = std::min(terms_.chunkRows(), grid_.end() - from);
            const fastsine::Runs rows = fastsine::Runs::of(from, from + count);
            ColumnEnd end = shadeChunk(j, from, count, -1, rows, cells + from);
            if (end.fault != Fault::None) return end;
            end = shadeChunk(j, from, count, 1, rows, first);
            if (end.fault != Fault::None) return end;
            for (int y = 0; y < count; ++y) {
                if (!ring_->holds(j, from + y)) cells[from + y] = first[y];
            }
        }
        return {grid_.end()};
    }

    // The wanted rows of rows from … from + count − 1 of column j into
    // out[row − from]: first every row from the fast path's answers, then
    // in order the centre's and those the answers leave, on the x87.
    ColumnEnd shadeChunk(int j, int from, int count, double sign, const fastsine::Runs& wanted,
                         Cell* out) const {
        PolarTerms::Chunk chunk;
        terms_.begin(chunk, j, from, count, sign);
        const fastsine::Runs asked = offCentre(grid_, j, wanted);
        alignas(32) std::uint8_t codes[PolarTerms::kChunkRows];
        alignas(32) std::int16_t first[PolarTerms::kChunkRows], second[PolarTerms::kChunkRows];
        bool lacking = true;
        if (logarithmic_) {
            codesOf(chunk, asked, codes);
            lacking = cellsFromCodes(codes, chunk, wanted, out);
        } else {
            terms_.answers(chunk, 0, kLevels, asked, first);
            terms_.answers(chunk, 1, kMirroredLevels, asked, second);
            lacking = cellsFromLevels(first, second, chunk, wanted, out);
        }
        if (!lacking) return {from + count};
        return fromX87(j, from, count, sign, wanted, codes, first, second, out);
    }

    // The wanted rows the answers leave, in order, on the x87.
    ColumnEnd fromX87(int j, int from, int count, double sign, const fastsine::Runs& wanted,
                      const std::uint8_t* codes, const std::int16_t* first, const std::int16_t* second,
                      Cell* out) const {
        for (int i = 0; i < wanted.count; ++i) {
            for (int k = wanted.from[i]; k < wanted.to[i]; ++k) {
                const auto y = static_cast<std::size_t>(k - from);
                try {
                    if (logarithmic_ && (codes[y] & fastsine::kCodeUndecided) != 0) {
                        out[y] = lightCodeAt(j, k, sign, codes[y]);
                    } else if (!logarithmic_ && (first[y] | second[y]) < 0) {
                        out[y] = levelSumAt(j, k, first[y], second[y]);
                    }
                } catch (...) {
                    return {k, currentFault()};
                }
            }
        }
        return {from + count};
    }

    // The chunk's codes: from the whole pass's where the grid worked them
    // out at once, else asked of the fast path.
    void codesOf(const PolarTerms::Chunk& chunk, const fastsine::Runs& asked, std::uint8_t* codes) const {
        if (everyColumnsCodes_.empty()) {
            terms_.codes(chunk, asked, codes);
            return;
        }
        const std::uint8_t* column = &everyColumnsCodes_[static_cast<std::size_t>(chunk.j) *
                                                         static_cast<std::size_t>(grid_.samples())];
        std::copy_n(column + chunk.from, chunk.count, codes);
    }

    // Cells from both gratings' codes in one plain loop; whether a wanted
    // row lacks one (the centre's code is never decided).
    static bool cellsFromCodes(const std::uint8_t* __restrict codes, const PolarTerms::Chunk& chunk,
                               const fastsine::Runs& wanted, Cell* __restrict out) {
        std::uint8_t lacking = 0;
        for (int i = 0; i < wanted.count; ++i) {
            for (int y = wanted.from[i] - chunk.from; y < wanted.to[i] - chunk.from; ++y) {
                out[y] = codes[y];
                lacking = static_cast<std::uint8_t>(lacking | codes[y]);
            }
        }
        return (lacking & fastsine::kCodeUndecided) != 0;
    }

    // The sums of both gratings' levels in one plain loop; whether a wanted
    // row lacks one.
    static bool cellsFromLevels(const std::int16_t* __restrict first, const std::int16_t* __restrict second,
                                const PolarTerms::Chunk& chunk, const fastsine::Runs& wanted,
                                Cell* __restrict out) {
        std::int16_t lacking = 0;
        for (int i = 0; i < wanted.count; ++i) {
            for (int y = wanted.from[i] - chunk.from; y < wanted.to[i] - chunk.from; ++y) {
                out[y] = static_cast<Cell>(first[y] + second[y]);
                lacking = static_cast<std::int16_t>(lacking | first[y] | second[y]);
            }
        }
        return lacking < 0;
    }

    // Grating g's x87 sine at sample (j, k), under k times sign.
    Ext sineAt(int g, double sign, const SamplePoint& p) const {
        const Grating& grating = g == 0 ? parameters_.g1 : parameters_.g2;
        const Ext term = terms_.term(g, p);
        // × sign, exactly: the negation where it is −1.
        return Sin(sineArgument(grating, sign < 0 ? -term : term, p.theta));
    }

    // Bernoulli's spirals: a row's cell from its code, a grating the code
    // leaves undecided (or never asked) on the x87; the centre's.
    Cell lightCodeAt(int j, int k, double sign, std::uint8_t code) const {
        const SamplePoint p = terms_.point(j, k);
        if (p.centre()) return kCentreCell;
        const auto light = [&](int g, std::uint8_t undecided, std::uint8_t bit) {
            if ((code & undecided) == 0) return (code & bit) != 0;
            return fallbackLight(sineAt(g, sign, p) + 1, terms_.fast());
        };
        const bool light1 = light(0, fastsine::kFirstUndecided, 2),
                   light2 = light(1, fastsine::kSecondUndecided, 1);
        return static_cast<Cell>((light1 ? 2 : 0) + (light2 ? 1 : 0));
    }

    // Archimedean spirals: the sum of both levels, a level the fast path
    // leaves on the x87 (counted where it was undecided); the centre's 0.
    // k takes no part, so the second pass never runs this.
    Cell levelSumAt(int j, int k, std::int16_t first, std::int16_t second) const {
        const SamplePoint p = terms_.point(j, k);
        if (p.centre()) return 0;
        const auto level = [&](int g, std::int16_t answer, bool mirrored) -> std::int32_t {
            if (answer >= 0) return answer;
            const Ext sine = sineAt(g, 1, p);
            return fallbackLevel(mirrored ? mirroredValue(sine) : levelValue(sine, 127), answer);
        };
        return static_cast<Cell>(add32(level(0, first, false), level(1, second, true)));
    }

    static constexpr Ask kLevels{Ask::kLevel, 63.5, false, nullptr};
    static constexpr Ask kMirroredLevels{Ask::kLevel, 63.5, true, nullptr};

    const KParameters& parameters_;
    bool logarithmic_;
    const PolarTerms& terms_;
    const Grid& grid_;
    const Palette& palette_;
    const Ring* ring_;
    std::span<const std::uint8_t> everyColumnsCodes_;
};

}  // namespace

KParameters kPrepare(PanelTexts& panel) {
    KParameters p{};
    p.g1.n = readField(panel, field::n1);
    p.g2.n = readField(panel, field::n2);
    p.g1.a = thousandths(panel, field::a1);
    p.g2.a = thousandths(panel, field::a2);
    p.g1.k = thousandths(panel, field::k1);
    p.g2.k = thousandths(panel, field::k2);

    writeField32(panel, field::phi1, pitchAngle(p.g1.n, p.g1.k));
    writeField32(panel, field::phi2, pitchAngle(p.g2.n, p.g2.k));
    writeField32(panel, field::p1, ratioPerTurn(p.g1.k));
    writeField32(panel, field::p2, ratioPerTurn(p.g2.k));

    // Fields 11 … 16 by the names the phi-based draw's meanings give them.
    p.outer = readField(panel, field::annulus1);
    p.inner = readField(panel, field::annulus2);
    p.levels.bothLight = readField(panel, field::radius);
    p.levels.firstLight = readField(panel, field::bg_red);
    p.levels.secondLight = readField(panel, field::bg_green);
    p.levels.bothDark = readField(panel, field::bg_blue);
    return p;
}

std::int32_t pick(const KLevels& levels, bool light1, bool light2) {
    if (light1) return light2 ? levels.bothLight : levels.firstLight;
    return light2 ? levels.secondLight : levels.bothDark;
}

std::int32_t kShade(const Grating& g1, const Grating& g2, const KLevels& levels, SpiralType type, double r,
                    double theta) {
    if (type == SpiralType::Bernoulli) {
        const bool light1 = isLight(g1, logarithmicTerm(g1, r), theta);
        const bool light2 = isLight(g2, logarithmicTerm(g2, r), theta);
        return pick(levels, light1, light2);
    }
    const std::int32_t first = sineLevel(g1, archimedeanTerm(g1, r), theta, 127);
    return add32(first, mirroredLevel(g2, archimedeanTerm(g2, r), theta));
}

// The passes are computed in bulk (Pass) and committed in walk order.
//
// Every fault the shading rule can meet depends only on a, k and the spiral
// type, never on the point (the argument is in render/numeric/grating.h; the
// mirrored level is a Round on 0 … 127 too). So a pass that faults does so
// at its first point, and the rule itself is run there first: a fault then
// leaves the pass before anything is written, and a pass that gets past it
// meets no fault at all. The second pass negates k, which changes none of
// these conditions; so computing only the points inside its ring hides
// nothing.
//
// The second pass's radial terms are the first pass's negated, exactly and
// with the same faults. For Archimedean spirals they are r / a, without k.
// For Bernoulli's, Ln(r / a) does not involve k; Div(1, −k) is the exact quotient −(1 / k)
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
    const SpiralType type = drawing.spiralType;
    const Grid grid(picture.sampling(), kFigureGrid);
    const GridPoint firstPoint = grid.point(0, 0);
    const auto shadeFirstPoint = [&](const Grating& g1, const Grating& g2) {
        if (firstPoint.r == 0) return;
        atPoint({0, 0}, [&] { kShade(g1, g2, parameters.levels, type, firstPoint.r, firstPoint.theta); });
    };
    shadeFirstPoint(parameters.g1, parameters.g2);

    Scratch scratch;
    const std::array<TermRule, 2> rules = termRulesOf(type);
    const std::array<Grating, 2> gratings{parameters.g1, parameters.g2};
    const PolarTerms terms(scratch, grid, gratings, rules);
    const Palette palette = paletteOf(parameters.levels, type);
    // Bernoulli's spirals take both gratings' decisions at once, a code per
    // row: on the window's grid every column's before the pass.
    const std::span<const std::uint8_t> codes =
        type == SpiralType::Bernoulli ? terms.everyColumnsCodes(scratch, 1) : std::span<const std::uint8_t>{};
    runPass(picture, grid, KShader(parameters, type, terms, palette, nullptr, codes), scratch);

    Grating negated1 = parameters.g1, negated2 = parameters.g2;
    negated1.k = -negated1.k;
    negated2.k = -negated2.k;
    shadeFirstPoint(negated1, negated2);
    // k takes no part in the Archimedean rule, and an empty ring takes no
    // point: then the second pass changes no pixel.
    if (type == SpiralType::Bernoulli && !ringEmpty(parameters.outer, parameters.inner)) {
        const Ring ring(grid, parameters.outer, parameters.inner);
        runPass(picture, grid, KShader(parameters, type, terms, palette, &ring, {}), scratch);
    } else {
        for (int i = 0; i < grid.pixels(); ++i) picture.setProgress(i);
        picture.setProgress(0);
    }
    surface.convertTo24Bit();
}

}  // namespace kestrune
