#include "render/draws/phi_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "render/draws/phi_rules.h"
#include "render/draws/phi_sawtooth.h"
#include "render/fastpath/fast_sine.h"
#include "render/grid/band_rows.h"
#include "render/grid/grid.h"
#include "render/grid/polar_grid.h"
#include "render/grid/polar_terms.h"
#include "render/pass/draw_pool.h"
#include "render/pass/pass.h"

namespace kestrune {

namespace {

using fastsine::Runs;

// R = Round(Sqrt(t² + u²)) decided in doubles: t² + u² and its root round
// once each, within 2^−51 × r of the extended root, so where r lies farther
// than 2^−40 × (r + 1) from a half-integer its nearest integer is R; else
// the x87's. A double's nearest integer (ties to even, the rounding in
// force): adding and subtracting 1.5 × 2^52, exact for magnitudes below 2^51.
constexpr double kDistanceMargin = 0x1p-40;  // × (r + 1)

std::int32_t roundedDistanceOf(double t, double u) {
    constexpr double kRound = 0x1.8p52;
    const double r = std::sqrt(t * t + u * u);
    const double nearest = (r + kRound) - kRound;
    if (0.5 - std::fabs(r - nearest) > kDistanceMargin * (r + 1)) return static_cast<std::int32_t>(nearest);
    return roundedDistance(squaresOf(t, u));
}

// The region mask as the pass reads it: per sample column the rows it
// shows (the centre's among them where shown). The mask admits the R of an
// interval least … greatest, and R never falls as |u| grows (every step of
// it is monotone, and roundedDistanceOf is exactly it): so in each half of
// a column (the rows with u < 0, |u| falling, then those with u ≥ 0, |u|
// rising) the shown rows are one run, its ends found by halving.
class MaskRows {
public:
    MaskRows(const Grid& grid, const PhiMask& mask, RegionMask regionMask) : grid_(grid) {
        std::int64_t least = 1, greatest = 0;  // none
        switch (regionMask) {
            case RegionMask::OutsideRadius:
                least = std::int64_t{mask.radius} + 1, greatest = std::numeric_limits<std::int64_t>::max();
                break;
            case RegionMask::InsideRadius:
                least = std::numeric_limits<std::int64_t>::min(), greatest = std::int64_t{mask.radius} - 1;
                break;
            case RegionMask::Annulus:
                least = std::int64_t{mask.annulusInner} + 1, greatest = std::int64_t{mask.annulusOuter} - 1;
                break;
        }
        const std::vector<double>& offsets = grid.offsets();
        const int middle = static_cast<int>(
            std::find_if(offsets.begin(), offsets.end(), [](double o) { return o >= 0; }) - offsets.begin());
        rows_.resize(offsets.size());
        // On the integral grid column −t shows the rows t does.
        const int first = grid.integral() ? grid.centre() : 0;
        constexpr int kColumns = 64;
        DrawPool::shared().run((grid.samples() - first + kColumns - 1) / kColumns, [&](int part) {
            const int end = std::min(grid.samples(), first + (part + 1) * kColumns);
            for (int j = first + part * kColumns; j < end; ++j)
                rows_[static_cast<std::size_t>(j)] = rowsOf(j, middle, least, greatest);
        });
        if (!grid.integral()) return;
        for (int j = 0; j < first; ++j)
            rows_[static_cast<std::size_t>(j)] = rows_[static_cast<std::size_t>(2 * first - j)];
        workOutReaches();
    }

    const Runs& rows(int j) const { return rows_[static_cast<std::size_t>(j)]; }

    // On the integral grid per |t| the greatest shown |u| off the centre, −1
    // for none: the fast path's terms are worked out that far. Else null.
    const std::int16_t* reaches() const { return reaches_.empty() ? nullptr : reaches_.data(); }

    // The rows first … last − 1 that hold the shown rows of the sample
    // columns from … end − 1 (a pixel each): the others show the background.
    std::pair<int, int> rowsToWrite(int from, int end) const {
        int first = grid_.samples(), last = 0;
        for (int j = from; j < end; ++j) {
            const Runs& runs = rows(j);
            if (runs.count == 0) continue;
            first = std::min(first, runs.from[0]);
            last = std::max(last, runs.to[runs.count - 1]);
        }
        return {first, last};
    }

private:
    Runs rowsOf(int j, int middle, std::int64_t least, std::int64_t greatest) const {
        const double t = grid_.offset(j);
        const auto distance = [&](int k) -> std::int64_t { return roundedDistanceOf(t, grid_.offset(k)); };
        const auto inside = [&](int k) { return distance(k) <= greatest; };
        const auto beyond = [&](int k) { return distance(k) >= least; };
        return bandRows(0, middle, grid_.samples(), inside, beyond);
    }

    void workOutReaches() {
        const int centre = grid_.centre();
        reaches_.assign(static_cast<std::size_t>(grid_.samples() - centre), -1);
        for (int j = centre; j < grid_.samples(); ++j) {
            int reach = -1;
            const Runs& runs = rows(j);
            for (int i = 0; i < runs.count; ++i)
                reach = std::max({reach, std::abs(runs.from[i] - centre), std::abs(runs.to[i] - 1 - centre)});
            if (j == centre && reach == 0) reach = -1;  // the centre alone
            reaches_[static_cast<std::size_t>(j - centre)] = static_cast<std::int16_t>(reach);
        }
    }

