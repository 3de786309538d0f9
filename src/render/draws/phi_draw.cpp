#include "render/draws/phi_draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

#include "render/draws/phi_rules.h"
#include "render/fastpath/fast_sine.h"
#include "render/grid/grid.h"
#include "render/grid/polar_grid.h"
#include "render/grid/polar_table.h"
#include "render/grid/shifted_angles.h"
#include "render/grid/slot_terms.h"
#include "render/pass/bulk_pass.h"
#include "render/pass/draw_pool.h"

namespace kestrune {

namespace {

constexpr int kLast = kFigureGrid.last;
constexpr int kCentre = kFigureGrid.centre;
constexpr int kRows = kLast + 1;

// |σ| never exceeds 1001: the remainder is smaller than the period.
constexpr std::int32_t kPhaseReach = 1001;

// The shown |u| of one |t|: first … last, none where last < first.
struct ShownSpan {
    std::int16_t first;
    std::int16_t last;
};

// The region mask as the pass reads it: per |t| the span from its least to
// its greatest shown |u| off the centre, and whether the centre is shown.
struct ShownPoints {
    std::span<const ShownSpan> spans;       // by |t|
    std::span<const std::int16_t> reaches;  // by |t|: the greatest shown |u|, −1 for none
    bool centre;
    Colour background;  // what a point left unwritten shows: the fill's colour

    // Whether the point (t, u) is shown and off the centre: the mask being
    // radial, the rounded distance growing with |u|, exactly those in the span.
    bool at(int t, int u) const {
        const ShownSpan span = spans[static_cast<std::size_t>(std::abs(t))];
        const int across = std::abs(u);
        return span.first <= across && across <= span.last;
    }

    // The greatest shown |u| of column t, −1 where none is shown.
    int reach(int t) const { return reaches[static_cast<std::size_t>(std::abs(t))]; }

    // The rows of column t whose |u| lies in its span: every shown row and
    // no other, so at most two runs, one either side of the centre's row or one across it.
    fastsine::Runs rows(int t) const {
        const ShownSpan span = spans[static_cast<std::size_t>(std::abs(t))];
        fastsine::Runs runs;
        if (span.last < span.first) return runs;
        if (span.first == 0) {
            runs.add(kCentre - span.last, kCentre + span.last + 1);
            return runs;
        }
        runs.add(kCentre - span.last, kCentre - span.first + 1);
        runs.add(kCentre + span.first, kCentre + span.last + 1);
        return runs;
    }
};

// A point off the centre as a rule's shade step sees it.
struct PointAt {
    std::size_t slot;  // of its sum of squares
    int t;             // its offset from the centre's column
    int row;           // its offset from the centre's row, plus PolarTable::kReach
    double theta;
};

// The two gratings' answers down a column, worked out before its points
// (fast_sine.h); where they leave a row, the x87 as the rule's own steps.
struct PhiColumn {
    fastsine::ColumnSines first, second;
};

// What prepare gives a rule for column t: the rows' θ and the rows that ask
// for a sine, those whose points may be off the centre and shown (a row
// asked that is not shown is only a sine not needed).
struct ColumnAt {
    int t;
    const double* thetas;  // by row
    fastsine::Runs asked;
};

// The column as ColumnSines takes it.
fastsine::ColumnSines::Column columnOf(const ColumnAt& at) { return {at.t, -kCentre, kRows, at.thetas}; }

// The level of grating g at a point from its term per slot, as sineLevel,
// the fast path's where it has one. The term is fetched only for the x87's
// sine: where the column has the level, it was there without a fault.
std::int32_t levelAt(const fastsine::ColumnSines& levels, const PointAt& p, const Grating& g,
                     const SlotTerms& terms, int scale) {
    return levels.level(p.row,
                        [&] { return levelValue(Sin(sineArgument(g, terms.get(p.slot), p.theta)), scale); });
}

// Whether no term of the terms can fault (their faults depend on a and k
// alone, so the first slot's is every slot's).
bool faultFree(const SlotTerms& terms) { return terms.fault(PolarTable::kFirstOffCentre) == Fault::None; }

// Each rule is one class (PhiRule): its constructor works out the terms
// that depend on less than the point (the fast path's radial terms only up
// to each column's greatest shown |u|, ShownPoints::reaches),
// prepare(column) the answers of a column's shown points that the fast path
// decides, fastColour(column, t, y) a shown point's colour from those alone
// where it can, shade(point) a shown point's colour, and hide(point) the
// steps of a point the mask leaves unwritten that can fault, each raising
// the first fault in the order the rule meets them. faultFree() says that
// no point can fault, so hide has nothing to do. A shown point's term is
// fetched only where the x87 takes its sine: where the column has the
// level, the term was there without a fault. A rule may also fill a whole
// column at once (fillFast, the sawtooth's).
template <class Rule>
concept PhiRule = std::constructible_from<Rule, Scratch&, const PhiParams&, const std::int16_t*> &&
    requires(const Rule& rule, const ColumnAt& at, PhiColumn& column, const PhiColumn& asked,
             const PointAt& point, int t, int y, Colour& colour) {
    rule.prepare(at, column);
    { rule.fastColour(asked, t, y, colour) } -> std::same_as<bool>;
    { rule.shade(point, asked) } -> std::same_as<Colour>;
    rule.hide(point, asked);
    { rule.faultFree() } -> std::same_as<bool>;
};

// The colour classification: both gratings' logarithmic terms per slot.
// Of each level it needs only its side of a boundary or two, which the
// fast path finds without a sine: its answer is the least level of the
// level's band, on the same sides as the level itself, and classifies alike.
class ColourClassification {
public:
    // Where both gratings share a, their logarithms are worked out once
    // (SlotTerms::logarithmic: the same terms, bit for bit).
    ColourClassification(Scratch& scratch, const PhiParams& params, const std::int16_t* reach)
        : ColourClassification(
              params, SlotTerms::logarithmic(scratch, params.g1, params.g2, &logarithmicTerm, reach)) {}

