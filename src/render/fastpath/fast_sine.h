// The draws' sines in SIMD double precision, where that decides exactly
// what the x87 would.
//
// A draw needs of a sine only a small integer: a level
// Round(((±Sin(x) + 1) / 2) × scale) or whether Sin(x) + 1 ≥ 1. Far from a
// rounding boundary any sine accurate to 10⁻¹² gives the x87's result, so
// the fast path computes the level in doubles with a bound on its distance
// from the x87's, and takes it only where the level lies farther than
// kMargin from a boundary (a half-integer, or 63.5 for the light/dark
// decision). Every other point, and every point whose |x| is not below
// kReach or is not a number, takes the x87 path exactly as before.
//
// The bound, step by step, for |x| < kReach = 2^20:
// - x: the x87 forms T + n × θ (T the radial term, an extended value),
//   rounding n × θ and then the sum to 64 bits: within 2^−64 × (|n × θ| +
//   |x|) of the exact sum. The kernels form the exact sum in double-double
//   instead (T split exactly, hi = T rounded to a double, lo = T − hi; n × θ
//   exactly as Dekker's product; a two-sum), within 2^−100 × (|T| + |n × θ|
//   + |x|) of it, and take slack = 2^−62 × (|n × θ| + |x|), twice the sum of
//   both, as their distance from the x87's x. In level units it is
//   halfScale × slack (the sine moves no faster than its argument): below
//   2^−40 for |n × θ| + |x| < 2^13, the arguments of the default panels,
//   and up to 2^−31 at |x| = 2^20 with n × θ as large.
// - The draws' terms are not the x87's split but worked out in doubles from
//   the point's offsets (t, u): r = √(t² + u²), the integer squares' root
//   rounded once, within 2^−53 × r of the true root, the x87's r (the
//   polar table's, rounded twice) within 2^−52.9 × r. Each term's slack,
//   its distance from the x87's, adds to x's:
//   - r / a × (±1): q = r / a rounds once more; the x87's Div once, to 64
//     bits: |T − T87| < 2^−51.4 × |T|; slack 2^−50 × |T|.
//   - Ln(r / a) × (1 / k): L = SLEEF's log q, T = L × R with R = ±1 / k
//     rounded. Against T* = ln(r / a) / k: r and q move ln q by 2^−52,
//     SLEEF's log is within 1 ULP (2^−52 × |L|; fast_sine_test checks it
//     against MPFR), R and the product round by 2^−53 each: |T − T*| <
//     2^−52 × |R| + 2^−51 × |T| (second-order terms aside). The x87's own
//     (its r, FYL2X within 2^−60 × (1 + |L|) of ln q, a model of the FPU
//     fast_sine_test checks on this CPU, and four roundings to 64 bits) is
//     below 2^−52.8 × |R| + 2^−59 × |T|. The slack is twice their sum and a
//     little more, 2^−49 × (|R| + |T|).
// - Reduction by π (fast_sine_kernel.inc): j = nearest(hi / π), y = x − jπ
//   in double-double with π in three parts; j × P1 and j × P2 are exact,
//   every sum a two-sum, so y is within 2^−80 of x − jπ; dropping y's low
//   part costs at most 2^−53 (|y| < 2).
// - SLEEF's sin on y, its faster version: 3.5 ULP by its documentation, at
//   most 3.5 × 2^−53 for a value below 1 (fast_sine_test checks it against
//   MPFR).
// - FSIN's own distance from the true sine: its reduction uses a 66-bit π,
//   so FSIN(x) ≈ sin(x × π / π66), off sin x by at most
//   |x| × 1.3 × 10⁻²¹ + 2⁻⁶⁴ — below 2^−49.3 for |x| < 2^20 (a model of the
//   FPU, which fast_sine_test checks on the running CPU against MPFR).
// - The level's arithmetic: (s + 1) × scale / 2 in doubles, 2^−53 and
//   2^−44 (a value below 1024); the x87's own, 2^−54.
// In level units, with the scale at most 1001: 500.5 × (2^−53 + 3.5 ×
// 2^−53 + 2^−49.3) + 2^−44 + 2^−54 < 2^−39.8. kMargin = 2^−30 is a thousand times
// that. Where x's slack counts, a lane's margin grows with it in the same
// proportion: margin × (1 + 2^40 × halfScale × slack), so that the margin
// stays a thousand times the lane's whole bound, and a margin of 0 is 0.
// Rows whose terms come from a quadrant (the k- and p-based draws) form x
// more cheaply, in plain doubles: p = n × θ and x = T + p each rounded once
// (2^−53 of its size, the x87's 2^−64 besides) and the reduction by π with
// j × P1 and j × P2 exact and three roundings of values below 2 (2^−50 in
// all), so their slack is 2^−52 × (|p| + |x|) + 2^−50 plus the term's; on
// the default panels a few 2^−40 level units, so the margin grows by a
// factor of a few at most and the fallbacks stay as they were.
// A level's bands (fast_sine_rows.h) need no sine either: z = ±y is the
// reduced angle with Sin(x) = sin z, and the x87's level lies past c_i
// exactly where its own z lies past β_i. Its z is within the lane's slack
// of the kernel's, and the j-th multiple of π lies j × |π − π66| from
// FSIN's (|x| × 1.3 × 10⁻²¹ < 2^−49.3); β_i is the double nearest it
// (2^−53, |β_i| < 2); z − β_i rounds by 2^−53 of itself. Between β_i and
// z the sine's slope is at least cos β_i (cos β_i − |d| on the far side,
// |d| < 2^−20 there; past that the level lies 2^−20 × halfScale × cos β_i
// away, far beyond any margin), and FSIN's rounding (2^−64) and the level's
// (2^−54) add: so the x87's level lies beyond c_i by more than rate_i × |d_i|
// less halfScale × (slack + 2^−49.3 + 2^−53) + 2^−53, the rate being a
// lower bound of halfScale × cos β_i by 1 % at least. In level units the
// bound is the levels' own, below 2^−40 plus halfScale × slack, and the
// band is taken where rate_i × |d_i| exceeds the lane's margin for every
// boundary. For the colour classification (scale 1000, cos β_i ≥ 0.247)
// the margin 2^−30 asks |d_i| > 2^−30 / rate_i, at most 2^−36.9.
// The light/dark decision needs only the sign of sin y: where
// |y| > 2 × margin / 63.5 (the lane's margin, with halfScale 63.5),
// |sin x| > 2^−36, and FSIN is within 2^−49.3 of it (the j-th multiple of π
// lies j × |π − π66| from FSIN's, which the |x| × 1.3 × 10⁻²¹ term holds).
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <span>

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

