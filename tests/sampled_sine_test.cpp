// The fast path at real offsets (figures at any size): θ and the radial
// terms of samples as the kernels work them out, held to the bounds
// fast_sine.h states for them (SLEEF's atan and the x87's angle against
// MPFR; the angles and terms against the x87's), and the answers next to
// rounding boundaries held to the x87's, which the margin alone keeps.
#include <gtest/gtest.h>
#include <mpfr.h>
#include <sleef.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <utility>
#include <vector>

#include "render/draws/phi_rules.h"
#include "render/fastpath/fast_sine.h"
#include "render/grid/sample_grid.h"
#include "render/grid/sampled_polar.h"
#include "render/grid/sampling.h"
#include "render/numeric/grating.h"
#include "render/numeric/numeric.h"

// sleef.h declares the AVX2 functions only to code compiled for AVX.
extern "C" __m256d Sleef_atand4_u10avx2(__m256d);

namespace kestrune {
namespace {

using fastsine::Path;

class Big {
public:
    Big() { mpfr_init2(v_, 256); }
    ~Big() { mpfr_clear(v_); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
    mpfr_ptr operator*() { return v_; }

private:
    mpfr_t v_;
};

std::vector<Path> fastPaths() {
    std::vector<Path> paths{Path::Baseline};
    if (fastsine::bestPath() == Path::Avx2) paths.push_back(Path::Avx2);
    return paths;
}

__attribute__((target("avx2,fma"))) double atanAvx2(double v) {
    return _mm256_cvtsd_f64(Sleef_atand4_u10avx2(_mm256_set1_pd(v)));
}
double atanSse2(double v) { return _mm_cvtsd_f64(Sleef_atand2_u10sse2(_mm_set1_pd(v))); }

// Samplings whose offsets pair up (a table) and whose do not, and both
// centres.
struct Grid {
    Sampling sampling;
    int centre;
};
const Grid kGrids[] = {{{2048, 1}, 256}, {{512, 4}, 250}, {{777, 2}, 256}, {{100, 3}, 250}, {{16, 8}, 256}};

std::vector<double> offsetsOf(const Grid& grid) {
    std::vector<double> offsets;
    for (int j = 0; j < grid.sampling.samples(); ++j)
        offsets.push_back(sampleOffset(grid.sampling, j, grid.centre));
    return offsets;
}

// SLEEF's atan over the quotients |u| / |t| of samples (2^−20 … 2^20), within
// 1 ULP of MPFR's; and the x87's θ (ArcTan(u / t), + π where t < 0, stored
// as a double) within 2^−51 + 2^−60 of the true angle: what the angle's
// bound in fast_sine.h takes.
TEST(SampledSine, AnglesFollowTheirModels) {
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> offset(-256.5, 256.5);
    Big exact, y, x;
    double worstUlp = 0, worstTheta = 0;
    for (int i = 0; i < 200000; ++i) {
        const double v = std::ldexp(1 + static_cast<double>(random() >> 12) / 0x1p52,
                                    static_cast<int>(random() % 41) - 20);
        mpfr_set_d(*exact, v, MPFR_RNDN);
        mpfr_atan(*exact, *exact, MPFR_RNDN);
        const double ulp = std::ldexp(1.0, std::ilogb(mpfr_get_d(*exact, MPFR_RNDN)) - 52);
        for (Path path : fastPaths()) {
            mpfr_set_d(*x, v, MPFR_RNDN);
            mpfr_atan(*x, *x, MPFR_RNDN);
            mpfr_sub_d(*x, *x, path == Path::Avx2 ? atanAvx2(v) : atanSse2(v), MPFR_RNDN);
            const double error = std::fabs(mpfr_get_d(*x, MPFR_RNDN)) / ulp;
            worstUlp = std::max(worstUlp, error);
            ASSERT_LE(error, 1.0) << "v " << v;
        }
        const double t = offset(random), u = offset(random);
        if (t == 0) continue;
        const double theta = samplePoint(t, u).polar.theta;
        mpfr_set_d(*y, u, MPFR_RNDN);
        mpfr_set_d(*x, t, MPFR_RNDN);
        mpfr_atan2(*exact, *y, *x, MPFR_RNDN);  // −π … π; the x87's θ is −π/2 … 3π/2
        if (u < 0 && t < 0) {
            mpfr_const_pi(*x, MPFR_RNDN);
            mpfr_mul_2ui(*x, *x, 1, MPFR_RNDN);
            mpfr_add(*exact, *exact, *x, MPFR_RNDN);
        }
        mpfr_sub_d(*exact, *exact, theta, MPFR_RNDN);
        const double share = std::fabs(mpfr_get_d(*exact, MPFR_RNDN)) / (0x1p-51 + 0x1p-60);
        worstTheta = std::max(worstTheta, share);
        ASSERT_LE(share, 1.0) << "t " << t << ", u " << u;
    }
    std::cout << "SLEEF atan: largest error seen " << worstUlp << " ULP; x87 θ: " << worstTheta
              << " of its bound\n";
}

// The gratings the terms are held for: a and k of many sizes, both signs.
std::vector<SampledPolar::Term> termsToHold() {
    std::vector<SampledPolar::Term> terms;
    for (const double a : {10.0, 0.001, 363.0, 2147483.647}) {
        for (const double k : {1.0, -0.1, 3.7, 0.001})
            terms.push_back({fastsine::TermKind::LogRadiusOverA, a, 1 / k});
        terms.push_back({fastsine::TermKind::RadiusOverA, a, 1});
        terms.push_back({fastsine::TermKind::RadiusOverA, a, -1});
    }
    return terms;
}

Ext x87Term(const SampledPolar::Term& term, double r) {
    if (term.kind == fastsine::TermKind::RadiusOverA) return archimedeanTerm({0, term.a, 1}, r) * term.factor;
    return logarithmicTerm({0, term.a, 1 / term.factor}, r);
}

// θ and the terms as the draws take them, over columns of every grid (table
// or not), within half their slack of the x87's.
TEST(SampledSine, AnglesAndTermsWithinTheirSlack) {
    const std::vector<SampledPolar::Term> terms = termsToHold();
    double worstAngle = 0, worstTerm = 0;
    SampledPolar::Chunk chunk;
    for (Path path : fastPaths()) {
        fastsine::usePath(path);
        for (const Grid& grid : kGrids) {
            const std::vector<double> offsets = offsetsOf(grid);
            const int samples = grid.sampling.samples();
            for (std::size_t first = 0; first < terms.size(); first += SampledPolar::kGratings) {
                const SampledPolar polar(offsets, {terms[first], terms[first + 1]});
                for (int j = 0; j < samples; j += 1 + samples / 40) {
                    for (int from = 0; from < samples; from += SampledPolar::kRows) {
                        const int count = std::min(SampledPolar::kRows, samples - from);
                        polar.fill(j, from, count, {}, chunk);
                        for (int y = 0; y < count; ++y) {
                            const double t = offsets[static_cast<std::size_t>(j)];
                            const double u = offsets[static_cast<std::size_t>(from + y)];
                            if (t == 0 && u == 0) continue;
                            const GridPoint p = samplePoint(t, u).polar;
                            const auto at = static_cast<std::size_t>(y);
                            const double angle = std::fabs(chunk.theta[at] - p.theta) / fastsine::kAngleSlack;
                            worstAngle = std::max(worstAngle, angle);
                            ASSERT_LE(angle, 0.5) << "t " << t << ", u " << u;
                            for (std::size_t g = 0; g < SampledPolar::kGratings; ++g) {
                                const Ext x87 = x87Term(terms[first + g], p.r);
                                const double share = static_cast<double>(
                                    std::fabs(static_cast<Ext>(chunk.hi[g][at]) - x87) / chunk.slack[g][at]);
                                worstTerm = std::max(worstTerm, share);
                                ASSERT_LE(share, 0.5)
                                    << "a " << terms[first + g].a << ", t " << t << ", u " << u;
                            }
                        }
                    }
                }
            }
        }
    }
    fastsine::usePath(fastsine::bestPath());
    std::cout << "sampled angles: largest distance from the x87's " << worstAngle << " of the slack; terms "
              << worstTerm << "\n";
}

// Read from the table in place, a column's light/dark codes are those its
// laid-out rows give (the centre aside, which the draw leaves to the x87):
// every few columns of grids whose rows mirror about a row at u = 0 and
// between two rows, terms of both signs, gratings sharing a and not, both
// paths, the margin and none.
TEST(SampledSine, CodesReadInPlaceAreTheLaidOutRowsCodes) {
    const Grid grids[] = {{{256, 2}, 256}, {{512, 3}, 256}, {{2048, 1}, 256}, {{512, 4}, 250}};
    using Pair = std::array<SampledPolar::Term, 2>;
    const auto log = [](double a, double k) {
        return SampledPolar::Term{fastsine::TermKind::LogRadiusOverA, a, 1 / k};
    };
    const Pair pairs[] = {{log(10, 1), log(10, -0.1)},
                          {log(0.001, 3.7), log(363, 0.001)},
                          {SampledPolar::Term{fastsine::TermKind::RadiusOverA, 10, 1},
                           SampledPolar::Term{fastsine::TermKind::RadiusOverA, 363, -1}}};
    const std::int32_t n1 = 5, n2 = -12;
    long compared = 0, undecided = 0;
    SampledPolar::Chunk chunk;
    std::uint8_t laid[SampledPolar::kRows], inPlace[SampledPolar::kRows];
    for (Path path : fastPaths()) {
        fastsine::usePath(path);
        for (const Grid& grid : grids) {
            const std::vector<double> offsets = offsetsOf(grid);
            const int samples = grid.sampling.samples();
            for (const Pair& pair : pairs) {
                const SampledPolar polar(offsets, {pair[0], pair[1]});
                ASSERT_TRUE(polar.inPlace()) << "size " << grid.sampling.size;
                for (const double sign : {1.0, -1.0}) {
                    const SampledPolar::Askings askings{
                        SampledPolar::Asking{sign, 5 * fastsine::kAngleSlack},
                        SampledPolar::Asking{sign, 12 * fastsine::kAngleSlack}};
                    for (const double margin : {fastsine::kMargin, 0.0}) {
                        for (int j = 0; j < samples; j += j % 2 == 0 ? 1 : 1 + samples / 64) {
                            for (int from = 0; from < samples; from += SampledPolar::kRows) {
                                const int count = std::min(SampledPolar::kRows, samples - from);
                                polar.fill(j, from, count, askings, chunk);
                                const fastsine::QuadrantRows first{chunk.hi[0].data(),
                                                                   chunk.slack[0].data(),
                                                                   chunk.theta.data(),
                                                                   1,
                                                                   n1,
                                                                   0,
                                                                   count};
                                const fastsine::QuadrantRows second{chunk.hi[1].data(),
                                                                    chunk.slack[1].data(),
                                                                    chunk.theta.data(),
                                                                    1,
                                                                    n2,
                                                                    0,
                                                                    count};
                                fastsine::quadrantCells(path, first, second, 0, count, margin, laid);
                                fastsine::sampledCells(
                                    path, polar.column(j), polar.term(j, 0, askings[0], n1),
                                    polar.term(j, 1, askings[1], n2), from, from + count, margin, inPlace);
                                for (int y = 0; y < count; ++y) {
                                    const double t = offsets[static_cast<std::size_t>(j)];
                                    const double u = offsets[static_cast<std::size_t>(from + y)];
                                    if (t == 0 && u == 0) continue;
                                    ++compared;
                                    undecided += (laid[y] & fastsine::kCodeUndecided) != 0 ? 1 : 0;
                                    ASSERT_EQ(laid[y], inPlace[y])
                                        << "size " << grid.sampling.size << " × " << grid.sampling.supersample
                                        << ", t " << t << ", u " << u;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    fastsine::usePath(fastsine::bestPath());
    std::cout << "codes read in place: " << compared << " compared, " << undecided
              << " with a grating undecided\n";
}

// Read from the table in place, one grating's answers (levels, light/dark,
// the classification's bands) and the rows' θ are those its laid-out rows
// give through the quadrant kernels (the centre aside): grids whose rows
// mirror about a row at u = 0 and between two rows, both kinds of term and
// both signs, both paths, the margin and none.
TEST(SampledSine, AnswersReadInPlaceAreTheLaidOutRowsAnswers) {
    const Grid grids[] = {{{256, 2}, 256}, {{512, 3}, 256}, {{2048, 1}, 250}, {{512, 4}, 250}};
    const SampledPolar::Term terms[] = {{fastsine::TermKind::LogRadiusOverA, 0.001, 1 / 3.7},
                                        {fastsine::TermKind::RadiusOverA, 363, -1}};
    using Ask = fastsine::SampledAsk;
    const Ask asks[] = {{Ask::kLevel, 127.5, false, nullptr},
                        {Ask::kLevel, 63.5, true, nullptr},
                        {Ask::kLight, 63.5, false, nullptr},
                        {Ask::kBand, 500, false, &phi::kFirstLevelBands},
                        {Ask::kBand, 500, false, &phi::kSecondLevelBands}};
    const std::int32_t n = -7;
    long compared = 0, undecided = 0;
    SampledPolar::Chunk chunk;
    alignas(32) std::int16_t laid[SampledPolar::kRows], inPlace[SampledPolar::kRows];
    alignas(32) double thetas[SampledPolar::kRows];
    for (Path path : fastPaths()) {
        fastsine::usePath(path);
        for (const Grid& grid : grids) {
            const std::vector<double> offsets = offsetsOf(grid);
            const int samples = grid.sampling.samples();
            for (const SampledPolar::Term& term : terms) {
                const SampledPolar polar(offsets, {term});
                ASSERT_TRUE(polar.inPlace()) << "size " << grid.sampling.size;
                for (const double sign : {1.0, -1.0}) {
                    const SampledPolar::Asking asking{sign, 7 * fastsine::kAngleSlack};
                    for (const double margin : {fastsine::kMargin, 0.0}) {
                        for (const Ask& ask : asks) {
                            for (int j = 0; j < samples; j += j % 2 == 0 ? 1 : 1 + samples / 32) {
                                for (int from = 0; from < samples; from += SampledPolar::kRows) {
                                    const int count = std::min(SampledPolar::kRows, samples - from);
                                    polar.fill(j, from, count, {asking, asking}, chunk);
                                    const fastsine::QuadrantRows rows{chunk.hi[0].data(),
                                                                      chunk.slack[0].data(),
                                                                      chunk.theta.data(),
                                                                      1,
                                                                      n,
                                                                      0,
                                                                      count};
                                    const int scale = static_cast<int>(2 * ask.halfScale);
                                    if (ask.kind == Ask::kLevel) {
                                        fastsine::quadrantLevels(path, rows, 0, count, scale, ask.mirrored,
                                                                 margin, laid);
                                    } else if (ask.kind == Ask::kLight) {
                                        fastsine::quadrantLightness(path, rows, 0, count, margin, laid);
                                    } else {
                                        fastsine::quadrantBands(path, rows, 0, count, *ask.bands, scale,
                                                                margin, laid);
                                    }
                                    fastsine::sampledAnswers(path, polar.column(j),
                                                             polar.term(j, 0, asking, n), ask, from,
                                                             from + count, margin, inPlace, thetas);
                                    for (int y = 0; y < count; ++y) {
                                        const double t = offsets[static_cast<std::size_t>(j)];
                                        const double u = offsets[static_cast<std::size_t>(from + y)];
                                        if (t == 0 && u == 0) continue;
                                        ++compared;
                                        undecided += laid[y] < 0 ? 1 : 0;
                                        ASSERT_EQ(laid[y], inPlace[y])
                                            << "size " << grid.sampling.size << " × "
                                            << grid.sampling.supersample << ", kind " << ask.kind << ", t "
                                            << t << ", u " << u;
                                        ASSERT_EQ(chunk.theta[static_cast<std::size_t>(y)], thetas[y]);
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    fastsine::usePath(fastsine::bestPath());
    std::cout << "answers read in place: " << compared << " compared, " << undecided << " undecided\n";
}

// What the answers next to boundaries found.
struct Findings {
    int decided = 0;
    int mismatches = 0;
};

// Row 0's answer from the plain-double kernels over a chunk's laid-out
// rows (grating 0 as both gratings of the light/dark codes), as the
// k-based draw takes them.
std::int16_t plainAnswer(const SampledPolar::Chunk& chunk, std::int32_t n, bool logarithmic) {
    const fastsine::QuadrantRows rows{
        chunk.hi[0].data(), chunk.slack[0].data(), chunk.theta.data(), 1, static_cast<double>(n), 0, 4};
    if (logarithmic) {
        std::uint8_t codes[4];
        fastsine::quadrantCells(fastsine::path(), rows, rows, 0, 4, fastsine::margin(), codes);
        if ((codes[0] & fastsine::kCodeUndecided) != 0) return -1;
        return (codes[0] & 2) != 0 ? 1 : 0;
    }
    std::int16_t levels[4];
    fastsine::quadrantLevels(fastsine::path(), rows, 0, 4, 127, false, fastsine::margin(), levels);
    return levels[0];
}

// Samples whose argument lies next to a multiple of π, where the level on
// scale 127 (or the light/dark decision) turns: for a random sample and n,
// a (or k) is chosen so that the x87's term is about mπ − nθ plus a small
// offset, leaving x within 2^−16 of mπ, many within a few units of its
// last place. The fast answers, as the draws
// form them (term and angle slack; ColumnSines' kernels, or with plain
// the plain-double kernels reading the laid-out rows, both gratings in one
// pass for the light/dark decision), against the x87's.
Findings nextToBoundaries(double margin, bool logarithmic, bool plain) {
    fastsine::testing::setMargin(margin);
    std::mt19937_64 random(logarithmic ? 41 : 43);
    Findings found;
    const Grid grid{{777, 2}, 256};  // no table: each grating costs one column
    const std::vector<double> offsets = offsetsOf(grid);
    SampledPolar::Chunk chunk;
    for (int trial = 0; trial < 4000; ++trial) {
        const int j = static_cast<int>(random() % offsets.size());
        const int from = static_cast<int>(random() % (offsets.size() - 4));
        const double t = offsets[static_cast<std::size_t>(j)], u = offsets[static_cast<std::size_t>(from)];
        const GridPoint p = samplePoint(t, u).polar;
        const auto n = static_cast<std::int32_t>(random() % 60) + 1;
        const Ext turn = std::ceil((n * static_cast<Ext>(p.theta) + 10) / kPi);
        // ≥ 10; off the multiple by up to 2^−16, most far closer.
        const Ext off =
            std::ldexp(static_cast<Ext>(random() % 2048) - 1024, -static_cast<int>(random() % 40) - 26);
        const Ext target = turn * kPi - n * static_cast<Ext>(p.theta) + off;
        Grating g{n, 1, 1};
        SampledPolar::Term term{fastsine::TermKind::RadiusOverA, 0, 1};
        if (logarithmic) {
            const Ext log = Ln(static_cast<Ext>(p.r));
            if (std::fabs(log) < 0.5L) continue;
            g.k = static_cast<double>(log / target);
            term = {fastsine::TermKind::LogRadiusOverA, 1, 1 / g.k};
        } else {
            g.a = static_cast<double>(p.r / target);
            term.a = g.a;
        }
        const SampledPolar polar(offsets, {term, term});
        const SampledPolar::Asking asking{1, n * fastsine::kAngleSlack};
        polar.fill(j, from, 4, {asking, asking}, chunk);
        fastsine::ColumnSines sines;
        const Ext x =
            sineArgument(g, logarithmic ? logarithmicTerm(g, p.r) : archimedeanTerm(g, p.r), p.theta);
        std::int32_t x87 = 0;
        if (logarithmic) {
            sines.lightness(4, chunk.laid(0), n);
            x87 = Sin(x) + 1 >= 1 ? 1 : 0;
        } else {
            sines.levels(4, chunk.laid(0), n, 127);
            x87 = low32(Round(levelValue(Sin(x), 127)));
        }
        const std::int16_t fast = plain ? plainAnswer(chunk, n, logarithmic) : sines.answer(0);
        if (fast < 0) continue;
        ++found.decided;
        if (fast != x87) ++found.mismatches;
    }
    fastsine::testing::setMargin(fastsine::kMargin);
    return found;
}

// Next to the boundaries the fast answers are the x87's; with a margin of 0
// some are not: the margin, grown by each sample's slack, is what keeps them.
TEST(SampledSine, NextToBoundariesOnlyTheMarginKeepsTheX87sAnswer) {
    for (const auto& [logarithmic, plain] :
         {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        const Findings kept = nextToBoundaries(fastsine::kMargin, logarithmic, plain);
        const Findings bare = nextToBoundaries(0, logarithmic, plain);
        std::cout << (logarithmic ? "log" : "r / a") << (plain ? ", plain" : "") << ": margin "
                  << fastsine::kMargin << " decided " << kept.decided << ", unlike " << kept.mismatches
                  << "; margin 0 decided " << bare.decided << ", unlike " << bare.mismatches << "\n";
        EXPECT_EQ(kept.mismatches, 0);
        EXPECT_GT(bare.mismatches, 0);
    }
}

// The colour classification's bands at samples: for a random sample and n,
// k is chosen so that x lies within 2^−16 of 2mπ + β, β one of the three
// boundaries' angles (phi_rules.h), many within a few units of its last
// place. The band the plain-double kernel gives, from the laid-out rows,
// against the x87's level's.
Findings nextToBands(double margin) {
    fastsine::testing::setMargin(margin);
    std::mt19937_64 random(47);
    Findings found;
    const Grid grid{{777, 2}, 256};
    const std::vector<double> offsets = offsetsOf(grid);
    SampledPolar::Chunk chunk;
    const std::pair<const fastsine::LevelBands*, int> boundaries[] = {
        {&phi::kFirstLevelBands, 0}, {&phi::kSecondLevelBands, 0}, {&phi::kSecondLevelBands, 1}};
    for (int trial = 0; trial < 6000; ++trial) {
        const auto [bands, b] = boundaries[trial % 3];
        const int j = static_cast<int>(random() % offsets.size());
        const int from = static_cast<int>(random() % (offsets.size() - 4));
        const GridPoint p =
            samplePoint(offsets[static_cast<std::size_t>(j)], offsets[static_cast<std::size_t>(from)]).polar;
        const auto n = static_cast<std::int32_t>(random() % 60) + 1;
        const Ext turns = 2 * std::ceil((n * static_cast<Ext>(p.theta) + 10) / (2 * kPi));
        const Ext off =
            std::ldexp(static_cast<Ext>(random() % 2048) - 1024, -static_cast<int>(random() % 40) - 26);
        const Ext target = turns * kPi + bands->angle[b] - n * static_cast<Ext>(p.theta) + off;
        const Ext log = Ln(static_cast<Ext>(p.r));
        if (std::fabs(log) < 0.5L) continue;
        const Grating g{n, 1, static_cast<double>(log / target)};
        const SampledPolar::Term term{fastsine::TermKind::LogRadiusOverA, 1, 1 / g.k};
        const SampledPolar polar(offsets, {term, term});
        const SampledPolar::Asking asking{1, n * fastsine::kAngleSlack};
        polar.fill(j, from, 4, {asking, asking}, chunk);
        const fastsine::QuadrantRows rows{
            chunk.hi[0].data(), chunk.slack[0].data(), chunk.theta.data(), 1, static_cast<double>(n), 0, 4};
        std::int16_t fast[4];
        fastsine::quadrantBands(fastsine::path(), rows, 0, 4, *bands, 1000, fastsine::margin(), fast);
        if (fast[0] < 0) continue;
        const std::int32_t level =
            low32(Round(levelValue(Sin(sineArgument(g, logarithmicTerm(g, p.r), p.theta)), 1000)));
        std::int32_t x87 = 0;
        for (int i = 0; i < bands->count; ++i) x87 = level > bands->below[i] ? bands->below[i] + 1 : x87;
        ++found.decided;
        if (fast[0] != x87) ++found.mismatches;
    }
    fastsine::testing::setMargin(fastsine::kMargin);
    return found;
}

TEST(SampledSine, NextToTheClassificationsBoundariesOnlyTheMarginKeepsTheX87sBand) {
    const Findings kept = nextToBands(fastsine::kMargin);
    const Findings bare = nextToBands(0);
    std::cout << "bands: margin " << fastsine::kMargin << " decided " << kept.decided << ", unlike "
              << kept.mismatches << "; margin 0 decided " << bare.decided << ", unlike " << bare.mismatches
              << "\n";
    EXPECT_EQ(kept.mismatches, 0);
    EXPECT_GT(bare.mismatches, 0);
}

}  // namespace
}  // namespace kestrune