    void prepare(const ColumnAt& at, PhiColumn& column) const {
        column.first.bands(columnOf(at), first_.fast(), at.asked, g1_.n, phi::kFirstLevelBands, 1000);
        column.second.bands(columnOf(at), second_.fast(), at.asked, g2_.n, phi::kSecondLevelBands, 1000);
    }

    // The colour at row y where the fast path answers both levels' bands.
    bool fastColour(const PhiColumn& column, int, int y, Colour& colour) const {
        const int first = column.first.answer(y), second = column.second.answer(y);
        if ((first | second) < 0) return false;
        colour = phi::classifiedLevels(first, second);
        return true;
    }

    Colour shade(const PointAt& p, const PhiColumn& column) const {
        const std::int32_t level1 = levelAt(column.first, p, g1_, first_, 1000);
        return phi::classifiedLevels(level1, levelAt(column.second, p, g2_, second_, 1000));
    }

    void hide(const PointAt& p, const PhiColumn&) const {
        first_.check(p.slot);
        second_.check(p.slot);
    }

    bool faultFree() const { return kestrune::faultFree(first_) && kestrune::faultFree(second_); }

private:
    ColourClassification(const PhiParams& params, const std::array<SlotTerms, 2>& terms)
        : g1_(params.g1), g2_(params.g2), first_(terms[0]), second_(terms[1]) {}

    Grating g1_, g2_;
    SlotTerms first_, second_;
};

// Whether two gratings' a are the same double, bit for bit.
bool sameA(const Grating& g1, const Grating& g2) {
    return std::bit_cast<std::uint64_t>(g1.a) == std::bit_cast<std::uint64_t>(g2.a);
}

// The Archimedean sum: r / a1 and −r / a2 per slot; where a1 and a2 are
// the same, −r / a2 on the fast path is r / a1 negated.
class ArchimedeanSum {
public:
    ArchimedeanSum(Scratch& scratch, const PhiParams& params, const std::int16_t* reach)
        : g1_(params.g1),
          g2_(params.g2),
          first_(scratch, g1_, &phi::firstSumTerm, fastsine::TermKind::RadiusOverA, 1, reach),
          // Div(−r, a) is −(r / a) rounded: rounding is symmetric about 0.
          second_(sameA(g1_, g2_) ? SlotTerms::negatedFrom(scratch, g2_, &phi::secondSumTerm, first_)
                                  : SlotTerms(scratch, g2_, &phi::secondSumTerm,
                                              fastsine::TermKind::RadiusOverA, -1, reach)) {}