inline constexpr double kMargin = 0x1p-30;  // in level units
inline constexpr double kReach = 0x1p20;    // |x| below this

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

inline constexpr std::int16_t kUndecided = -1;

// The kernels of one path (not X87), for count arguments of rows (a
// multiple of 4). levels: out[i] = Round(((±sin x + 1) / 2) × scale)
// (− for mirrored), or kUndecided; values, where not null, receives each
// fast level before rounding. lightness: out[i] = 1 where Sin(x) + 1 ≥ 1,
// 0 where not, or kUndecided.
void levels(Path path, const ArgumentRows& rows, int count, int scale, bool mirrored, double margin,
            std::int16_t* out, double* values = nullptr);
void lightness(Path path, const ArgumentRows& rows, int count, double margin, std::int16_t* out);

// The same for the rows from … to − 1 (any rows) of a column whose terms
// come from a quadrant, out and values indexed by row; the argument is
// formed and reduced in plain doubles, its slack in fast_sine_kernel.inc.
void quadrantLevels(Path path, const QuadrantRows& rows, int from, int to, int scale, bool mirrored,
                    double margin, std::int16_t* out, double* values = nullptr);
void quadrantLightness(Path path, const QuadrantRows& rows, int from, int to, double margin,
                       std::int16_t* out);
// Two gratings' lightness down the same rows (first and second alike but
// for hi, slack, sign and n), each decided exactly as quadrantLightness
// decides it, as one code per row: 2 × light1 + light2 where both are
// decided, else kCodeUndecided with kFirstUndecided or kSecondUndecided for
// each left to the x87, and the other's bit (2 or 1) where it is light.
void quadrantCells(Path path, const QuadrantRows& first, const QuadrantRows& second, int from, int to,
                   double margin, std::uint8_t* out);
// The same codes for the rows from … to − 1 (to − from a multiple of 4) of
// a column of samples read from a table row in place, into out[0 …].
void sampledCells(Path path, const SampledColumn& column, const SampledTerm& first, const SampledTerm& second,
                  int from, int to, double margin, std::uint8_t* out);
