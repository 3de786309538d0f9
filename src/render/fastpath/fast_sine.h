// The draws' sines in SIMD double precision, where that decides exactly
// what the x87 would.
//
// A draw needs of a sine only an answer (fast_sine_rows.h defines the
// words: an answer is a level, a light or a band; a code holds two
// gratings' lights), and far from a rounding boundary any sine accurate to
// 10⁻¹² gives the x87's. So the fast path answers in doubles, with a bound
// on its distance from the x87's, and only where the answer lies farther
// than a margin from a boundary; every other point, and every point whose
// |x| is not below kReach or is not a number, takes the x87 path exactly as
// before. The bound, step by step, and each slack and margin it proves:
// fast_sine_budget.h. The kernels, one table per instruction set:
// fast_sine_kernels.h.
//
// Preconditions stated below are checked by assertions in debug builds.
#pragma once

#include <cassert>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>

#include "render/fastpath/fast_sine_budget.h"
#include "render/fastpath/fast_sine_rows.h"
#include "render/numeric/numeric.h"

namespace kestrune::fastsine {

// Which code takes the sines: the x87 for every point (as before the fast
// path), or the fast path on SSE2 or on AVX2 with FMA.
enum class Path { X87, Baseline, Avx2 };

// AVX2 with FMA where the CPU has them, else the baseline.
Path bestPath();
// The path the draws take; bestPath() unless usePath chose another.
Path path();
void usePath(Path path);

// The margin the draws use: kMargin, unless a test chose another.
double margin();
namespace testing {
void setMargin(double margin);
}

// Since the process started: the sines the fast path was asked for, those
// it left to the x87 (fallbacks) and, among these, the exact ties (the
// x87's level exactly on the boundary, as at x = 0).
struct Tally {
    std::uint64_t points;
    std::uint64_t fallbacks;
    std::uint64_t ties;
};
Tally tally();

// ---- The kernels' entry points ------------------------------------------
//
// Each takes a fast path (not X87) and a margin of at least 0 (the lane's
// own grows with its slack), and writes one answer (or code) per row asked,
// kUndecided (or the undecided bits) where it leaves the row to the x87.
// A scale is one the draws use, 1 … 1001 (the bound holds for those).

// Rows of given terms or terms from each row's radius (ArgumentRows), count
// a multiple of 4: levels on scale, mirrored or not, into out[i]; values,
// where not null, receives each level before rounding. lights: each row's
// light.
void levels(Path path, const ArgumentRows& rows, int count, int scale, bool mirrored, double margin,
            std::int16_t* out, double* values = nullptr);
void lights(Path path, const ArgumentRows& rows, int count, double margin, std::int16_t* out);

// The same for the rows from … to − 1 (0 ≤ from ≤ to ≤ rows.rows, any
// rows) of a column whose terms come from a quadrant, out and values
// indexed by row; the argument is formed and reduced in plain doubles
// (kPlainArgumentSlack).
void quadrantLevels(Path path, const QuadrantRows& rows, int from, int to, int scale, bool mirrored,
                    double margin, std::int16_t* out, double* values = nullptr);
void quadrantLights(Path path, const QuadrantRows& rows, int from, int to, double margin, std::int16_t* out);
// The bands (LevelBands, scale not mirrored) of such rows: out[i] the least
// level of row i's band; values, where not null, receives the angle d_i of
// its nearest boundary (for tests).
void quadrantBands(Path path, const QuadrantRows& rows, int from, int to, const LevelBands& bands, int scale,
                   double margin, std::int16_t* out, double* values = nullptr);
// Two gratings' codes down the same rows (first and second alike but for
// hi, slack, sign and n), each light decided exactly as quadrantLights
// decides it.
void quadrantCodes(Path path, const QuadrantRows& first, const QuadrantRows& second, int from, int to,
                   double margin, std::uint8_t* out);
// quadrantCodes down the rows of a column t ≠ 0 of the polar grid, which
// also gives each row's code at the mirrored point (−t, −u), row i's into
// mirrored[reflect − i] (reflect − (to − 1) ≥ 0), from the same reduced
// angles (fast_sine_budget.h, a column's mirror); |n| of both up to
// kMirroredMost. The margins, here and at the mirrored points, are each
// grating's for the whole run: those of a slack above every lane's (from
// the run's largest |T|, term slack and |θ|), so a row is decided only
// where its own lane's margin would decide it, as quadrantCodes does, and
// is left to the x87 a little more often.
void quadrantCodesMirrored(Path path, const QuadrantRows& first, const QuadrantRows& second, int from, int to,
                           double margin, std::uint8_t* out, std::uint8_t* mirrored, int reflect);

// The codes for the rows from … to − 1 (to − from a multiple of 4) of a
// column of samples read from a table row in place, into out[0 …].
void sampledCodes(Path path, const SampledColumn& column, const SampledTerm& first, const SampledTerm& second,
                  int from, int to, double margin, std::uint8_t* out);
// One grating's answers to ask (a level, a light or a band, each decided as
// the quadrant kernels decide it) for the rows from … to − 1 (to − from a
// multiple of 4) of such a column, into out[0 …]; thetas, where not null,
// receives each row's θ.
void sampledAnswers(Path path, const SampledColumn& column, const SampledTerm& term, const SampledAsk& ask,
                    int from, int to, double margin, std::int16_t* out, double* thetas = nullptr);

// An x87 term split exactly: hi + lo (an extended value has 64
// significant bits), slack 0.
inline TermParts partsOf(Ext term) {
    const auto hi = static_cast<double>(term);
    return {hi, static_cast<double>(term - static_cast<Ext>(hi)), 0};
}
inline constexpr TermParts kNoTerm{NAN, NAN, NAN};

// The radial terms of count rows (a multiple of 4) as the kernels work
// them out (for tests): hi[i] and slack[i].
void terms(Path path, const ArgumentRows& rows, int count, double* hi, double* slack);

// A point's radial term depends on |t| and |u| alone: the terms of a
// quadrant, |t| and |u| up to 256, by |t| × kQuadrantSide + |u|.
inline constexpr int kQuadrantSide = 260;  // whole vectors
inline constexpr int kQuadrantColumns = 257;

// Column |t| of a quadrant's terms as the kernels work them out from the
// radius (kind, a and factor as ArgumentRows has them): hi and slack for
// |u| = fromU … toU − 1, both multiples of 4.
void quadrantColumn(Path path, TermKind kind, double a, double factor, int t, int fromU, double* hi,
                    double* slack, int toU = kQuadrantSide);

// Column t of samples of a figure at any size as the kernels work them out
// (count a multiple of 4; their slack in fast_sine_budget.h): the terms' hi
// and slack (SampleRows); α = atan(|u| / |t|) of each row (of no use where
// t = 0, whose θ are the stored constants).
void sampleTerms(Path path, const SampleRows& rows, int count, double* hi, double* slack);
void sampleAngles(Path path, double t, const double* us, int count, double* alpha);

// A grating's radial terms as the fast path takes them: a quadrant's, times
// sign; or none (a term that faults: no sine is asked). Where slack is null,
// hi holds a quadrant's logarithms ln(r / a) and sign is the factor ±(1 / k)
// that scales them (QuadrantRows), read alike by every quadrant kernel.
struct RadialTerm {
    const double* hi = nullptr;
    const double* slack = nullptr;
    double sign = 1;
    bool none = true;
};

// Counting, for ColumnSines.
void countPoints(int points);
void countFallback(bool tie);

// The x87's side of a row the fast path leaves: a call that gives its sine
// Sin(x), or its value before rounding, ((±Sin(x) + 1) / 2) × scale.
template <class F>
concept X87Sine = std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, Ext>;
// A row's terms as the caller gives them: term(y) the parts of row y's
// (kNoTerm where it needs no sine from here).
template <class F>
concept RowTerms = std::invocable<F&, int> && std::convertible_to<std::invoke_result_t<F&, int>, TermParts>;

// A grating's light from its part of a row's code (its undecided bits and
// its light bit), or from the x87's sine where the code leaves it
// undecided, counted as ColumnSines::light counts it.
template <X87Sine Sine>
bool decodedLight(std::uint8_t code, std::uint8_t undecided, std::uint8_t lightBit, Sine&& sine) {
    if ((code & undecided) == 0) return (code & lightBit) != 0;
    const Ext sum = sine() + 1;
    countFallback(sum == 1);
    return sum >= 1;
}

// The rows of a column asked for a sine: up to kMost runs from[i] … to[i] − 1,
// in order and apart.
struct Runs {
    static constexpr int kMost = 4;
    int count = 0;
    int from[kMost] = {};
    int to[kMost] = {};

