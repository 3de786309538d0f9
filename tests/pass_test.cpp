#include "render/pass/pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <exception>
#include <random>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "render/grid/grid.h"
#include "render/grid/polar_grid.h"
#include "render/grid/polar_table.h"
#include "render/grid/polar_terms.h"
#include "render/numeric/numeric.h"
#include "render/pass/captured.h"
#include "render/pass/draw_pool.h"
#include "throw_message.h"

namespace kestrune {
namespace {

TEST(DrawPool, RunsEveryIndexOnceUnderTheCallersRounding) {
    DrawPool pool(3);
    std::vector<std::atomic<int>> seen(1000);
    std::vector<long double> thirds(1000);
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
    std::fesetround(FE_TONEAREST);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i].load(), 3) << i;
        ASSERT_EQ(thirds[i], down) << i;
    }
    EXPECT_LT(down, third());
}

// Runs too short for the helpers to join before the caller has handed out
// every index: each run still sees each of its indices once, and only its own.
TEST(DrawPool, ShortRunsInQuickSuccession) {
    DrawPool pool(3);
    for (int run = 0; run < 3000; ++run) {
        const int count = run % 5;
        std::vector<int> seen(static_cast<std::size_t>(count));
        pool.run(count, [&](int i) { ++seen[static_cast<std::size_t>(i)]; });
        for (int i = 0; i < count; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], 1) << run << " " << i;
    }
}

// Jobs that wait for `want` threads to be in the job at once (or for
// `patience`): the most that were.
int mostAtOnce(DrawPool& pool, int count, int want,
               std::chrono::milliseconds patience = std::chrono::milliseconds(10000)) {
    std::atomic<int> inside{0}, most{0};
    pool.run(count, [&](int) {
        const int now = ++inside;
        for (int m = most.load(); m < now && !most.compare_exchange_weak(m, now);) {
        }
        const auto until = std::chrono::steady_clock::now() + patience;
        while (most.load() < want && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        --inside;
    });
    return most.load();
}

// A limit keeps a run to that many threads, the caller among them, and
// starts helpers where the pool has fewer.
TEST(DrawPool, ALimitSetsTheThreadsOfThisThreadsRuns) {
    DrawPool pool(1);
    EXPECT_EQ(pool.threads(), 2);
    {
        const DrawPool::Limit four(4);
        EXPECT_EQ(pool.threads(), 4);
        EXPECT_EQ(mostAtOnce(pool, 4, 4), 4);
        {
            const DrawPool::Limit one(1);
            EXPECT_EQ(pool.threads(), 1);
            std::vector<int> seen(50);
            const std::thread::id caller = std::this_thread::get_id();
            bool onCaller = true;
            pool.run(50, [&](int i) {
                ++seen[static_cast<std::size_t>(i)];
                onCaller = onCaller && std::this_thread::get_id() == caller;
            });
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 50);
            EXPECT_TRUE(onCaller);
        }
        const DrawPool::Limit two(2);
        // Waiting a while for a third thread, which must not come.
        EXPECT_EQ(mostAtOnce(pool, 6, 3, std::chrono::milliseconds(200)), 2);
    }
    EXPECT_EQ(pool.threads(), 4);  // the helpers started stay
}

// A job that starts a run of its own (a picture made inside one) does it
// itself instead of waiting for the run it is part of.
TEST(DrawPool, ARunInsideAJobIsTheJobsOwn) {
    DrawPool pool(3);
    std::vector<std::atomic<int>> seen(64 * 8);
    pool.run(64, [&](int outer) {
        pool.run(8, [&](int inner) { seen[static_cast<std::size_t>(outer * 8 + inner)].fetch_add(1); });
    });
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i].load(), 1) << i;
}

