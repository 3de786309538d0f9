// The fast path at real offsets (figures at any size): θ and the radial
// terms of samples as the kernels work them out, held to the bounds
// fast_sine_budget.h states for them (SLEEF's atan and the x87's angle against
// MPFR; the angles and terms against the x87's), and the answers next to
// rounding boundaries held to the x87's, which the margin alone keeps.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <vector>

#include "fast_sine_fixture.h"
#include "render/draws/phi_rules.h"
#include "render/fastpath/fast_sine.h"
#include "render/grid/polar_grid.h"
#include "render/grid/sampled_polar.h"
#include "render/grid/sampling.h"
#include "render/numeric/grating.h"
#include "render/numeric/numeric.h"

namespace kestrune {
namespace {

using fastsine::Path;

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
// bound in fast_sine_budget.h takes.
TEST(SampledSine, AnglesFollowTheirModels) {
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> offset(-256.5, 256.5);
    Big exact, y, x;
    double worstUlp = 0, worstTheta = 0;
    for (int i = 0; i < 200000; ++i) {
        const double v = std::ldexp(1 + static_cast<double>(random() >> 12) / 0x1p52,
                                    static_cast<int>(random() % 41) - 20);
        for (Path path : fastPaths()) {
            const double error = ulpsFrom(mpfr_atan, v, sleefAtan(path, v));
            worstUlp = std::max(worstUlp, error);
            ASSERT_LE(error, 1.0) << "v " << v;
        }
        const double t = offset(random), u = offset(random);
        if (t == 0) continue;
        const double theta = polarPoint(t, u).theta;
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
        const UsePath use(path);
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
                            const GridPoint p = polarPoint(t, u);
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
    std::cout << "sampled angles: largest distance from the x87's " << worstAngle << " of the slack; terms "
              << worstTerm << "\n";
}

// ---- Columns read in place ------------------------------------------------

using Ask = fastsine::SampledAsk;

// What a column read from the table in place answers, held to what its
// laid-out rows give (the centre aside, which the draws leave to the x87):
// both gratings' light/dark codes (sampledCodes against quadrantCodes), or
// one grating's answers to an ask (sampledAnswers against the quadrant
// kernel of its kind) and the rows' θ. Grids whose rows mirror about a row
// at u = 0 and between two rows; every other column and then one in
// samples / spread.
struct InPlaceCase {
    const char* what;
    std::vector<Grid> grids;
    std::vector<std::vector<SampledPolar::Term>> gratings;  // a polar's terms
    std::array<std::int32_t, 2> n;
    int spread;
    std::vector<std::optional<Ask>> asks;  // none: the two gratings' codes
};

SampledPolar::Term logTerm(double a, double k) { return {fastsine::TermKind::LogRadiusOverA, a, 1 / k}; }
SampledPolar::Term ratioTerm(double a, double sign) { return {fastsine::TermKind::RadiusOverA, a, sign}; }

const InPlaceCase kInPlaceCases[] = {
    {"codes",
     {{{256, 2}, 256}, {{512, 3}, 256}, {{2048, 1}, 256}, {{512, 4}, 250}},
     {{logTerm(10, 1), logTerm(10, -0.1)},  // sharing a
      {logTerm(0.001, 3.7), logTerm(363, 0.001)},
      {ratioTerm(10, 1), ratioTerm(363, -1)}},
     {5, -12},
     64,
     {std::nullopt}},
    {"answers",
     {{{256, 2}, 256}, {{512, 3}, 256}, {{2048, 1}, 250}, {{512, 4}, 250}},
     {{logTerm(0.001, 3.7)}, {ratioTerm(363, -1)}},
     {-7, -7},
     32,
     {Ask{Ask::kLevel, 127.5, false, nullptr}, Ask{Ask::kLevel, 63.5, true, nullptr},
      Ask{Ask::kLight, 63.5, false, nullptr}, Ask{Ask::kBand, 500, false, &phi::kFirstLevelBands},
      Ask{Ask::kBand, 500, false, &phi::kSecondLevelBands}}},
};

// One chunk's rows both ways, as numbers: each row's code or answer, and
// with the answers each row's θ.
struct BothWays {
    alignas(32) std::array<std::int16_t, SampledPolar::kRows> laid{}, inPlace{};
    alignas(32) std::array<double, SampledPolar::kRows> laidTheta{}, inPlaceTheta{};
};

// The chunk's rows from … from + count − 1 of column j, laid out in chunk
// and read in place.
void bothWays(Path path, const SampledPolar& polar, const SampledPolar::Chunk& chunk, int j, int from,
              int count, const std::array<SampledPolar::Asking, 2>& askings, const InPlaceCase& c,
              const std::optional<Ask>& ask, double margin, BothWays& out) {
    const auto rowsOf = [&](std::size_t g) {
        return fastsine::QuadrantRows{chunk.hi[g].data(),
                                      chunk.slack[g].data(),
                                      chunk.theta.data(),
                                      1,
                                      static_cast<double>(c.n[g]),
                                      0,
                                      count};
    };
    if (!ask) {
        std::uint8_t laid[SampledPolar::kRows], inPlace[SampledPolar::kRows];
        fastsine::quadrantCodes(path, rowsOf(0), rowsOf(1), 0, count, margin, laid);
        fastsine::sampledCodes(path, polar.column(j), polar.term(j, 0, askings[0], c.n[0]),
                               polar.term(j, 1, askings[1], c.n[1]), from, from + count, margin, inPlace);
        std::copy_n(laid, count, out.laid.begin());
        std::copy_n(inPlace, count, out.inPlace.begin());
        return;
    }
    const int scale = static_cast<int>(2 * ask->halfScale);
    if (ask->kind == Ask::kLevel) {
        fastsine::quadrantLevels(path, rowsOf(0), 0, count, scale, ask->mirrored, margin, out.laid.data());
    } else if (ask->kind == Ask::kLight) {
        fastsine::quadrantLights(path, rowsOf(0), 0, count, margin, out.laid.data());
    } else {
        fastsine::quadrantBands(path, rowsOf(0), 0, count, *ask->bands, scale, margin, out.laid.data());
    }
    fastsine::sampledAnswers(path, polar.column(j), polar.term(j, 0, askings[0], c.n[0]), *ask, from,
                             from + count, margin, out.inPlace.data(), out.inPlaceTheta.data());
    std::copy_n(chunk.theta.begin(), count, out.laidTheta.begin());
}

struct InPlaceTally {
    long compared = 0;
    long undecided = 0;
};

// Every other column of a polar and one in samples / spread, asked one
// way, its rows held both ways.
void holdColumns(Path path, const SampledPolar& polar, const std::vector<double>& offsets,
                 const InPlaceCase& c, const std::array<SampledPolar::Asking, 2>& askings, double margin,
                 const std::optional<Ask>& ask, InPlaceTally& tally) {
    SampledPolar::Chunk chunk;
    BothWays rows;
    const int samples = static_cast<int>(offsets.size());
    for (int j = 0; j < samples; j += j % 2 == 0 ? 1 : 1 + samples / c.spread) {
        for (int from = 0; from < samples; from += SampledPolar::kRows) {
            const int count = std::min(SampledPolar::kRows, samples - from);
            polar.fill(j, from, count, askings, chunk);
            bothWays(path, polar, chunk, j, from, count, askings, c, ask, margin, rows);
            for (int y = 0; y < count; ++y) {
                const double t = offsets[static_cast<std::size_t>(j)];
                const double u = offsets[static_cast<std::size_t>(from + y)];
                if (t == 0 && u == 0) continue;
                const auto at = static_cast<std::size_t>(y);
                ++tally.compared;
                const bool left = ask ? rows.laid[at] < 0 : (rows.laid[at] & fastsine::kCodeUndecided) != 0;
                tally.undecided += left ? 1 : 0;
                ASSERT_EQ(rows.laid[at], rows.inPlace[at])
                    << c.what << ", " << samples << " samples, kind " << (ask ? ask->kind : -1) << ", t " << t
                    << ", u " << u;
                if (ask) {
                    ASSERT_EQ(rows.laidTheta[at], rows.inPlaceTheta[at]);
                }
            }
        }
    }
}

// Read in place, every case's rows are what its laid-out rows give: each
// grid, set of gratings and ask, terms of both signs, both paths, the
// margin, none, and one wide enough to leave rows undecided.
TEST(SampledSine, ReadInPlaceTheRowsAreTheLaidOutRows) {
    for (const InPlaceCase& c : kInPlaceCases) {
        InPlaceTally tally;
        for (Path path : fastPaths()) {
            const UsePath use(path);
            for (const Grid& grid : c.grids) {
                const std::vector<double> offsets = offsetsOf(grid);
                for (const std::vector<SampledPolar::Term>& terms : c.gratings) {
                    const SampledPolar polar(offsets, terms);
                    ASSERT_TRUE(polar.inPlace()) << c.what << ", size " << grid.sampling.size;
                    for (const double sign : {1.0, -1.0}) {
                        const std::array<SampledPolar::Asking, 2> askings{
                            SampledPolar::Asking{sign, std::abs(c.n[0]) * fastsine::kAngleSlack},
                            SampledPolar::Asking{sign, std::abs(c.n[1]) * fastsine::kAngleSlack}};
                        for (const double margin : {fastsine::kMargin, 0.0, 1e-3}) {
                            for (const std::optional<Ask>& ask : c.asks) {
                                holdColumns(path, polar, offsets, c, askings, margin, ask, tally);
                                if (HasFatalFailure()) return;
                            }
                        }
                    }
                }
            }
        }
        std::cout << c.what << " read in place: " << tally.compared << " compared, " << tally.undecided
                  << " with a grating undecided\n";
        EXPECT_GT(tally.undecided, 0) << c.what;
    }
}

// ---- Next to the boundaries -----------------------------------------------

// What is asked of samples next to a boundary: with r / a terms the level
// on scale 127, with logarithmic ones the light/dark decision, each as the
// draws form them through ColumnSines' kernels or (plain) through the
// plain-double kernels reading the laid-out rows (both gratings in one pass
// for the light/dark decision); or the band of a level of the colour
// classification, by the plain-double kernel.
enum class Asked { Level, Light, Band };
struct NearCase {
    const char* name;
    Asked asked;
    bool plain;
    unsigned seed;
    int trials;
};
const NearCase kNearCases[] = {{"r / a", Asked::Level, false, 43, 4000},
                               {"log", Asked::Light, false, 41, 4000},
                               {"r / a, plain", Asked::Level, true, 43, 4000},
                               {"log, plain", Asked::Light, true, 41, 4000},
                               {"bands", Asked::Band, true, 47, 6000}};

// The classification's three boundaries, a trial's by its number.
struct Boundary {
    const fastsine::LevelBands* bands;
    int index;
};
const Boundary kBandBoundaries[] = {
    {&phi::kFirstLevelBands, 0}, {&phi::kSecondLevelBands, 0}, {&phi::kSecondLevelBands, 1}};

// What the answers next to boundaries found.
struct Findings {
    int decided = 0;
    int mismatches = 0;
};

// Row 0's answer of the chunk's laid-out rows as the case asks it, −1
// where left to the x87.
std::int16_t fastAnswer(const NearCase& c, const SampledPolar::Chunk& chunk, std::int32_t n,
                        const Boundary& boundary) {
    if (!c.plain) {
        fastsine::ColumnSines sines;
        if (c.asked == Asked::Light) {
            sines.lights(4, chunk.laid(0), n);
        } else {
            sines.levels(4, chunk.laid(0), n, 127);
        }
        return sines.answer(0);
    }
    const fastsine::QuadrantRows rows{
        chunk.hi[0].data(), chunk.slack[0].data(), chunk.theta.data(), 1, static_cast<double>(n), 0, 4};
    std::int16_t answers[4];
    if (c.asked == Asked::Light) {
        std::uint8_t codes[4];
        fastsine::quadrantCodes(fastsine::path(), rows, rows, 0, 4, fastsine::margin(), codes);
        if ((codes[0] & fastsine::kCodeUndecided) != 0) return -1;
        return (codes[0] & 2) != 0 ? 1 : 0;
    }
    if (c.asked == Asked::Band) {
        fastsine::quadrantBands(fastsine::path(), rows, 0, 4, *boundary.bands, 1000, fastsine::margin(),
                                answers);
    } else {
        fastsine::quadrantLevels(fastsine::path(), rows, 0, 4, 127, false, fastsine::margin(), answers);
    }
    return answers[0];
}

// The x87's answer at the sample p of grating g.
std::int32_t x87Answer(const NearCase& c, const Grating& g, const GridPoint& p, const Boundary& boundary) {
    if (c.asked == Asked::Light)
        return Sin(sineArgument(g, logarithmicTerm(g, p.r), p.theta)) + 1 >= 1 ? 1 : 0;
    if (c.asked == Asked::Level)
        return low32(Round(levelValue(Sin(sineArgument(g, archimedeanTerm(g, p.r), p.theta)), 127)));
    const std::int32_t level =
        low32(Round(levelValue(Sin(sineArgument(g, logarithmicTerm(g, p.r), p.theta)), 1000)));
    const fastsine::LevelBands& bands = *boundary.bands;
    std::int32_t band = 0;
    for (int i = 0; i < bands.count; ++i) band = level > bands.below[i] ? bands.below[i] + 1 : band;
    return band;
}

// Samples whose argument lies next to a boundary: for a random sample and
// n, a (r / a terms) or k is chosen so that the x87's term is about the
// boundary's argument less nθ plus a small offset, leaving x within 2^−16
// of a multiple of π (the level on scale 127 and the light/dark decision
// turn there) or of 2mπ + β (β one of the classification's boundaries'
// angles, phi_rules.h), many within a few units of its last place. The
// fast answers, as the draws form them (term and angle slack), against
// the x87's.
Findings nextTo(const NearCase& c, double margin) {
    const UseMargin use(margin);
    std::mt19937_64 random(c.seed);
    Findings found;
    const Grid grid{{777, 2}, 256};  // no table: each grating costs one column
    const std::vector<double> offsets = offsetsOf(grid);
    SampledPolar::Chunk chunk;
    for (int trial = 0; trial < c.trials; ++trial) {
        const Boundary boundary = c.asked == Asked::Band ? kBandBoundaries[trial % 3] : Boundary{nullptr, 0};
        const int j = static_cast<int>(random() % offsets.size());
        const int from = static_cast<int>(random() % (offsets.size() - 4));
        const GridPoint p =
            polarPoint(offsets[static_cast<std::size_t>(j)], offsets[static_cast<std::size_t>(from)]);
        const auto n = static_cast<std::int32_t>(random() % 60) + 1;
        const Ext product = n * static_cast<Ext>(p.theta);
        // ≥ 10; off the multiple by up to 2^−16, most far closer.
        const Ext beyond = boundary.bands ? 2 * std::ceil((product + 10) / (2 * kPi)) * kPi +
                                                boundary.bands->angle[boundary.index]
                                          : std::ceil((product + 10) / kPi) * kPi;
        const Ext off =
            std::ldexp(static_cast<Ext>(random() % 2048) - 1024, -static_cast<int>(random() % 40) - 26);
        const Ext target = beyond - product + off;
        Grating g{n, 1, 1};
        SampledPolar::Term term{fastsine::TermKind::RadiusOverA, 0, 1};
        if (c.asked == Asked::Level) {
            g.a = static_cast<double>(p.r / target);
            term.a = g.a;
        } else {
            const Ext log = Ln(static_cast<Ext>(p.r));
            if (std::fabs(log) < 0.5L) continue;
            g.k = static_cast<double>(log / target);
            term = {fastsine::TermKind::LogRadiusOverA, 1, 1 / g.k};
        }
        const SampledPolar polar(offsets, {term, term});
        const SampledPolar::Asking asking{1, n * fastsine::kAngleSlack};
        polar.fill(j, from, 4, {asking, asking}, chunk);
        const std::int16_t fast = fastAnswer(c, chunk, n, boundary);
        if (fast < 0) continue;
        ++found.decided;
        if (fast != x87Answer(c, g, p, boundary)) ++found.mismatches;
    }
    return found;
}

// Next to the boundaries the fast answers are the x87's; with a margin of 0
// some are not: the margin, grown by each sample's slack, is what keeps them.
TEST(SampledSine, NextToBoundariesOnlyTheMarginKeepsTheX87sAnswer) {
    for (const NearCase& c : kNearCases) {
        const Findings kept = nextTo(c, fastsine::kMargin);
        const Findings bare = nextTo(c, 0);
        std::cout << c.name << ": margin " << fastsine::kMargin << " decided " << kept.decided << ", unlike "
                  << kept.mismatches << "; margin 0 decided " << bare.decided << ", unlike "
                  << bare.mismatches << "\n";
        EXPECT_EQ(kept.mismatches, 0) << c.name;
        EXPECT_GT(bare.mismatches, 0) << c.name;
    }
}

}  // namespace
}  // namespace kestrune