    // The rows from … to − 1 as one run (none if empty).
    static Runs of(int first, int end) {
        Runs runs;
        runs.add(first, end);
        return runs;
    }
    // The rows from … to − 1 after the runs so far (none if empty), fewer
    // than kMost so far.
    void add(int first, int end) {
        if (first >= end) return;
        assert(count < kMost && (count == 0 || to[count - 1] < first));
        from[count] = first;
        to[count] = end;
        ++count;
    }
    // These runs within the rows first … end − 1.
    Runs within(int first, int end) const {
        Runs inside;
        for (int i = 0; i < count; ++i)
            inside.add(from[i] > first ? from[i] : first, to[i] < end ? to[i] : end);
        return inside;
    }
    // These runs less row y.
    Runs without(int y) const {
        Runs less;
        for (int i = 0; i < count; ++i) {
            const bool inside = from[i] <= y && y < to[i];
            less.add(from[i], inside ? y : to[i]);
            if (inside) less.add(y + 1, to[i]);
        }
        return less;
    }
};

// One grating's sines down a column of a pass, worked out before its
// points: an answer per row (a level, a light or a band), or none where the
// fast path leaves the row to the x87.
class ColumnSines {
public:
    static constexpr int kRows = 516;  // a column of 513, rounded up to whole vectors