// Throws in a pool job until one run has thrown on the thread the test
// picks (a helper may join a run late or not at all, so it takes tries),
// and returns what that run threw.
template <class Thrown>
std::exception_ptr thrownOn(DrawPool& pool, bool onHelper, Thrown thrown) {
    const std::thread::id caller = std::this_thread::get_id();
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::atomic<bool> threw{false};
        try {
            pool.run(64, [&](int) {
                if ((std::this_thread::get_id() != caller) == onHelper) {
                    threw = true;
                    throw thrown;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            });
        } catch (...) {
            if (threw) return std::current_exception();
            throw;
        }
    }
    return nullptr;
}

struct NotStd {
    int code;
};

// Anything a job throws, on a helper or on the caller, comes out of run()
// on the calling thread, and the pool goes on working.
TEST(DrawPool, CarriesAJobsExceptionToTheCaller) {
    DrawPool pool(3);
    for (const bool onHelper : {true, false}) {
        const std::exception_ptr error = thrownOn(pool, onHelper, std::runtime_error("from a job"));
        ASSERT_TRUE(error) << "no run threw; on a helper: " << onHelper;
        EXPECT_THROW_MESSAGE(std::rethrow_exception(error), std::runtime_error, "from a job") << onHelper;

        const std::exception_ptr other = thrownOn(pool, onHelper, NotStd{7});
        ASSERT_TRUE(other) << onHelper;
        EXPECT_THAT([&] { std::rethrow_exception(other); },
                    testing::Throws<NotStd>(testing::Field(&NotStd::code, 7)));

        std::vector<int> seen(100);
        pool.run(100, [&](int i) { ++seen[static_cast<std::size_t>(i)]; });
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 100) << onHelper;
    }
}

// Indices are begun in order and every begun one ends, so of the jobs that
// throw, the lowest index's exception is the one passed on.
TEST(DrawPool, PassesOnTheLowestIndexThatThrew) {
    DrawPool pool(3);
    for (int run = 0; run < 200; ++run) {
        EXPECT_THAT(
            [&] {
                pool.run(300, [](int i) {
                    if (i >= 40) throw NotStd{i};
                });
            },
            testing::Throws<NotStd>(testing::Field(&NotStd::code, 40)));
    }
}

// A shader from a function of the point, (sample column, row): its cell,
// or the fault it throws; a cell shows shownOf(cell), kKeep keeping its
// pixel's colour.
template <class CellType, class Point>
struct PointShader {
    using Cell = CellType;
    const Grid& grid;
    Point point;
    std::uint32_t (*shownOf)(Cell);

    ColumnEnd shade(int j, Cell* cells) const {
        int k = grid.first();
        try {
            for (; k < grid.end(); ++k) cells[k] = point(j, k);
        } catch (...) {
            return {k, currentFault()};
        }
        return {grid.end()};
    }
    std::uint32_t shown(Cell cell) const { return shownOf(cell); }
    bool faultless() const { return false; }
    bool keeps() const { return true; }
};

template <class Cell, class Point>
void runPointPass(Picture& picture, const Grid& grid, Point point, std::uint32_t (*shownOf)(Cell)) {
    Scratch scratch;
    runPass(picture, grid, PointShader<Cell, Point>{grid, point, shownOf}, scratch);
}

// A point that throws something other than an arithmetic fault is no part
// of the figure's definition: it leaves the pass on the calling thread.
TEST(Pass, PassesOnWhatIsNoFault) {
    Picture picture;
    const Grid grid(picture.sampling(), kFigureGrid);
    const auto point = [](int x, int y) {
        if (x == 300 && y == 7) throw std::runtime_error("no fault");
        return x;
    };
    EXPECT_THROW_MESSAGE(runPointPass<int>(picture, grid, point, [](int c) { return Surface::shown(c); }),
                         std::runtime_error, "no fault");
}

