#include "render/phi_draw.h"

#include <span>

#include "render/bulk_pass.h"
#include "render/fast_sine.h"
#include "render/phi_rules.h"
#include "render/polar_grid.h"
#include "render/polar_table.h"
#include "render/shifted_angles.h"
#include "render/slot_terms.h"

namespace kestrune {

namespace {

constexpr int kLast = 512;
constexpr int kCentre = 256;

// |σ| never exceeds 1001: the remainder is smaller than the period.
constexpr std::int32_t kPhaseReach = 1001;

// A point off the centre as a rule's shade step sees it.
struct PointAt {
    std::size_t slot;  // of its sum of squares
    int t;             // its offset from the centre's column
    int row;           // its offset from the centre's row, plus PolarTable::kReach
    double theta;
    bool shown;  // whether the mask lets it be written
};

// The two gratings' levels down a column, worked out before its points
// (fast_sine.h); where they leave a row, the x87 as the rule's own steps.
struct PhiColumn {
    fastsine::ColumnSines first, second;
};

// What prepare gives a rule for column x: the rows' slots, θ and whether
// each is shown.
struct ColumnAt {
    int t;
    const double* thetas;  // by row
    std::span<const bool> admitted;
    const PolarTable& table;

    // The slot of row y where its point is off the centre and shown, else 0.
    std::size_t shownSlot(int y) const {
        const auto s = static_cast<std::size_t>(table.slot(t, y - PolarTable::kReach));
        return admitted[s] ? s : 0;
    }
};

constexpr int kRows = kLast + 1;

// The column as ColumnSines takes it, and whether row y asks for a sine:
// where its point is off the centre and shown.
fastsine::ColumnSines::Column columnOf(const ColumnAt& at) { return {at.t, -kCentre, kRows, at.thetas}; }
auto askedOf(const ColumnAt& at) {
    return [&at](int y) { return at.shownSlot(y) != 0; };
}

// The level of grating g at a point from its term per slot, as sineLevel,
// the fast path's where it has one. The term is fetched only for the x87's
// sine: where the column has the level, it was there without a fault.
std::int32_t levelAt(const fastsine::ColumnSines& levels, const PointAt& p, const Grating& g,
                     const SlotTerms& terms, int scale) {
    return levels.level(p.row,
                        [&] { return levelValue(Sin(sineArgument(g, terms.get(p.slot), p.theta)), scale); });
}

// Each rule is one class: its constructor works out the terms that depend
// on less than the point, prepare(column) the levels of a column's shown
// points that the fast path decides, and shade(point) gives the colour from
// them, raising the first fault in the order the rule meets them. A point
// the mask leaves unwritten gets only the steps that can fault. A shown
// point's term is fetched only where the x87 takes its sine: where the
// column has the level, the term was there without a fault.

// The colour classification: both gratings' logarithmic terms per slot.
class ColourClassification {
public:
    ColourClassification(Scratch& scratch, const PhiParams& params)
        : g1_(params.g1),
          g2_(params.g2),
          first_(scratch, g1_, &logarithmicTerm, fastsine::TermKind::LogRadiusOverA),
          second_(scratch, g2_, &logarithmicTerm, fastsine::TermKind::LogRadiusOverA) {}

    void prepare(const ColumnAt& at, PhiColumn& column) const {
        column.first.levels(columnOf(at), first_.fast(), askedOf(at), g1_.n, 1000);
        column.second.levels(columnOf(at), second_.fast(), askedOf(at), g2_.n, 1000);
    }

    Colour shade(const PointAt& p, const PhiColumn& column) const {
        if (!p.shown) {
            first_.check(p.slot);
            second_.check(p.slot);
            return 0;
        }
        const std::int32_t level1 = levelAt(column.first, p, g1_, first_, 1000);
        return phi::classifiedLevels(level1, levelAt(column.second, p, g2_, second_, 1000));
    }

    // The colour at row y where the fast path answers both levels (the
    // point is then shown and off the centre).
    static bool fastColour(const PhiColumn& column, int y, Colour& colour) {
        const int first = column.first.answer(y), second = column.second.answer(y);
        if ((first | second) < 0) return false;
        colour = phi::classifiedLevels(first, second);
        return true;
    }

private:
    Grating g1_, g2_;
    SlotTerms first_, second_;
};

// The Archimedean sum: r / a1 and −r / a2 per slot.
class ArchimedeanSum {
public:
    ArchimedeanSum(Scratch& scratch, const PhiParams& params)
        : g1_(params.g1),
          g2_(params.g2),
          first_(scratch, g1_, &phi::firstSumTerm, fastsine::TermKind::RadiusOverA),
          // Div(−r, a) is −(r / a) rounded: rounding is symmetric about 0.
          second_(scratch, g2_, &phi::secondSumTerm, fastsine::TermKind::RadiusOverA, -1) {}

    void prepare(const ColumnAt& at, PhiColumn& column) const {
        column.first.levels(columnOf(at), first_.fast(), askedOf(at), g1_.n, 127);
        column.second.levels(columnOf(at), second_.fast(), askedOf(at), g2_.n, 127);
    }

    Colour shade(const PointAt& p, const PhiColumn& column) const {
        if (!p.shown) {
            first_.check(p.slot);
            second_.check(p.slot);
            return 0;
        }
        const std::int32_t level1 = levelAt(column.first, p, g1_, first_, 127);
        return add32(level1, levelAt(column.second, p, g2_, second_, 127));
    }

