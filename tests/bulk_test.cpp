/*
 * Checks the pieces that a figure is drawn from: the table of polar coordinates, the pool that
 * runs indices, the pass that shades points and then commits them, faults captured per term, and
 * the test that replaces a rounded light level. Each test sets up its own objects, apart from the
 * table, which comes from PolarTable::get(). Expected values are recomputed in plain code next to
 * the call, and coordinates and extended values are compared exactly, with no tolerance.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <random>
#include <vector>

#include "render/bulk_pass.h"
#include "render/draw_pool.h"
#include "render/numeric.h"
#include "render/polar_grid.h"
#include "render/polar_table.h"
#include "throw_message.h"

namespace kestrune {
namespace {

TEST(PolarTable, EveryOffsetAsPolarPointGivesIt) {
    const PolarTable& table = PolarTable::get();
    constexpr int kReach = PolarTable::kReach;
    for (int t = -kReach; t <= kReach; ++t) {
        for (int u = -kReach; u <= kReach; ++u) {
            const GridPoint p = polarPoint(t, u);
            // Radius and square are stored per slot, the angle per point. Squares rise strictly
            // with the slot, so points at one distance share a slot: (3, 4) and (5, 0) both have
            // 25.
            const std::int32_t slot = table.slotColumn(t)[u + kReach];
            ASSERT_EQ(table.squares(slot), t * t + u * u);
            // Comparing bit patterns also tells 0.0 from −0.0, which == on doubles would not.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(table.r(slot)), std::bit_cast<std::uint64_t>(p.r))
                << t << "," << u;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(table.thetaColumn(t)[u + kReach]),
                      std::bit_cast<std::uint64_t>(p.theta))
                << t << "," << u;
        }
    }
    EXPECT_EQ(table.squares(0), 0);  // slot 0 is the centre's
    for (int s = 1; s < table.slotCount(); ++s) ASSERT_LT(table.squares(s - 1), table.squares(s));
}

TEST(DrawPool, RunsEveryIndexOnceUnderTheCallersRounding) {
    DrawPool pool(3);
    // Counters are atomic because the body may run on several threads; thirds needs no atomics, as
    // an index writes only its own element.
    std::vector<std::atomic<int>> seen(1000);
    std::vector<long double> thirds(1000);
    // volatile keeps the compiler from folding 1 / 3 at build time, where the rounding mode set
    // below would have no effect.
    volatile long double three = 3;
    const auto third = [&] {
        long double r = 1.0L / three;
        asm volatile("" : "+t"(r));  // divided here, between the rounding changes
        return r;
    };
    ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
    const long double down = third();
    for (int run = 0; run < 3; ++run) {
        pool.run(1000, [&](int i) {
            seen[static_cast<std::size_t>(i)].fetch_add(1);
            thirds[static_cast<std::size_t>(i)] = third();
        });
    }
    // Restored before the assertions in the loop, since a failing ASSERT returns at once and would
    // leave later tests on this thread rounding down.
    std::fesetround(FE_TONEAREST);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i].load(), 3) << i;
        ASSERT_EQ(thirds[i], down) << i;
    }
    // Shows that the check above can fail: a third rounds up to nearest in extended precision, so
    // a thread left in the default mode would give a larger value than down.
    EXPECT_LT(down, third());
}

TEST(BulkPass, CommitStopsAtTheFirstFaultInWalkOrder) {
    Picture picture;
    Surface& surface = picture.access();
    std::vector<int> progress;
    picture.onProgress([&](int p) { progress.push_back(p); });
    picture.setProgress(9);
    // Drops whatever the 9 reported, so the list holds only the commit's own positions.
    progress.clear();

    BulkPass pass(6);
    pass.shade([](int x, int y) -> Colour {
        // The walk takes x outermost, so (2, 3) comes before (3, 0), although a walk by rows would
        // meet (3, 0) first.
        if ((x == 2 && y == 3) || (x == 3 && y == 0) || (x == 5 && y == 1)) throw EZeroDivide();
        if (x == 4 && y == 0) throw EInvalidOp();
        return x * 10 + y;
    });
    // The filter rejects (2, 3), whose sum is odd, and the fault is still raised there: a point's
    // fault counts even where its colour would not be written.
    EXPECT_THROW_MESSAGE(
        pass.commit(surface, picture, [](int x, int y) { return (x + y) % 2 == 0; }), EZeroDivide,
        "0 による浮動小数点数除算",
        ::testing::Property("point", &Exception::point, ::testing::Optional(GridIndex{2, 3})));
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 6; ++y) {
            // Columns 0 and 1 are committed whole and column 2 down to y = 2, each through the
            // filter: (2, 2) holds 22, while (2, 1) stays white.
            const bool written = (x < 2 || (x == 2 && y < 3)) && (x + y) % 2 == 0;
            ASSERT_EQ(surface.pixel(x, y), Surface::shown(written ? x * 10 + y : kWhite)) << x << "," << y;
        }
    }
    // A position is reported once its column is done. Column 2 stopped halfway, so neither 2 nor
    // the closing 0 appears.
    EXPECT_EQ(progress, (std::vector<int>{0, 1}));
}

TEST(BulkPass, CompletePassEndsWithProgressZero) {
    Picture picture;
    Surface& surface = picture.access();
    std::vector<int> progress;
    picture.onProgress([&](int p) { progress.push_back(p); });
    BulkPass pass(513);
    pass.shade([](int x, int y) -> Colour { return x ^ y; });
    pass.commit(surface, picture, [](int, int) { return true; });
    // 513 columns, 0 to 512, and the closing 0.
    ASSERT_EQ(progress.size(), 514u);
    for (int x = 0; x <= 512; ++x) ASSERT_EQ(progress[static_cast<std::size_t>(x)], x);
    EXPECT_EQ(progress.back(), 0);
    EXPECT_EQ(surface.pixel(511, 3), Surface::shown(511 ^ 3));
}

TEST(Captured, KeepsTheFaultOfEachTerm) {
    std::vector<Captured<Ext>> terms;
    captureEach(terms, 2000, [](int i) { return Div(1, static_cast<Ext>(i % 7)); });
    for (int i = 0; i < 2000; ++i) {
        const Captured<Ext>& c = terms[static_cast<std::size_t>(i)];
        // Filling the vector throws nothing: the fault is kept beside the term and raised by
        // get(), so one bad index does not stop the others.
        if (i % 7 == 0) {
            ASSERT_EQ(c.fault, Fault::ZeroDivide);
            ASSERT_THROW(c.get(), EZeroDivide);
        } else {
            ASSERT_EQ(c.get(), 1.0L / (i % 7));
        }
    }
}

// The k-based draw's bulk pass decides light and dark by S + 1 ≥ 1 instead of
// rounding the 127-step level: the two must agree for every sine, above all
// for the tiny negative ones where S + 1 rounds to 1 or just below it.
TEST(Identities, LightLevelIsSinePlusOneAtLeastOne) {
    std::vector<Ext> sines = {0, -0.0L, 1, -1, 0.5L, -0.5L, 4.9e-16L, -4.9e-16L};
    // Spans the place where s + 1 stops rounding to 1. In extended precision −2^−65 is a tie that
    // goes to 1 (light), while −2^−64 gives the number just below 1 (dark).
    for (int e = 55; e <= 80; ++e) {
        for (int m = -5; m <= 5; ++m) {
            const Ext tiny = std::ldexp(static_cast<Ext>(m), -e);
            sines.push_back(tiny);
            sines.push_back(std::nextafter(tiny, static_cast<Ext>(1)));
            sines.push_back(std::nextafter(tiny, static_cast<Ext>(-1)));
        }
    }
    std::mt19937_64 random(3);
    // Maps 64 random bits onto [−1, 1); the fixed seed repeats the same sines on each run.
    for (int i = 0; i < 100000; ++i) sines.push_back(static_cast<Ext>(random()) / 0x1p63L - 1);
    for (const Ext s : sines) {
        // At s = 0 the value is 63.5, which Round takes to 64, so it is light. With s + 1 one step
        // below 1 the product falls just under 63.5 and rounds to 63.
        const bool light = low32(Round(((s + 1) / 2) * 127)) >= 64;
        ASSERT_EQ(light, s + 1 >= 1) << static_cast<double>(s);
    }
}

}  // namespace
}  // namespace kestrune
