// The fast path's sines held to the x87's, and the bounds it rests on held
// to MPFR: SLEEF's sine, FSIN's distance from the true sine on this CPU,
// and the levels and decisions next to every rounding boundary of every
// scale the draws use. The figures found (largest difference, smallest
// margin that still passes) are printed and recorded in the test's XML.
#include "render/fastpath/fast_sine.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "fast_sine_fixture.h"
#include "panel/panel.h"
#include "render/draws/k_draw.h"
#include "render/draws/p_draw.h"
#include "render/draws/phi_draw.h"
#include "render/draws/phi_rules.h"
#include "render/grid/polar_table.h"
#include "render/grid/slot_terms.h"
#include "render/numeric/grating.h"
#include "render/numeric/numeric.h"
#include "render/pass/workspace.h"

namespace kestrune {
namespace {

using fastsine::Path;

// ---- The bounds the fast path rests on ----------------------------------

// SLEEF's sine as the kernels take it (its 3.5-ULP version) on the reduced
// arguments they give it (|y| ≤ π/2 and a little), within 3.5 ULP of
// MPFR's: 3.5 × 2^−53 for a value below 1, what the bound in fast_sine_budget.h
// takes.
TEST(FastSine, SleefSineWithinItsBound) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> reduced(-1.5707963267948966 - 1e-9, 1.5707963267948966 + 1e-9);
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        double y = reduced(random);
        if (i % 4 == 0) y = std::ldexp(y, -static_cast<int>(random() % 60));  // near 0 as well
        for (Path path : fastPaths()) {
            const double error = ulpsFrom(mpfr_sin, y, sleefSine(path, y));
            worst = std::max(worst, error);
            ASSERT_LE(error, 3.5) << "y " << y << ", " << nameOf(path);
        }
    }
    std::cout << "SLEEF sine: largest error seen " << worst << " ULP\n";
}

Ext fsin(Ext v) { return x87::fsin(v); }

// FSIN on this CPU against the model the bound takes: FSIN(x) is within
// 2^−64 of sin(x × π / π66), π66 being π to 66 bits, so within
// |x| × 1.3 × 10⁻²¹ + 2^−64 of sin x. Arguments over the fast path's range,
// many right next to multiples of π66 and of π66 / 2, where the two differ
// most.
TEST(FastSine, FsinFollowsItsModelOnThisCpu) {
    Big pi, pi66, x, truth, model, t;
    mpfr_const_pi(*pi, MPFR_RNDN);
    mpfr_set_prec(*pi66, 66);
    mpfr_set(*pi66, *pi, MPFR_RNDZ);
    std::mt19937_64 random(11);
    double worstModel = 0, worstRatio = 0;
    for (int i = 0; i < 100000; ++i) {
        const int exponent = static_cast<int>(random() % 21);
        Ext v = std::ldexp(static_cast<Ext>(random() >> 11) / 0x1p53L, exponent);
        if (i % 2 == 0) {  // next to a multiple of π66 / 2
            const auto j = static_cast<double>(std::nearbyint(v / (kPi / 2)));
            mpfr_mul_d(*t, *pi66, j / 2, MPFR_RNDN);
            v = mpfr_get_ld(*t, MPFR_RNDN) +
                static_cast<Ext>(static_cast<int>(random() % 2001) - 1000) * std::ldexp(1.0L, exponent - 63);
        }
        if (random() % 2) v = -v;
        mpfr_set_ld(*x, v, MPFR_RNDN);
        mpfr_sin(*truth, *x, MPFR_RNDN);
        mpfr_mul(*model, *x, *pi, MPFR_RNDN);
        mpfr_div(*model, *model, *pi66, MPFR_RNDN);
        mpfr_sin(*model, *model, MPFR_RNDN);
        const Ext s = fsin(v);
        mpfr_set_ld(*t, s, MPFR_RNDN);
        mpfr_sub(*model, *t, *model, MPFR_RNDN);
        mpfr_sub(*truth, *t, *truth, MPFR_RNDN);
        const double fromModel = std::fabs(mpfr_get_d(*model, MPFR_RNDN));
        const double bound = std::fabs(static_cast<double>(v)) * 1.3e-21 + 0x1p-64;
        const double fromTruth = std::fabs(mpfr_get_d(*truth, MPFR_RNDN));
        worstModel = std::max(worstModel, fromModel);
        worstRatio = std::max(worstRatio, fromTruth / bound);
        ASSERT_LE(fromModel, 0x1p-64) << "x " << static_cast<double>(v);
        ASSERT_LE(fromTruth, bound) << "x " << static_cast<double>(v);
    }
    std::cout << "FSIN: largest distance from sin(x pi / pi66) " << worstModel / 0x1p-64
              << " x 2^-64; from sin x, " << worstRatio << " of the bound\n";
}

// SLEEF's logarithm over the quotients r / a the terms take (2^−23 … 2^41),
// within 1 ULP of MPFR's, as logTerms' bound takes.
TEST(FastSine, SleefLogWithinOneUlp) {
    std::mt19937_64 random(13);
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const double v = std::ldexp(1 + static_cast<double>(random() >> 12) / 0x1p52,
                                    static_cast<int>(random() % 64) - 23);
        if (exactly(mpfr_log, v) == 0) continue;
        for (Path path : fastPaths()) {
            const double error = ulpsFrom(mpfr_log, v, sleefLog(path, v));
            worst = std::max(worst, error);
            ASSERT_LE(error, 1.0) << "v " << v << ", " << nameOf(path);
        }
    }
    std::cout << "SLEEF log: largest error seen " << worst << " ULP\n";
}

// The x87's Ln (FLDLN2, FYL2X) on this CPU against the model logTerms'
// bound takes: within 2^−60 × (1 + |ln v|) of ln v, on extended quotients
// over the terms' range, many next to 1 where the logarithm is small.
TEST(FastSine, Fyl2xFollowsItsModelOnThisCpu) {
    std::mt19937_64 random(17);
    Big exact, t;
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const Ext mantissa = 1 + static_cast<Ext>(random() >> 1) / 0x1p63L;
        Ext v = std::ldexp(mantissa, static_cast<int>(random() % 64) - 23);
        if (i % 4 == 0) v = 1 + std::ldexp(mantissa, -static_cast<int>(random() % 60) - 1);
        const Ext l = Ln(v);
        mpfr_set_ld(*exact, v, MPFR_RNDN);
        mpfr_log(*exact, *exact, MPFR_RNDN);
        mpfr_set_ld(*t, l, MPFR_RNDN);
        mpfr_sub(*t, *t, *exact, MPFR_RNDN);
        const double share =
            std::fabs(mpfr_get_d(*t, MPFR_RNDN)) / (0x1p-60 * (1 + std::fabs(static_cast<double>(l))));
        worst = std::max(worst, share);
        ASSERT_LE(share, 1.0) << "v " << static_cast<double>(v);
    }
    std::cout << "FYL2X: largest distance from ln v " << worst << " of the model's bound\n";
}