TEST(Pass, CommitStopsAtTheFirstFaultInWalkOrder) {
    Picture picture;
    Surface& surface = picture.access();
    std::vector<int> progress;
    picture.onProgress([&](int p) { progress.push_back(p); });
    picture.setProgress(9);
    progress.clear();

    const Grid grid(picture.sampling(), kFigureGrid);
    // Odd points keep their colour; later columns fault at earlier rows.
    const auto point = [](int x, int y) -> std::uint8_t {
        if ((x == 2 && y == 3) || (x == 3 && y == 0) || (x == 5 && y == 1)) throw EZeroDivide();
        if (x == 4 && y == 0) throw EInvalidOp();
        return (x + y) % 2 == 0 ? static_cast<std::uint8_t>(x * 10 + y) : std::uint8_t{255};
    };
    const auto shownOf = [](std::uint8_t cell) {
        return cell == 255 ? kKeep : Surface::shown(Colour{cell} * 1000);
    };
    EXPECT_THROW_MESSAGE(
        runPointPass<std::uint8_t>(picture, grid, point, +shownOf), EZeroDivide, "0 による浮動小数点数除算",
        ::testing::Property("point", &Exception::point, ::testing::Optional(GridIndex{2, 3})));
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 6; ++y) {
            const bool written = (x < 2 || (x == 2 && y < 3)) && (x + y) % 2 == 0;
            ASSERT_EQ(surface.pixel(x, y), Surface::shown(written ? (x * 10 + y) * 1000 : kWhite))
                << x << "," << y;
        }
    }
    EXPECT_EQ(progress, (std::vector<int>{0, 1}));
}

TEST(Pass, CompletePassEndsWithProgressZero) {
    Picture picture;
    Surface& surface = picture.access();
    std::vector<int> progress;
    picture.onProgress([&](int p) { progress.push_back(p); });
    const Grid grid(picture.sampling(), kFigureGrid);
    runPointPass<Colour>(
        picture, grid, [](int x, int y) -> Colour { return x ^ y; },
        [](Colour c) { return Surface::shown(c); });
    ASSERT_EQ(progress.size(), 514u);
    for (int x = 0; x <= 512; ++x) ASSERT_EQ(progress[static_cast<std::size_t>(x)], x);
    EXPECT_EQ(progress.back(), 0);
    EXPECT_EQ(surface.pixel(511, 3), Surface::shown(511 ^ 3));
}

// With S samples a pixel a fault leaves the pixels whose samples all came
// before it: none of the output column where an earlier sample column
// faults, those above the faulting row's pixel where its last one does.
TEST(Pass, ASampledFaultLeavesThePixelsDoneBeforeIt) {
    const Sampling sampling{16, 2, Averaging::Encoded, 8};
    for (const auto& [column, row, written] : {std::tuple{5, 7, 3}, std::tuple{4, 7, 0}}) {
        Picture picture(sampling);
        std::vector<int> progress;
        picture.onProgress([&](int p) { progress.push_back(p); });
        const Grid grid(sampling, kFigureGrid);
        const int faultColumn = column, faultRow = row;
        const auto point = [&](int j, int k) -> std::uint8_t {
            if (j == faultColumn && k == faultRow) throw EOverflow();
            return 7;
        };
        EXPECT_THROW_MESSAGE(
            runPointPass<std::uint8_t>(picture, grid, point,
                                       [](std::uint8_t c) { return Surface::shown(gray(c)); }),
            EOverflow, "浮動小数点数のオーバーフロー",
            ::testing::Property("point", &Exception::point, ::testing::Optional(GridIndex{2, 3})));
        const Surface& surface = *picture.surface();
        for (int y = 0; y < 16; ++y) {
            EXPECT_EQ(surface.pixel(1, y), Surface::shown(gray(7))) << y;
            EXPECT_EQ(surface.pixel(2, y), Surface::shown(y < written ? gray(7) : kWhite))
                << column << "," << y;
        }
        EXPECT_EQ(progress, (std::vector<int>{0, 1}));
    }
}

