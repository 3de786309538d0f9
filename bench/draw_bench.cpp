// Draw speed: one full draw per iteration on a fresh picture, one case per
// row of the speed table in docs/performance.md. Each case runs twice: under
// its own name with the draws' sines on the fast path (the CPU's best), and
// as its `_x87` twin with every sine on the x87, as before the fast path. The
// counters say, per figure, how many sines the fast path was asked for and
// how many it left to the x87 (fallbacks, among them exact ties).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <utility>

#include "panel/panel.h"
#include "render/draws/k_draw.h"
#include "render/draws/p_draw.h"
#include "render/draws/phi_draw.h"
#include "render/fastpath/fast_sine.h"

namespace {

using Edits = std::initializer_list<std::pair<int, const char*>>;
using kestrune::fastsine::Path;

void BM_Draw(benchmark::State& state, void (*draw)(kestrune::Drawing&), int spiralType, int regionMask,
             Edits edits, bool x87) {
    const Path before = kestrune::fastsine::path();
    kestrune::fastsine::usePath(x87 ? Path::X87 : kestrune::fastsine::bestPath());
    const kestrune::fastsine::Tally start = kestrune::fastsine::tally();
    for (auto _ : state) {
        kestrune::MemoryPanel panel;
        for (const auto& [n, text] : edits) panel.setText(n, text);
        kestrune::Picture picture;
        kestrune::Drawing drawing{panel, picture, kestrune::SpiralType{spiralType},
                                  kestrune::RegionMask{regionMask}};
        draw(drawing);
        benchmark::DoNotOptimize(picture.surface()->bits());
    }
    const kestrune::fastsine::Tally end = kestrune::fastsine::tally();
    kestrune::fastsine::usePath(before);
    const auto perFigure = [&](std::uint64_t count) {
        return benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
    };
    state.counters["sines"] = perFigure(end.points - start.points);
    state.counters["fallbacks"] = perFigure(end.fallbacks - start.fallbacks);
    state.counters["ties"] = perFigure(end.ties - start.ties);
}

void BM_KDraw(benchmark::State& state, int spiralType, Edits edits, bool x87) {
    BM_Draw(state, &kestrune::kDraw, spiralType, 1, edits, x87);
}

void BM_PDraw(benchmark::State& state, int spiralType, bool x87) {
    BM_Draw(state, &kestrune::pDraw, spiralType, 1, {}, x87);
}

// The phi-based draw on the default panel (φ1 = 0: the sector sawtooth) or
// with φ1 or the spiral type changed to reach the other two rules.
void BM_PhiDraw(benchmark::State& state, int spiralType, const char* phi1, bool x87) {
    BM_Draw(state, &kestrune::phiDraw, spiralType, 1, {{4, phi1}}, x87);
}

// A case and its _x87 twin.
#define KESTRUNE_DRAW_BENCH(function, name, ...)                                          \
    BENCHMARK_CAPTURE(function, name, __VA_ARGS__, false)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(function, name##_x87, __VA_ARGS__, true)->Unit(benchmark::kMillisecond)

KESTRUNE_DRAW_BENCH(BM_KDraw, type0_default, 0, {});
KESTRUNE_DRAW_BENCH(BM_KDraw, type1_default, 1, {});
KESTRUNE_DRAW_BENCH(BM_KDraw, type0_ring_240_160, 0, {{11, "240"}, {12, "160"}});
KESTRUNE_DRAW_BENCH(BM_PDraw, type0_default, 0);
KESTRUNE_DRAW_BENCH(BM_PDraw, type1_default, 1);
KESTRUNE_DRAW_BENCH(BM_PhiDraw, sector_sawtooth, 0, "0");
KESTRUNE_DRAW_BENCH(BM_PhiDraw, colour_classification, 0, "10");
KESTRUNE_DRAW_BENCH(BM_PhiDraw, archimedean_sum, 1, "0");

// A draw as the renderer's progress line on a terminal watches it: a sink
// told every position, which turns off the commit of blocks of columns.
// Beside its unwatched row above, the cost of watching.
void BM_Watched(benchmark::State& state, void (*draw)(kestrune::Drawing&), Edits edits) {
    for (auto _ : state) {
        kestrune::MemoryPanel panel;
        for (const auto& [n, text] : edits) panel.setText(n, text);
        kestrune::Picture picture;
        int last = 0;
        picture.onProgress([&last](int p) { last = p; });
        kestrune::Drawing drawing{panel, picture, kestrune::SpiralType{0}, kestrune::RegionMask{1}};
        draw(drawing);
        benchmark::DoNotOptimize(picture.surface()->bits());
        benchmark::DoNotOptimize(last);
    }
}
BENCHMARK_CAPTURE(BM_Watched, k_type0_default, &kestrune::kDraw, {})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Watched, p_type0_default, &kestrune::pDraw, {})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Watched, phi_sector_sawtooth, &kestrune::phiDraw, {{4, "0"}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