    void prepare(const ColumnAt& at, PhiColumn& column) const {
        column.first.levels(columnOf(at), first_.fast(), at.asked, g1_.n, 127);
        column.second.levels(columnOf(at), second_.fast(), at.asked, g2_.n, 127);
    }

    bool fastColour(const PhiColumn& column, int, int y, Colour& colour) const {
        const int first = column.first.answer(y), second = column.second.answer(y);
        if ((first | second) < 0) return false;
        colour = add32(first, second);
        return true;
    }

    Colour shade(const PointAt& p, const PhiColumn& column) const {
        const std::int32_t level1 = levelAt(column.first, p, g1_, first_, 127);
        return add32(level1, levelAt(column.second, p, g2_, second_, 127));
    }

    void hide(const PointAt& p, const PhiColumn&) const {
        first_.check(p.slot);
        second_.check(p.slot);
    }

    bool faultFree() const { return kestrune::faultFree(first_) && kestrune::faultFree(second_); }

private:
    Grating g1_, g2_;
    SlotTerms first_, second_;
};

// σ per shifted angle, least … greatest, and the least and greatest σ
// among them.
struct Phases {
    CapturedTerms<std::int32_t> terms;
    std::int32_t least = -kPhaseReach, greatest = kPhaseReach;
};

// σ depends on the angle A only through A mod period (phaseOf), and A > 0,
// so where the period is shorter than that span σ is worked out once per
// remainder 0 … |period| − 1 (mod64 of such a remainder is itself) and laid
// out along the angles, each chunk from its first angle's remainder on: the
// same values with the same steps, no fault among them. A zero period
// faults at every angle, as mod64 does; then every σ is taken as possible.
Phases phasesOf(Scratch& scratch, const ShiftedAngles& angles, const Captured<std::int64_t>& period) {
    const int span = angles.greatest - angles.least + 1;
    const std::int64_t p = period.value;
    const std::int64_t length = p < 0 ? -p : p;
    if (period.fault != Fault::None || p == 0 || length >= span) {
        return {
            captureEach(scratch, span, [&](int i) { return phi::phaseOf(angles.least + i, period.get()); })};
    }
    const CapturedTerms<std::int32_t> byRemainder =
        captureEach(scratch, static_cast<int>(length), [&](int i) { return phi::phaseOf(i, p); });
    Phases phases{{}, kPhaseReach, -kPhaseReach};
    for (std::size_t r = 0; r < static_cast<std::size_t>(length); ++r) {
        phases.least = std::min(phases.least, byRemainder.get(r));
        phases.greatest = std::max(phases.greatest, byRemainder.get(r));
    }
    const auto count = static_cast<std::size_t>(span);
    const std::span<std::int32_t> values = scratch.take<std::int32_t>(count);
    const std::span<Fault> faults = scratch.take<Fault>(count);
    constexpr int kChunk = 4096;
    DrawPool::shared().run((span + kChunk - 1) / kChunk, [&](int chunk) {
        const int from = chunk * kChunk, end = std::min(span, from + kChunk);
        auto r = static_cast<std::size_t>((angles.least + from) % length);
        for (auto i = static_cast<std::size_t>(from); i < static_cast<std::size_t>(end); ++i) {
            values[i] = byRemainder.get(r);
            faults[i] = Fault::None;
            r = r + 1 == static_cast<std::size_t>(length) ? 0 : r + 1;
        }
    });
    phases.terms = {values, faults};
    return phases;
}

// The border weights by phase distance d, each worked out with its fault
// the first time a luminance asks for it: the steps of the point-by-point
// luminance, so the same value, once per distance rather than once per σ,
// region and side. A σ of −1001 … 1001 asks for d from −1001 to 1501.
class BorderWeights {
public:
    BorderWeights(Scratch& scratch, std::int32_t width)
        : width_(width),
          values_(scratch.take<Ext>(kCount)),
          faults_(scratch.take<Fault>(kCount)),
          known_(scratch.take<bool>(kCount)) {
        std::fill(known_.begin(), known_.end(), false);
    }