    // A column of the grid: its offset t from the centre's, that of its
    // first row, its rows and their θ.
    struct Column {
        int t;
        int firstU;
        int rows;
        const double* thetas;
    };

    // The arguments of the rows 0 … rows − 1: row y's point lies at (t,
    // firstU + y) off the grid's centre, its θ is thetas[y] and its radial
    // term as term says; the rows in asked need a sine from here (their
    // points are shaded); n is the grating's spiral count.
    void levels(const Column& at, const RadialTerm& term, const Runs& asked, std::int32_t n, int scale,
                bool mirrored = false) {
        const double m = margin();
        ask(at, term, asked, n, [&](const QuadrantRows& rows, int from, int to) {
            quadrantLevels(path_, rows, from, to, scale, mirrored, m, out_);
        });
    }
    void lights(const Column& at, const RadialTerm& term, const Runs& asked, std::int32_t n) {
        const double m = margin();
        ask(at, term, asked, n, [&](const QuadrantRows& rows, int from, int to) {
            quadrantLights(path_, rows, from, to, m, out_);
        });
    }

    // For the rows in asked, on which side of each of the bands' boundaries
    // the level on scale lies: answer(y) is then the least level of its
    // band, which lies on the same sides of every boundary as the level.
    void bands(const Column& at, const RadialTerm& term, const Runs& asked, std::int32_t n,
               const LevelBands& bands, int scale) {
        const double m = margin();
        ask(at, term, asked, n, [&](const QuadrantRows& rows, int from, int to) {
            quadrantBands(path_, rows, from, to, bands, scale, m, out_);
        });
    }

