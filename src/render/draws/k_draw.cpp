#include "render/draws/k_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include "panel/field_table.h"
#include "render/fastpath/fast_sine.h"
#include "render/grid/grid.h"
#include "render/grid/polar_grid.h"
#include "render/grid/polar_table.h"
#include "render/grid/slot_terms.h"
#include "render/numeric/numeric.h"
#include "render/pass/bulk_pass.h"
#include "render/pass/draw_pool.h"

namespace kestrune {

namespace {

constexpr int kLast = kFigureGrid.last;
constexpr int kCentre = kFigureGrid.centre;

// The steps of the shading rule, in its order. The radial ones depend on r
// alone, so the bulk passes work them out once per sum of squares.
bool light(const Grating& g, Ext term, double theta) { return sineLevel(g, term, theta, 127) >= 64; }
// light without the rounding, as the bulk passes decide it: Round(((S + 1) /
// 2) × 127) ≥ 64 exactly when the extended sum S + 1 is at least 1. From
// S + 1 ≥ 1 the product is at least 63.5, which rounds to 64 (ties to even);
// below 1, S + 1 is at most 1 − 2^−64, the product at most 63.5 − 127 ×
// 2^−65, which lies below the midpoint 63.5 − 2^−59 between 63.5 and its
// lower neighbour, so it rounds below 63.5 and Round gives at most 63
// (fastsine::ColumnSines::light).
std::int32_t mirroredLevel(const Grating& g, Ext radial, double theta) {
    return low32(Round(mirroredValue(Sin(sineArgument(g, radial, theta)))));
}

// The shading rule's radial terms of the first pass, one per sum of squares:
// Ln(r / a) × (1 / k) for Bernoulli's spirals, r / a for Archimedean ones.
struct RadialTerms {
    SlotTerms first, second;
};

RadialTerms workOutRadialTerms(Scratch& scratch, const Grating& g1, const Grating& g2, SpiralType type) {
    if (type == SpiralType::Bernoulli) {
        std::array<SlotTerms, 2> logs = SlotTerms::logarithmic(scratch, g1, g2, &logarithmicTerm);
        return {logs[0], logs[1]};
    }
    constexpr auto kRatio = fastsine::TermKind::RadiusOverA;
    return {SlotTerms(scratch, g1, &archimedeanTerm, kRatio),
            SlotTerms(scratch, g2, &archimedeanTerm, kRatio)};
}

// A point is shaded into one byte, which the pass's palette turns into its
// colour. Bernoulli's spirals: 2 × light1 + light2, or kCentreCell for the
// centre. Archimedean: the sum of the two levels, each within 0 … 127 (so
// the sum fits), and 0 for the centre, whose colour is gray(0).
constexpr std::uint8_t kCentreCell = 4;

using Palette = std::array<Colour, 256>;

Palette paletteOf(const KLevels& levels, SpiralType type) {
    const bool logarithmic = type == SpiralType::Bernoulli;
    Palette palette{};
    for (std::size_t cell = 0; cell < palette.size(); ++cell) {
        palette[cell] = logarithmic ? gray(pick(levels, (cell & 2) != 0, (cell & 1) != 0))
                                    : gray(static_cast<std::int32_t>(cell));
    }
    if (logarithmic) palette[kCentreCell] = gray(0);
    return palette;
}

// Both gratings' sines down a column, worked out before its points: the
// light/dark decisions for Bernoulli's spirals, the levels for Archimedean
// ones (fast_sine.h); where they leave a row, the x87 as kShade.
// On the fast path Bernoulli's spirals take both decisions at once instead,
// one code per row (fastsine::quadrantCodes).
struct KColumn {
    fastsine::ColumnSines first, second;
    fastsine::Runs shaded;  // the rows the pass shades
    bool coded = false;
    const std::uint8_t* codes = nullptr;  // own, or the column's cells (codesByMirror)
    std::uint8_t own[fastsine::ColumnSines::kRows];
};

// The cell of a point off the centre, as kShade gives its level, from the
// radial terms of its sum of squares; sign −1 negates them (the second pass).
// A term is fetched only where the x87 takes the sine: where the column has
// the sine, the term was there without a fault, so fetching it raises
// nothing.
std::uint8_t bulkCell(const Grating& g1, const Grating& g2, SpiralType type, const RadialTerms& terms,
                      Ext sign, int slot, double theta, const KColumn& column, int y) {
    const auto s = static_cast<std::size_t>(slot);
    const auto sine = [&](const Grating& g, const SlotTerms& term, Ext termSign) {
        return Sin(sineArgument(g, termSign * term.get(s), theta));
    };
    if (type == SpiralType::Bernoulli) {
        const auto sine1 = [&] { return sine(g1, terms.first, sign); };
        const auto sine2 = [&] { return sine(g2, terms.second, sign); };
        const std::uint8_t code = column.coded ? column.codes[y] : 0;
        const bool light1 = column.coded ? fastsine::decodedLight(code, fastsine::kFirstUndecided, 2, sine1)
                                         : column.first.light(y, sine1);
        const bool light2 = column.coded ? fastsine::decodedLight(code, fastsine::kSecondUndecided, 1, sine2)
                                         : column.second.light(y, sine2);
        return static_cast<std::uint8_t>((light1 ? 2 : 0) + (light2 ? 1 : 0));
    }
    const std::int32_t first =
        column.first.level(y, [&] { return levelValue(sine(g1, terms.first, 1), 127); });
    const std::int32_t second =
        column.second.level(y, [&] { return mirroredValue(sine(g2, terms.second, 1)); });
    return static_cast<std::uint8_t>(add32(first, second));
}

// Cells from both gratings' answers for the rows from … to − 1, in one
// plain loop; negative where a row lacks an answer.
std::int16_t cellsFromAnswers(const std::int16_t* __restrict first, const std::int16_t* __restrict second,
                              int weight, int from, int to, std::uint8_t* __restrict cells) {
    std::int16_t lacking = 0;
    for (int row = from; row < to; ++row) {
        cells[row] = static_cast<std::uint8_t>(weight * first[row] + second[row]);
        lacking = static_cast<std::int16_t>(lacking | first[row] | second[row]);
    }
    return lacking;
}

// The cells of the rows from … to − 1 from their codes, in one plain loop;
// kCodeUndecided where a row lacks an answer.
std::uint8_t cellsFromCodes(const std::uint8_t* __restrict codes, int from, int to,
                            std::uint8_t* __restrict cells) {
    std::uint8_t lacking = 0;
    for (int row = from; row < to; ++row) {
        cells[row] = codes[row];
        lacking = static_cast<std::uint8_t>(lacking | codes[row]);
    }
    return lacking & fastsine::kCodeUndecided;
}
// The same where the codes are the cells already: eight rows at a time.
std::uint8_t codesLacking(const std::uint8_t* cells, int from, int to) {
    std::uint64_t lacking = 0;
    int row = from;
    for (; row + 8 <= to; row += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, cells + row, sizeof eight);
        lacking |= eight;
    }
    for (; row < to; ++row) lacking |= cells[row];
    return (lacking & 0x1010101010101010) != 0 ? fastsine::kCodeUndecided : 0;
}

// Whether the fast path's answers of the rows in shaded, as cells, leave any
// row to point (-1 on the x87's path).
int cellsFromFastPath(const KColumn& column, SpiralType type, const fastsine::Runs& shaded,
                      std::uint8_t* cells) {
    if (column.coded) {
        int lacking = 0;
        for (int i = 0; i < shaded.count; ++i) {
            lacking |= column.codes == cells
                           ? codesLacking(cells, shaded.from[i], shaded.to[i])
                           : cellsFromCodes(column.codes, shaded.from[i], shaded.to[i], cells);
        }
        return lacking != 0 ? -1 : 0;
    }
    const int weight = type == SpiralType::Bernoulli ? 2 : 1;
    const std::int16_t* first = column.first.answers();
    const std::int16_t* second = column.second.answers();
    if (!first || !second) return -1;
    std::int16_t lacking = 0;
    for (int i = 0; i < shaded.count; ++i) {
        lacking = static_cast<std::int16_t>(
            lacking | cellsFromAnswers(first, second, weight, shaded.from[i], shaded.to[i], cells));
    }
    return lacking;
}

// Whether row y lacks a fast answer.
bool lacksAnswer(const KColumn& column, int y) {
    if (column.coded) return (column.codes[y] & fastsine::kCodeUndecided) != 0;
    return (column.first.answer(y) | column.second.answer(y)) < 0;
}

// A column's cells, y from 0 on: the rows in shaded as point(y) gives
// them, from the fast path's answers where it has both (a row it answers is
// shaded and off the centre); the others 0, as point gives them outside the
// ring (shaded's runs are in order and apart).
template <class Point>
void fillColumn(const KColumn& column, SpiralType type, const fastsine::Runs& shaded, std::uint8_t* cells,
                int& y, Point&& point) {
    const bool lacking = cellsFromFastPath(column, type, shaded, cells) < 0;
    // Then in order: the rows outside, and those without both answers.
    for (int i = 0; i < shaded.count; ++i) {
        std::fill(cells + y, cells + shaded.from[i], std::uint8_t{0});
        for (y = shaded.from[i]; lacking && y < shaded.to[i]; ++y) {
            if (lacksAnswer(column, y)) cells[y] = point(y);
        }
        y = shaded.to[i];
    }
    std::fill(cells + y, cells + kLast + 1, std::uint8_t{0});
    y = kLast + 1;
}

// What a pass's points share: the gratings, the spiral type, the radial
// terms and their sign; every column's codes where they were worked out
// before the pass.
struct KPass {
    const Grating& g1;
    const Grating& g2;
    SpiralType type;
    const RadialTerms& terms;
    Ext sign;
    std::span<const std::uint8_t> codes;
};

constexpr std::size_t kCodeRows = kLast + 1;  // a column of the pass's cells
constexpr std::uint8_t kCentreCode =
    fastsine::kCodeUndecided | fastsine::kFirstUndecided | fastsine::kSecondUndecided;

// Both gratings' codes of the rows asked (the centre, where the column
// holds it, left to point).
void askCodes(KColumn& column, const fastsine::ColumnSines::Column& at,
              const std::array<fastsine::RadialTerm, 2>& terms, const fastsine::Runs& asked,
              const std::array<std::int32_t, 2>& n) {
    using fastsine::ColumnSines;
    const fastsine::Path path = fastsine::path();
    const double margin = fastsine::margin();
    const fastsine::QuadrantRows first = ColumnSines::quadrantRows(at, terms[0], n[0]);
    const fastsine::QuadrantRows second = ColumnSines::quadrantRows(at, terms[1], n[1]);
    int count = 0;
    for (int i = 0; i < asked.count; ++i) {
        fastsine::quadrantCodes(path, first, second, asked.from[i], asked.to[i], margin, column.own);
        count += asked.to[i] - asked.from[i];
    }
    if (at.t == 0) column.own[kCentre] = kCentreCode;
    fastsine::countPoints(2 * count);
    column.codes = column.own;
    column.coded = true;
}

// Both gratings' codes of every row of every column of a pass of
// Bernoulli's spirals over the whole grid on the fast path, before the
// pass, into its cells (by column x, kCodeRows each), where its fill then
// replaces only the undecided: a column t > 0 with its mirror −t at once
// (fastsine::quadrantCodesMirrored), the centre's column alone. Empty
// where the pass asks each column on its own: the ring's pass, Archimedean
// spirals, the x87's path, a term that faults, or an n too large for the
// mirror.
std::span<const std::uint8_t> codesByMirror(BulkPass<std::uint8_t>& bulk, const KPass& pass, bool ringOnly) {
    const double sign = pass.sign < 0 ? -1 : 1;
    const fastsine::RadialTerm first = pass.terms.first.fast(sign), second = pass.terms.second.fast(sign);
    const Grating &g1 = pass.g1, &g2 = pass.g2;
    const auto within = [](std::int32_t n) { return std::abs(std::int64_t{n}) <= fastsine::kMirroredMost; };
    const fastsine::Path path = fastsine::path();
    if (ringOnly || pass.type != SpiralType::Bernoulli || path == fastsine::Path::X87) return {};
    if (first.none || second.none || !within(g1.n) || !within(g2.n)) return {};
    const std::span<std::uint8_t> codes = bulk.cells();
    const double margin = fastsine::margin();
    const PolarTable& table = PolarTable::get();
    DrawPool::shared().run(kCentre + 1, [&](int t) {
        using fastsine::ColumnSines;
        const ColumnSines::Column at{t, -kCentre, kLast + 1, table.thetaColumn(t)};
        const fastsine::QuadrantRows rows1 = ColumnSines::quadrantRows(at, first, g1.n);
        const fastsine::QuadrantRows rows2 = ColumnSines::quadrantRows(at, second, g2.n);
        std::uint8_t* column = &codes[static_cast<std::size_t>(kCentre + t) * kCodeRows];
        if (t == 0) {
            fastsine::quadrantCodes(path, rows1, rows2, 0, kLast + 1, margin, column);
            column[kCentre] = kCentreCode;
            fastsine::countPoints(2 * kLast);
            return;
        }
        std::uint8_t* mirrored = &codes[static_cast<std::size_t>(kCentre - t) * kCodeRows];
        fastsine::quadrantCodesMirrored(path, rows1, rows2, 0, kLast + 1, margin, column, mirrored, kLast);
        fastsine::countPoints(4 * (kLast + 1));
    });
    return codes;
}

// The column's sines for the rows in shaded, off the centre.
void prepareColumn(KColumn& column, const KPass& pass, int x, const fastsine::Runs& shaded) {
    const PolarTable& table = PolarTable::get();
    const int t = x - kCentre;
    // Row y at u = y − kCentre, its θ at y − kCentre + kReach = y.
    const fastsine::ColumnSines::Column at{t, -kCentre, kLast + 1, table.thetaColumn(t)};
    const fastsine::Runs asked = t == 0 ? shaded.without(kCentre) : shaded;  // off the centre
    // The second pass's terms are the first's negated (kDraw).
    const double sign = pass.sign < 0 ? -1 : 1;
    const RadialTerms& terms = pass.terms;
    if (!pass.codes.empty()) {
        column.codes = &pass.codes[static_cast<std::size_t>(x) * kCodeRows];
        column.coded = true;
        return;
    }
    if (pass.type == SpiralType::Bernoulli) {
        const fastsine::RadialTerm first = terms.first.fast(sign), second = terms.second.fast(sign);
        if (fastsine::path() != fastsine::Path::X87 && !first.none && !second.none) {
            askCodes(column, at, {first, second}, asked, {pass.g1.n, pass.g2.n});
            return;
        }
        column.first.lights(at, first, asked, pass.g1.n);
        column.second.lights(at, second, asked, pass.g2.n);
    } else {
        column.first.levels(at, terms.first.fast(sign), asked, pass.g1.n, 127);
        column.second.levels(at, terms.second.fast(sign), asked, pass.g2.n, 127, true);
    }
}

bool inRingAt(int x, int y, std::int32_t outer, std::int32_t inner) {
    return inRing(squaresOf(x - kRingCentre, y - kRingCentre), outer, inner);
}

// The least d in 0 … kFarthest for which holds(d) (kFarthest where none
// below it does), holds being false and then true as d grows; from a guess.
constexpr int kFarthest = kLast + 1 - kRingCentre;  // beyond every row's |y − kRingCentre|
template <class Holds>
int leastHolding(double guess, Holds&& holds) {
    int d = guess < 0 ? 0 : guess > kFarthest ? kFarthest : static_cast<int>(guess);
    while (d > 0 && holds(d - 1)) --d;
    while (d < kFarthest && !holds(d)) ++d;
    return d;
}

// The rows y of column x for which inRingAt(x, y) holds: those whose
// |y − kRingCentre| is at least above (beyond the inner circle) and below
// below (inside the outer one), both conditions monotone in |y − kRingCentre|.
fastsine::Runs ringRows(int x, std::int32_t outer, std::int32_t inner) {
    const std::int64_t dx = x - kRingCentre;
    const auto squares = [&](int d) { return dx * dx + std::int64_t{d} * d; };
    const auto room = [&](std::int32_t radius) {
        return std::sqrt(std::max(0.0, static_cast<double>(std::int64_t{radius} * radius - dx * dx)));
    };
    const int below = leastHolding(room(outer), [&](int d) { return !distanceBelow(squares(d), outer); });
    const int above = leastHolding(room(inner), [&](int d) { return distanceAbove(squares(d), inner); });
    fastsine::Runs rows;
    if (above >= below) return rows;
    const auto clamp = [](int y) { return std::clamp(y, 0, kLast + 1); };
    if (above == 0) {
        rows.add(clamp(kRingCentre - below + 1), clamp(kRingCentre + below));
    } else {
        rows.add(clamp(kRingCentre - below + 1), clamp(kRingCentre - above + 1));
        rows.add(clamp(kRingCentre + above), clamp(kRingCentre + below));
    }
    return rows;
}

// The rows a pass shades in column x: all, or the ring's.
fastsine::Runs shadedRows(int x, bool ringOnly, std::int32_t outer, std::int32_t inner) {
    if (ringOnly) return ringRows(x, outer, inner);
    fastsine::Runs all;
    all.add(0, kLast + 1);
    return all;
}

// A pass shaded; the first, which writes every point, also written. It
// meets no fault past the first point: where nothing watches the progress,
// the pool writes its pixels as it shades.
template <class Prepare, class Fill, class ColourOf>
void shadePass(BulkPass<std::uint8_t>& pass, Surface& surface, Picture& picture, bool ringOnly,
               Prepare& prepare, Fill& fill, ColourOf& colourOf) {
    if (!ringOnly && !picture.watched()) {
        pass.shadeAndWrite<KColumn>(surface, picture, prepare, fill, colourOf);
        return;
    }
    pass.shadeColumns<KColumn>(prepare, fill);
    if (!ringOnly)
        pass.commit(
            surface, picture, [](int, int) { return true; }, colourOf);
}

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
        const bool light1 = light(g1, logarithmicTerm(g1, r), theta);
        const bool light2 = light(g2, logarithmicTerm(g2, r), theta);
        return pick(levels, light1, light2);
    }
    const std::int32_t first = sineLevel(g1, archimedeanTerm(g1, r), theta, 127);
    return add32(first, mirroredLevel(g2, archimedeanTerm(g2, r), theta));
}