// quadrantCells down the rows of a column t ≠ 0 of the polar grid, which
// also gives each row's code at the mirrored point (−t, −u), row i's into
// mirrored[reflect − i], from the same reduced angles: both points have the
// same radial term, and the table's θ at (−t, −u) is θ + π within
// 2^−50.6 (below), so there the argument is the x87's x + nπ within
// |n| × 2^−50.6 plus the x87's own roundings of both, and its sine is
// (−1)^n × the one here. Each mirrored decision is taken as its lane's
// would be with the slack grown by |n| × 2^−49 + 2^−60 × |x| (over the
// x87's roundings, 2^−64 × (|nθ| + |x|) at each point with |θ| < 4.72, and
// the angles' gap), and only where |x| < kReach − 4|n|, so that the
// mirrored x lies within kReach; n within ±2^16. The margins, here and at
// the mirrored points, are each grating's for the whole run: those of a
// slack above every lane's (from the run's largest |T|, term slack and
// |θ|), so a row is decided only where its own lane's margin would decide
// it, as quadrantCells does, and is left to the x87 a little more often.
// The gap: for t > 0 the x87 forms θ = A rounded to a double, A its
// extended ArcTan(u / t), and at (−t, −u) A + π₆₄ (the quotient is the
// same, exactly), rounded to 64 bits and then to a double: half an ULP of
// a value below 3π/2, 2^−51, besides 2^−62; A's rounding 2^−53 (|A| <
// π/2); π₆₄'s 2^−63: |θ' − θ − π| < 1.26 × 2^−51 = 2^−50.67.
void quadrantCellsMirrored(Path path, const QuadrantRows& first, const QuadrantRows& second, int from, int to,
                           double margin, std::uint8_t* out, std::uint8_t* mirrored, int reflect);
inline constexpr int kMirroredMost = 1 << 16;  // |n| up to this
// One grating's answers (SampledAsk: level, light/dark or band, each
// decided as the quadrant kernels decide it) for the rows from … to − 1
// (to − from a multiple of 4) of such a column, into out[0 …]; thetas,
// where not null, receives each row's θ.
void sampledAnswers(Path path, const SampledColumn& column, const SampledTerm& term, const SampledAsk& ask,
                    int from, int to, double margin, std::int16_t* out, double* thetas = nullptr);
inline constexpr std::uint8_t kCodeUndecided = 0x10;
inline constexpr std::uint8_t kFirstUndecided = 0x08;
inline constexpr std::uint8_t kSecondUndecided = 0x04;

// The bands of the levels (LevelBands, scale not mirrored) of the rows
// from … to − 1 of a quadrant's column: out[i] = the least level of row i's
// band, or kUndecided; values, where not null, receives the angle d_i of
// its nearest boundary (for tests).
void quadrantBands(Path path, const QuadrantRows& rows, int from, int to, const LevelBands& bands, int scale,
                   double margin, std::int16_t* out, double* values = nullptr);

// An x87 term split exactly: hi + lo (an extended value has 64
// significant bits), slack 0.
inline TermParts partsOf(Ext term) {
    const auto hi = static_cast<double>(term);
    return {hi, static_cast<double>(term - static_cast<Ext>(hi)), 0};
}
inline constexpr TermParts kNoTerm{NAN, NAN, NAN};

// The radial terms of count rows as the kernels work them out (for tests):
// hi[i] and slack[i].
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

// The samples of a figure at any size (sampled_draws.cpp) lie at real
// offsets (t, u), doubles, and their r, θ and terms come from the kernels as
// well, each within a stated slack of the x87's:
// - r = √(t² + u²) in doubles: t², u² and their sum round once each, the
//   root once more: within 2^−52 × r of the true radius; the x87's (the sum
//   in extended, the root stored as a double) within 2^−53 + 2^−62. They
//   differ by less than 1.51 × 2^−52 × r.
// - r / a × (±1): one more rounding, the x87's Div one to 64 bits:
//   |T − T87| < 2^−51 × |T|; slack 2^−49 × |T|.
// - Ln(r / a) × (1 / k): as on the grid with q now within 1.5 × 2^−52 of
//   r / a: |T − T*| < 1.5 × 2^−52 × |R| + 2^−51 × |T|, the x87's own below
//   2^−52.8 × |R| + 2^−59 × |T|; slack 2^−48 × (|R| + |T|), over four times
//   their sum.
// - θ from α = atan(|u| / |t|): the quotient rounds once (α moves by at most
//   2^−54), SLEEF's atan is within 1 ULP (2^−52 below π/2; sampled_sine_test
//   checks it against MPFR); θ = ±α, or π ± α with π the double nearest it
//   (2^−52.8 short) and one rounding (at most 2^−51 below 2π). The x87's θ
//   (FPATAN within an extended ULP, + π in extended, stored as a double) lies
//   within 2^−51 + 2^−60 of the true angle (sampled_sine_test checks it
//   against MPFR). |θ − θ87| < 2.92 × 2^−51 = 2^−49.45; the argument n × θ then moves
//   by |n| × that, and its slack is |n| × kAngleSlack, 2.7 times it. Where
//   t = 0, θ is the stored constant, exactly the x87's.
// Each slack adds to x's, so the lane's margin grows with it as above.
inline constexpr double kAngleSlack = 0x1p-48;