    Ext operator()(std::int32_t d) {
        const std::int32_t from = d + kPhaseReach;
        const auto i = static_cast<std::size_t>(from);
        if (!known_[i]) {
            const Captured<Ext> weight = capture([&] { return phi::borderWeight(d, width_); });
            values_[i] = weight.value;
            faults_[i] = weight.fault;
            known_[i] = true;
        }
        if (faults_[i] != Fault::None) raise(faults_[i]);
        return values_[i];
    }

private:
    static constexpr std::int32_t kGreatest = 500 + kPhaseReach;  // 500 − σ at σ = −1001
    static constexpr std::int32_t kDistances = kGreatest + kPhaseReach + 1;
    static constexpr auto kCount = static_cast<std::size_t>(kDistances);
    std::int32_t width_;
    std::span<Ext> values_;
    std::span<Fault> faults_;
    std::span<bool> known_;
};

// v per σ + 1001 and half of q's range, luminance[2 × (σ + 1001) + (q > 500)],
// for σ from least to greatest; the entries of other σ, which no point
// reads, are 0 without a fault.
CapturedTerms<std::int32_t> luminancesOf(Scratch& scratch, const SawtoothRegions& regions, std::int32_t least,
                                         std::int32_t greatest) {
    constexpr std::size_t count = 2 * (2 * std::size_t{kPhaseReach} + 1);
    const std::span<std::int32_t> values = scratch.take<std::int32_t>(count);
    const std::span<Fault> faults = scratch.take<Fault>(count);
    std::fill(values.begin(), values.end(), 0);
    std::fill(faults.begin(), faults.end(), Fault::None);
    BorderWeights weights(scratch, regions.width);
    for (std::int32_t sigma = least; sigma <= greatest; ++sigma) {
        for (const std::int32_t q : {0, 1001}) {
            const std::int32_t offset = sigma + kPhaseReach;
            const std::size_t i = 2 * static_cast<std::size_t>(offset) + (q == 0 ? 0 : 1);
            const Captured<std::int32_t> v =
                capture([&] { return phi::luminanceWith(regions, sigma, q, weights); });
            values[i] = v.value;
            faults[i] = v.fault;
        }
    }
    return {values, faults};
}

// The sector sawtooth: σ per shifted angle, grating 2's logarithmic term per
// slot, and v per σ and half of q's range: luminance_[2 × (σ + 1001) + (q > 500)].
//
// Of q it needs only whether q > 500, that is whether
// ((Sin(x) + 1) / 2) × 1001 > 500.5, which holds exactly where Sin(x) > 0
// by more than the extended roundings can move the value: so the fast path's
// light/dark decision gives it, which it takes only where |Sin(x)| exceeds
// 2^−36 (fast_sine_budget.h). Elsewhere the x87 works q out as before.
class SectorSawtooth {
public:
    SectorSawtooth(Scratch& scratch, const PhiParams& params, const std::int16_t* reach);

    void prepare(const ColumnAt& at, PhiColumn& column) const {
        column.second.lights(columnOf(at), second_.fast(), at.asked, g2_.n);
    }

    // Where no table faults, a shown point's colour from its σ and the
    // column's answer.
    bool fastColour(const PhiColumn& column, int t, int y, Colour& colour) const {
        const int upper = column.second.answer(y);
        if (!tablesFree_ || upper < 0) return false;
        const std::int32_t angle = angles_.column(t)[y] - angles_.least;
        const std::int32_t at = byAngle_[static_cast<std::size_t>(angle)] + upper;
        colour = colours_[static_cast<std::size_t>(at)];
        return true;
    }

