// The cost per sample of figures at other sizes against the cost per point
// of the window's 512 × 512 draw of the same panel (fast path): the counter
// ns_per_sample is the draw's time divided by its samples (a pass's points
// on the window's grid, N² S² at other sizes, times the passes that shade
// them). Run: build/bench/kestrune_bench --benchmark_filter=Sampled
#include <benchmark/benchmark.h>

#include <chrono>

#include "panel/panel.h"
#include "render/draws.h"
#include "render/sampling.h"

namespace {

// kind: the draw's name; points: the samples one draw shades.
void BM_Sampled(benchmark::State& state, const char* kind, int size, int supersample, int spiralType,
                double points) {
    const kestrune::DrawKind* draw = kestrune::drawNamed(kind);
    double seconds = 0;
    for (auto _ : state) {
        kestrune::MemoryPanel panel;
        kestrune::Picture picture(kestrune::Sampling{size, supersample, kestrune::Averaging::Linear, 8});
        kestrune::Drawing drawing{panel, picture, kestrune::SpiralType{spiralType}, kestrune::RegionMask{1}};
        const auto start = std::chrono::steady_clock::now();
        draw->run(drawing);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(picture.surface()->bits());
    }
    state.counters["ns_per_sample"] = 1e9 * seconds / static_cast<double>(state.iterations()) / points;
}

void BM_SampledLargest(benchmark::State& state, const char* kind, int size, int supersample, int spiralType,
                       double points) {
    BM_Sampled(state, kind, size, supersample, spiralType, points);
}

constexpr double kWindowPoints = 513.0 * 513.0;

// The k-based draw shades every point in its first pass; with the default
// ring empty its second pass shades none at other sizes.
BENCHMARK_CAPTURE(BM_Sampled, k_512, "k", 512, 1, 0, kWindowPoints)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sampled, k_2048, "k", 2048, 1, 0, 2048.0 * 2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sampled, k_512_s4, "k", 512, 4, 0, 2048.0 * 2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sampled, p_512, "p", 512, 1, 0, 501.0 * 501)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sampled, p_2048, "p", 2048, 1, 0, 2004.0 * 2004)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sampled, phi_512, "phi", 512, 1, 0, kWindowPoints)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sampled, phi_2048, "phi", 2048, 1, 0, 2048.0 * 2048)->Unit(benchmark::kMillisecond);

// The largest figure with four samples a pixel side, once: for its peak
// resident memory (/usr/bin/time -v build/bench/kestrune_bench
// --benchmark_filter=SampledLargest); its samples are never held at once.
BENCHMARK_CAPTURE(BM_SampledLargest, k_8192_s4, "k", 8192, 4, 0, 32768.0 * 32768)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