// Column t of samples as the kernels work them out (count a multiple of 4):
// the terms' hi and slack (SampleRows); α = atan(|u| / |t|) of each row.
void sampleTerms(Path path, const SampleRows& rows, int count, double* hi, double* slack);
void sampleAngles(Path path, double t, const double* us, int count, double* alpha);

// A grating's radial terms as the fast path takes them: a quadrant's, times
// sign; or none (a term that faults: no sine is asked). Where slack is null,
// hi holds a quadrant's logarithms ln(r / a) and sign is the factor ±(1 / k)
// that scales them (QuadrantRows); only quadrantCells takes such terms.
struct RadialTerm {
    const double* hi = nullptr;
    const double* slack = nullptr;
    double sign = 1;
    bool none = true;
};

// Counting, for ColumnSines.
void countPoints(int points);
void countFallback(bool tie);

// A grating's lightness from its part of a two-grating row's code
// (quadrantCells: its undecided and light bits), or from the x87's sine
// where the code leaves it undecided, counted as ColumnSines::light counts it.
template <class Sine>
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

    // The rows from … to − 1 after the runs so far (none if empty).
    void add(int first, int end) {
        if (first >= end) return;
        from[count] = first;
        to[count] = end;
        ++count;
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
// points: a level or a light/dark decision per row, or none where the fast
// path leaves the row to the x87.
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
    void lightness(const Column& at, const RadialTerm& term, const Runs& asked, std::int32_t n) {
        const double m = margin();
        ask(at, term, asked, n, [&](const QuadrantRows& rows, int from, int to) {
            quadrantLightness(path_, rows, from, to, m, out_);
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
    void lightness(const Column& at, const RadialTerm& term, Asked&& asked, std::int32_t n) {
        const double m = margin();
        askWhere(at, term, asked, n, [&](const QuadrantRows& rows, int from, int to) {
            quadrantLightness(path_, rows, from, to, m, out_);
        });
    }

    // The same with the rows' terms given: term(y) is row y's (kNoTerm
    // where it needs no sine from here), thetas[y] its θ.
    template <class Term>
    void levels(int rows, Term&& term, const double* thetas, std::int32_t n, int scale,
                bool mirrored = false) {
        const int count = gatherGiven(rows, term, thetas, n);
        if (count < 0) return;
        fastsine::levels(path_, rows_, count, scale, mirrored, margin(), out_);
        markNotAsked(rows);
    }
    template <class Term>
    void lightness(int rows, Term&& term, const double* thetas, std::int32_t n) {
        const int count = gatherGiven(rows, term, thetas, n);
        if (count < 0) return;
        fastsine::lightness(path_, rows_, count, margin(), out_);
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
    void lightness(int rows, const Laid& laid, std::int32_t n) {
        if (!layOut(laid, n)) return;
        fastsine::lightness(path_, rows_, (rows + 3) / 4 * 4, margin(), out_);
        markNotAsked(rows, laid.hi);
    }

    // Row y's answer where the fast path has it (a level, or 1 for light and
    // 0 for dark), else negative: level and light then take the x87.
    std::int16_t answer(int y) const { return fastAt(y); }
    // Every row's answer as answer(y) gives it, or null on the x87's path.
    const std::int16_t* answers() const { return fast_ ? out_ : nullptr; }

    // The level at row y: the fast path's, or Round(value()) with value()
    // the x87's ((±Sin(x) + 1) / 2) × scale.
    template <class Value>
    std::int32_t level(int y, Value&& value) const {
        const std::int16_t fast = fastAt(y);
        if (fast >= 0) return fast;
        const Ext v = value();
        if (fast == kUndecided) countFallback(v - std::floor(v) == 0.5L);
        return low32(Round(v));
    }

    // Whether Sin(x) + 1 ≥ 1 at row y, sine() giving the x87's Sin(x).
    template <class Sine>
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
    template <class Term>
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
