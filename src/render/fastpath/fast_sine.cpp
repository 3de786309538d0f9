#include "render/fastpath/fast_sine.h"

#include <atomic>
#include <cassert>

#include "render/fastpath/fast_sine_kernels.h"

namespace kestrune::fastsine {

namespace {

Path initialPath() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? Path::Avx2 : Path::Baseline;
}

// The path and the margin every column reads, each on a cache line of its
// own: a line the draws' threads also write would miss on every read.
template <class T>
struct alignas(64) OwnLine {
    std::atomic<T> value;
};
constexpr int kUnchosen = -1;
OwnLine<int> chosenPath{kUnchosen};
OwnLine<double> theMargin{kMargin};

// The counts of a thread, on a line of its own: the draws' threads count
// every column at once, and one shared counter's line passed from core to
// core cost more than the counting. A thread takes the next of the slots
// at its first count and keeps it; threads past the last share one.
// Lock-free, so that a process forked at any moment counts on.
struct alignas(64) Counts {
    std::atomic<std::uint64_t> points{0};
    std::atomic<std::uint64_t> fallbacks{0};
    std::atomic<std::uint64_t> ties{0};
};
constexpr int kCountSlots = 256;
Counts countSlots[kCountSlots + 1];  // the last shared
std::atomic<int> countSlotsTaken{0};
thread_local Counts* threadCounts = nullptr;

Counts& countsOfThisThread() {
    if (!threadCounts) {
        const int slot = countSlotsTaken.fetch_add(1, std::memory_order_relaxed);
        threadCounts = &countSlots[slot < kCountSlots ? slot : kCountSlots];
    }
    return *threadCounts;
}

// The table of a fast path's kernels: the one place that dispatches.
const Kernels& kernelsOf(Path p) {
    assert(p != Path::X87);
    return p == Path::Avx2 ? avx2::kKernels : sse2::kKernels;
}

// The preconditions fast_sine.h states, for the assertions.
[[maybe_unused]] bool wholeVectors(int count) { return count >= 0 && count % 4 == 0; }
[[maybe_unused]] bool scaleTaken(int scale) { return scale >= 1 && scale <= 1001; }
[[maybe_unused]] bool rowsOf(const QuadrantRows& rows, int from, int to) {
    return 0 <= from && from <= to && to <= rows.rows;
}
[[maybe_unused]] bool mirrorTaken(const QuadrantRows& rows) {
    return rows.n >= -kMirroredMost && rows.n <= kMirroredMost;
}

// halfScale, as the kernels take the scale: exact (63.5, 127.5, 500, 500.5).
double halfOf(int scale) { return scale / 2.0; }

}  // namespace

Path bestPath() {
    static const Path best = initialPath();
    return best;
}

Path path() {
    const int chosen = chosenPath.value.load(std::memory_order_relaxed);
    if (chosen != kUnchosen) return static_cast<Path>(chosen);
    int unchosen = kUnchosen;
    chosenPath.value.compare_exchange_strong(unchosen, static_cast<int>(bestPath()),
                                             std::memory_order_relaxed);
    return static_cast<Path>(chosenPath.value.load(std::memory_order_relaxed));
}

void usePath(Path p) {
    // A path the CPU lacks would stop the process at its first instruction.
    const Path taken = p == Path::Avx2 && bestPath() != Path::Avx2 ? Path::Baseline : p;
    chosenPath.value.store(static_cast<int>(taken), std::memory_order_relaxed);
}

double margin() { return theMargin.value.load(std::memory_order_relaxed); }

void testing::setMargin(double m) { theMargin.value.store(m, std::memory_order_relaxed); }

Tally tally() {
    Tally t{0, 0, 0};
    for (const Counts& c : countSlots) {
        t.points += c.points.load(std::memory_order_relaxed);
        t.fallbacks += c.fallbacks.load(std::memory_order_relaxed);
        t.ties += c.ties.load(std::memory_order_relaxed);
    }
    return t;
}

void countPoints(int points) {
    countsOfThisThread().points.fetch_add(static_cast<std::uint64_t>(points), std::memory_order_relaxed);
}

void countFallback(bool tie) {
    Counts& counts = countsOfThisThread();
    counts.fallbacks.fetch_add(1, std::memory_order_relaxed);
    if (tie) counts.ties.fetch_add(1, std::memory_order_relaxed);
}

