// Where a grid's polar terms come from (grid.h), as a draw's shader asks for
// them: chunk by chunk of a sample column, each grating's answers from the
// fast path (fast_sine.h: a level, a light/dark decision or a band, each
// decided exactly as the x87 would, or left undecided), the rows' θ and
// shifted angles, and for a row the fast path leaves, its point and each
// grating's term on the x87.
//
// On the integral grid (the window's) they come from the polar table
// (polar_table.h): θ and the sawtooth's shifted angle by offset, the fast
// path's radial terms per quadrant and the x87's per sum of squares
// (slot_terms.h). On every other grid from the samples' offsets: the fast
// path's θ and terms from the sampled table (sampled_polar.h), the x87's
// worked out at the sample (polarPoint).
//
// A grating's term faults at every point off the centre or at none
// (grating.h): a draw raises it at its first point, before the pass.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "render/fastpath/fast_sine.h"
#include "render/grid/grid.h"
#include "render/grid/polar_table.h"
#include "render/grid/sampled_polar.h"
#include "render/grid/shifted_angles.h"
#include "render/grid/slot_terms.h"
#include "render/numeric/grating.h"
#include "render/pass/workspace.h"

namespace kestrune {

// A grating's radial term as its rule forms it: the rule's own steps on the
// x87 (logarithmicTerm, archimedeanTerm, …), and how the fast path works it
// out from r: its kind, and the sign of its factor (−1 for −r / a).
struct TermRule {
    using X87Term = Ext (*)(const Grating&, double);
    X87Term x87;
    fastsine::TermKind kind;
    double sign = 1;
};

// The rules' two radial terms: Ln(r / a) × (1 / k), the logarithmic
// spirals', and r / a.
inline constexpr TermRule kLogarithmicRule{&logarithmicTerm, fastsine::TermKind::LogRadiusOverA};
inline constexpr TermRule kRatioRule{&archimedeanTerm, fastsine::TermKind::RadiusOverA};

// What a rule asks of one grating's sine at a row: its level on a scale
// (mirrored or not), whether it is light, or its level's band.
using Ask = fastsine::SampledAsk;

// A sample as the x87 takes it: its column and row, θ, and on the integral
// grid the slot of its sum of squares (polar_table.h), by which its terms
// are found, elsewhere r, from which they are worked out.
struct SamplePoint {
    int j, k;
    double r;  // on the integral grid not looked up (NaN): no term needs it
    double theta;
    std::int32_t slot;  // −1 off the integral grid

    // The centre, which no rule shades.
    bool centre() const { return slot == 0 || (slot < 0 && r == 0); }
};

// A row the fast path was not asked about: its rule runs on the x87.
inline constexpr std::int16_t kNotAsked = -2;
// Both gratings' codes of a row not asked (fastsine::quadrantCodes).
inline constexpr std::uint8_t kNotAskedCode =
    fastsine::kCodeUndecided | fastsine::kFirstUndecided | fastsine::kSecondUndecided;

// Round(value) in 32 bits for a level the fast path left (answer), counted
// as a fallback where it was undecided, an exact tie among them. No
// extended value lives across the count's call, so none leaves the FPU's
// registers for the stack.
inline std::int32_t fallbackLevel(Ext value, std::int16_t answer) {
    const Ext nearest = x87::frndint(value);  // Round's
    const bool tie = std::fabs(value - nearest) == 0.5L;
    const std::int32_t level = low32(integerOf(nearest));
    if (answer == fastsine::kUndecided) fastsine::countFallback(tie);
    return level;
}

// Whether Sin(x) + 1 ≥ 1 from sum = Sin(x) + 1 for a decision the fast path
// left, counted as fallbackLevel counts (a tie where sum is 1).
inline bool fallbackLight(Ext sum, bool undecided) {
    const bool light = sum >= 1, tie = sum == 1;
    if (undecided) fastsine::countFallback(tie);
    return light;
}

// The rows of sample column j less the centre's sample, which no rule
// shades.
inline fastsine::Runs offCentre(const Grid& grid, int j, const fastsine::Runs& rows) {
    if (j == grid.centreSample()) return rows.without(grid.centreSample());
    return rows;
}

class PolarTerms {
public:
    static constexpr int kGratings = 2;
    // The rows a chunk holds at most, padded to whole vectors: a column of
    // the window's grid (513), or 512 rows of another.
    static constexpr int kChunkRows = fastsine::ColumnSines::kRows;

    // The terms of one or two gratings by their rules. reach, where not
    // null, gives per |t| of the integral grid the greatest |u| a shader
    // asks the fast path about (−1 for none): its terms are worked out
    // only that far.
    PolarTerms(Scratch& scratch, const Grid& grid, std::span<const Grating> gratings,
               std::span<const TermRule> rules, const std::int16_t* reach = nullptr);
    PolarTerms(const PolarTerms&) = delete;
    PolarTerms& operator=(const PolarTerms&) = delete;
    ~PolarTerms();