// Where the samples lie: the window's grid at the integers, one sample a
// pixel, every column visited; a finer one at the sample offsets, the
// p-based figure's only within 0 … 500 of the 512-pixel scale.
TEST(Grid, SaysWhereItsSamplesLieAndWhichColumnsSetTheProgress) {
    const Grid window(Sampling{}, kFigureGrid), windowP(Sampling{}, kPGrid);
    EXPECT_TRUE(window.integral());
    EXPECT_EQ(window.samples(), 513);
    EXPECT_EQ(window.pixels(), 513);
    EXPECT_EQ(window.offset(0), -256);
    EXPECT_EQ(window.centreSample(), 256);
    EXPECT_EQ(windowP.samples(), 501);
    EXPECT_EQ(windowP.offset(500), 250);
    EXPECT_TRUE(window.visits(512) && windowP.visits(500));

    // sampleOffset's at 512 × 1 are the integers, one column short of the window's.
    const Sampling plain{512, 1, Averaging::Linear, 8};
    for (int j = 0; j < 512; ++j) ASSERT_EQ(sampleOffset(plain, j, 256), window.offset(j)) << j;

    const Grid fine(Sampling{1024, 2, Averaging::Linear, 8}, kPGrid);
    EXPECT_FALSE(fine.integral());
    EXPECT_EQ(fine.samples(), 2048);
    EXPECT_EQ(fine.pixels(), 1024);
    EXPECT_EQ(fine.pixelOf(5), 2);
    EXPECT_EQ(fine.centreSample(), -1);  // 2048 is 512 times an even number
    for (int j = 0; j < fine.samples(); ++j)
        ASSERT_EQ(fine.within(j), sampleWithin(fine.sampling(), j, 500)) << j;
    EXPECT_FALSE(fine.within(0));
    EXPECT_FALSE(fine.visits(fine.pixels() - 1));
    EXPECT_TRUE(fine.visits(fine.pixelOf(fine.first())));

    const Grid half(Sampling{256, 2, Averaging::Linear, 8}, kFigureGrid);
    EXPECT_EQ(half.centreSample(), 256);  // 512 × 1: the centre on a sample
    EXPECT_EQ(half.offset(256), 0);
    EXPECT_TRUE(half.within(0) && half.visits(0));  // covering the surface: every sample
}

// Off the window's grid the sawtooth's shifted angles come from the fast
// θ of the rows asked; a row not asked (the centre's, a masked one) reads 0,
// undecided, never what the room held before (an index into a table).
TEST(PolarTerms, ShiftedAnglesOfRowsNotAskedAreUndecided) {
    const Grid grid(Sampling{256, 2, Averaging::Linear, 8}, kFigureGrid);
    ASSERT_FALSE(grid.integral());
    Scratch scratch;
    const Grating g{8, 10, 0.1};
    const PolarTerms terms(scratch, grid, {&g, 1}, {&kLogarithmicRule, 1});
    PolarTerms::Chunk chunk;
    const int from = grid.centreSample() - 8, count = 32;
    terms.begin(chunk, grid.centreSample() + 3, from, count);
    fastsine::Runs asked;
    asked.add(from + 2, from + 8);
    asked.add(from + 9, from + 20);
    alignas(32) std::int16_t lights[PolarTerms::kChunkRows];
    alignas(32) double thetas[PolarTerms::kChunkRows];
    const Ask light{Ask::kLight, 63.5, false, nullptr};
    terms.answers(chunk, 0, light, asked, lights, thetas);
    std::vector<std::uint16_t> room(PolarTerms::kChunkRows, 0xFFFF);
    const std::uint16_t* angles = terms.shiftedAngles(chunk, asked, thetas, room.data());
    for (int y = 0; y < count; ++y) {
        const int row = from + y;
        const bool isAsked = (row >= from + 2 && row < from + 8) || (row >= from + 9 && row < from + 20);
        if (isAsked) {
            EXPECT_TRUE(angles[y] == 0 || (angles[y] >= 27000 && angles[y] <= 63000)) << row;
        } else {
            EXPECT_EQ(angles[y], 0) << row;
        }
    }
}