// The radial terms as the kernels work them out from each point's radius,
// over the grid, for a and k of many sizes and both signs: within half
// their slack (the bound's own size) of the x87's.
TEST(FastSine, RadialTermsWithinTheirSlack) {
    const PolarTable& table = PolarTable::get();
    const double as[] = {10, 0.001, 1, 363, 2147483.647};
    const double ks[] = {1, 0.1, -0.1, 0.001, -2147483.647, 3.7};
    std::vector<double> asked(516, 0.0), theta(516, 0.0), hi(516), slack(516);
    double worst = 0;
    for (Path path : fastPaths()) {
        for (const double a : as) {
            for (const double k : ks) {
                for (const bool logarithmic : {true, false}) {
                    const Grating g{1, a, k};
                    const double sign = k < 0 ? -1 : 1;  // r / a negated as well
                    fastsine::ArgumentRows rows{
                        logarithmic ? fastsine::TermKind::LogRadiusOverA : fastsine::TermKind::RadiusOverA,
                        nullptr,
                        nullptr,
                        nullptr,
                        asked.data(),
                        theta.data(),
                        0,
                        0,
                        -256,
                        a,
                        logarithmic ? 1 / k : sign};
                    for (int t = -256; t <= 256; t += 3) {
                        rows.t = t;
                        fastsine::terms(path, rows, 516, hi.data(), slack.data());
                        for (int y = 0; y <= 512; ++y) {
                            const std::int32_t slot = table.slot(t, y - 256);
                            if (slot == 0) continue;
                            const double r = table.r(slot);
                            const Ext x87 =
                                logarithmic ? logarithmicTerm(g, r) : archimedeanTerm(g, r) * sign;
                            const auto at = static_cast<std::size_t>(y);
                            const double share =
                                static_cast<double>(std::fabs(static_cast<Ext>(hi[at]) - x87)) / slack[at];
                            worst = std::max(worst, share);
                            ASSERT_LE(share, 0.5)
                                << "a " << a << ", k " << k << ", (" << t << ", " << y - 256 << ")";
                        }
                    }
                }
            }
        }
    }
    std::cout << "radial terms: largest distance from the x87's " << worst << " of the slack\n";
}

// ---- Levels and decisions next to every boundary -------------------------

// What the draws ask of a sine: a level on a scale, mirrored or not, or the
// light/dark decision (scale 0), or whether the level lies above the
// scale's middle, which the sawtooth takes from the light/dark decision,
// or the band of the level between some boundaries (LevelBands).
struct Quantiser {
    int scale;
    bool mirrored;
    bool aboveMiddle = false;
    const fastsine::LevelBands* bands = nullptr;
};

// The least level of the band level lies in: 0, or L_i + 1 past the i-th
// boundary.
std::int32_t leastOfBand(const fastsine::LevelBands& bands, std::int32_t level) {
    std::int32_t least = 0;
    for (int i = 0; i < bands.count; ++i) {
        if (level > bands.below[i]) least = bands.below[i] + 1;
    }
    return least;
}

// The x87's answer, as the draws compute it, and its value before rounding.
std::int32_t x87Answer(const Quantiser& q, Ext x, Ext& value) {
    const Ext sine = Sin(x);
    if (q.scale == 0) {
        value = sine;
        return sine + 1 >= 1 ? 1 : 0;
    }
    value = q.mirrored ? ((1 - sine) / 2) * q.scale : levelValue(sine, q.scale);
    if (q.aboveMiddle) return low32(Round(value)) > q.scale / 2 ? 1 : 0;
    if (q.bands) return leastOfBand(*q.bands, low32(Round(value)));
    return low32(Round(value));
}

// What the comparisons found.
struct Findings {
    std::int64_t decided = 0;
    std::int64_t mismatches = 0;       // decided unlike the x87
    double largestDifference = 0;      // |fast level − x87 level| before rounding, in level units
    double smallestPassingMargin = 0;  // the least margin under which no decided answer would differ
    double largestShare = 0;           // of a difference in its lane's bound (fast_sine_budget.h)
};

// A lane's slack in level units, and the factor its margin grows by, as
// fast_sine_budget.h states them.
double slackInLevels(const Quantiser& q, Ext product, Ext x) {
    return q.scale / 2.0 * fastsine::kArgumentSlack * static_cast<double>(std::fabs(product) + std::fabs(x));
}
// The same for the kernels of terms from a quadrant (fast_sine_kernel.inc),
// which form and reduce x in plain doubles: the term's slack is its
// distance from the x87's.
double quadrantSlackInLevels(const Quantiser& q, Ext product, Ext x, double termSlack) {
    return q.scale / 2.0 *
           (fastsine::kPlainArgumentSlack * static_cast<double>(std::fabs(product) + std::fabs(x)) +
            fastsine::kPlainReductionSlack + termSlack);
}
double marginFactor(double slack) { return 1 + slack * fastsine::kMarginPerSlack; }

// Arguments as the draws form them, T + n × θ with T extended, for one n.
struct Formed {
    std::int32_t n = 0;
    std::vector<Ext> terms;
    std::vector<double> thetas;
};

// Which kernels take the arguments: those of given terms in double-double,
// or those of terms from a quadrant, rows read forward (u = 0, 1, …) or
// mirrored (u = −(count − 1) … 0, the quadrant read backwards).
enum class Kernels { Given, Quadrant, QuadrantMirrored };

// A term as a quadrant holds it: rounded to a double, its slack the
// rounding.
double quadrantSlack(Ext term) { return static_cast<double>(std::fabs(term - static_cast<double>(term))); }

// The answers (and values) of the kernels of terms from a quadrant.
std::vector<std::int16_t> quadrantAnswers(const Quantiser& q, Path path, double margin, const Formed& args,
                                          bool mirrored, std::vector<double>* values) {
    const int count = static_cast<int>(args.terms.size());
    std::vector<double> hi(static_cast<std::size_t>(count) + 8, 0), slack(hi.size(), 0), theta(args.thetas);
    for (std::size_t i = 0; i < args.terms.size(); ++i) {
        hi[i] = static_cast<double>(args.terms[i]);
        slack[i] = quadrantSlack(args.terms[i]);
    }
    if (mirrored) std::reverse(theta.begin(), theta.end());
    const fastsine::QuadrantRows rows{
        hi.data(), slack.data(), theta.data(), 1, static_cast<double>(args.n), mirrored ? 1 - count : 0,
        count};
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    if (values) values->assign(out.size(), 0);
    if (q.bands) {
        fastsine::quadrantBands(path, rows, 0, count, *q.bands, q.scale, margin, out.data(),
                                values ? values->data() : nullptr);
    } else if (q.scale == 0 || q.aboveMiddle) {
        fastsine::quadrantLights(path, rows, 0, count, margin, out.data());
    } else {
        fastsine::quadrantLevels(path, rows, 0, count, q.scale, q.mirrored, margin, out.data(),
                                 values ? values->data() : nullptr);
    }
    if (mirrored) {
        std::reverse(out.begin(), out.end());
        if (values) std::reverse(values->begin(), values->end());
    }
    return out;
}