    const Grid& grid() const { return grid_; }
    // Whether the fast path answers (the path is not the x87's).
    bool fast() const { return path_ != fastsine::Path::X87; }

    // The grid's shaded rows of a column, first … end − 1, are asked for
    // in chunks of these many rows: a whole column on the integral grid.
    int chunkRows() const;

    // Rows from … from + count − 1 of sample column j, as the fast path
    // takes them (times sign, ±1: the k-based draw's second pass asks for
    // the first pass's terms negated): laid out for it on a grid that does
    // not read them in place.
    class Chunk {
    public:
        int j = 0, from = 0, count = 0;
        double sign = 1;

    private:
        friend class PolarTerms;
        bool laid = false;
        SampledPolar::Chunk rows;
    };
    // Chunk at rows from … from + count − 1 of column j (count ≤ kChunkRows).
    void begin(Chunk& chunk, int j, int from, int count, double sign = 1) const;

    // Grating g's answers for the chunk's rows in asked (in order, apart,
    // off the centre) into out[row − from], kNotAsked in the others; the
    // rows' θ into thetas[row − from] where given (not on the integral grid,
    // whose θ thetaOf gives). Every row kNotAsked on the x87's path.
    void answers(const Chunk& chunk, int g, const Ask& ask, const fastsine::Runs& asked, std::int16_t* out,
                 double* thetas = nullptr) const;
    // Both gratings' codes (fastsine::quadrantCodes) for the rows in asked
    // into out[row − from], kNotAskedCode in the others.
    void codes(const Chunk& chunk, const fastsine::Runs& asked, std::uint8_t* out) const;
    // On the integral grid, where the fast path can work out the codes of a
    // whole pass at once (a column t with its mirror −t, each grating's n
    // within fastsine::kMirroredMost): every column's, by column (rows a
    // column), into scratch; else empty, the pass asking column by column.
    std::span<const std::uint8_t> everyColumnsCodes(Scratch& scratch, double sign) const;

    // The sawtooth's shifted angle A of the chunk's rows in asked, by row −
    // from: on the integral grid the table's own column, exactly; on
    // another worked out into room from the fast θ (thetas as answers gave
    // them), 0 where it lies too near a rounding boundary to decide and in
    // the rows not asked (every A is at least 27000).
    const std::uint16_t* shiftedAngles(const Chunk& chunk, const fastsine::Runs& asked, const double* thetas,
                                       std::uint16_t* room) const;
    // The least and greatest shifted angle a sample of the grid can have.
    std::array<std::int32_t, 2> shiftedRange() const;

    // Sample (j, k) on the x87: from the table on the integral grid, else
    // by polarPoint.
    SamplePoint point(int j, int k) const {
        if (!table_) {
            const GridPoint p = grid_.point(j, k);
            return {j, k, p.r, p.theta, -1};
        }
        const int t = j - centre_, u = k - centre_;
        return {j, k, NAN, table_->thetaColumn(t)[u + PolarTable::kReach], table_->slot(t, u)};
    }
    // Grating g's term at the sample on the x87 (the first pass's; its
    // fault raised).
    Ext term(int g, const SamplePoint& p) const {
        const auto at = static_cast<std::size_t>(g);
        if (!table_) return rule_[at].x87(grating_[at], p.r);
        return slots_[at].get(static_cast<std::size_t>(p.slot));
    }
    // A on the x87 at the sample: the table's on the integral grid.
    std::int64_t shiftedAngleAt(const SamplePoint& p) const {
        if (!table_) return shiftedAngle(p.theta);
        return angles_->column(p.j - centre_)[p.k - centre_ + PolarTable::kReach];
    }

private:
    fastsine::QuadrantRows quadrantRows(int g, int j, double sign) const;
    void askLaid(const Chunk& chunk, int g, const Ask& ask, const fastsine::Runs& asked,
                 std::int16_t* out) const;
    void codesInPlace(const Chunk& chunk, const fastsine::Runs& asked, std::uint8_t* out) const;
    void askInPlace(const Chunk& chunk, int g, const Ask& ask, const fastsine::Runs& asked, std::int16_t* out,
                    double* thetas) const;
    SampledPolar::Askings askings(double sign) const;

    const Grid& grid_;
    fastsine::Path path_;
    double margin_;
    int gratings_;
    std::array<Grating, kGratings> grating_{};
    std::array<TermRule, kGratings> rule_{};
    // On the integral grid: the polar table, the centre's offset, the rows
    // of a column, and each grating's terms per quadrant and per slot.
    const PolarTable* table_ = nullptr;
    const ShiftedAngles* angles_ = nullptr;
    int centre_ = 0;
    int rows_ = 0;
    std::array<SlotTerms, kGratings> slots_;
    std::unique_ptr<SampledPolar> sampled_;  // on every other
};

}  // namespace kestrune