TEST(Captured, KeepsTheFaultOfEachTerm) {
    Scratch scratch;
    const CapturedTerms<Ext> terms =
        captureEach(scratch, 2000, [](int i) { return Div(1, static_cast<Ext>(i % 7)); });
    for (std::size_t i = 0; i < 2000; ++i) {
        if (i % 7 == 0) {
            ASSERT_EQ(terms.fault(i), Fault::ZeroDivide);
            ASSERT_THROW(terms.get(i), EZeroDivide);
        } else {
            ASSERT_EQ(terms.fault(i), Fault::None);
            ASSERT_EQ(terms.get(i), 1.0L / static_cast<long double>(i % 7));
        }
    }
}

// The k-based draw's bulk pass decides light and dark by S + 1 ≥ 1 instead of
// rounding the 127-step level: the two must agree for every sine, above all
// for the tiny negative ones where S + 1 rounds to 1 or just below it.
TEST(Identities, LightLevelIsSinePlusOneAtLeastOne) {
    std::vector<Ext> sines = {0, -0.0L, 1, -1, 0.5L, -0.5L, 4.9e-16L, -4.9e-16L};
    for (int e = 55; e <= 80; ++e) {
        for (int m = -5; m <= 5; ++m) {
            const Ext tiny = std::ldexp(static_cast<Ext>(m), -e);
            sines.push_back(tiny);
            sines.push_back(std::nextafter(tiny, static_cast<Ext>(1)));
            sines.push_back(std::nextafter(tiny, static_cast<Ext>(-1)));
        }
    }
    std::mt19937_64 random(3);
    for (int i = 0; i < 100000; ++i) sines.push_back(static_cast<Ext>(random()) / 0x1p63L - 1);
    for (const Ext s : sines) {
        const bool light = low32(Round(((s + 1) / 2) * 127)) >= 64;
        ASSERT_EQ(light, s + 1 >= 1) << static_cast<double>(s);
    }
}

// The k-based draw's second pass takes the first pass's radial terms
// negated: Ln(r / a) × (1 / −k) is −(Ln(r / a) × (1 / k)), with the same
// fault, for every slot's r and gratings from the edges of the fields.
TEST(Identities, NegatedPitchNegatesTheLogTerm) {
    const PolarTable& table = PolarTable::get();
    const auto term = [&](int slot, double a, double k) {
        return capture([&] { return Mul(Ln(Div(table.r(slot), a)), Div(1, k)); });
    };
    const double as[] = {0.001, 0.25, 1, 17.125, 256, 2147483.647};
    const double ks[] = {0.001, 0.003, 0.15, 1, 3.5, 2147483.647, -0.007};
    for (const double a : as) {
        for (const double k : ks) {
            for (int s = 1; s < table.slotCount(); ++s) {
                const Captured<Ext> plus = term(s, a, k), minus = term(s, a, -k);
                ASSERT_EQ(plus.fault, Fault::None);
                ASSERT_EQ(minus.fault, Fault::None);
                ASSERT_EQ(minus.value, -plus.value) << a << " " << k << " " << s;
                ASSERT_NE(std::signbit(minus.value), std::signbit(plus.value)) << a << " " << k << " " << s;
            }
        }
    }
    // Faults depend on the grating, not on r: a few slots show them.
    for (const auto& [a, k] : {std::pair{0.0, 1.0}, {-1.0, 1.0}, {1.0, 0.0}, {0.0, 0.0}}) {
        for (const int s : {0, 1, 777, table.slotCount() - 1}) {
            EXPECT_EQ(term(s, a, -k).fault, term(s, a, k).fault) << a << " " << k << " " << s;
        }
    }
}

}  // namespace
}  // namespace kestrune
