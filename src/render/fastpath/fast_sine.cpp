#include "render/fastpath/fast_sine.h"

#include <atomic>

#include "render/fastpath/fast_sine_kernels.h"

namespace kestrune::fastsine {

namespace {

Path initialPath() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? Path::Avx2 : Path::Baseline;
}

std::atomic<Path>& chosenPath() {
    static std::atomic<Path> chosen{bestPath()};
    return chosen;
}

std::atomic<double> theMargin{kMargin};

std::atomic<std::uint64_t> pointCount{0};
std::atomic<std::uint64_t> fallbackCount{0};
std::atomic<std::uint64_t> tieCount{0};

}  // namespace

Path bestPath() {
    static const Path best = initialPath();
    return best;
}

Path path() { return chosenPath().load(std::memory_order_relaxed); }

void usePath(Path p) {
    // A path the CPU lacks would stop the process at its first instruction.
    chosenPath().store(p == Path::Avx2 && bestPath() != Path::Avx2 ? Path::Baseline : p,
                       std::memory_order_relaxed);
}

double margin() { return theMargin.load(std::memory_order_relaxed); }

void testing::setMargin(double m) { theMargin.store(m, std::memory_order_relaxed); }

Tally tally() {
    return {pointCount.load(std::memory_order_relaxed), fallbackCount.load(std::memory_order_relaxed),
            tieCount.load(std::memory_order_relaxed)};
}

void countPoints(int points) {
    pointCount.fetch_add(static_cast<std::uint64_t>(points), std::memory_order_relaxed);
}

void countFallback(bool tie) {
    fallbackCount.fetch_add(1, std::memory_order_relaxed);
    if (tie) tieCount.fetch_add(1, std::memory_order_relaxed);
}

void levels(Path p, const ArgumentRows& rows, int count, int scale, bool mirrored, double m,
            std::int16_t* out, double* values) {
    const double halfScale = scale / 2.0;  // exact: 63.5, 127.5, 500, 500.5
    if (p == Path::Avx2) {
        avx2::levelsKernel(rows, count, halfScale, mirrored, m, out, values);
    } else {
        sse2::levelsKernel(rows, count, halfScale, mirrored, m, out, values);
    }
}

void lightness(Path p, const ArgumentRows& rows, int count, double m, std::int16_t* out) {
    if (p == Path::Avx2) {
        avx2::lightnessKernel(rows, count, m, out);
    } else {
        sse2::lightnessKernel(rows, count, m, out);
    }
}

void quadrantLevels(Path p, const QuadrantRows& rows, int from, int to, int scale, bool mirrored, double m,
                    std::int16_t* out, double* values) {
    const double halfScale = scale / 2.0;
    if (p == Path::Avx2) {
        avx2::quadrantLevelsKernel(rows, from, to, halfScale, mirrored, m, out, values);
    } else {
        sse2::quadrantLevelsKernel(rows, from, to, halfScale, mirrored, m, out, values);
    }
}

void quadrantLightness(Path p, const QuadrantRows& rows, int from, int to, double m, std::int16_t* out) {
    if (p == Path::Avx2) {
        avx2::quadrantLightnessKernel(rows, from, to, m, out);
    } else {
        sse2::quadrantLightnessKernel(rows, from, to, m, out);
    }
}

void quadrantBands(Path p, const QuadrantRows& rows, int from, int to, const LevelBands& bands, int scale,
                   double m, std::int16_t* out, double* values) {
    const double halfScale = scale / 2.0;
    if (p == Path::Avx2) {
        avx2::quadrantBandsKernel(rows, from, to, bands, halfScale, m, out, values);
    } else {
        sse2::quadrantBandsKernel(rows, from, to, bands, halfScale, m, out, values);
    }
}

void quadrantCells(Path p, const QuadrantRows& first, const QuadrantRows& second, int from, int to, double m,
                   std::uint8_t* out) {
    if (p == Path::Avx2) {
        avx2::quadrantCellsKernel(first, second, from, to, m, out);
    } else {
        sse2::quadrantCellsKernel(first, second, from, to, m, out);
    }
}

void sampledCells(Path p, const SampledColumn& column, const SampledTerm& first, const SampledTerm& second,
                  int from, int to, double m, std::uint8_t* out) {
    if (p == Path::Avx2) {
        avx2::sampledCellsKernel(column, first, second, from, to, m, out);
    } else {
        sse2::sampledCellsKernel(column, first, second, from, to, m, out);
    }
}

void quadrantCellsMirrored(Path p, const QuadrantRows& first, const QuadrantRows& second, int from, int to,
                           double m, std::uint8_t* out, std::uint8_t* mirrored, int reflect) {
    if (p == Path::Avx2) {
        avx2::quadrantCellsMirroredKernel(first, second, from, to, m, out, mirrored, reflect);
    } else {
        sse2::quadrantCellsMirroredKernel(first, second, from, to, m, out, mirrored, reflect);
    }
}

void sampledAnswers(Path p, const SampledColumn& column, const SampledTerm& term, const SampledAsk& ask,
                    int from, int to, double m, std::int16_t* out, double* thetas) {
    if (p == Path::Avx2) {
        avx2::sampledAnswersKernel(column, term, ask, from, to, m, out, thetas);
    } else {
        sse2::sampledAnswersKernel(column, term, ask, from, to, m, out, thetas);
    }
}

void terms(Path p, const ArgumentRows& rows, int count, double* hi, double* slack) {
    if (p == Path::Avx2) {
        avx2::termsKernel(rows, count, hi, slack);
    } else {
        sse2::termsKernel(rows, count, hi, slack);
    }
}

void quadrantColumn(Path p, TermKind kind, double a, double factor, int t, int fromU, double* hi,
                    double* slack, int toU) {
    ArgumentRows rows{};
    rows.kind = kind;
    rows.t = t;
    rows.firstU = fromU;
    rows.a = a;
    rows.factor = factor;
    terms(p, rows, toU - fromU, hi + fromU, slack ? slack + fromU : nullptr);
}

void sampleTerms(Path p, const SampleRows& rows, int count, double* hi, double* slack) {
    if (p == Path::Avx2) {
        avx2::sampleTermsKernel(rows, count, hi, slack);
    } else {
        sse2::sampleTermsKernel(rows, count, hi, slack);
    }
}

void sampleAngles(Path p, double t, const double* us, int count, double* alpha) {
    if (p == Path::Avx2) {
        avx2::anglesKernel(t, us, count, alpha);
    } else {
        sse2::anglesKernel(t, us, count, alpha);
    }
}

}  // namespace kestrune::fastsine