// The passes are computed in bulk (BulkPass) and committed in walk order.
//
// Every fault the shading rule can meet depends only on a, k and the spiral
// type, never on the point (the argument is in render/numeric/grating.h; the
// mirrored level is a Round on 0 … 127 too). So a pass that faults does so
// at its first point, (0, 0), and the rule itself is run there first: a
// fault then leaves the pass before anything is written, and a pass that
// gets past it meets no fault at all. The second pass negates k, which
// changes none of these conditions; so computing only the points inside its
// ring hides nothing.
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
    Grating& g1 = parameters.g1;
    Grating& g2 = parameters.g2;
    const std::int32_t outer = parameters.outer;
    const std::int32_t inner = parameters.inner;
    const KLevels& levels = parameters.levels;

    const SpiralType type = drawing.spiralType;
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
        const std::span<const std::uint8_t> codes =
            codesByMirror(pass, {g1, g2, type, terms, sign, {}}, ringOnly);
        const auto prepare = [&](int x, KColumn& column) {
            column.shaded = shadedRows(x, ringOnly, outer, inner);
            prepareColumn(column, {g1, g2, type, terms, sign, codes}, x, column.shaded);
        };
        const auto point = [&](const KColumn& column, int x, int y) -> std::uint8_t {
            if (ringOnly && !inRingAt(x, y, outer, inner)) return 0;
            const int t = x - kCentre, u = y - kCentre;
            const std::int32_t slot = table.slot(t, u);
            if (slot == 0) return type == SpiralType::Bernoulli ? kCentreCell : 0;  // the centre
            return bulkCell(g1, g2, type, terms, sign, slot, table.thetaColumn(t)[u + PolarTable::kReach],
                            column, y);
        };
        const auto fill = [&](const KColumn& column, int x, std::uint8_t* cells, int& y) {
            fillColumn(column, type, column.shaded, cells, y, [&](int row) { return point(column, x, row); });
        };
        shadePass(pass, surface, picture, ringOnly, prepare, fill, colourOf);
    };

    shade(1, false);

    g1.k = -g1.k;
    g2.k = -g2.k;
    shadeFirstPoint();
    // k takes no part in the Archimedean rule: the second pass's colours
    // are the first's, and only the ring's points are written again.
    if (type == SpiralType::Bernoulli) shade(-1, true);
    pass.commitRows(
        surface, picture, [&](int x) { return ringRows(x, outer, inner); }, colourOf);
    surface.convertTo24Bit();
}

}  // namespace kestrune