    const Grid& grid_;
    std::vector<Runs> rows_;
    std::vector<std::int16_t> reaches_;
};

// A rule of both gratings' answers, each a level or its band, combined
// into the colour: Kind's term rules (kRules), what it asks of each grating
// (kFirst, kSecond), the scale of a level worked out on the x87 (kScale) and
// how two levels make a colour (combine).
template <class Kind>
class TwoGratings {
public:
    TwoGratings(Scratch& scratch, const Grid& grid, const PhiParams& params, const std::int16_t* reach)
        : g1_(params.g1), g2_(params.g2), terms_(scratch, grid, std::array{g1_, g2_}, Kind::kRules, reach) {}

    void ask(const PolarTerms::Chunk& chunk, const Runs& asked, phi::Answers& answers) const {
        terms_.answers(chunk, 0, Kind::kFirst, asked, answers.first);
        terms_.answers(chunk, 1, Kind::kSecond, asked, answers.second);
    }
    bool fastColour(const phi::Answers& answers, int y, Colour& colour) const {
        const int first = answers.first[y], second = answers.second[y];
        if ((first | second) < 0) return false;
        colour = Kind::combine(first, second);
        return true;
    }
    Colour shade(const SamplePoint& p, const phi::Answers& answers, int y) const {
        const std::int32_t level1 = phi::levelAt(terms_, 0, g1_, p, answers.first[y], Kind::kScale);
        return Kind::combine(level1, phi::levelAt(terms_, 1, g2_, p, answers.second[y], Kind::kScale));
    }
    void hide(const SamplePoint&, const phi::Answers&, int) const {}
    bool faultFree() const { return true; }
    const PolarTerms& terms() const { return terms_; }

private:
    Grating g1_, g2_;
    PolarTerms terms_;
};

// The colour classification: both gratings' logarithmic terms. Of each
// level it needs only its side of a boundary or two, which the fast path
// finds without a sine: its answer is the least level of the level's band,
// on the same sides as the level itself, and classifies alike.
struct Classification {
    static constexpr std::array<TermRule, 2> kRules{kLogarithmicRule, kLogarithmicRule};
    static constexpr Ask kFirst{Ask::kBand, 500, false, &phi::kFirstLevelBands};
    static constexpr Ask kSecond{Ask::kBand, 500, false, &phi::kSecondLevelBands};
    static constexpr int kScale = 1000;
    static Colour combine(std::int32_t level1, std::int32_t level2) {
        return phi::classifiedLevels(level1, level2);
    }
};
using ColourClassification = TwoGratings<Classification>;

// The Archimedean sum: r / a1 and −r / a2, their levels added.
struct Sum {
    static constexpr std::array<TermRule, 2> kRules{
        TermRule{&phi::firstSumTerm, fastsine::TermKind::RadiusOverA, 1},
        TermRule{&phi::secondSumTerm, fastsine::TermKind::RadiusOverA, -1}};
    static constexpr Ask kFirst{Ask::kLevel, 63.5, false, nullptr};
    static constexpr Ask kSecond = kFirst;
    static constexpr int kScale = 127;
    static Colour combine(std::int32_t level1, std::int32_t level2) { return add32(level1, level2); }
};
using ArchimedeanSum = TwoGratings<Sum>;

// The phi-based draw's pass by one rule on any grid: each sample's cell the
// colour its pixel takes, a sample the mask leaves unwritten taking the
// background, which the fill painted everywhere (its mean is the pixel's
// colour before the pass); the centre black where shown. A chunk's shown
// rows from the fast path's answers first, in one plain loop; then in order
// the rows it leaves, on the x87, and where the rule can fault there, the
// rows the mask hides.
template <phi::Rule Rule>
class PhiShader {
public:
    using Cell = Colour;

    PhiShader(const Grid& grid, const Rule& rule, const MaskRows& mask, Colour background)
        : grid_(grid), rule_(rule), mask_(mask), background_(background) {}

    ColumnEnd shade(int j, Cell* cells) const {
        const int rows = terms().chunkRows();
        for (int from = grid_.first(); from < grid_.end(); from += rows) {
            const int count = std::min(rows, grid_.end() - from);
            const ColumnEnd end = shadeChunk(j, from, count, cells);
            if (end.fault != Fault::None) return end;
        }
        return {grid_.end()};
    }
    std::uint32_t shown(Cell cell) const { return Surface::shown(cell); }
    bool faultless() const { return rule_.faultFree(); }
    bool keeps() const { return false; }
    std::pair<int, int> rowsToWrite(int from, int end) const { return mask_.rowsToWrite(from, end); }

private:
    ColumnEnd shadeChunk(int j, int from, int count, Cell* cells) const {
        PolarTerms::Chunk chunk;
        terms().begin(chunk, j, from, count);
        const Runs shown = mask_.rows(j).within(from, from + count);
        const int centre = j == grid_.centreSample() ? grid_.centreSample() : -1;
        phi::Answers answers;
        rule_.ask(chunk, offCentre(grid_, j, shown), answers);
        Cell* out = cells + from;
        if (!fromAnswers(answers, shown, from, count, out) || !rule_.faultFree())
            return inOrder(j, from, count, shown, centre, answers, out);
        if (centre >= from && centre < from + count && onRuns(shown, centre)) out[centre - from] = 0;
        return {from + count};
    }

