// θ and the radial terms of a figure's samples as the fast path takes them
// (fast_sine_budget.h states their slack from the x87's): the sines'
// arguments of the draws on every grid but the window's (polar_terms.h).
// Where the fast path leaves a sample to the x87, the draw works out its r,
// θ and terms on the x87 then.
//
// A sample's terms depend on |t| and |u| alone, and the fine grid's column
// and row offsets are the same numbers (about the same centre); where N × S
// is a multiple of 512 they come in ± pairs, so the distinct |offsets|
// number about half of them and the distinct (|t|, |u|) a quarter of the
// samples. While their table stays small (kTableSide), α and the terms are
// worked out once per distinct pair, up front on the draw pool, and a
// column's samples only look them up; otherwise column by column.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/fastpath/fast_sine.h"
#include "render/pass/mapped_block.h"

namespace kestrune {

class SampledPolar {
public:
    static constexpr int kGratings = 2;
    static constexpr int kRows = 512;  // rows a chunk holds at most
    static constexpr int kTableSide = 1100;

    // How a grating's term comes from r: kind RadiusOverA (factor ±1) or
    // LogRadiusOverA (factor 1 / k rounded), with its a.
    struct Term {
        fastsine::TermKind kind;
        double a;
        double factor;

        // The slack of a term hi as the kernels give it (fast_sine_budget.h).
        double slackOf(double hi) const {
            if (kind == fastsine::TermKind::LogRadiusOverA)
                return (std::fabs(hi) + std::fabs(factor)) * fastsine::kSampleLogTermSlack;
            return std::fabs(hi) * fastsine::kSampleRatioTermSlack;
        }
    };

    // How a pass asks for a grating's terms: times sign (±1, exact), with
    // the slack of its angle, |n| × kAngleSlack, added to the term's.
    struct Asking {
        double sign = 1;
        double angleSlack = 0;
    };
    using Askings = std::array<Asking, kGratings>;

    // A chunk of a column: each row's θ, and each grating's term and its
    // slack as the pass asks for them, laid out for ColumnSines: padded to
    // whole vectors, the term NaN there and at the centre (no sine).
    struct Chunk {
        alignas(32) std::array<double, kRows + 4> theta;
        alignas(32) std::array<std::array<double, kRows + 4>, kGratings> hi, slack;
        int asked = 0;  // the rows with a term

        fastsine::ColumnSines::Laid laid(std::size_t g) const {
            return {hi[g].data(), slack[g].data(), theta.data(), asked};
        }
    };

    // offsets: the fine grid's (sampleOffset), for columns and rows alike.
    SampledPolar(const std::vector<double>& offsets, const std::vector<Term>& terms);

    // Rows from … from + count − 1 (count ≤ kRows) of sample column j into
    // chunk; nothing where the path is the x87's.
    void fill(int j, int from, int count, const Askings& askings, Chunk& chunk) const;

    // Whether the table is in use (for tests).
    bool tabled() const { return table_.size() != 0; }

    // Whether a column's rows can be read from the table in place: the
    // table is in use, the rows' |u| indices mirror about a centre row
    // (fastsine::SampledColumn) and the rows are whole vectors.
    bool inPlace() const { return tabled() && mirrored_; }
    // Column j's θ and grating g's terms as a pass asks for them (n its
    // spiral count), read in place; only where inPlace().
    fastsine::SampledColumn column(int j) const;
    fastsine::SampledTerm term(int j, std::size_t g, const Asking& asking, std::int32_t n) const;

private:
    double* tableAt(std::size_t at) const { return reinterpret_cast<double*>(table_.data()) + at; }
    // Row i of the table: the bases' values; and α, for magnitude i as |t|.
    const double* basesRow(std::size_t i) const { return tableAt(i * side_ * bases_.size()); }
    const double* alphaRow(std::size_t i) const;
    void build(fastsine::Path path);
    void findMirror(const std::vector<double>& offsets);
    void compute(fastsine::Path path, int j, int from, int count, const Askings& askings, Chunk& chunk) const;
    void lookUp(int j, int from, int count, const Askings& askings, Chunk& chunk) const;

    std::vector<double> offsets_;  // padded with whole vectors of 1
    std::vector<Term> terms_;
    // The table's radial blocks, one per distinct (kind, a): r / a or
    // ln(r / a) (factor 1); grating g's term is its block's value × its
    // factor, as the kernels round it.
    std::vector<Term> bases_;
    std::vector<std::size_t> baseOf_;
    std::vector<double> magnitudes_;  // distinct |offsets|, ascending, padded
    std::vector<std::size_t> magnitudeAt_;
    std::size_t side_ = 0;        // padded count of magnitudes
    int centre_ = 0, shift_ = 0;  // the mirror of the rows' |u| indices
    bool mirrored_ = false;
    // Per entry each base's value (a term's slack follows from its hi
    // alone); mapped on its own, in huge pages where the system has them.
    MappedBlock table_;
    // α per entry: fixed for a grid, as the window's polar table is, so the
    // last grid's are kept for the next figure on the same grid.
    struct Angles;
    std::shared_ptr<const Angles> angles_;
};

}  // namespace kestrune