// The fast answers (and values before rounding) for args at a margin.
std::vector<std::int16_t> fastAnswers(const Quantiser& q, Path path, double margin, const Formed& args,
                                      Kernels kernels, std::vector<double>* values = nullptr) {
    // The bands have kernels of terms from a quadrant alone.
    if (kernels != Kernels::Given || q.bands)
        return quadrantAnswers(q, path, margin, args, kernels == Kernels::QuadrantMirrored, values);
    const auto count = (args.terms.size() + 3) / 4 * 4;
    std::vector<double> hi(count, NAN), lo(count, NAN), slack(count, NAN), theta(count, 0);
    for (std::size_t i = 0; i < args.terms.size(); ++i) {
        const fastsine::TermParts parts = fastsine::partsOf(args.terms[i]);
        hi[i] = parts.hi;
        lo[i] = parts.lo;
        slack[i] = parts.slack;
        theta[i] = args.thetas[i];
    }
    const fastsine::ArgumentRows rows{fastsine::TermKind::Given,
                                      hi.data(),
                                      lo.data(),
                                      slack.data(),
                                      nullptr,
                                      theta.data(),
                                      static_cast<double>(args.n),
                                      0,
                                      0,
                                      0,
                                      0};
    std::vector<std::int16_t> out(count);
    if (values) values->assign(count, 0);
    if (q.scale == 0 || q.aboveMiddle) {
        fastsine::lights(path, rows, static_cast<int>(count), margin, out.data());
    } else {
        fastsine::levels(path, rows, static_cast<int>(count), q.scale, q.mirrored, margin, out.data(),
                         values ? values->data() : nullptr);
    }
    return out;
}

// The classification's boundaries as reduced angles: asin(2 × (L + 1/2) /
// 1000 − 1), and the level's rate of change there, 500 × cos of it.
struct BoundaryAngle {
    Ext angle;
    double rate;
};
BoundaryAngle boundaryAngle(int below) {
    static std::map<int, BoundaryAngle> known;
    if (const auto it = known.find(below); it != known.end()) return it->second;
    Big s, b, c;
    mpfr_set_si(*s, 2 * below + 1, MPFR_RNDN);
    mpfr_div_si(*s, *s, 1000, MPFR_RNDN);
    mpfr_sub_ui(*s, *s, 1, MPFR_RNDN);
    mpfr_asin(*b, *s, MPFR_RNDN);
    mpfr_cos(*c, *b, MPFR_RNDN);
    return known[below] = {mpfr_get_ld(*b, MPFR_RNDN), 500 * mpfr_get_d(*c, MPFR_RNDN)};
}

// A point whose band the kernels answered: the angle d past its nearest
// boundary, the x87's sine and the lane's slack in level units.
struct BandPoint {
    double past;
    Ext sine;
    double slack;
};

// The x87's own angle past the same boundary, asin of its sine (MPFR), less
// the boundary's: the kernel's d differs from it by the slack and the
// bound, halfScale × cos β times it in level units. At margin 0, a decided
// answer unlike the x87's needs a margin of rate × |d| to be undecided.
void bandFindings(const fastsine::LevelBands& bands, const BandPoint& point, bool bareUnlike,
                  Findings& found) {
    Big s, a;
    mpfr_set_ld(*s, point.sine, MPFR_RNDN);
    mpfr_asin(*a, *s, MPFR_RNDN);
    const Ext own = mpfr_get_ld(*a, MPFR_RNDN);
    double nearest = INFINITY, difference = 0, rate = 0;
    for (int i = 0; i < bands.count; ++i) {
        const BoundaryAngle boundary = boundaryAngle(bands.below[i]);
        const double past = static_cast<double>(own - boundary.angle);
        if (std::fabs(past) * boundary.rate >= nearest) continue;
        nearest = std::fabs(past) * boundary.rate;
        difference = std::fabs(point.past - past) * boundary.rate;
        rate = bands.rate[i];
    }
    found.largestDifference = std::max(found.largestDifference, difference);
    found.largestShare = std::max(found.largestShare, difference / (0x1.2p-40 + point.slack));
    if (bareUnlike) {
        found.smallestPassingMargin =
            std::max(found.smallestPassingMargin, rate * std::fabs(point.past) / marginFactor(point.slack));
    }
}

// Arguments through one path's kernel at the given margin, each answer held
// to the x87's.
void compare(const Quantiser& q, Path path, double margin, const Formed& args, Findings& found,
             Kernels kernels = Kernels::Given) {
    std::vector<double> values;
    const std::vector<std::int16_t> out = fastAnswers(q, path, margin, args, kernels, &values);
    const std::vector<std::int16_t> bare = fastAnswers(q, path, 0, args, kernels);
    for (std::size_t i = 0; i < args.terms.size(); ++i) {
        Ext value = 0;
        const Ext x = sineArgument({args.n, 1.0, 1.0}, args.terms[i], args.thetas[i]);
        const std::int32_t x87 = x87Answer(q, x, value);
        if (out[i] != fastsine::kUndecided) {
            ++found.decided;
            if (out[i] != x87) ++found.mismatches;
        }
        if (q.scale == 0 || q.aboveMiddle || std::fabs(x) >= fastsine::kReach) continue;
        const Ext product = static_cast<Ext>(args.n) * args.thetas[i];
        const double slack = kernels == Kernels::Given && !q.bands
                                 ? slackInLevels(q, product, x)
                                 : quadrantSlackInLevels(q, product, x, quadrantSlack(args.terms[i]));
        if (q.bands) {
            bandFindings(*q.bands, {values[i], Sin(x), slack},
                         bare[i] != fastsine::kUndecided && bare[i] != x87, found);
            continue;
        }
        const double difference = std::fabs(values[i] - static_cast<double>(value));
        found.largestDifference = std::max(found.largestDifference, difference);
        // The fixed bound, below 2^−39.8 (fast_sine_budget.h), is 1.13 × 2^−40.
        found.largestShare = std::max(found.largestShare, difference / (0x1.22p-40 + slack));
        if (bare[i] != fastsine::kUndecided && bare[i] != x87) {
            const double fromHalf = std::fabs(std::fabs(values[i] - std::nearbyint(values[i])) - 0.5);
            found.smallestPassingMargin =
                std::max(found.smallestPassingMargin, fromHalf / marginFactor(slack));
        }
    }
}

void compare(const Quantiser& q, Path path, double margin, const std::vector<Ext>& xs, Findings& found,
             Kernels kernels = Kernels::Given) {
    compare(q, path, margin, {0, xs, std::vector<double>(xs.size(), 0.0)}, found, kernels);
}

