// The cost per sample of figures at other sizes against the cost per point
// of the window's 512 × 512 draw of the same panel (fast path): the counter
// ns_per_sample is the draw's time divided by its samples (a pass's points
// on the window's grid, N² S² at other sizes, times the passes that shade
// them). Run: build/bench/kestrune_bench --benchmark_filter='BM_Sampled/'; the
// ratios in one run: --benchmark_filter=SampledRatio (below).
#include <benchmark/benchmark.h>

#include <chrono>

#include "panel/panel.h"
#include "render/draws/draws.h"
#include "render/grid/sampling.h"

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

// The samples a draw of kind shades in one pass: every one, or for the
// p-based draw those within 0 … 500 on the 512-pixel scale (on the window's
// grid, its 501 × 501 points).
double samplesOf(const char* kind, const kestrune::Sampling& sampling) {
    if (sampling.windowGrid()) return kind[0] == 'p' ? 501.0 * 501 : 513.0 * 513;
    double side = sampling.samples();
    if (kind[0] == 'p') {
        side = 0;
        for (int j = 0; j < sampling.samples(); ++j) side += kestrune::sampleWithin(sampling, j, 500) ? 1 : 0;
    }
    return side * side;
}

// Seconds one draw of kind takes at sampling.
double drawSeconds(const kestrune::DrawKind* draw, const kestrune::Sampling& sampling, int spiralType) {
    kestrune::MemoryPanel panel;
    kestrune::Picture picture(sampling);
    kestrune::Drawing drawing{panel, picture, kestrune::SpiralType{spiralType}, kestrune::RegionMask{1}};
    const auto start = std::chrono::steady_clock::now();
    draw->run(drawing);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(picture.surface()->bits());
    return seconds;
}

// The ratio itself, in one run: each iteration draws the window's figure and
// the figure at the size asked for, one after the other, so that both meet
// the same load. ratio = (cost per sample) / (cost per point at 512).
void BM_SampledRatio(benchmark::State& state, const char* kind, int size, int supersample, int spiralType) {
    const kestrune::DrawKind* draw = kestrune::drawNamed(kind);
    const kestrune::Sampling window{}, sized{size, supersample, kestrune::Averaging::Linear, 8};
    double windowSeconds = 0, sizedSeconds = 0;
    for (auto _ : state) {
        windowSeconds += drawSeconds(draw, window, spiralType);
        sizedSeconds += drawSeconds(draw, sized, spiralType);
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double perPoint = 1e9 * windowSeconds / iterations / samplesOf(kind, window);
    const double perSample = 1e9 * sizedSeconds / iterations / samplesOf(kind, sized);
    state.counters["ns_per_point_512"] = perPoint;
    state.counters["ns_per_sample"] = perSample;
    state.counters["ratio"] = perSample / perPoint;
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

// The goal's ratios: 2048 × 2048, and 512 × 512 with 4 × 4 samples, against
// the window's draw of the same panel. Run:
// build/bench/kestrune_bench --benchmark_filter=SampledRatio --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
BENCHMARK_CAPTURE(BM_SampledRatio, k_2048, "k", 2048, 1, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SampledRatio, k_512_s4, "k", 512, 4, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SampledRatio, p_2048, "p", 2048, 1, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SampledRatio, p_512_s4, "p", 512, 4, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SampledRatio, phi_2048, "phi", 2048, 1, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SampledRatio, phi_512_s4, "phi", 512, 4, 0)->Unit(benchmark::kMillisecond);

// The largest figure with four samples a pixel side, once: for its peak
// resident memory (/usr/bin/time -v build/bench/kestrune_bench
// --benchmark_filter=SampledLargest); its samples are never held at once.
BENCHMARK_CAPTURE(BM_SampledLargest, k_8192_s4, "k", 8192, 4, 0, 32768.0 * 32768)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