    // The same with asked(y) saying whether row y needs a sine from here.
    template <class Asked>
    requires std::predicate<Asked&, int>
    void levels(const Column& at, const RadialTerm& term, Asked&& asked, std::int32_t n, int scale,
                bool mirrored = false) {
        const double m = margin();
        askWhere(at, term, asked, n, [&](const QuadrantRows& rows, int from, int to) {
            quadrantLevels(path_, rows, from, to, scale, mirrored, m, out_);
        });
    }
    template <class Asked>
    requires std::predicate<Asked&, int>
    void lights(const Column& at, const RadialTerm& term, Asked&& asked, std::int32_t n) {
        const double m = margin();
        askWhere(at, term, asked, n, [&](const QuadrantRows& rows, int from, int to) {
            quadrantLights(path_, rows, from, to, m, out_);
        });
    }

    // The same with the rows' terms given: term(y) is row y's (kNoTerm
    // where it needs no sine from here), thetas[y] its θ.
    template <RowTerms Term>
    void levels(int rows, Term&& term, const double* thetas, std::int32_t n, int scale,
                bool mirrored = false) {
        const int count = gatherGiven(rows, term, thetas, n);
        if (count < 0) return;
        fastsine::levels(path_, rows_, count, scale, mirrored, margin(), out_);
        markNotAsked(rows);
    }
    template <RowTerms Term>
    void lights(int rows, Term&& term, const double* thetas, std::int32_t n) {
        const int count = gatherGiven(rows, term, thetas, n);
        if (count < 0) return;
        fastsine::lights(path_, rows_, count, margin(), out_);
        markNotAsked(rows);
    }

    // The same with the rows' terms laid out by the caller, read in place:
    // hi[y] (NaN where row y needs no sine from here), slack[y] and
    // thetas[y], each readable up to rows rounded up to whole vectors (hi
    // NaN there); asked, the rows whose hi is a number.
    struct Laid {
        const double* hi;
        const double* slack;
        const double* thetas;
        int asked;
    };
    void levels(int rows, const Laid& laid, std::int32_t n, int scale, bool mirrored = false) {
        if (!layOut(laid, n)) return;
        fastsine::levels(path_, rows_, (rows + 3) / 4 * 4, scale, mirrored, margin(), out_);
        markNotAsked(rows, laid.hi);
    }
    void lights(int rows, const Laid& laid, std::int32_t n) {
        if (!layOut(laid, n)) return;
        fastsine::lights(path_, rows_, (rows + 3) / 4 * 4, margin(), out_);
        markNotAsked(rows, laid.hi);
    }

    // Row y's answer where the fast path has it (a level, or 1 for light and
    // 0 for dark), else negative: level and light then take the x87.
    std::int16_t answer(int y) const { return fastAt(y); }
    // Every row's answer as answer(y) gives it, or null on the x87's path.
    const std::int16_t* answers() const { return fast_ ? out_ : nullptr; }

    // The level at row y: the fast path's, or Round(value()) with value()
    // the x87's ((±Sin(x) + 1) / 2) × scale.
    template <X87Sine Value>
    std::int32_t level(int y, Value&& value) const {
        const std::int16_t fast = fastAt(y);
        if (fast >= 0) return fast;
        const Ext v = value();
        if (fast == kUndecided) countFallback(v - std::floor(v) == 0.5L);
        return low32(Round(v));
    }

    // Whether Sin(x) + 1 ≥ 1 at row y, sine() giving the x87's Sin(x).
    template <X87Sine Sine>
    bool light(int y, Sine&& sine) const {
        const std::int16_t fast = fastAt(y);
        if (fast >= 0) return fast != 0;
        const Ext sum = sine() + 1;
        if (fast == kUndecided) countFallback(sum == 1);
        return sum >= 1;
    }

private:
    static constexpr std::int16_t kNotAsked = -2;

    std::int16_t fastAt(int y) const { return fast_ ? out_[y] : kNotAsked; }

    void markNotAsked(int rows) { markNotAsked(rows, termHi_); }
    void markNotAsked(int rows, const double* hi) {
        for (int y = 0; y < rows; ++y) {
            if (std::isnan(hi[y])) out_[y] = kNotAsked;
        }
    }