// x and its extended neighbours: every one within 1024 steps of the
// extended grid, then steps growing by powers of two out to 2^44, so that
// the level crosses the boundary, the margin and well beyond it.
std::vector<Ext> neighbours(Ext x) {
    const Ext step = x == 0 ? 0x1p-80L : std::ldexp(1.0L, std::ilogb(x) - 63);
    std::vector<Ext> xs;
    for (int i = -1024; i <= 1024; ++i) xs.push_back(x + i * step);
    for (int e = 11; e <= 44; ++e) {
        for (const Ext f : {1.0L, 1.25L, 1.5L, 1.75L}) {
            xs.push_back(x + std::ldexp(f, e) * step);
            xs.push_back(x - std::ldexp(f, e) * step);
        }
    }
    return xs;
}

// The arguments whose exact sine puts the quantiser's value exactly on
// boundary b (a half-integer level, or sine 0 for the decision), near 0 and
// near the largest |x| the fast path takes: asin(s_b) and π − asin(s_b),
// and both moved by whole turns to just below kReach.
std::vector<Ext> boundaryArguments(const Quantiser& q, int b) {
    Big s, x, pi, turn;
    mpfr_const_pi(*pi, MPFR_RNDN);
    if (q.scale == 0 || q.aboveMiddle) {
        mpfr_set_ui(*s, 0, MPFR_RNDN);
    } else {
        mpfr_set_si(*s, 2 * b + 1, MPFR_RNDN);
        mpfr_div_si(*s, *s, q.scale, MPFR_RNDN);
        mpfr_sub_ui(*s, *s, 1, MPFR_RNDN);  // ((s + 1) / 2) × scale = b + 1/2
        if (q.mirrored) mpfr_neg(*s, *s, MPFR_RNDN);
    }
    mpfr_asin(*x, *s, MPFR_RNDN);
    const double turns = std::floor((fastsine::kReach - 8) / (2 * 3.141592653589793));
    mpfr_mul_d(*turn, *pi, 2 * turns, MPFR_RNDN);
    std::vector<Ext> bases;
    for (int far = 0; far < 2; ++far) {
        Big y;
        mpfr_set(*y, *x, MPFR_RNDN);
        for (int other = 0; other < 2; ++other) {
            if (other == 1) mpfr_sub(*y, *pi, *x, MPFR_RNDN);  // the other root in the turn
            if (far == 1) mpfr_add(*y, *y, *turn, MPFR_RNDN);
            bases.push_back(mpfr_get_ld(*y, MPFR_RNDN));
            if (far == 1) mpfr_sub(*y, *y, *turn, MPFR_RNDN);
        }
    }
    return bases;
}

const Quantiser kQuantisers[] = {{0, false},    {127, false},  {127, true},        {255, false},
                                 {1000, false}, {1001, false}, {1001, false, true}};

// The x87's x of T + n × θ next to base: T = base − n × θ and its
// neighbours, for spiral counts as the panels have them and one whose
// n × θ is near the largest |x| taken, so that both of the x87's roundings
// count.
Formed formedNear(Ext base, int choice) {
    struct Spiral {
        std::int32_t n;
        double theta;
    };
    constexpr Spiral kSpirals[] = {{8, 0.7853981633974483}, {-15, 2.9441970937399127}, {330000, 3.1376}};
    const Spiral& spiral = kSpirals[choice % 3];
    const Ext product = static_cast<Ext>(spiral.n) * spiral.theta;
    Formed formed{spiral.n, neighbours(base - product), {}};
    formed.thetas.assign(formed.terms.size(), spiral.theta);
    return formed;
}

// The classification's two levels, each asked for its band.
const Quantiser kBandQuantisers[] = {{1000, false, false, &phi::kFirstLevelBands},
                                     {1000, false, false, &phi::kSecondLevelBands}};

// The boundaries of a quantiser, by the level L below each: every level's
// for a level, 0 for a decision, the bands' own.
std::vector<int> boundariesOf(const Quantiser& q) {
    if (q.bands) return {q.bands->below, q.bands->below + q.bands->count};
    std::vector<int> all(q.scale == 0 || q.aboveMiddle ? 1 : static_cast<std::size_t>(q.scale));
    for (std::size_t b = 0; b < all.size(); ++b) all[b] = static_cast<int>(b);
    return all;
}

// Next to every boundary: the arguments themselves (n = 0), or formed as
// T + n × θ.
Findings acrossBoundaries(Path path, double margin, bool formed = false, Kernels kernels = Kernels::Given,
                          std::span<const Quantiser> quantisers = kQuantisers) {
    Findings found;
    for (const Quantiser& q : quantisers) {
        for (const int b : boundariesOf(q)) {
            int choice = b;
            for (const Ext base : boundaryArguments(q, b)) {
                if (formed) {
                    compare(q, path, margin, formedNear(base, choice++), found, kernels);
                } else {
                    compare(q, path, margin, neighbours(base), found, kernels);
                }
            }
        }
    }
    return found;
}

void report(const char* what, const Findings& found) {
    std::cout << what << ": " << found.decided << " answers decided fast, " << found.mismatches
              << " unlike the x87; largest difference " << found.largestDifference << " level units, at most "
              << found.largestShare << " of its bound; smallest margin that passes "
              << found.smallestPassingMargin << " (margin " << fastsine::kMargin << ")\n";
}

TEST(FastSine, NextToEveryBoundaryTheFastAnswerIsTheX87s) {
    for (Path path : fastPaths()) {
        const Findings found = acrossBoundaries(path, fastsine::margin());
        report(nameOf(path), found);
        EXPECT_EQ(found.mismatches, 0) << nameOf(path);
        EXPECT_GT(found.decided, 0);
        EXPECT_LT(found.largestDifference, fastsine::kMargin / 1000);
        EXPECT_LT(found.smallestPassingMargin, fastsine::kMargin / 1000);
        EXPECT_LT(found.largestShare, 1);
        RecordProperty(std::string(nameOf(path)) + "_largest_difference",
                       std::to_string(found.largestDifference));
        RecordProperty(std::string(nameOf(path)) + "_smallest_passing_margin",
                       std::to_string(found.smallestPassingMargin));
    }
}

// The same with the arguments formed as the draws form them, T + n × θ,
// where the x87 rounds twice: the slack of x (fast_sine_budget.h) holds the
// difference, and the margin grown by it keeps every answer the x87's.
TEST(FastSine, FormedAsTheDrawsFormThemTheFastAnswerIsTheX87s) {
    for (Path path : fastPaths()) {
        const Findings found = acrossBoundaries(path, fastsine::margin(), true);
        report((std::string(nameOf(path)) + ", formed").c_str(), found);
        EXPECT_EQ(found.mismatches, 0) << nameOf(path);
        EXPECT_GT(found.decided, 0);
        EXPECT_LT(found.largestShare, 1);
        EXPECT_LT(found.smallestPassingMargin, fastsine::kMargin / 1000);
        RecordProperty(std::string(nameOf(path)) + "_formed_largest_share",
                       std::to_string(found.largestShare));
    }
}