    // Where no table faults and the fast path answered the column, every
    // row's cell at once, without a call, its pointers held in locals: the
    // background for the hidden rows, a shown row's colour as fastColour
    // gives it. False where a shown row lacks an answer, or in the centre's
    // column: the cells are then all to be done again row by row.
    bool fillFast(const PhiColumn& column, int t, const fastsine::Runs& shown, Colour background,
                  Colour* cells) const {
        const std::int16_t* answers = column.second.answers();
        if (!tablesFree_ || answers == nullptr || t == 0) return false;
        const std::uint16_t* angles = angles_.column(t);
        const std::int32_t least = angles_.least;
        const std::int16_t* byAngle = byAngle_.data();
        const Colour* colours = colours_.data();
        int row = 0;
        // Negative once any shown row lacks an answer (kUndecided, or not asked).
        int answered = 0;
        for (int i = 0; i < shown.count; ++i) {
            std::fill(cells + row, cells + shown.from[i], background);
            for (row = shown.from[i]; row < shown.to[i]; ++row) {
                const int upper = answers[row];
                answered |= upper;
                const auto angle = static_cast<std::size_t>(angles[row] - least);
                cells[row] = colours[static_cast<std::size_t>(byAngle[angle] + (upper > 0 ? 1 : 0))];
            }
        }
        std::fill(cells + row, cells + kRows, background);
        return answered >= 0;
    }

    Colour shade(const PointAt& p, const PhiColumn& column) const {
        const std::size_t at = offsetAt(p.t, p.row);
        return gray(luminance_.get(2 * at + (upper(p, column) ? 1 : 0)));
    }

    void hide(const PointAt& p, const PhiColumn& column) const {
        const std::size_t at = offsetAt(p.t, p.row);
        second_.check(p.slot);
        if (regionFree_[at]) {
            luminance_.get(2 * at);
            return;
        }
        luminance_.get(2 * at + (upper(p, column) ? 1 : 0));
    }

    bool faultFree() const { return tablesFree_ && kestrune::faultFree(second_); }

private:
    // Whether q > 500 at the point: the column's light/dark answer, else the
    // x87's level.
    bool upper(const PointAt& p, const PhiColumn& column) const {
        const int answer = column.second.answer(p.row);
        return answer >= 0 ? answer != 0 : levelAt(column.second, p, g2_, second_, 1001) > 500;
    }

    // σ + 1001 (0 … 2002) of the point at (t, row), or σ's fault raised.
    std::size_t offsetAt(int t, int row) const {
        const std::int32_t phase = angles_.column(t)[row] - angles_.least;
        const std::int32_t offset = phases_.get(static_cast<std::size_t>(phase)) + kPhaseReach;
        return static_cast<std::size_t>(offset);
    }