    // The kernels' rows pointed at laid's arrays (no term's lo part: zeros).
    bool layOut(const Laid& laid, std::int32_t n) {
        if (!start()) return false;
        alignas(32) static constexpr double kNoLo[kRows] = {};
        countPoints(laid.asked);
        rows_ = {TermKind::Given,        laid.hi, kNoLo, laid.slack, nullptr, laid.thetas,
                 static_cast<double>(n), 0,       0,     0,          0};
        return true;
    }

    // The rows asked of a column whose terms come from a quadrant: each run
    // through kernel(rows, from, to), the other rows marked not asked;
    // nothing where the path is the x87's.
    template <class Kernel>
    void ask(const Column& at, const RadialTerm& term, const Runs& asked, std::int32_t n, Kernel&& kernel) {
        if (!start()) return;
        const QuadrantRows rows = quadrantRows(at, term, n);
        int y = 0, count = 0;
        for (int i = 0; i < (term.none ? 0 : asked.count); ++i) {
            for (; y < asked.from[i]; ++y) out_[y] = kNotAsked;
            kernel(rows, asked.from[i], asked.to[i]);
            count += asked.to[i] - asked.from[i];
            y = asked.to[i];
        }
        for (; y < at.rows; ++y) out_[y] = kNotAsked;
        countPoints(count);
    }

    // ask with asked(y) per row: each run of asked rows through the kernel
    // as it ends.
    template <class Asked, class Kernel>
    void askWhere(const Column& at, const RadialTerm& term, Asked& asked, std::int32_t n, Kernel&& kernel) {
        if (!start()) return;
        const QuadrantRows rows = quadrantRows(at, term, n);
        int count = 0, from = -1;
        for (int y = 0; y < at.rows; ++y) {
            if (!term.none && asked(y)) {
                ++count;
                if (from < 0) from = y;
                continue;
            }
            out_[y] = kNotAsked;
            if (from >= 0) kernel(rows, from, y);
            from = -1;
        }
        if (from >= 0) kernel(rows, from, at.rows);
        countPoints(count);
    }

    // Whether the path is a fast one, noted for the answers.
    bool start() {
        path_ = path();
        fast_ = path_ != Path::X87;
        return fast_;
    }

public:
    // The kernels' rows of a column whose terms come from a quadrant.
    static QuadrantRows quadrantRows(const Column& at, const RadialTerm& term, std::int32_t n) {
        if (term.none) return {};  // no row is asked
        const std::size_t column = static_cast<std::size_t>(std::abs(at.t)) * kQuadrantSide;
        return {term.hi + column,
                term.slack ? term.slack + column : nullptr,
                at.thetas,
                term.sign,
                static_cast<double>(n),
                at.firstU,
                at.rows};
    }

private:
    template <RowTerms Term>
    int gatherGiven(int rows, Term& term, const double* thetas, std::int32_t n) {
        path_ = path();
        fast_ = path_ != Path::X87;
        if (!fast_) return -1;
        int count = 0;
        for (int y = 0; y < rows; ++y) {
            const TermParts parts = term(y);
            termHi_[y] = parts.hi;
            termLo_[y] = parts.lo;
            termSlack_[y] = parts.slack;
            theta_[y] = thetas[y];
            count += std::isnan(parts.hi) ? 0 : 1;
        }
        countPoints(count);
        const int padded = (rows + 3) / 4 * 4;
        for (int y = rows; y < padded; ++y) {
            termHi_[y] = termLo_[y] = termSlack_[y] = NAN;
            theta_[y] = 0;
        }
        rows_ = {TermKind::Given,        termHi_, termLo_, termSlack_, nullptr, theta_,
                 static_cast<double>(n), 0,       0,       0,          0};
        return padded;
    }

    Path path_ = Path::X87;
    bool fast_ = false;
    ArgumentRows rows_{};
    alignas(32) double termHi_[kRows];
    alignas(32) double termLo_[kRows];
    alignas(32) double termSlack_[kRows];
    alignas(32) double theta_[kRows];
    std::int16_t out_[kRows];
};

}  // namespace kestrune::fastsine