// The margin is what keeps the answers exact: without it the same
// arguments find answers unlike the x87's.
TEST(FastSine, WithoutTheMarginAnswersDiffer) {
    const UseMargin none(0);
    const Findings found = acrossBoundaries(fastsine::bestPath(), fastsine::margin());
    const Findings formed = acrossBoundaries(fastsine::bestPath(), fastsine::margin(), true);
    report("margin 0", found);
    report("margin 0, formed", formed);
    EXPECT_GT(found.mismatches, 0);
    EXPECT_GT(formed.mismatches, 0);
}

// The kernels of terms from a quadrant, which form x in plain doubles: the
// same arguments, the x87's terms rounded to doubles with the rounding as
// their slack, read forward (as they are) and mirrored (formed as T + n ×
// θ); and without the margin, answers unlike the x87's.
TEST(FastSine, FromAQuadrantTheFastAnswerIsTheX87s) {
    for (Path path : fastPaths()) {
        // Mirrored rows with the arguments formed as T + n × θ.
        for (const Kernels kernels : {Kernels::Quadrant, Kernels::QuadrantMirrored}) {
            const bool formed = kernels == Kernels::QuadrantMirrored;
            const Findings found = acrossBoundaries(path, fastsine::margin(), formed, kernels);
            const std::string name =
                std::string(nameOf(path)) + (formed ? ", quadrant mirrored, formed" : ", quadrant");
            report(name.c_str(), found);
            EXPECT_EQ(found.mismatches, 0) << name;
            EXPECT_GT(found.decided, 0) << name;
            EXPECT_LT(found.largestShare, 1) << name;
            EXPECT_LT(found.smallestPassingMargin, fastsine::kMargin / 1000) << name;
        }
    }
    const UseMargin none(0);
    const Findings bare = acrossBoundaries(fastsine::bestPath(), fastsine::margin(), true, Kernels::Quadrant);
    report("quadrant, margin 0", bare);
    EXPECT_GT(bare.mismatches, 0);
}

// The classification's bands are its thresholds: each angle is the double
// nearest asin(2 × (L + 1/2) / 1000 − 1), each rate a lower bound of 500 ×
// cos of it within 1 %, and every pair of levels classifies as the least
// levels of their bands do. (A level exactly on a boundary is the x87's,
// whose Round takes 63.5 to 64, 15.5 to 16 and 111.5 to 112.)
TEST(FastSine, TheClassificationsBandsAreItsThresholds) {
    for (const Quantiser& q : kBandQuantisers) {
        for (int i = 0; i < q.bands->count; ++i) {
            const BoundaryAngle boundary = boundaryAngle(q.bands->below[i]);
            EXPECT_EQ(q.bands->angle[i], static_cast<double>(boundary.angle)) << q.bands->below[i];
            EXPECT_LE(q.bands->rate[i], boundary.rate);
            EXPECT_GE(q.bands->rate[i], 0.99 * boundary.rate);
        }
    }
    int unlike = 0;
    for (std::int32_t first = 0; first <= 1000; ++first) {
        for (std::int32_t second = 0; second <= 1000; ++second) {
            const Colour bands = phi::classifiedLevels(leastOfBand(phi::kFirstLevelBands, first),
                                                       leastOfBand(phi::kSecondLevelBands, second));
            unlike += bands != phi::classifiedLevels(first, second) ? 1 : 0;
        }
    }
    EXPECT_EQ(unlike, 0);
}

// Next to each of the classification's boundaries, at small |x| and near
// the largest taken, with their neighbours, arguments as they are and
// formed as the draws form them, rows read forward and mirrored: every band
// decided is the x87's level's, each difference within its lane's bound
// (which near the largest |x| the terms' rounding to doubles dominates),
// and without the margin some are not.
TEST(FastSine, NextToTheClassificationsBoundariesTheBandIsTheX87s) {
    for (Path path : fastPaths()) {
        for (const Kernels kernels : {Kernels::Quadrant, Kernels::QuadrantMirrored}) {
            for (const bool formed : {false, true}) {
                const Findings found =
                    acrossBoundaries(path, fastsine::margin(), formed, kernels, kBandQuantisers);
                const std::string name = std::string(nameOf(path)) + ", bands" +
                                         (kernels == Kernels::QuadrantMirrored ? ", mirrored" : "") +
                                         (formed ? ", formed" : "");
                report(name.c_str(), found);
                EXPECT_EQ(found.mismatches, 0) << name;
                EXPECT_GT(found.decided, 0) << name;
                EXPECT_LT(found.largestShare, 1) << name;
                EXPECT_LT(found.smallestPassingMargin, fastsine::kMargin / 1000) << name;
                RecordProperty(name + " largest_difference", std::to_string(found.largestDifference));
                RecordProperty(name + " smallest_passing_margin",
                               std::to_string(found.smallestPassingMargin));
            }
        }
    }
    const UseMargin none(0);
    const Findings bare =
        acrossBoundaries(fastsine::bestPath(), fastsine::margin(), false, Kernels::Quadrant, kBandQuantisers);
    report("bands, margin 0", bare);
    EXPECT_GT(bare.mismatches, 0);
}

// Whole figures: every point of the grid with the panel's default gratings,
// logarithmic and Archimedean terms, through every quantiser.
TEST(FastSine, OverWholeFiguresTheFastAnswerIsTheX87s) {
    const PolarTable& table = PolarTable::get();
    const Grating gratings[] = {{8, 10.0, 1.0}, {15, 10.0, 0.1}};
    Findings found;
    for (const Grating& g : gratings) {
        for (const bool logarithmic : {true, false}) {
            std::vector<Ext> xs;
            for (int t = -256; t <= 256; ++t) {
                for (int u = -256; u <= 256; ++u) {
                    const std::int32_t slot = table.slot(t, u);
                    if (slot == 0) continue;
                    const double r = table.r(slot);
                    const Ext term = logarithmic ? logarithmicTerm(g, r) : archimedeanTerm(g, r);
                    xs.push_back(sineArgument(g, term, table.thetaColumn(t)[u + PolarTable::kReach]));
                }
            }
            for (const Quantiser& q : kQuantisers)
                compare(q, fastsine::bestPath(), fastsine::margin(), xs, found);
        }
    }
    report("whole figures", found);
    EXPECT_EQ(found.mismatches, 0);
    EXPECT_LT(found.largestDifference, fastsine::kMargin / 1000);
}

// ---- The draws on every path ----------------------------------------------

struct Case {
    void (*draw)(Drawing&);
    int type;
    std::vector<std::pair<int, const char*>> edits;
};

// The pixels and texts a draw leaves on the given path.
std::pair<std::vector<std::uint32_t>, std::vector<std::string>> drawOn(Path path, const Case& c) {
    const UsePath use(path);
    MemoryPanel panel;
    for (const auto& [n, text] : c.edits) panel.setText(n, text);
    Picture picture;
    Drawing drawing{panel, picture, SpiralType{c.type}, RegionMask::InsideRadius};
    c.draw(drawing);
    const std::uint32_t* bits = picture.surface()->bits();
    std::vector<std::string> texts;
    for (int n = 1; n <= 37; ++n) texts.push_back(panel.text(n));
    return {std::vector<std::uint32_t>(bits, bits + 512 * 512), texts};
}

