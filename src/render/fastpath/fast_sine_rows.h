// What the fast path's kernels read, the arguments of a column's sines,
// and what they give back, its words defined once:
//
// - An answer is what a row's sine decides, one small integer of one of
//   three kinds: a level, Round(((±Sin(x) + 1) / 2) × scale) (− where the
//   level is mirrored); a light, 1 where Sin(x) + 1 ≥ 1 and 0 where not
//   (the light/dark decision); or a band, the least level of the band its
//   level lies in (LevelBands). kUndecided where the fast path leaves the
//   row to the x87.
// - A code is two gratings' lights of one row in one byte:
//   2 × light1 + light2 where both are decided, else kCodeUndecided with
//   kFirstUndecided or kSecondUndecided for each left to the x87, and the
//   other's light bit (kFirstLight, kSecondLight) where it is light.
// - A row's slack is its argument's distance from the x87's, its margin the
//   least distance from a boundary at which it is answered
//   (fast_sine_budget.h).
//
// Of the library only <cstdint>, which defines no function: the AVX2
// kernels include this, and an inline function compiled for them could be
// the one the linker keeps for every caller.
#pragma once

#include <cstdint>

namespace kestrune::fastsine {

inline constexpr std::int16_t kUndecided = -1;

inline constexpr std::uint8_t kFirstLight = 0x02;
inline constexpr std::uint8_t kSecondLight = 0x01;
inline constexpr std::uint8_t kCodeUndecided = 0x10;
inline constexpr std::uint8_t kFirstUndecided = 0x08;
inline constexpr std::uint8_t kSecondUndecided = 0x04;

// A radial term as the kernels take it: hi + lo, within slack of the x87's
// term (0 where hi + lo is that term exactly), or NaN for none.
struct TermParts {
    double hi;
    double lo;
    double slack;
};

// How a column's radial terms come: given per row, or worked out from the
// radius r of each row's point (fast_sine_budget.h states their slack).
enum class TermKind : int {
    Given,          // termHi[i] + termLo[i] within termSlack[i]
    RadiusOverA,    // (r / a) × factor, factor ±1
    LogRadiusOverA  // ln(r / a) × factor, factor = ±(1 / k) rounded
};

// Row i's argument is x = T + n × θ[i], T its radial term. Where the terms
// come from the radius, row i's point is (t, firstU + i) off the grid's
// centre, and asked[i] is 0 where a sine is asked, NaN where not (every
// row asked where asked is null). Each array holds a whole number of
// vectors.
struct ArgumentRows {
    TermKind kind;
    const double* termHi;
    const double* termLo;
    const double* termSlack;
    const double* asked;
    const double* theta;
    double n;
    double t;
    double firstU;
    double a;
    double factor;
};

// The samples of a column of a figure at any size: row i's point lies at
// (t, us[i]) off the draw's centre, both doubles; the term is kind's from
// r = √(t² + u²) (kind not Given), with a and factor as in ArgumentRows.
// us holds a whole number of vectors.
struct SampleRows {
    TermKind kind;
    const double* us;
    double t;
    double a;
    double factor;
};

// A column's rows whose radial terms come from a quadrant's column (the
// terms of one |t|, by |u|): row i's point lies at u = firstU + i, its term
// is sign × hi[|u|] (a sign change, exact), within slack[|u|] of the x87's,
// and its θ is theta[i]. Where slack is null, hi holds logarithms L =
// ln(r / a) and sign is a factor ±(1 / k): the term is T = L × factor
// rounded, within kLogTermSlack × (|T| + |factor|) of the x87's, the very
// value and slack of a quadrant of terms worked out with that factor
// (fast_sine_budget.h), so each kernel answers alike either way. theta
// holds rows values; hi and slack reach every |u| of the rows and of the
// whole vectors past the last (the quadrant's side).
struct QuadrantRows {
    const double* hi;
    const double* slack;
    const double* theta;
    double sign;
    double n;
    int firstU;
    int rows;
};

// A column of samples of a figure at any size whose θ and radial terms come
// from a table row of one |t| (sampled_polar.h), by the index of each
// row's |u|: row i's u0 = i − centre; its index u0 where u0 ≥ 0, else
// −u0 − shift (shift 1 where no row lies at u = 0, else 0), and u < 0
// exactly where u0 < 0. Its θ: where t = 0 the stored constants (up where
// u > 0, else down); else from α at that index, α or −α where t > 0, π − α
// or π + α where t < 0 (− where u ≥ 0), as the laid-out rows have them.
struct SampledColumn {
    const double* alpha;
    int centre;
    int shift;
    int tSign;  // −1, 0 or 1
    double pi, up, down;
};

// A grating's terms over such a column: value = base[index] × factor (as
// the table's kernel rounds it), the term value × sign, its slack
// (|value| + reach) × scale + angleSlack; n its spiral count.
struct SampledTerm {
    const double* base;
    double factor;
    double sign;
    double reach;
    double scale;
    double angleSlack;
    double n;
};

struct LevelBands;

// What a pass asks of one grating over such a column: its level on a scale
// (mirrored or not), whether it is light, or the band of its level.
struct SampledAsk {
    static constexpr int kLevel = 0, kLight = 1, kBand = 2;
    int kind;
    double halfScale;  // scale / 2 (63.5 for light/dark)
    bool mirrored;
    const LevelBands* bands;  // for kBand
};

// Where a rule needs of a level (on a scale, not mirrored) only whether it
// exceeds some L_i, each boundary c_i = L_i + 1/2 between L_i and L_i + 1
// is a reduced angle: with x = jπ + y and z = (−1)^j × y, Sin(x) is sin z,
// and the level's value lies above c_i exactly where z > β_i =
// asin(2 × c_i / scale − 1), sin being increasing on |z| ≤ π/2. A lane's
// answer is then the least level of its band (0, or L_i + 1 past the i-th
// boundary) without any sine (fast_sine_budget.h states the bound); a value on or
// near c_i, whose Round decides the tie, is left to the x87.
struct LevelBands {
    static constexpr int kMost = 2;
    int count;            // boundaries, 1 … kMost, ascending
    int below[kMost];     // L_i
    double angle[kMost];  // β_i, the double nearest to it
    double rate[kMost];   // a lower bound of halfScale × cos β_i, at least 0.99 of it
};

}  // namespace kestrune::fastsine