    static bool fastColour(const PhiColumn& column, int y, Colour& colour) {
        const int first = column.first.answer(y), second = column.second.answer(y);
        if ((first | second) < 0) return false;
        colour = add32(first, second);
        return true;
    }

private:
    Grating g1_, g2_;
    SlotTerms first_, second_;
};

// The sector sawtooth: σ per shifted angle, grating 2's logarithmic term per
// slot, and v per σ and half of q's range: luminance_[2 × (σ + 1001) + (q > 500)].
class SectorSawtooth {
public:
    SectorSawtooth(Scratch& scratch, const PhiParams& params);

    void prepare(const ColumnAt& at, PhiColumn& column) const {
        column.second.levels(columnOf(at), second_.fast(), askedOf(at), g2_.n, 1001);
    }

    Colour shade(const PointAt& p, const PhiColumn& column) const {
        const std::int32_t phase = angles_.column(p.t)[p.row] - angles_.least;
        const std::int32_t sigma = phases_.get(static_cast<std::size_t>(phase));
        if (!p.shown) second_.check(p.slot);              // a shown point's, with its level
        const std::int32_t offset = sigma + kPhaseReach;  // 0 … 2002
        const auto at = static_cast<std::size_t>(offset);
        if (!p.shown && regionFree_[at]) {
            luminance_.get(2 * at);
            return 0;
        }
        const std::int32_t q = levelAt(column.second, p, g2_, second_, 1001);
        return gray(luminance_.get(2 * at + (q > 500 ? 1 : 0)));
    }

    // Every point takes its phase and luminance: none is shaded from the
    // level alone.
    static bool fastColour(const PhiColumn&, int, Colour&) { return false; }

private:
    Grating g2_;
    const ShiftedAngles& angles_;
    CapturedTerms<std::int32_t> phases_;
    SlotTerms second_;
    CapturedTerms<std::int32_t> luminance_;
    std::span<bool> regionFree_;  // σ whose luminance faults alike in both regions
};

SectorSawtooth::SectorSawtooth(Scratch& scratch, const PhiParams& params)
    : g2_(params.g2), angles_(ShiftedAngles::get()) {
    const Captured<std::int64_t> period = capture([&] { return phi::sawtoothPeriod(params.g1.n); });
    phases_ = captureEach(scratch, angles_.greatest - angles_.least + 1,
                          [&](int i) { return phi::phaseOf(angles_.least + i, period.get()); });
    second_ = SlotTerms(scratch, g2_, &logarithmicTerm, fastsine::TermKind::LogRadiusOverA);
    luminance_ = captureEach(scratch, 2 * (2 * kPhaseReach + 1), [&](int i) {
        return sawtoothLuminance(params.regions, i / 2 - kPhaseReach, i % 2 == 0 ? 0 : 1001);
    });
    regionFree_ = scratch.take<bool>(2 * kPhaseReach + 1);
    for (std::size_t i = 0; i < regionFree_.size(); ++i) {
        regionFree_[i] = luminance_.fault(2 * i) == luminance_.fault(2 * i + 1);
    }
}

// The mask per sum of squares.
std::span<const bool> admittedSlots(Scratch& scratch, const PhiMask& mask, RegionMask regionMask) {
    const PolarTable& table = PolarTable::get();
    const std::span<bool> admitted = scratch.take<bool>(static_cast<std::size_t>(table.slotCount()));
    for (std::size_t s = 0; s < admitted.size(); ++s) {
        admitted[s] = phiMaskAdmits(mask, regionMask, table.squares(static_cast<int>(s)));
    }
    return admitted;
}

// The pass by one rule: shaded in bulk, committed in walk order with the
// mask consulted at commit, as the point-by-point draw does after shading.
template <class Rule>
void runPass(Picture& picture, const PhiParams& params, Scratch& scratch, std::span<const bool> admitted) {
    const PolarTable& table = PolarTable::get();
    const Rule rule(scratch, params);
    BulkPass<Colour> pass(kLast + 1, scratch);
    const auto prepare = [&](int x, PhiColumn& column) {
        const int t = x - kCentre;
        rule.prepare({t, table.thetaColumn(t), admitted, table}, column);
    };
    const auto point = [&](const PhiColumn& column, int x, int y) -> Colour {
        const int t = x - kCentre, u = y - kCentre, row = u + PolarTable::kReach;
        const std::int32_t slot = table.slot(t, u);
        if (slot == 0) return 0;  // the centre
        const auto s = static_cast<std::size_t>(slot);
        return rule.shade({s, t, row, table.thetaColumn(t)[row], admitted[s]}, column);
    };
    pass.shadeColumns<PhiColumn>(prepare, [&](const PhiColumn& column, int x, Colour* cells, int& y) {
        for (; y <= kLast; ++y) {
            Colour colour = 0;
            cells[y] = Rule::fastColour(column, y, colour) ? colour : point(column, x, y);
        }
    });
    pass.commit(
        picture.access(), picture,
        [&](int x, int y) {
            return admitted[static_cast<std::size_t>(table.slot(x - kCentre, y - kCentre))];
        },
        [](Colour colour) { return colour; });
}

}  // namespace

// Faults: the radial terms' faults (a = 0, a < 0, k = 0) depend only on the
// parameters (render/grating.h; −r / a faults as r / a does); a zero period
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
    const std::span<const bool> admitted = admittedSlots(scratch, params.mask, drawing.regionMask);
    Picture& picture = drawing.picture;
    // The rule as phiShade chooses it.
    if (type == SpiralType::Archimedean) {
        runPass<ArchimedeanSum>(picture, params, scratch, admitted);
    } else if (params.phi1Zero) {
        runPass<SectorSawtooth>(picture, params, scratch, admitted);
    } else {
        runPass<ColourClassification>(picture, params, scratch, admitted);
    }
    picture.access().convertTo24Bit();
}

}  // namespace kestrune