// Every decision is exact, so each path gives the x87's picture, and the
// fallbacks are counted, exact ties apart: the default k-based figure has
// sines of exactly 0 at r = a, θ = 0.
TEST(FastSine, EveryPathDrawsTheX87sPicture) {
    const std::vector<Case> cases = {
        {&kDraw, 0, {}},
        {&kDraw, 1, {}},
        {&kDraw, 0, {{11, "240"}, {12, "160"}}},
        {&pDraw, 0, {}},
        {&pDraw, 1, {}},
        {&phiDraw, 0, {}},
        {&phiDraw, 0, {{4, "10"}}},
        {&phiDraw, 1, {}},
        {&kDraw, 0, {{2, "400000"}}},  // |x| beyond the fast path's reach: the x87 throughout
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto x87 = drawOn(Path::X87, cases[i]);
        for (Path path : fastPaths()) {
            const fastsine::Tally before = fastsine::tally();
            EXPECT_EQ(drawOn(path, cases[i]), x87) << "case " << i << ", " << nameOf(path);
            const fastsine::Tally after = fastsine::tally();
            if (i == 0) {
                EXPECT_GT(after.ties, before.ties);
                EXPECT_LT((after.fallbacks - before.fallbacks) * 10000, after.points - before.points);
            }
        }
    }
}

// A quadrant's terms are worked out on one side of the diagonal and copied
// to the other: every term is the one its own column works out whole, bit
// for bit, on both paths and for both kinds of term.
TEST(FastSine, AQuadrantsTermsAreThoseOfItsWholeColumns) {
    struct TermCase {
        fastsine::TermKind kind;
        SlotTerms::X87Term x87Term;
        double factor;  // as SlotTerms forms it for the grating below
    };
    const Grating g{12, 1.5, 0.25};
    const TermCase cases[] = {{fastsine::TermKind::LogRadiusOverA, &logarithmicTerm, 1 / g.k},
                              {fastsine::TermKind::RadiusOverA, &archimedeanTerm, 1}};
    constexpr int side = fastsine::kQuadrantSide;
    std::vector<double> hi(side), slack(side);
    for (Path path : fastPaths()) {
        const UsePath use(path);
        for (const TermCase& c : cases) {
            Scratch scratch;
            const fastsine::RadialTerm quadrant = SlotTerms(scratch, g, c.x87Term, c.kind).fast();
            int unlike = 0;
            for (int t = 0; t < fastsine::kQuadrantColumns; ++t) {
                fastsine::quadrantColumn(path, c.kind, g.a, c.factor, t, 0, hi.data(), slack.data());
                for (int u = 0; u < side; ++u) {
                    const std::size_t at = static_cast<std::size_t>(t) * side + static_cast<std::size_t>(u);
                    unlike += (quadrant.hi[at] != hi[static_cast<std::size_t>(u)] ||
                               quadrant.slack[at] != slack[static_cast<std::size_t>(u)])
                                  ? 1
                                  : 0;
                }
            }
            EXPECT_EQ(unlike, 0) << nameOf(path);
        }
        // −r / a taken as r / a's quadrant negated: the terms of a quadrant of
        // its own, factor −1 (the centre's 0 may differ in its sign).
        Scratch scratch;
        const SlotTerms first(scratch, g, &archimedeanTerm, fastsine::TermKind::RadiusOverA);
        const fastsine::RadialTerm negated =
            SlotTerms::negatedFrom(scratch, g, &phi::secondSumTerm, first).fast();
        int unlike = 0;
        for (int t = 0; t < fastsine::kQuadrantColumns; ++t) {
            fastsine::quadrantColumn(path, fastsine::TermKind::RadiusOverA, g.a, -1, t, 0, hi.data(),
                                     slack.data());
            for (int u = 0; u < side; ++u) {
                const std::size_t at = static_cast<std::size_t>(t) * side + static_cast<std::size_t>(u);
                const double term = negated.sign * negated.hi[at];
                unlike += (term != hi[static_cast<std::size_t>(u)] ||
                           negated.slack[at] != slack[static_cast<std::size_t>(u)])
                              ? 1
                              : 0;
            }
        }
        EXPECT_EQ(unlike, 0) << nameOf(path) << ", negated";
    }
}

// Two gratings that share a take one set of logarithms, each scaled by its
// 1 / k as the kernel reads it: every term the very value of the grating's
// quadrant worked out alone, on both paths (the slack follows from the term
// in the kernel; BothGratingsCodesAreEachGratingsDecisions holds it); a
// grating whose term faults keeps its fault and leaves the other its own.
TEST(FastSine, GratingsSharingATakeTheTermsOfEachAlone) {
    const std::pair<Grating, Grating> pairs[] = {
        {{8, 10, 1}, {15, 10, 0.1}},
        {{3, 1.5, -0.25}, {40, 1.5, 7}},
        {{8, 10, 0}, {15, 10, 0.1}},  // the first faults (1 / 0)
    };
    constexpr std::size_t size = std::size_t{fastsine::kQuadrantColumns} * fastsine::kQuadrantSide;
    // Term at of a, as the kernels take it: hi × sign, a product rounded once
    // where hi holds logarithms (slack null).
    const auto term = [](const fastsine::RadialTerm& a, std::size_t at) { return a.hi[at] * a.sign; };
    const auto sameTerms = [&](const fastsine::RadialTerm& a, const fastsine::RadialTerm& b) {
        if (a.none || b.none) return a.none == b.none;
        int unlike = 0;
        for (std::size_t at = 0; at < size; ++at) unlike += term(a, at) != term(b, at) ? 1 : 0;
        return unlike == 0;
    };
    constexpr auto kLog = fastsine::TermKind::LogRadiusOverA;
    for (Path path : fastPaths()) {
        const UsePath use(path);
        for (const auto& [g1, g2] : pairs) {
            Workspace room(std::size_t{8} << 20);  // both sets of terms at once
            Scratch scratch(room);
            const std::array<SlotTerms, 2> shared = SlotTerms::logarithmic(scratch, g1, g2, &logarithmicTerm);
            const SlotTerms alone[] = {SlotTerms(scratch, g1, &logarithmicTerm, kLog),
                                       SlotTerms(scratch, g2, &logarithmicTerm, kLog)};
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(shared[i].fault(1), alone[i].fault(1)) << nameOf(path) << ", k " << g1.k;
                for (double sign : {1.0, -1.0}) {
                    EXPECT_TRUE(sameTerms(shared[i].fast(sign), alone[i].fast(sign)))
                        << nameOf(path) << ", k " << g1.k << ", sign " << sign;
                }
            }
        }
    }
}

