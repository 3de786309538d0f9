// Draw speed: one full draw per iteration on a fresh picture, one case per
// row of the speed table in docs/performance.md.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <utility>

#include "panel/panel.h"
#include "render/k_draw.h"
#include "render/p_draw.h"
#include "render/phi_draw.h"

namespace {

using Edits = std::initializer_list<std::pair<int, const char*>>;

void BM_Draw(benchmark::State& state, void (*draw)(kestrune::Drawing&), int spiralType, int regionMask,
             Edits edits) {
    for (auto _ : state) {
        kestrune::MemoryPanel panel;
        for (const auto& [n, text] : edits) panel.setText(n, text);
        kestrune::Picture picture;
        kestrune::Drawing drawing{panel, picture, kestrune::SpiralType{spiralType},
                                  kestrune::RegionMask{regionMask}};
        draw(drawing);
        benchmark::DoNotOptimize(picture.surface()->bits());
    }
}

void BM_KDraw(benchmark::State& state, int spiralType, Edits edits) {
    BM_Draw(state, &kestrune::kDraw, spiralType, 1, edits);
}

void BM_PDraw(benchmark::State& state, int spiralType) {
    BM_Draw(state, &kestrune::pDraw, spiralType, 1, {});
}

BENCHMARK_CAPTURE(BM_KDraw, type0_default, 0, {})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KDraw, type1_default, 1, {})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KDraw, type0_ring_240_160, 0, {{11, "240"}, {12, "160"}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PDraw, type0_default, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PDraw, type1_default, 1)->Unit(benchmark::kMillisecond);

// The phi-based draw on the default panel (φ1 = 0: the sector sawtooth) or
// with φ1 or the spiral type changed to reach the other two rules.
void BM_PhiDraw(benchmark::State& state, int spiralType, const char* phi1) {
    BM_Draw(state, &kestrune::phiDraw, spiralType, 1, {{4, phi1}});
}

BENCHMARK_CAPTURE(BM_PhiDraw, sector_sawtooth, 0, "0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PhiDraw, colour_classification, 0, "10")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PhiDraw, archimedean_sum, 1, "0")->Unit(benchmark::kMillisecond);

}  // namespace