    Grating g2_;
    const ShiftedAngles& angles_;
    CapturedTerms<std::int32_t> phases_;
    SlotTerms second_;
    CapturedTerms<std::int32_t> luminance_;
    std::span<bool> regionFree_;  // σ whose luminance faults alike in both regions
    bool tablesFree_ = true;      // no σ and no luminance faults
    // Where tablesFree_: 2 × (σ + 1001) per shifted angle (0 … 4004), and
    // gray(v) per such index plus (q > 500).
    std::span<std::int16_t> byAngle_;
    std::span<Colour> colours_;
};

SectorSawtooth::SectorSawtooth(Scratch& scratch, const PhiParams& params, const std::int16_t* reach)
    : g2_(params.g2), angles_(ShiftedAngles::get()) {
    const Captured<std::int64_t> period = capture([&] { return phi::sawtoothPeriod(params.g1.n); });
    const Phases phases = phasesOf(scratch, angles_, period);
    phases_ = phases.terms;
    second_ = SlotTerms(scratch, g2_, &logarithmicTerm, fastsine::TermKind::LogRadiusOverA, 1, reach);
    luminance_ = luminancesOf(scratch, params.regions, phases.least, phases.greatest);
    regionFree_ = scratch.take<bool>(2 * kPhaseReach + 1);
    for (std::size_t i = 0; i < regionFree_.size(); ++i) {
        regionFree_[i] = luminance_.fault(2 * i) == luminance_.fault(2 * i + 1);
        tablesFree_ = tablesFree_ && luminance_.fault(2 * i) == Fault::None;
    }
    // A period that faults faults every σ; else none does.
    tablesFree_ = tablesFree_ && phases_.fault(0) == Fault::None;
    if (!tablesFree_) return;
    const int span = angles_.greatest - angles_.least + 1;
    byAngle_ = scratch.take<std::int16_t>(static_cast<std::size_t>(span));
    constexpr std::size_t kChunk = 4096;
    DrawPool::shared().run(static_cast<int>((byAngle_.size() + kChunk - 1) / kChunk), [&](int chunk) {
        const std::size_t from = static_cast<std::size_t>(chunk) * kChunk;
        const std::size_t end = std::min(byAngle_.size(), from + kChunk);
        for (std::size_t i = from; i < end; ++i) {
            byAngle_[i] = static_cast<std::int16_t>(2 * (phases_.get(i) + kPhaseReach));
        }
    });
    colours_ = scratch.take<Colour>(2 * regionFree_.size());
    for (std::size_t i = 0; i < colours_.size(); ++i) colours_[i] = gray(luminance_.get(i));
}

// The rounded distances a point of the grid can have: 0 … 362.
constexpr int kFarthest = 362;  // Round(√(2 × 256²))

// The mask's spans. The mask admits the rounded distances R of an interval
// (each region bounds R from below, from above or both), and R grows with
// |u| in a column: so each |t|'s shown |u| are those from the first with R
// at least the least admitted to the last with R at most the greatest,
// each found by bisection with the same rounded distance as point by point.
ShownPoints shownPoints(Scratch& scratch, const PhiMask& mask, RegionMask regionMask, Colour background) {
    int least = kFarthest + 1, greatest = -1;
    for (int distance = 0; distance <= kFarthest; ++distance) {
        if (!phiMaskAdmitsDistance(mask, regionMask, distance)) continue;
        least = std::min(least, distance);
        greatest = distance;
    }
    const std::span<ShownSpan> spans = scratch.take<ShownSpan>(fastsine::kQuadrantColumns);
    const std::span<std::int16_t> reaches = scratch.take<std::int16_t>(fastsine::kQuadrantColumns);
    DrawPool::shared().run(fastsine::kQuadrantColumns, [&](int t) {
        const auto distance = [&](int u) {
            return roundedDistance(static_cast<Ext>(std::int64_t{t} * t + std::int64_t{u} * u));
        };
        // The first u of from … kReach + 1 where at(u) holds, at growing with u.
        const auto first = [&](int from, auto at) {
            int to = PolarTable::kReach + 1;
            while (from < to) {
                const int middle = (from + to) / 2;
                if (at(middle)) {
                    to = middle;
                } else {
                    from = middle + 1;
                }
            }
            return from;
        };
        const int start = first(t == 0 ? 1 : 0, [&](int u) { return distance(u) >= least; });
        const int end = first(start, [&](int u) { return distance(u) > greatest; });
        spans[static_cast<std::size_t>(t)] = {static_cast<std::int16_t>(start),
                                              static_cast<std::int16_t>(end - 1)};
        reaches[static_cast<std::size_t>(t)] = static_cast<std::int16_t>(start < end ? end - 1 : -1);
    });
    return {spans, reaches, phiMaskAdmitsDistance(mask, regionMask, roundedDistance(0)), background};
}

// The colour a point the mask leaves unwritten keeps: the background, which
// the commit writes once more; the centre is black where shown. Its faults
// are raised as the rule meets them.
template <PhiRule Rule>
Colour hidden(const Rule& rule, const ShownPoints& shown, const PhiColumn& column, int t, int y) {
    const int u = y - kCentre;
    const PolarTable& table = PolarTable::get();
    const std::int32_t slot = table.slot(t, u);
    if (slot == 0) return shown.centre ? 0 : shown.background;  // the centre
    rule.hide({static_cast<std::size_t>(slot), t, y, table.thetaColumn(t)[y]}, column);
    return shown.background;
}

// Column t's cells by the rule from row y on, y at the row it is at when a
// fault comes out (kept in a local meanwhile, which the compiler can hold in
// a register).
template <PhiRule Rule>
void fillColumn(const Rule& rule, const ShownPoints& shown, const PhiColumn& column, int t, Colour* cells,
                int& y) {
    const PolarTable& table = PolarTable::get();
    const bool faultFree = rule.faultFree();
    const Colour background = shown.background;
    if constexpr (requires { rule.fillFast(column, t, shown.rows(t), background, cells); }) {
        if (faultFree && y == 0 && rule.fillFast(column, t, shown.rows(t), background, cells)) {
            y = kLast + 1;
            return;
        }
    }
    const double* thetas = table.thetaColumn(t);
    for (int row = y; row <= kLast; ++row) {
        Colour colour = background;
        if (!shown.at(t, row - kCentre)) {
            const bool centre = t == 0 && row == kCentre;
            y = row;
            if (!faultFree || centre) colour = hidden(rule, shown, column, t, row);
        } else if (!rule.fastColour(column, t, row, colour)) {
            y = row;
            const auto slot = static_cast<std::size_t>(table.slot(t, row - kCentre));
            colour = rule.shade({slot, t, row, thetas[row]}, column);
        }
        cells[row] = colour;
    }
    y = kLast + 1;
}

// The pass by one rule: shaded in bulk, each cell the colour its pixel
// ends with (a point the mask leaves unwritten keeps the background, which
// is written once more), and written in walk order. Where no point can
// fault and nothing watches the progress, the pool writes the pixels as it
// shades them.
template <PhiRule Rule>
void runPass(Picture& picture, const PhiParams& params, Scratch& scratch, const ShownPoints& shown) {
    const PolarTable& table = PolarTable::get();
    const Rule rule(scratch, params, shown.reaches.data());
    BulkPass<Colour> pass(kRows, scratch);
    const auto prepare = [&](int x, PhiColumn& column) {
        const int t = x - kCentre;
        rule.prepare({t, table.thetaColumn(t), shown.rows(t)}, column);
    };
    const auto fill = [&](const PhiColumn& column, int x, Colour* cells, int& y) {
        fillColumn(rule, shown, column, x - kCentre, cells, y);
    };
    const auto colourOf = [](Colour colour) { return colour; };
    Surface& surface = picture.access();
    if (rule.faultFree() && !picture.watched()) {
        // The surface shows the background, as every hidden point's cell
        // does: only the rows from the least to the greatest shown of a
        // block's columns (and the centre's) are written.
        const auto rowsOf = [&](int from, int end) {
            int reach = from <= kCentre && kCentre < end ? 0 : -1;
            for (int x = from; x < end; ++x) reach = std::max(reach, shown.reach(x - kCentre));
            return std::pair<int, int>{kCentre - reach, kCentre + reach + 1};
        };
        pass.shadeAndWrite<PhiColumn>(surface, picture, prepare, fill, colourOf, rowsOf);
        return;
    }
    pass.shadeColumns<PhiColumn>(prepare, fill);
    pass.commit(
        surface, picture, [](int, int) { return true; }, colourOf);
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
    const GridPoint firstPoint = polarPoint(-kCentre, -kCentre);
    // A parameter fault stops the draw here, at the grid's first point.
    atPoint({0, 0}, [&] { phiShade(params, type, firstPoint.r, firstPoint.theta); });

    Scratch scratch;
    Picture& picture = drawing.picture;
    const ShownPoints shown = shownPoints(scratch, params.mask, drawing.regionMask, picture.access().brush());
    // The rule as phiShade chooses it.
    if (type == SpiralType::Archimedean) {
        runPass<ArchimedeanSum>(picture, params, scratch, shown);
    } else if (params.phi1Zero) {
        runPass<SectorSawtooth>(picture, params, scratch, shown);
    } else {
        runPass<ColourClassification>(picture, params, scratch, shown);
    }
    picture.access().convertTo24Bit();
}

}  // namespace kestrune