// The code quadrantCodes must give a row from each grating's decision as
// quadrantLights takes it (kUndecided where left to the x87).
int expectedCode(std::int16_t light1, std::int16_t light2) {
    const bool left1 = light1 < 0, left2 = light2 < 0;
    if (!left1 && !left2) return 2 * light1 + light2;
    return fastsine::kCodeUndecided | (left1 ? fastsine::kFirstUndecided : 0) |
           (left2 ? fastsine::kSecondUndecided : 0) | (left1 ? 0 : 2 * light1) | (left2 ? 0 : light2);
}

// The rows of a run where one grating's levels, lights or bands read from
// the shared logarithms are not those read from its own terms (or a row
// outside the run is written).
int unlikeFromSharedLogarithms(Path path, const fastsine::QuadrantRows& shared,
                               const fastsine::QuadrantRows& alone, int from, int to, double margin) {
    constexpr std::size_t rows = fastsine::ColumnSines::kRows;
    int unlike = 0;
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<std::int16_t> fromShared(rows, 0x5EE), fromAlone(rows, 0x5EE);
        for (auto [terms, out] : {std::pair{&shared, &fromShared}, std::pair{&alone, &fromAlone}}) {
            if (kind == 0) fastsine::quadrantLevels(path, *terms, from, to, 1000, false, margin, out->data());
            if (kind == 1) fastsine::quadrantLights(path, *terms, from, to, margin, out->data());
            if (kind == 2)
                fastsine::quadrantBands(path, *terms, from, to, phi::kSecondLevelBands, 1000, margin,
                                        out->data());
        }
        for (std::size_t y = 0; y < rows; ++y) unlike += fromShared[y] != fromAlone[y] ? 1 : 0;
    }
    return unlike;
}

// Both gratings' decisions at once, as one code per row, are each
// grating's as the single kernel takes it on its terms worked out alone,
// row for row: from the shared logarithms and from each grating's own
// terms, on both paths, at the default margin, at 0 and at one wide enough
// to leave many rows undecided, for runs that start, end and cross u = 0
// inside a vector, with a grating beyond the fast path's reach; no row
// outside the run is written. One grating's levels, lights and bands read
// from the shared logarithms are those of its own terms, row for row.
TEST(FastSine, BothGratingsCodesAreEachGratingsDecisions) {
    struct Pair {
        Grating g1, g2;
    };
    const Pair pairs[] = {{{8, 10, 1}, {15, 10, 0.1}}, {{3, 1.5, -0.25}, {400000, 1.5, 7}}};
    struct Run {
        int t, from, to;
        double sign;
    };
    const Run runs[] = {{0, 0, 513, 1},    {1, 5, 258, -1},   {-3, 250, 263, 1},
                        {100, 1, 512, -1}, {-256, 0, 513, 1}, {256, 255, 258, -1}};
    const double margins[] = {fastsine::kMargin, 0, 1e-3};
    constexpr int rows = fastsine::ColumnSines::kRows;
    const PolarTable& table = PolarTable::get();
    int unlike = 0, unlikeAlone = 0, undecided = 0, compared = 0;
    constexpr auto kLog = fastsine::TermKind::LogRadiusOverA;
    for (Path path : fastPaths()) {
        const UsePath use(path);
        for (const Pair& pair : pairs) {
            Workspace room(std::size_t{8} << 20);  // both sets of terms at once
            Scratch scratch(room);
            const std::array<SlotTerms, 2> shared =
                SlotTerms::logarithmic(scratch, pair.g1, pair.g2, &logarithmicTerm);
            const SlotTerms alone[] = {SlotTerms(scratch, pair.g1, &logarithmicTerm, kLog),
                                       SlotTerms(scratch, pair.g2, &logarithmicTerm, kLog)};
            for (const Run& run : runs) {
                const fastsine::ColumnSines::Column column{run.t, -256, 513, table.thetaColumn(run.t)};
                const auto rowsOf = [&](const SlotTerms& terms, const Grating& g) {
                    return fastsine::ColumnSines::quadrantRows(column, terms.fast(run.sign), g.n);
                };
                for (double margin : margins) {
                    std::vector<std::int16_t> light1(rows), light2(rows);
                    fastsine::quadrantLights(path, rowsOf(alone[0], pair.g1), run.from, run.to, margin,
                                             light1.data());
                    fastsine::quadrantLights(path, rowsOf(alone[1], pair.g2), run.from, run.to, margin,
                                             light2.data());
                    unlikeAlone +=
                        unlikeFromSharedLogarithms(path, rowsOf(shared[0], pair.g1),
                                                   rowsOf(alone[0], pair.g1), run.from, run.to, margin) +
                        unlikeFromSharedLogarithms(path, rowsOf(shared[1], pair.g2),
                                                   rowsOf(alone[1], pair.g2), run.from, run.to, margin);
                    for (const auto* terms : {&shared[0], &alone[0]}) {
                        std::vector<std::uint8_t> codes(rows, 0xEE);
                        fastsine::quadrantCodes(path, rowsOf(terms[0], pair.g1), rowsOf(terms[1], pair.g2),
                                                run.from, run.to, margin, codes.data());
                        for (std::size_t y = 0; y < rows; ++y) {
                            const bool inRun =
                                run.from <= static_cast<int>(y) && static_cast<int>(y) < run.to;
                            unlike += codes[y] != (inRun ? expectedCode(light1[y], light2[y]) : 0xEE) ? 1 : 0;
                            undecided += inRun && (light1[y] < 0 || light2[y] < 0) ? 1 : 0;
                            compared += inRun ? 1 : 0;
                        }
                    }
                }
            }
        }
    }
    std::cout << compared << " codes, " << undecided << " with a grating undecided\n";
    EXPECT_EQ(unlike, 0);
    EXPECT_EQ(unlikeAlone, 0);
    EXPECT_GT(undecided, 1000);
}

// ---- A column's mirror ----------------------------------------------------

// The table's θ at (−t, −u) is θ at (t, u) plus π within 2^−50.67, the gap
// the mirrored decisions allow for (fast_sine_budget.h, a column's mirror);
// and for t > 0, θ at (t, −u) is −θ at (t, u) exactly, which the mirrored
// kernel reads it as.
TEST(FastSine, TheMirroredAngleIsTheAnglePlusPi) {
    const PolarTable& table = PolarTable::get();
    Ext largest = 0;
    int notOdd = 0;
    for (int t = 1; t <= PolarTable::kReach; ++t) {
        const double* here = table.thetaColumn(t);
        const double* there = table.thetaColumn(-t);
        for (int y = 0; y < PolarTable::kSide; ++y) {
            const Ext gap = static_cast<Ext>(there[PolarTable::kSide - 1 - y]) - here[y] - kPi;
            largest = std::max(largest, std::fabs(gap));
            const double negated = -here[y];  // at u = reach − y from u = y − reach; u = 0 is +0
            const bool odd = std::memcmp(&here[PolarTable::kSide - 1 - y], &negated, sizeof negated) == 0;
            notOdd += odd || y == PolarTable::kReach ? 0 : 1;
        }
    }
    std::cout << "largest gap 2^" << static_cast<double>(std::log2(largest)) << "\n";
    EXPECT_LT(largest, 0x1.42p-51L);
    EXPECT_EQ(notOdd, 0);
}

