// The fast path's error budget: how far each step of a fast answer may lie
// from the x87's, and the margin that stands a thousand times above it all.
// Each slack and margin the kernels use is named once here, beside the
// step that proves it; the kernels and the draws cite the names.
//
// What the fast path answers (fast_sine.h): of a sine Sin(x), a level
// Round(((±Sin(x) + 1) / 2) × scale), scale at most 1001, or whether
// Sin(x) + 1 ≥ 1, or the band of a level (fast_sine_rows.h, LevelBands).
// Far from a rounding boundary any sine accurate to 10⁻¹² gives the x87's
// answer, so the kernels compute the level in doubles with a bound on its
// distance from the x87's, and answer only where the level lies farther
// than the lane's margin from a boundary (a half-integer, or 63.5 for the
// light/dark decision). Every other point, and every point whose |x| is
// not below kReach or is not a number, takes the x87 path exactly as
// before.
//
// A lane's "slack" is its argument's distance from the x87's x, the sum of
// the slacks of the steps that form it (the argument, its radial term, its
// angle); in level units it is halfScale × slack, the sine moving no
// faster than its argument. Its margin grows with it (kMarginPerSlack).
//
// No C++ library header here: the AVX2 kernels include it.
#pragma once

namespace kestrune::fastsine {

// The arguments the fast path takes: |x| below this. The reduction's
// j × P1 and j × P2 are exact for |j| < 2^20, and FSIN's own distance from
// the sine is bounded here (below).
inline constexpr double kReach = 0x1p20;

// ---- The argument x = T + n × θ -----------------------------------------
//
// The x87 forms T + n × θ (T the radial term, an extended value), rounding
// n × θ and then the sum to 64 bits: within 2^−64 × (|n × θ| + |x|) of the
// exact sum. The kernels of given terms form the exact sum in double-double
// instead (T split exactly, hi = T rounded to a double, lo = T − hi; n × θ
// exactly as Dekker's product; a two-sum), within 2^−100 × (|T| + |n × θ|
// + |x|) of it, and take twice the sum of both as their slack: below
// 2^−40 level units for |n × θ| + |x| < 2^13, the arguments of the default
// panels, and up to 2^−31 at |x| = 2^20 with n × θ as large.
inline constexpr double kArgumentSlack = 0x1p-62;  // × (|n × θ| + |x|)

// The kernels whose terms come from a quadrant (the k- and p-based draws,
// and the samples read from a table) form x more cheaply, in plain doubles:
// p = n × θ and x = T + p each rounded once (2^−53 of its size, the x87's
// 2^−64 besides), and the reduction by π with j × P1 and j × P2 exact and
// three roundings of values below 2 (2^−50 in all). On the default panels
// a few 2^−40 level units, so the margin grows by a factor of a few at most
// and the fallbacks stay as they were.
inline constexpr double kPlainArgumentSlack = 0x1p-52;   // × (|p| + |x|)
inline constexpr double kPlainReductionSlack = 0x1p-50;  // of the reduction

// ---- The radial terms of the window's grid ------------------------------
//
// The draws' terms are not the x87's split but worked out in doubles from
// the point's offsets (t, u): r = √(t² + u²), the integer squares' root
// rounded once, within 2^−53 × r of the true root, the x87's r (the polar
// table's, rounded twice) within 2^−52.9 × r.
//
// r / a × (±1): q = r / a rounds once more; the x87's Div once, to 64
// bits: |T − T87| < 2^−51.4 × |T|.
inline constexpr double kRatioTermSlack = 0x1p-50;  // × |T|

// Ln(r / a) × (1 / k): L = SLEEF's log q, T = L × R with R = ±1 / k
// rounded. Against T* = ln(r / a) / k: r and q move ln q by 2^−52, SLEEF's
// log is within 1 ULP (2^−52 × |L|; fast_sine_test checks it against MPFR),
// R and the product round by 2^−53 each: |T − T*| < 2^−52 × |R| + 2^−51 ×
// |T| (second-order terms aside). The x87's own (its r, FYL2X within
// 2^−60 × (1 + |L|) of ln q, a model of the FPU fast_sine_test checks on
// this CPU, and four roundings to 64 bits) is below 2^−52.8 × |R| + 2^−59 ×
// |T|. The slack is twice their sum and a little more.
inline constexpr double kLogTermSlack = 0x1p-49;  // × (|R| + |T|)

// ---- The samples of a figure at any size --------------------------------
//
// They lie at real offsets (t, u), doubles, and their r, θ and terms come
// from the kernels as well (sampled_polar.h), each within its slack of the
// x87's:
// - r = √(t² + u²) in doubles: t², u² and their sum round once each, the
//   root once more: within 2^−52 × r of the true radius; the x87's (the sum
//   in extended, the root stored as a double) within 2^−53 + 2^−62. They
//   differ by less than 1.51 × 2^−52 × r.
// - r / a × (±1): one more rounding, the x87's Div one to 64 bits:
//   |T − T87| < 2^−51 × |T|.
inline constexpr double kSampleRatioTermSlack = 0x1p-49;  // × |T|
// - Ln(r / a) × (1 / k): as on the grid with q now within 1.5 × 2^−52 of
//   r / a: |T − T*| < 1.5 × 2^−52 × |R| + 2^−51 × |T|, the x87's own below
//   2^−52.8 × |R| + 2^−59 × |T|; over four times their sum.
inline constexpr double kSampleLogTermSlack = 0x1p-48;  // × (|R| + |T|)
// - θ from α = atan(|u| / |t|): the quotient rounds once (α moves by at most
//   2^−54), SLEEF's atan is within 1 ULP (2^−52 below π/2; sampled_sine_test
//   checks it against MPFR); θ = ±α, or π ± α with π the double nearest it
//   (2^−52.8 short) and one rounding (at most 2^−51 below 2π). The x87's θ
//   (FPATAN within an extended ULP, + π in extended, stored as a double)
//   lies within 2^−51 + 2^−60 of the true angle (sampled_sine_test checks it
//   against MPFR). |θ − θ87| < 2.92 × 2^−51 = 2^−49.45; the argument n × θ
//   then moves by |n| × that, and its slack is 2.7 times it. Where t = 0, θ
//   is the stored constant, exactly the x87's.
inline constexpr double kAngleSlack = 0x1p-48;  // × |n|

// ---- The fixed bound: reduction, sine, FSIN, the level ------------------
//
// - Reduction by π: j = nearest(hi / π), y = x − jπ in double-double with π
//   in three parts; j × P1 and j × P2 are exact, every sum a two-sum, so y
//   is within 2^−80 of x − jπ; dropping y's low part costs at most 2^−53
//   (|y| < 2).
// - SLEEF's sin on y, its faster version: 3.5 ULP by its documentation, at
//   most 3.5 × 2^−53 for a value below 1 (fast_sine_test checks it against
//   MPFR).
// - FSIN's own distance from the true sine: its reduction uses a 66-bit π,
//   so FSIN(x) ≈ sin(x × π / π66), off sin x by at most |x| × 1.3 × 10⁻²¹ +
//   2^−64: below 2^−49.3 for |x| < kReach (a model of the FPU, which
//   fast_sine_test checks on the running CPU against MPFR).
// - The level's arithmetic: (s + 1) × scale / 2 in doubles, 2^−53 and 2^−44
//   (a value below 1024); the x87's own, 2^−54.
// In level units, with the scale at most 1001: 500.5 × (2^−53 + 3.5 × 2^−53
// + 2^−49.3) + 2^−44 + 2^−54 < 2^−39.8, which 2^−40 level units stand for
// where a lane's slack is scaled to its margin.

// ---- The margin ---------------------------------------------------------
//
// A thousand times the fixed bound, in level units.
inline constexpr double kMargin = 0x1p-30;
// Where x's slack counts, a lane's margin grows with it in the same
// proportion: margin × (1 + kMarginPerSlack × halfScale × slack), 2^40 being
// one over the fixed bound, so that the margin stays a thousand times the
// lane's whole bound, and a margin of 0 is 0.
inline constexpr double kMarginPerSlack = 0x1p40;

// The light/dark decision needs only the sign of sin y. Its level is that
// of scale 127, halfScale 63.5, and |sin y| ≥ (2/π)|y| on |y| ≤ π/2: so
// where |y| > 2 × margin / 63.5 (the lane's margin, with halfScale 63.5),
// 63.5 × |sin y|, the level's distance from 63.5, lies beyond the margin
// (|sin x| > 2^−36), and FSIN is within 2^−49.3 of it (the j-th multiple of
// π lies j × |π − π66| from FSIN's, which the |x| × 1.3 × 10⁻²¹ term holds).
inline constexpr double kLightHalfScale = 63.5;

// A level's bands (fast_sine_rows.h) need no sine either: z = ±y is the
// reduced angle with Sin(x) = sin z, and the x87's level lies past c_i
// exactly where its own z lies past β_i. Its z is within the lane's slack of
// the kernel's, and the j-th multiple of π lies j × |π − π66| from FSIN's
// (|x| × 1.3 × 10⁻²¹ < 2^−49.3); β_i is the double nearest it (2^−53,
// |β_i| < 2); z − β_i rounds by 2^−53 of itself. Between β_i and z the
// sine's slope is at least cos β_i (cos β_i − |d| on the far side, |d| <
// 2^−20 there; past that the level lies 2^−20 × halfScale × cos β_i away,
// far beyond any margin), and FSIN's rounding (2^−64) and the level's
// (2^−54) add: so the x87's level lies beyond c_i by more than rate_i × |d_i|
// less halfScale × (slack + 2^−49.3 + 2^−53) + 2^−53, the rate being a lower
// bound of halfScale × cos β_i by 1 % at least. In level units the bound is
// the levels' own, below 2^−40 plus halfScale × slack, and the band is taken
// where rate_i × |d_i| exceeds the lane's margin for every boundary. For the
// colour classification (scale 1000, cos β_i ≥ 0.247) the margin 2^−30 asks
// |d_i| > 2^−30 / rate_i, at most 2^−36.9.

// ---- A column's mirror --------------------------------------------------
//
// The two gratings' light/dark decisions down a column t ≠ 0 of the polar
// grid also give those at the mirrored points (−t, −u) from the same
// reduced angles (fast_sine.h, quadrantCodesMirrored): both points have the
// same radial term, and the table's θ at (−t, −u) is θ + π within 2^−50.67,
// so there the argument is the x87's x + nπ within |n| × 2^−50.67 plus the
// x87's own roundings of both, 2^−64 × (|nθ| + |x|) at each point with
// |θ| < 4.72, and its sine is (−1)^n × the one here. The gap: for t > 0 the
// x87 forms θ = A rounded to a double, A its extended ArcTan(u / t), and at
// (−t, −u) A + π₆₄ (the quotient is the same, exactly), rounded to 64 bits
// and then to a double: half an ULP of a value below 3π/2, 2^−51, besides
// 2^−62; A's rounding 2^−53 (|A| < π/2); π₆₄'s 2^−63: |θ' − θ − π| < 1.26 ×
// 2^−51 = 2^−50.67. A mirrored decision is taken as its lane's would be with
// the slack grown by these, and only where |x| < kReach − 4|n|, so that the
// mirrored x lies within kReach.
inline constexpr double kMirrorAngleSlack = 0x1p-49;     // × |n|
inline constexpr double kMirrorArgumentSlack = 0x1p-60;  // × |x|
inline constexpr int kMirroredMost = 1 << 16;            // |n| up to this
// The margins of a whole column come from a slack above every lane's, from
// the column's largest |T|, term slack and |θ|: |p| ≤ |n| × |θ| and |x| ≤
// |T| + |p|, each rounded once as the lanes round them (kExtentRounding),
// and the slack and margins formed from them with a few roundings more
// (kColumnRounding), so that a row is decided only where its own lane's
// margin would decide it.
inline constexpr double kExtentRounding = 0x1p-50;  // 1 + this, over |p| and |x|
inline constexpr double kColumnRounding = 0x1p-40;  // 1 + this, over the slack and margins

}  // namespace kestrune::fastsine