    // Every row of the chunk into out[row − from]: the background, the
    // shown rows' colours from the answers in one plain loop; whether they
    // decide every shown row.
    bool fromAnswers(const phi::Answers& answers, const Runs& shown, int from, int count, Cell* out) const {
        bool decided = true;
        int y = 0;
        for (int i = 0; i < shown.count; ++i) {
            std::fill(out + y, out + (shown.from[i] - from), background_);
            y = shown.to[i] - from;
            if constexpr (requires { rule_.fastColours(answers, 0, 0, out); }) {
                decided = rule_.fastColours(answers, shown.from[i] - from, y, out) && decided;
                continue;
            }
            for (int row = shown.from[i] - from; row < y; ++row) {
                Colour colour = background_;
                decided = rule_.fastColour(answers, row, colour) && decided;
                out[row] = colour;
            }
        }
        std::fill(out + y, out + count, background_);
        return decided;
    }

    // The rows in order: the centre, those the answers leave, and where the
    // rule can fault there, those the mask hides.
    ColumnEnd inOrder(int j, int from, int count, const Runs& shown, int centre, const phi::Answers& answers,
                      Cell* out) const {
        int k = from;
        try {
            if (rule_.faultFree()) {
                for (int i = 0; i < shown.count; ++i) {
                    for (k = shown.from[i]; k < shown.to[i]; ++k)
                        shownRow(j, k, k - from, centre, answers, out);
                }
                return {from + count};
            }
            for (; k < from + count; ++k) {
                if (onRuns(shown, k)) {
                    shownRow(j, k, k - from, centre, answers, out);
                } else if (k != centre) {
                    rule_.hide(terms().point(j, k), answers, k - from);
                }
            }
        } catch (...) {
            return {k, currentFault()};
        }
        return {from + count};
    }

    // A shown row's colour where the answers left it: the centre's black, or
    // the rule's on the x87.
    void shownRow(int j, int k, int y, int centre, const phi::Answers& answers, Cell* out) const {
        if (k == centre) {
            out[y] = 0;
            return;
        }
        Colour colour = 0;
        if (rule_.fastColour(answers, y, colour)) return;
        out[y] = rule_.shade(terms().point(j, k), answers, y);
    }

    static bool onRuns(const Runs& runs, int k) {
        for (int i = 0; i < runs.count; ++i) {
            if (runs.from[i] <= k && k < runs.to[i]) return true;
        }
        return false;
    }

    const PolarTerms& terms() const { return rule_.terms(); }

    const Grid& grid_;
    const Rule& rule_;
    const MaskRows& mask_;
    Colour background_;
};

template <phi::Rule Rule>
void runRule(Picture& picture, const Grid& grid, const PhiParams& params, Scratch& scratch,
             const MaskRows& mask) {
    const Rule rule(scratch, grid, params, mask.reaches());
    runPass(picture, grid, PhiShader<Rule>(grid, rule, mask, picture.access().brush()), scratch);
}

}  // namespace

// Faults: the radial terms' faults (a = 0, a < 0, k = 0) depend only on the
// parameters (render/numeric/grating.h; −r / a faults as r / a does); a zero period
// faults the phase at every point; the luminance faults (w = 0) depend on σ
// and are kept per σ. Past its radial terms no step of a rule can fault
// (Sin, the levels' Round on 0 … 1001), so a point the mask leaves unwritten
// needs no sine: only its terms' faults and, in the sawtooth, its luminance
// fault can show, the latter the same for either region (its only faulting
// step, the division by 2w, does not involve the region) — where the two
// differ after all, the point is shaded in full.
void phiDraw(Drawing& drawing) {
    const PhiParams params = phiParameters(drawing);
    const SpiralType type = drawing.spiralType;
    Picture& picture = drawing.picture;
    const Grid grid(picture.sampling(), kFigureGrid);
    const GridPoint firstPoint = grid.point(0, 0);
    // A parameter fault stops the draw here, at the grid's first point.
    if (firstPoint.r != 0) atPoint({0, 0}, [&] { phiShade(params, type, firstPoint.r, firstPoint.theta); });

    Scratch scratch;
    const MaskRows mask(grid, params.mask, drawing.regionMask);
    // The rule as phiShade chooses it.
    if (type == SpiralType::Archimedean) {
        runRule<ArchimedeanSum>(picture, grid, params, scratch, mask);
    } else if (params.phi1Zero) {
        runRule<phi::SectorSawtooth>(picture, grid, params, scratch, mask);
    } else {
        runRule<ColourClassification>(picture, grid, params, scratch, mask);
    }
    picture.access().convertTo24Bit();
}

}  // namespace kestrune