struct MirrorTally {
    int decided = 0;
    int unlike = 0;
};

// A grating's part of a code against the x87's decision light87.
void tallyCode(std::uint8_t code, std::uint8_t undecided, std::uint8_t lightBit, bool light87,
               MirrorTally& tally) {
    if ((code & undecided) != 0) return;
    ++tally.decided;
    tally.unlike += ((code & lightBit) != 0) != light87 ? 1 : 0;
}

// Whether each grating decided in code is decided alike in direct.
bool impliedBy(std::uint8_t code, std::uint8_t direct) {
    const auto decided = [](std::uint8_t c, std::uint8_t undecidedBit) { return (c & undecidedBit) == 0; };
    for (const auto& [undecidedBit, lightBit] :
         {std::pair{fastsine::kFirstUndecided, 2}, std::pair{fastsine::kSecondUndecided, 1}}) {
        if (!decided(code, undecidedBit)) continue;
        if (!decided(direct, undecidedBit) || ((code ^ direct) & lightBit) != 0) return false;
    }
    return true;
}

bool light87(const Grating& g, Ext term, double theta) { return sineLevel(g, term, theta, 127) >= 64; }

// Every column t > 0 of the grid with its mirror, the shared logarithms'
// terms: each grating decided at (t, u) is decided alike by quadrantCodes,
// the codes at (−t, u) tallied against the x87's decisions there.
void tallyGridMirror(Path path, const Grating& g1, const Grating& g2, double margin, MirrorTally& tally) {
    constexpr int rows = fastsine::ColumnSines::kRows, side = PolarTable::kSide, reach = PolarTable::kReach;
    Scratch scratch;
    const std::array<SlotTerms, 2> terms = SlotTerms::logarithmic(scratch, g1, g2, &logarithmicTerm);
    const PolarTable& table = PolarTable::get();
    std::vector<std::uint8_t> codes(rows), direct(rows), mirrored(rows);
    for (int t = 1; t <= reach; ++t) {
        const fastsine::ColumnSines::Column column{t, -reach, side, table.thetaColumn(t)};
        const auto rowsOf = [&](const SlotTerms& term, const Grating& g) {
            return fastsine::ColumnSines::quadrantRows(column, term.fast(), g.n);
        };
        fastsine::quadrantCodesMirrored(path, rowsOf(terms[0], g1), rowsOf(terms[1], g2), 0, side, margin,
                                        codes.data(), mirrored.data(), side - 1);
        fastsine::quadrantCodes(path, rowsOf(terms[0], g1), rowsOf(terms[1], g2), 0, side, margin,
                                direct.data());
        for (std::size_t y = 0; y < side; ++y) tally.unlike += impliedBy(codes[y], direct[y]) ? 0 : 1;
        const double* thetas = table.thetaColumn(-t);
        for (std::size_t y = 0; y < side; ++y) {
            const double r = table.r(table.slot(t, static_cast<int>(y) - reach));
            tallyCode(mirrored[y], fastsine::kFirstUndecided, 2,
                      light87(g1, logarithmicTerm(g1, r), thetas[y]), tally);
            tallyCode(mirrored[y], fastsine::kSecondUndecided, 1,
                      light87(g2, logarithmicTerm(g2, r), thetas[y]), tally);
        }
    }
}

// Column t's rows u > 0 with terms set so that the x87's argument at the
// mirrored point (−t, −u) lies next to a multiple of π, off it by ±2^−52 …
// 2^−22 (n's size makes the angles' gap count): the mirrored decisions
// tallied against the x87's.
void tallyCraftedMirror(Path path, int t, std::int32_t n, double margin, MirrorTally& tally) {
    constexpr int rows = fastsine::ColumnSines::kRows, side = PolarTable::kSide, reach = PolarTable::kReach;
    const PolarTable& table = PolarTable::get();
    const double* there = table.thetaColumn(-t);
    std::vector<double> hi(fastsine::kQuadrantSide, 1.0), slack(fastsine::kQuadrantSide, 0.0);
    for (int u = 1; u <= reach; ++u) {
        const Ext p = static_cast<Ext>(n) * there[reach - u];  // θ at (−t, −u)
        const Ext j = std::nearbyint(p / kPi);
        const double offset = std::ldexp((u / 31) % 2 != 0 ? -1.0 : 1.0, -52 + u % 31);
        hi[static_cast<std::size_t>(u)] = static_cast<double>(j * kPi - p) + offset;
    }
    const fastsine::QuadrantRows crafted{
        hi.data(), slack.data(), table.thetaColumn(t), 1, static_cast<double>(n), -reach, side};
    std::vector<std::uint8_t> codes(rows), mirrored(rows);
    fastsine::quadrantCodesMirrored(path, crafted, crafted, reach + 1, side, margin, codes.data(),
                                    mirrored.data(), side - 1);
    const Grating g{n, 1, 1};
    for (std::size_t y = 0; y < static_cast<std::size_t>(reach); ++y) {
        const Ext term = hi[static_cast<std::size_t>(reach) - y];  // at u = y − reach < 0
        tallyCode(mirrored[y], fastsine::kFirstUndecided, 2, light87(g, term, there[y]), tally);
    }
}

// A column's codes at the mirrored points are the x87's decisions wherever
// they are decided: over the whole grid for gratings with odd, even,
// negative and large n and negative k, on both paths; and next to the
// boundary, where without the margin they differ.
TEST(FastSine, AColumnsMirrorDecidesAsTheX87) {
    const std::pair<Grating, Grating> pairs[] = {{{8, 10, 1}, {15, 10, 0.1}},
                                                 {{-3, 1.5, -0.25}, {60000, 1.5, 7}}};
    MirrorTally grid, crafted, bare;
    for (Path path : fastPaths()) {
        for (const auto& [g1, g2] : pairs) tallyGridMirror(path, g1, g2, fastsine::kMargin, grid);
        for (int t : {1, 37, 256}) {
            for (std::int32_t n : {1001, -998}) {
                tallyCraftedMirror(path, t, n, fastsine::kMargin, crafted);
                tallyCraftedMirror(path, t, n, 0, bare);
            }
        }
    }
    std::cout << "grid: " << grid.decided << " mirrored decisions; next to the boundary: " << crafted.decided
              << ", without the margin " << bare.decided << " of which " << bare.unlike
              << " unlike the x87\n";
    EXPECT_EQ(grid.unlike, 0);
    EXPECT_GT(grid.decided, 500000);
    EXPECT_EQ(crafted.unlike, 0);
    EXPECT_GT(crafted.decided, 0);
    EXPECT_GT(bare.unlike, 0);
}

}  // namespace
}  // namespace kestrune
