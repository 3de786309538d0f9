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
// - x: formed on the x87 as before (radial term + n × θ) and split exactly,
//   hi = x rounded to a double, lo = x − hi (an x87 value has 64 bits).
// - Reduction by π (fast_sine_kernel.inc): j = nearest(hi / π), y = x − jπ
//   in double-double with π in three parts; j × P1 and j × P2 are exact,
//   every sum a two-sum, so y is within 2^−80 of x − jπ; dropping y's low
//   part costs at most 2^−53 (|y| < 2).
// - SLEEF's sin on y: 1.0 ULP by its documentation, at most 2^−53 for a
//   value below 1 (fast_sine_test checks it against MPFR).
// - FSIN's own distance from the true sine: its reduction uses a 66-bit π,
//   so FSIN(x) ≈ sin(x × π / π66), off sin x by at most
//   |x| × 1.3 × 10⁻²¹ + 2⁻⁶⁴ — below 2^−49.3 for |x| < 2^20 (a model of the
//   FPU, which fast_sine_test checks on the running CPU against MPFR).
// - The level's arithmetic: (s + 1) × scale / 2 in doubles, 2^−53 and
//   2^−44 (a value below 1024); the x87's own, 2^−54.
// In level units, with the scale at most 1001: 500.5 × (2^−53 + 2^−53 +
// 2^−49.3) + 2^−44 + 2^−54 < 2^−39.8. kMargin = 2^−30 is a thousand times
// that. The light/dark decision needs only the sign of sin y: where
// |y| > 2 × kMargin / 63.5, |sin x| > 2^−36, and FSIN is within 2^−49.3 of
// it (the j-th multiple of π lies j × |π − π66| from FSIN's, which the
// |x| × 1.3 × 10⁻²¹ term holds).
#pragma once

#include <cmath>
#include <cstdint>

#include "render/numeric.h"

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

// The kernels of one path (not X87), for count arguments hi[i] + lo[i],
// count a multiple of 4. levels: out[i] = Round(((±sin x + 1) / 2) × scale)
// (− for mirrored), or kUndecided; values, where not null, receives each
// fast level before rounding. lightness: out[i] = 1 where Sin(x) + 1 ≥ 1,
// 0 where not, or kUndecided.
void levels(Path path, const double* hi, const double* lo, int count, int scale, bool mirrored, double margin,
            std::int16_t* out, double* values = nullptr);
void lightness(Path path, const double* hi, const double* lo, int count, double margin, std::int16_t* out);

// Counting, for ColumnSines.
void countPoints(int points);
void countFallback(bool tie);

// One grating's sines down a column of a pass, worked out before its
// points: a level or a light/dark decision per row, or none where the fast
// path leaves the row to the x87.
class ColumnSines {
public:
    static constexpr int kRows = 516;  // a column of 513, rounded up to whole vectors

    // argument(y, x) sets x for row y, or returns false where the row needs
    // no sine from here (its term faulted, the point is not shaded).
    template <class Argument>
    void levels(int rows, Argument&& argument, int scale, bool mirrored = false) {
        const int count = split(rows, argument);
        if (count < 0) return;
        fastsine::levels(path_, hi_, lo_, count, scale, mirrored, margin(), out_);
    }
    template <class Argument>
    void lightness(int rows, Argument&& argument) {
        const int count = split(rows, argument);
        if (count < 0) return;
        fastsine::lightness(path_, hi_, lo_, count, margin(), out_);
    }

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

    // hi and lo of every row (NaN where none), padded to whole vectors; the
    // count, or −1 where the path is the x87's.
    template <class Argument>
    int split(int rows, Argument& argument) {
        path_ = path();
        fast_ = path_ != Path::X87;
        if (!fast_) return -1;
        int asked = 0;
        for (int y = 0; y < rows; ++y) {
            Ext x = 0;
            if (argument(y, x)) {
                hi_[y] = static_cast<double>(x);
                lo_[y] = static_cast<double>(x - static_cast<Ext>(hi_[y]));
                ++asked;
            } else {
                hi_[y] = lo_[y] = NAN;
            }
        }
        const int count = (rows + 3) / 4 * 4;
        for (int y = rows; y < count; ++y) hi_[y] = lo_[y] = NAN;
        countPoints(asked);
        return count;
    }

    Path path_ = Path::X87;
    bool fast_ = false;
    alignas(32) double hi_[kRows];
    alignas(32) double lo_[kRows];
    std::int16_t out_[kRows];
};

}  // namespace kestrune::fastsine