void levels(Path p, const ArgumentRows& rows, int count, int scale, bool mirrored, double m,
            std::int16_t* out, double* values) {
    assert(wholeVectors(count) && scaleTaken(scale) && m >= 0);
    kernelsOf(p).levels(rows, count, halfOf(scale), mirrored, m, out, values);
}

void lights(Path p, const ArgumentRows& rows, int count, double m, std::int16_t* out) {
    assert(wholeVectors(count) && m >= 0);
    kernelsOf(p).lights(rows, count, m, out);
}

void quadrantLevels(Path p, const QuadrantRows& rows, int from, int to, int scale, bool mirrored, double m,
                    std::int16_t* out, double* values) {
    assert(rowsOf(rows, from, to) && scaleTaken(scale) && m >= 0);
    kernelsOf(p).quadrantLevels(rows, from, to, halfOf(scale), mirrored, m, out, values);
}

void quadrantLights(Path p, const QuadrantRows& rows, int from, int to, double m, std::int16_t* out) {
    assert(rowsOf(rows, from, to) && m >= 0);
    kernelsOf(p).quadrantLights(rows, from, to, m, out);
}

void quadrantBands(Path p, const QuadrantRows& rows, int from, int to, const LevelBands& bands, int scale,
                   double m, std::int16_t* out, double* values) {
    assert(rowsOf(rows, from, to) && scaleTaken(scale) && m >= 0);
    assert(bands.count >= 1 && bands.count <= LevelBands::kMost);
    kernelsOf(p).quadrantBands(rows, from, to, bands, halfOf(scale), m, out, values);
}

void quadrantCodes(Path p, const QuadrantRows& first, const QuadrantRows& second, int from, int to, double m,
                   std::uint8_t* out) {
    assert(rowsOf(first, from, to) && m >= 0);
    kernelsOf(p).quadrantCodes(first, second, from, to, m, out);
}

void quadrantCodesMirrored(Path p, const QuadrantRows& first, const QuadrantRows& second, int from, int to,
                           double m, std::uint8_t* out, std::uint8_t* mirrored, int reflect) {
    assert(rowsOf(first, from, to) && m >= 0 && mirrorTaken(first) && mirrorTaken(second));
    assert(from == to || (reflect - (to - 1) >= 0 && reflect - from < first.rows));
    kernelsOf(p).quadrantCodesMirrored(first, second, from, to, m, out, mirrored, reflect);
}

void sampledCodes(Path p, const SampledColumn& column, const SampledTerm& first, const SampledTerm& second,
                  int from, int to, double m, std::uint8_t* out) {
    assert(from <= to && wholeVectors(to - from) && m >= 0);
    kernelsOf(p).sampledCodes(column, first, second, from, to, m, out);
}

void sampledAnswers(Path p, const SampledColumn& column, const SampledTerm& term, const SampledAsk& ask,
                    int from, int to, double m, std::int16_t* out, double* thetas) {
    assert(from <= to && wholeVectors(to - from) && m >= 0);
    assert(ask.kind != SampledAsk::kBand || (ask.bands && ask.bands->count >= 1));
    kernelsOf(p).sampledAnswers(column, term, ask, from, to, m, out, thetas);
}

void terms(Path p, const ArgumentRows& rows, int count, double* hi, double* slack) {
    assert(wholeVectors(count));
    kernelsOf(p).terms(rows, count, hi, slack);
}

void quadrantColumn(Path p, TermKind kind, double a, double factor, int t, int fromU, double* hi,
                    double* slack, int toU) {
    assert(fromU % 4 == 0 && toU % 4 == 0 && fromU <= toU && toU <= kQuadrantSide);
    ArgumentRows rows{};
    rows.kind = kind;
    rows.t = t;
    rows.firstU = fromU;
    rows.a = a;
    rows.factor = factor;
    terms(p, rows, toU - fromU, hi + fromU, slack ? slack + fromU : nullptr);
}

void sampleTerms(Path p, const SampleRows& rows, int count, double* hi, double* slack) {
    assert(wholeVectors(count));
    kernelsOf(p).sampleTerms(rows, count, hi, slack);
}

void sampleAngles(Path p, double t, const double* us, int count, double* alpha) {
    assert(wholeVectors(count));
    kernelsOf(p).angles(t, us, count, alpha);
}

}  // namespace kestrune::fastsine
