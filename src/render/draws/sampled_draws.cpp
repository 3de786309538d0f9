#include "render/draws/sampled_draws.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "render/draws/k_draw.h"
#include "render/draws/p_draw.h"
#include "render/draws/phi_draw.h"
#include "render/draws/phi_rules.h"
#include "render/fastpath/fast_sine.h"
#include "render/grid/grid.h"
#include "render/grid/polar_grid.h"
#include "render/grid/sampled_polar.h"
#include "render/numeric/numeric.h"
#include "render/pass/bulk_pass.h"
#include "render/pass/draw_pool.h"
#include "render/surface/light.h"

namespace kestrune {

namespace {

// A sample that takes the colour its pixel showed before the pass (a shown
// colour always has its top byte set).
constexpr std::uint32_t kPrior = 0;

// How far a sample column got: the rows before `row` are shaded; a fault
// stopped it at `row`.
struct ColumnEnd {
    int row;
    Fault fault = Fault::None;
};

// One output column as its job leaves it for the commit.
struct Outcome {
    int finished = 0;  // its pixels 0 … finished − 1 are final
    Fault fault = Fault::None;
    int faultRow = 0;  // the faulting sample's row on the fine grid
};

// A pass over the fine grid with a Shader: shade(j, out), the shown colours
// of sample column j (kPrior where a sample keeps its pixel's colour) up to
// its first fault. The progress position is set after each output column
// the grid visits.
template <class Shader>
class SampledPass {
public:
    SampledPass(Picture& picture, const Grid& grid, const Shader& shader)
        : picture_(picture),
          surface_(picture.access()),
          sampling_(picture.sampling()),
          grid_(grid),
          shader_(shader),
          mean_(sampling_.averaging, sampling_.supersample * sampling_.supersample) {}

    void run() {
        const int n = sampling_.size, threads = DrawPool::shared().threads();
        // Where no sample can fault and nothing watches the progress, each
        // group of kGroup columns is written by the thread that shaded it.
        const bool eager = faultless() && !picture_.watched();
        // At least 16 columns: a 64-byte line of the surface's rows.
        const int block = std::min(n, eager ? 2 * kGroup * threads : std::max(16, 4 * threads));
        shown_.assign(static_cast<std::size_t>(block) * stride(), kPrior);
        if (surface_.deep()) deep_.assign(shown_.size(), {});
        outcomes_.assign(static_cast<std::size_t>(block), {});
        for (int first = 0; first < n; first += block) {
            const int count = std::min(block, n - first);
            if (eager) {
                shadeAndWrite(first, count);
            } else {
                shadeAndCommit(first, count);
            }
        }
        picture_.setProgress(0);
    }

private:
    static constexpr int kGroup = 16;  // a 64-byte line of the surface's rows

    // Whether the shader promises that no sample faults (its draw ran the
    // rule at the first sample before the pass).
    bool faultless() const {
        if constexpr (requires(const Shader& shader) { shader.faultless(); }) {
            return shader_.faultless();
        } else {
            return false;
        }
    }

    // The block's columns first … first + count − 1 in groups of kGroup on
    // the draw pool, each group shaded and then written row by row by one
    // thread, its samples still in that thread's cache; then the progress
    // after each column in order, as commit sets it.
    void shadeAndWrite(int first, int count) {
        const int groups = (count + kGroup - 1) / kGroup;
        DrawPool::shared().run(groups, [&](int g) {
            const int from = g * kGroup, to = std::min(count, from + kGroup);
            for (int b = from; b < to; ++b) shadeSlot(first + b, b);
            writeRows(first, from, to, 0, sampling_.size);
        });
        for (int b = 0; b < count; ++b) {
            const Outcome& outcome = outcomes_[static_cast<std::size_t>(b)];
            if (outcome.fault != Fault::None)
                raise(outcome.fault, {first + b, outcome.faultRow / sampling_.supersample});
            if (grid_.visits(first + b)) picture_.setProgress(first + b);
        }
    }

    // The block's columns shaded on the draw pool, then committed.
    void shadeAndCommit(int first, int count) {
        DrawPool::shared().run(count, [&](int b) { shadeSlot(first + b, b); });
        // Where nothing watches the progress, a block without a fault is
        // written row by row; the surface ends the same, and so does the
        // progress.
        if (!picture_.watched() && std::all_of(outcomes_.begin(), outcomes_.begin() + count,
                                               [](const Outcome& o) { return o.fault == Fault::None; })) {
            commitRows(first, count);
            for (int b = 0; b < count; ++b) {
                if (grid_.visits(first + b)) picture_.setProgress(first + b);
            }
            return;
        }
        for (int b = 0; b < count; ++b) commit(first + b, b);
    }

    // A slot's column holds n pixels and a line more: slots a power of two
    // apart would share the cache's sets and evict each other while the
    // commit reads across them row by row.
    std::size_t stride() const { return static_cast<std::size_t>(sampling_.size) + 16; }
    std::size_t at(int b, int y) const {
        return static_cast<std::size_t>(b) * stride() + static_cast<std::size_t>(y);
    }

    void shadeSlot(int i, int b) {
        if (sampling_.supersample == 1) {
            shadeSingle(i, b);
        } else {
            shadeOutput(i, b);
        }
    }

    // The S sample columns of output column i on the draw pool, then its
    // pixels' means into slot b of the block, up to the first fault.
    void shadeOutput(int i, int b) {
        const int n = sampling_.size, s = sampling_.supersample;
        const auto rows = static_cast<std::size_t>(sampling_.samples());
        thread_local std::vector<std::uint32_t> columns;
        columns.resize(static_cast<std::size_t>(s) * rows);
        Outcome& outcome = outcomes_[static_cast<std::size_t>(b)];
        outcome = {n, Fault::None, 0};
        for (int k = 0; k < s; ++k) {
            const ColumnEnd end = shader_.shade(
                i * s + k, std::span(columns).subspan(static_cast<std::size_t>(k) * rows, rows));
            // At a fault only the pixels whose last sample came before it are done.
            if (end.fault != Fault::None) {
                outcome = {k == s - 1 ? end.row / s : 0, end.fault, end.row};
                break;
            }
        }
        for (int y = 0; y < outcome.finished; ++y) shown_[at(b, y)] = pixelOf(columns.data(), i, b, y);
    }

    // One sample a pixel: the pixel shows its sample (light.h: a single
    // colour averages to itself), shaded straight into the block's slot.
    void shadeSingle(int i, int b) {
        const auto column = std::span(shown_).subspan(at(b, 0), static_cast<std::size_t>(sampling_.size));
        const ColumnEnd end = shader_.shade(i, column);
        outcomes_[static_cast<std::size_t>(b)] = {end.row, end.fault, end.row};
        if (deep_.empty()) return;
        const light::PixelMean& mean = mean_;
        for (int y = 0; y < end.row; ++y) {
            const std::uint32_t colour = shown_[at(b, y)];
            if (colour == kPrior) continue;
            light::Sums sums{};
            mean.add(sums, colour);
            deep_[at(b, y)] = mean.deep(sums);
        }
    }

    // Whether a pixel's S × S samples (from samples, sample columns
    // samples() apart) all show first, and whether any is its own.
    std::pair<bool, bool> scan(const std::uint32_t* samples, std::uint32_t first) const {
        const auto rows = static_cast<std::size_t>(sampling_.samples());
        // The common sample counts with s known, so that the loops unroll.
        switch (sampling_.supersample) {
            case 2: return scanOf(samples, rows, first, 2);
            case 4: return scanOf(samples, rows, first, 4);
            default: return scanOf(samples, rows, first, sampling_.supersample);
        }
    }

    // Bitwise, without branches: kPrior is 0.
    static std::pair<bool, bool> scanOf(const std::uint32_t* samples, std::size_t rows, std::uint32_t first,
                                        int s) {
        static_assert(kPrior == 0);
        std::uint32_t differ = 0, any = 0;
        for (int k = 0; k < s; ++k) {
            const std::uint32_t* column = samples + static_cast<std::size_t>(k) * rows;
            for (int r = 0; r < s; ++r) {
                differ |= column[r] ^ first;
                any |= column[r];
            }
        }
        return {differ == 0, any != 0};
    }

    // A pixel's sums: while its samples are greys (three equal bytes, three
    // equal sums) one sum, with their least and greatest byte; past the
    // first other colour the three.
    struct Mean {
        light::Sums sums{};
        std::uint64_t grey = 0;
        bool greys = true;
        unsigned least = 255, greatest = 0;
    };

    Mean meanOf(const std::uint32_t* samples, std::uint32_t prior) const {
        const int s = sampling_.supersample;
        const auto rows = static_cast<std::size_t>(sampling_.samples());
        Mean mean;
        for (int k = 0; k < s; ++k) {
            for (int r = 0; r < s; ++r) {
                std::uint32_t c = samples[static_cast<std::size_t>(k) * rows + static_cast<std::size_t>(r)];
                c = c == kPrior ? prior : c;
                mean.greys = mean.greys && light::isGrey(c);
                if (!mean.greys) {
                    mean_.add(mean.sums, c);
                    continue;
                }
                mean.grey += mean_.level(c & 0xFFu);
                mean.least = std::min(mean.least, c & 0xFFu);
                mean.greatest = std::max(mean.greatest, c & 0xFFu);
            }
        }
        for (std::uint64_t& sum : mean.sums) sum += mean.grey;
        return mean;
    }

    // Pixel y of output column i from its S × S samples (sample column k's
    // rows from k × samples() in columns), a kPrior sample showing the
    // pixel's colour before the pass: their mean (its 16-bit one into slot
    // b's row y), or kPrior where none of them is its own.
    std::uint32_t pixelOf(const std::uint32_t* columns, int i, int b, int y) {
        const int s = sampling_.supersample;
        const std::uint32_t* samples = columns + static_cast<std::size_t>(y) * static_cast<std::size_t>(s);
        const std::uint32_t first = samples[0];
        const auto [same, own] = scan(samples, first);
        if (!own) return kPrior;
        // Samples that all show one colour average to it (light.h).
        if (same && deep_.empty()) return first;
        const std::uint32_t prior = surface_.pixel(i, y);
        const Mean mean = meanOf(samples, prior);
        if (mean.greys && deep_.empty())
            return same ? first : mean_.shownGrey(mean.grey, mean.least, mean.greatest);
        const light::Sums sums = mean.sums;
        if (!deep_.empty()) deep_[at(b, y)] = mean_.deep(sums);
        return same ? first : mean_.shown(sums);
    }

    // The block's columns first … first + count − 1, whole, row by row,
    // the rows spread over the draw pool (each pixel is written once).
    void commitRows(int first, int count) {
        const int n = sampling_.size, parts = std::min(n, 4 * DrawPool::shared().threads());
        DrawPool::shared().run(
            parts, [&](int part) { writeRows(first, 0, count, part * n / parts, (part + 1) * n / parts); });
    }

    // Slots from … to − 1 of the block at column first, rows top … bottom − 1.
    void writeRows(int first, int from, int to, int top, int bottom) {
        std::uint32_t* bits = surface_.bits();
        const auto side = static_cast<std::size_t>(surface_.side());
        for (int y = top; y < bottom; ++y) {
            std::uint32_t* row = bits + static_cast<std::size_t>(y) * side + static_cast<std::size_t>(first);
            for (int b = from; b < to; ++b) {
                const std::uint32_t pixel = shown_[at(b, y)];
                if (pixel == kPrior) continue;
                if (deep_.empty()) {
                    row[b] = pixel;
                } else {
                    write(first + b, b, y);
                }
            }
        }
    }

    void write(int i, int b, int y) {
        const std::uint32_t pixel = shown_[at(b, y)];
        if (pixel != kPrior)
            surface_.writeAveraged(i, y, pixel,
                                   deep_.empty() ? std::array<std::uint16_t, 3>{} : deep_[at(b, y)]);
    }

    void commit(int i, int b) {
        const Outcome& outcome = outcomes_[static_cast<std::size_t>(b)];
        for (int y = 0; y < outcome.finished; ++y) write(i, b, y);
        if (outcome.fault != Fault::None) raise(outcome.fault, {i, outcome.faultRow / sampling_.supersample});
        if (grid_.visits(i)) picture_.setProgress(i);
    }

    Picture& picture_;
    Surface& surface_;
    const Sampling& sampling_;
    const Grid& grid_;
    const Shader& shader_;
    light::PixelMean mean_;
    std::vector<std::uint32_t> shown_;  // per block, column by column
    std::vector<std::array<std::uint16_t, 3>> deep_;
    std::vector<Outcome> outcomes_;
};

template <class Shader>
void runSampledPass(Picture& picture, const Grid& grid, const Shader& shader) {
    SampledPass<Shader>(picture, grid, shader).run();
}

// Rows of a sample column worked out together.
constexpr int kChunk = SampledPolar::kRows;
using Chunk = SampledPolar::Chunk;

// The samples of a chunk: column offset t, the rows' offsets us.
struct Samples {
    double t;
    const double* us;

    // The sample on the centre, which no rule shades.
    bool centre(int y) const { return t == 0 && us[y] == 0; }
    // r and θ as the x87 gives them, for a sample the fast path leaves to it.
    GridPoint x87(int y) const { return polarPoint(t, us[y]); }
};

// How a pass asks for gratings' terms: times sign, with the slack of the
// angles of their spiral counts.
SampledPolar::Askings askingsOf(std::int32_t n1, std::int32_t n2, double sign = 1) {
    const auto angle = [](std::int32_t n) {
        return std::fabs(static_cast<double>(n)) * fastsine::kAngleSlack;
    };
    return {SampledPolar::Asking{sign, angle(n1)}, SampledPolar::Asking{sign, angle(n2)}};
}

// How the fast path takes a grating's term: Ln(r / a) × (1 / k) or r / a.
SampledPolar::Term fastTermOf(const Grating& g, bool logarithmic) {
    if (logarithmic) return {fastsine::TermKind::LogRadiusOverA, g.a, 1 / g.k};
    return {fastsine::TermKind::RadiusOverA, g.a, 1};
}

// A chunk's laid-out terms of grating g read as a quadrant's column from
// u = 0: row i's term hi[i] (already times the pass's sign), within
// slack[i] of the x87's, its θ theta[i]. The plain-double kernels' slack
// (fast_sine_budget.h) holds for any term and θ given with their slack, so they
// decide these rows exactly as the x87 would.
fastsine::QuadrantRows laidRows(const Chunk& chunk, std::size_t g, std::int32_t n, int count) {
    return {
        chunk.hi[g].data(), chunk.slack[g].data(), chunk.theta.data(), 1, static_cast<double>(n), 0, count};
}

// The k-based draw's shading of samples, a pass's gratings given.
class KShader {
public:
    KShader(const KParameters& parameters, SpiralType type, const Grid& grid, const SampledPolar& polar)
        : parameters_(parameters), type_(type), offsets_(grid.offsets()), polar_(polar) {
        for (std::size_t code = 0; code < colours_.size(); ++code)
            colours_[code] = Surface::shown(gray(pick(parameters.levels, (code & 2) != 0, (code & 1) != 0)));
    }

    // The shown colours of rows from … from + count − 1 of column j, into
    // out, gratings g1 and g2 (sign −1 where their k is the pass's negated
    // k); the first fault ends it.
    ColumnEnd shadeChunk(const Grating& g1, const Grating& g2, double sign, int j, int from, int count,
                         std::uint32_t* out) const {
        const Samples at{offsets_[static_cast<std::size_t>(j)], &offsets_[static_cast<std::size_t>(from)]};
        if (fastsine::path() == fastsine::Path::X87) return onX87(g1, g2, at, from, count, out);
        if (type_ == SpiralType::Bernoulli) {
            alignas(32) std::uint8_t codes[kChunk + 4];
            codesOf(g1, g2, sign, j, from, count, codes);
            return coded(g1, g2, codes, at, from, count, out);
        }
        Chunk chunk;
        polar_.fill(j, from, count, askingsOf(g1.n, g2.n, sign), chunk);
        return summed(g1, g2, chunk, at, from, count, out);
    }

protected:
    // Both gratings' light/dark codes of the rows (fastsine::quadrantCodes),
    // read from the table in place where it allows, else from the laid-out
    // rows; the centre's left to the x87's rule.
    void codesOf(const Grating& g1, const Grating& g2, double sign, int j, int from, int count,
                 std::uint8_t* codes) const {
        const fastsine::Path path = fastsine::path();
        const double margin = fastsine::margin();
        const SampledPolar::Askings askings = askingsOf(g1.n, g2.n, sign);
        if (polar_.inPlace()) {
            fastsine::sampledCodes(path, polar_.column(j), polar_.term(j, 0, askings[0], g1.n),
                                   polar_.term(j, 1, askings[1], g2.n), from, from + count, margin, codes);
        } else {
            Chunk chunk;
            polar_.fill(j, from, count, askings, chunk);
            fastsine::quadrantCodes(path, laidRows(chunk, 0, g1.n, count), laidRows(chunk, 1, g2.n, count), 0,
                                    count, margin, codes);
        }
        int asked = count;
        const double* us = &offsets_[static_cast<std::size_t>(from)];
        for (int y = 0; offsets_[static_cast<std::size_t>(j)] == 0 && y < count; ++y) {
            if (us[y] != 0) continue;
            codes[y] = fastsine::kCodeUndecided | fastsine::kFirstUndecided | fastsine::kSecondUndecided;
            --asked;
        }
        fastsine::countPoints(2 * asked);
    }

    // Row y's x87 sine of grating g (its pass's k), for a row the fast path
    // leaves to it.
    static Ext x87Sine(const Grating& g, bool logarithmic, const Samples& at, int y) {
        const GridPoint p = at.x87(y);
        const Ext term = logarithmic ? logarithmicTerm(g, p.r) : archimedeanTerm(g, p.r);
        return Sin(sineArgument(g, term, p.theta));
    }

    // Bernoulli's spirals: both gratings decided in one pass, a row's code
    // its colour's index; the rows with a grating undecided (and the centre)
    // then on the x87.
    ColumnEnd coded(const Grating& g1, const Grating& g2, const std::uint8_t* codes, const Samples& at,
                    int from, int count, std::uint32_t* out) const {
        std::uint8_t lacking = 0;
        for (int y = 0; y < count; ++y) {
            out[y] = colours_[codes[y] & 3];
            lacking = static_cast<std::uint8_t>(lacking | codes[y]);
        }
        if ((lacking & fastsine::kCodeUndecided) == 0) return {from + count};
        for (int y = 0; y < count; ++y) {
            const std::uint8_t code = codes[y];
            if ((code & fastsine::kCodeUndecided) == 0) continue;
            try {
                if (at.centre(y)) {
                    out[y] = Surface::shown(gray(0));
                    continue;
                }
                const bool light1 = fastsine::decodedLight(code, fastsine::kFirstUndecided, 2,
                                                           [&] { return x87Sine(g1, true, at, y); });
                const bool light2 = fastsine::decodedLight(code, fastsine::kSecondUndecided, 1,
                                                           [&] { return x87Sine(g2, true, at, y); });
                out[y] = colours_[(light1 ? 2U : 0U) + (light2 ? 1U : 0U)];
            } catch (...) {
                return {from + y, currentFault()};
            }
        }
        return {from + count};
    }

    // Archimedean spirals: each grating's level (the second mirrored) in
    // plain doubles, their sum the row's level; rows lacking one on the x87.
    ColumnEnd summed(const Grating& g1, const Grating& g2, const Chunk& chunk, const Samples& at, int from,
                     int count, std::uint32_t* out) const {
        alignas(32) std::int16_t first[kChunk + 4], second[kChunk + 4];
        const fastsine::Path path = fastsine::path();
        const double margin = fastsine::margin();
        fastsine::quadrantLevels(path, laidRows(chunk, 0, g1.n, count), 0, count, 127, false, margin, first);
        fastsine::quadrantLevels(path, laidRows(chunk, 1, g2.n, count), 0, count, 127, true, margin, second);
        fastsine::countPoints(2 * chunk.asked);
        for (int y = 0; y < count; ++y) {
            try {
                std::int32_t level1 = first[y], level2 = second[y];
                if (at.centre(y)) {
                    level1 = level2 = 0;
                } else if ((level1 | level2) < 0) {
                    if (level1 < 0) level1 = x87Level(levelValue(x87Sine(g1, false, at, y), 127));
                    if (level2 < 0) level2 = x87Level(mirroredValue(x87Sine(g2, false, at, y)));
                }
                out[y] = Surface::shown(gray(add32(level1, level2)));
            } catch (...) {
                return {from + y, currentFault()};
            }
        }
        return {from + count};
    }

    // Round(value) for an undecided row (counted as ColumnSines::level
    // counts it).
    static std::int32_t x87Level(Ext value) {
        fastsine::countFallback(value - std::floor(value) == 0.5L);
        return low32(Round(value));
    }

    // Every row on the x87, as before the fast path.
    ColumnEnd onX87(const Grating& g1, const Grating& g2, const Samples& at, int from, int count,
                    std::uint32_t* out) const {
        for (int y = 0; y < count; ++y) {
            try {
                out[y] = Surface::shown(gray(x87LevelAt(g1, g2, at, y)));
            } catch (...) {
                return {from + y, currentFault()};
            }
        }
        return {from + count};
    }

    // The point-by-point rule itself.
    std::int32_t x87LevelAt(const Grating& g1, const Grating& g2, const Samples& at, int y) const {
        if (at.centre(y)) return 0;
        const GridPoint p = at.x87(y);
        return kShade(g1, g2, parameters_.levels, type_, p.r, p.theta);
    }

    const KParameters& parameters_;
    SpiralType type_;
    std::vector<double> offsets_;
    const SampledPolar& polar_;
    std::array<std::uint32_t, 4> colours_{};
};

class KFirstPass : public KShader {
public:
    using KShader::KShader;
    // kDrawAnySize ran the rule at the pass's first sample: past it no
    // sample faults.
    bool faultless() const { return true; }
    ColumnEnd shade(int j, std::span<std::uint32_t> out) const {
        const int rows = static_cast<int>(out.size());
        for (int from = 0; from < rows; from += kChunk) {
            const ColumnEnd end = shadeChunk(parameters_.g1, parameters_.g2, 1, j, from,
                                             std::min(kChunk, rows - from), out.data() + from);
            if (end.fault != Fault::None) return end;
        }
        return {rows};
    }
};

// The second pass: k negated; a sample inside the ring about (250, 250)
// takes its colour under the negated k, every other sample keeps its first
// pass's. An output column no sample of which can lie in the ring keeps its
// pixels (their mean is the first pass's), and is not shaded again.
class KSecondPass : public KShader {
public:
    KSecondPass(const KParameters& parameters, SpiralType type, const Grid& grid, const SampledPolar& polar)
        : KShader(parameters, type, grid, polar), grid_(grid), ring_(grid.offsetsAbout(kRingCentre)) {
        second1_ = parameters.g1;
        second2_ = parameters.g2;
        second1_.k = -second1_.k;
        second2_.k = -second2_.k;
    }
    bool faultless() const { return true; }

    // No distance lies above inner and below outer.
    static bool ringEmpty(const KParameters& parameters) {
        return parameters.outer <= parameters.inner || parameters.outer <= 0;
    }

    ColumnEnd shade(int j, std::span<std::uint32_t> out) const {
        const int rows = static_cast<int>(out.size());
        if (!mayMeetRing(grid_.pixelOf(j))) {
            std::fill(out.begin(), out.end(), kPrior);
            return {rows};
        }
        std::vector<std::uint32_t> firstColours(static_cast<std::size_t>(kChunk));
        for (int from = 0; from < rows; from += kChunk) {
            const int count = std::min(kChunk, rows - from);
            ColumnEnd end = shadeChunk(second1_, second2_, -1, j, from, count, out.data() + from);
            if (end.fault != Fault::None) return end;
            end = shadeChunk(parameters_.g1, parameters_.g2, 1, j, from, count, firstColours.data());
            if (end.fault != Fault::None) return end;
            keepOutsideRing(j, from, std::span(firstColours).first(static_cast<std::size_t>(count)), out);
        }
        return {rows};
    }

private:
    // Rows from … of column j outside the ring take their first-pass colours.
    void keepOutsideRing(int j, int from, std::span<const std::uint32_t> firstColours,
                         std::span<std::uint32_t> out) const {
        const double dx = ring_[static_cast<std::size_t>(j)];
        for (std::size_t y = 0; y < firstColours.size(); ++y) {
            const std::size_t k = static_cast<std::size_t>(from) + y;
            if (!inRing(squaresOf(dx, ring_[k]), parameters_.outer, parameters_.inner))
                out[k] = firstColours[y];
        }
    }

    // Whether a sample of output column i can lie in the ring: never where
    // the ring is empty (a distance above inner and below outer needs inner
    // < outer), nor where every sample column's |dx| reaches outer.
    bool mayMeetRing(int i) const {
        if (ringEmpty(parameters_)) return false;
        const int s = grid_.supersample();
        for (int j = i * s; j < (i + 1) * s; ++j) {
            if (std::abs(ring_[static_cast<std::size_t>(j)]) < parameters_.outer) return true;
        }
        return false;
    }

    const Grid& grid_;
    std::vector<double> ring_;
    Grating second1_{}, second2_{};
};

// The p-based draw: the samples the grid shades, within 0 … 500 of the
// 512-pixel scale about (250, 250); the rest keep their pixel's colour.
class PShader {
public:
    PShader(const Grating& g, SpiralType type, const Grid& grid, const SampledPolar& polar)
        : g_(g), type_(type), grid_(grid), offsets_(grid.offsets()), polar_(polar) {
        for (std::size_t level = 0; level < colours_.size(); ++level)
            colours_[level] = Surface::shown(gray(static_cast<std::int32_t>(level)));
    }
    // pDrawAnySize ran the rule at the pass's first sample: past it no
    // sample faults (render/numeric/grating.h).
    bool faultless() const { return true; }

    ColumnEnd shade(int j, std::span<std::uint32_t> out) const {
        const int rows = static_cast<int>(out.size());
        std::fill(out.begin(), out.end(), kPrior);
        if (!grid_.within(j)) return {rows};
        for (int from = grid_.first(); from < grid_.end(); from += kChunk) {
            const ColumnEnd end =
                shadeChunk(j, from, std::min(kChunk, grid_.end() - from), out.data() + from);
            if (end.fault != Fault::None) return end;
        }
        return {rows};
    }

private:
    // The level on scale 255 in plain doubles from the laid-out rows, each
    // row's colour by its level; the rows left undecided (and the centre)
    // then on the x87, in order.
    ColumnEnd shadeChunk(int j, int from, int count, std::uint32_t* out) const {
        const Samples at{offsets_[static_cast<std::size_t>(j)], &offsets_[static_cast<std::size_t>(from)]};
        const fastsine::Path path = fastsine::path();
        alignas(32) std::int16_t levels[kChunk + 4];
        if (path == fastsine::Path::X87) {
            std::fill_n(levels, count, fastsine::kUndecided);
        } else {
            fastLevels(path, j, from, count, at, levels);
        }
        int lacking = 0;
        for (int y = 0; y < count; ++y) {
            out[y] = colours_[static_cast<std::uint8_t>(levels[y])];
            lacking |= levels[y];
        }
        if (lacking >= 0) return {from + count};
        for (int y = 0; y < count; ++y) {
            if (levels[y] >= 0) continue;
            try {
                out[y] = at.centre(y) ? colours_[0] : Surface::shown(gray(x87Level(path, at, y)));
            } catch (...) {
                return {from + y, currentFault()};
            }
        }
        return {from + count};
    }

    // The rows' fast levels: read from the table in place where it allows
    // (whole vectors of rows, the centre's left undecided), else from
    // laid-out rows.
    void fastLevels(fastsine::Path path, int j, int from, int count, const Samples& at,
                    std::int16_t* levels) const {
        const SampledPolar::Asking asking = askingsOf(g_.n, 0)[0];
        if (!polar_.inPlace()) {
            Chunk chunk;
            polar_.fill(j, from, count, {asking, asking}, chunk);
            fastsine::quadrantLevels(path, laidRows(chunk, 0, g_.n, count), 0, count, 255, false,
                                     fastsine::margin(), levels);
            fastsine::countPoints(chunk.asked);
            return;
        }
        const int whole = (count + 3) / 4 * 4;
        const int end = std::min(grid_.samples(), from + whole), start = end - whole;
        alignas(32) std::int16_t all[kChunk + 4];
        const fastsine::SampledAsk ask{fastsine::SampledAsk::kLevel, 127.5, false, nullptr};
        fastsine::sampledAnswers(path, polar_.column(j), polar_.term(j, 0, asking, g_.n), ask, start, end,
                                 fastsine::margin(), all);
        int asked = count;
        for (int y = 0; y < count; ++y) {
            levels[y] = all[from - start + y];
            if (at.centre(y)) levels[y] = fastsine::kUndecided, --asked;
        }
        fastsine::countPoints(asked);
    }

    // Row y's level on the x87 (a fallback counted as ColumnSines counts it).
    std::int32_t x87Level(fastsine::Path path, const Samples& at, int y) const {
        const GridPoint p = at.x87(y);
        const Ext term = type_ == SpiralType::Bernoulli ? logarithmicTerm(g_, p.r) : archimedeanTerm(g_, p.r);
        const Ext value = levelValue(Sin(sineArgument(g_, term, p.theta)), 255);
        if (path != fastsine::Path::X87) fastsine::countFallback(value - std::floor(value) == 0.5L);
        return low32(Round(value));
    }

    Grating g_;
    SpiralType type_;
    const Grid& grid_;
    std::vector<double> offsets_;
    const SampledPolar& polar_;
    std::array<std::uint32_t, 256> colours_{};  // the shown gray of each level
};

// The phi-based draw: every sample shaded by the rule, then written where
// the mask admits its rounded distance; the rest keep their pixel's colour
// (the background).
class PhiShader {
public:
    PhiShader(const PhiParams& params, SpiralType type, RegionMask mask, const Grid& grid)
        : params_(params), type_(type), mask_(mask), offsets_(grid.offsets()) {}

    ColumnEnd shade(int j, std::span<std::uint32_t> out) const {
        const double t = offsets_[static_cast<std::size_t>(j)];
        const int rows = static_cast<int>(out.size());
        for (int k = 0; k < rows; ++k) {
            const double u = offsets_[static_cast<std::size_t>(k)];
            const GridPoint p = polarPoint(t, u);
            Colour colour = 0;
            try {
                if (p.r != 0) colour = phiShade(params_, type_, p.r, p.theta);
                const bool admitted =
                    phiMaskAdmitsDistance(params_.mask, mask_, roundedDistance(squaresOf(t, u)));
                out[static_cast<std::size_t>(k)] = admitted ? Surface::shown(colour) : kPrior;
            } catch (...) {
                return {k, currentFault()};
            }
        }
        return {rows};
    }

private:
    const PhiParams& params_;
    SpiralType type_;
    RegionMask mask_;
    std::vector<double> offsets_;
};

// The phi-based draw's rule, as phiShade chooses it.
enum class PhiRule { Classification, Sum, Sawtooth };

PhiRule phiRuleOf(const PhiParams& params, SpiralType type) {
    if (type == SpiralType::Archimedean) return PhiRule::Sum;
    return params.phi1Zero ? PhiRule::Sawtooth : PhiRule::Classification;
}

// Whether a step of the rule that depends only on the parameters faults
// (the radial terms, render/numeric/grating.h; the sawtooth's period): then the
// plain shader takes the draw, raising the fault at its first sample.
bool phiParametersFault(const PhiParams& params, PhiRule rule) {
    const auto faults = [](auto&& step) { return capture(step).fault != Fault::None; };
    switch (rule) {
        case PhiRule::Classification:
            return faults([&] { return logarithmicTerm(params.g1, 1); }) ||
                   faults([&] { return logarithmicTerm(params.g2, 1); });
        case PhiRule::Sum:
            return faults([&] { return phi::firstSumTerm(params.g1, 1); }) ||
                   faults([&] { return phi::secondSumTerm(params.g2, 1); });
        case PhiRule::Sawtooth:
            return faults([&] { return phi::sawtoothPeriod(params.g1.n); }) ||
                   faults([&] { return logarithmicTerm(params.g2, 1); });
    }
    return true;
}

// The fast path's terms of each rule's gratings: Ln(r / a) × (1 / k) for
// the classification's two and the sawtooth's grating 2, r / a1 and −r / a2
// for the sum.
std::vector<SampledPolar::Term> phiFastTerms(const PhiParams& params, PhiRule rule) {
    switch (rule) {
        case PhiRule::Classification: return {fastTermOf(params.g1, true), fastTermOf(params.g2, true)};
        case PhiRule::Sum:
            return {{fastsine::TermKind::RadiusOverA, params.g1.a, 1},
                    {fastsine::TermKind::RadiusOverA, params.g2.a, -1}};
        case PhiRule::Sawtooth: return {fastTermOf(params.g2, true)};
    }
    return {};
}

// R = Round(Sqrt(t² + u²)) decided in doubles: t² + u² and its root round
// once each, within 2^−51 × r of the extended root, so where r lies farther
// than 2^−40 × (r + 1) from a half-integer its nearest integer is R; else
// the x87's.
// A double's nearest integer (ties to even, the rounding in force): adding
// and subtracting 1.5 × 2^52, exact for magnitudes below 2^51.
double nearestOf(double v) {
    constexpr double kRound = 0x1.8p52;
    return (v + kRound) - kRound;
}

std::int32_t roundedDistanceOf(double t, double u) {
    const double r = std::sqrt(t * t + u * u);
    const double nearest = nearestOf(r);
    if (0.5 - std::fabs(r - nearest) > 0x1p-40 * (r + 1)) return static_cast<std::int32_t>(nearest);
    return roundedDistance(squaresOf(t, u));
}

// The sawtooth's shifted angle A = Round(θ × 18000 / π + 36000) decided in
// doubles from the fast θ: θ within 2^−49.45 of the x87's moves it by
// 2^−37, 18000 / π rounded and the three roundings by 2^−37 more, the
// x87's own by 2^−46; farther than 2^−30 from a half-integer the nearest
// integer is A; else −1 (the x87's).
std::int64_t shiftedAngleOf(double theta) {
    static const double perRadian = static_cast<double>(18000 / kPi);
    const double v = theta * perRadian + 36000;
    const double nearest = nearestOf(v);
    if (0.5 - std::fabs(v - nearest) <= 0x1p-30) return -1;
    return static_cast<std::int64_t>(nearest);
}

// The border weights by phase distance d, each worked out with its fault
// the first time a luminance asks for it (phi::luminanceWith): the steps
// of the point-by-point luminance, once per distance rather than once per
// σ, region and side.
class BorderWeightMemo {
public:
    explicit BorderWeightMemo(std::int32_t width) : width_(width), weights_(kDistances), known_(kDistances) {}

    Ext operator()(std::int32_t d) {
        const auto i = static_cast<std::size_t>(std::int64_t{d} + kPhaseReach);
        if (!known_[i]) {
            weights_[i] = capture([&] { return phi::borderWeight(d, width_); });
            known_[i] = true;
        }
        return weights_[i].get();
    }

private:
    static constexpr std::int32_t kPhaseReach = 1001;
    // A σ of −1001 … 1001 asks for d from −1001 to 1501.
    static constexpr std::size_t kDistances = 500 + 2 * std::size_t{kPhaseReach} + 1;
    std::int32_t width_;
    std::vector<Captured<Ext>> weights_;
    std::vector<bool> known_;
};

// The phi-based draw on the fast path: the rule's levels (or their bands,
// or the light/dark decision) in plain doubles from the laid-out rows, the
// sawtooth's colour per shifted angle and half of q's range from a table
// worked out once, the mask's R in doubles. A sample the fast path leaves
// undecided, or one of whose steps faults, takes phiShade on the x87 as the
// plain shader does.
class PhiFastShader {
public:
    PhiFastShader(const PhiParams& params, SpiralType type, RegionMask mask, const Grid& grid,
                  const SampledPolar& polar)
        : params_(params),
          type_(type),
          mask_(mask),
          rule_(phiRuleOf(params, type)),
          offsets_(grid.offsets()),
          polar_(polar) {
        if (rule_ == PhiRule::Sawtooth) prepareSawtooth();
    }

    // The rule's parameters do not fault (phiDrawAnySize chose this shader
    // for that), so past them only the sawtooth's tables could.
    bool faultless() const { return !perSampleFaults_; }

    ColumnEnd shade(int j, std::span<std::uint32_t> out) const {
        const int rows = static_cast<int>(out.size());
        const AdmittedRows admitted = admittedRows(j, rows);
        for (int from = 0; from < rows; from += kChunk) {
            const ColumnEnd end =
                shadeChunk(j, from, std::min(kChunk, rows - from), admitted, out.data() + from);
            if (end.fault != Fault::None) return end;
        }
        return {rows};
    }

private:
    // The rows of a column the mask admits: [from[h], to[h]) in each half.
    struct AdmittedRows {
        std::array<int, 2> from{}, to{};
        bool has(int row) const { return (from[0] <= row && row < to[0]) || (from[1] <= row && row < to[1]); }
    };

    // The mask admits the R of an interval least … greatest, and R =
    // Round(Sqrt(t² + u²)) never falls as |u| grows (every step of it is
    // monotone, and roundedDistanceOf is exactly it): so in each half of
    // a column (the rows with u < 0, |u| falling, then those with u ≥ 0,
    // |u| rising) the admitted rows are one run, its ends found by halving.
    AdmittedRows admittedRows(int j, int rows) const {
        const std::int64_t radius = params_.mask.radius;
        std::int64_t least = 1, greatest = 0;  // none
        switch (mask_) {
            case RegionMask::OutsideRadius: least = radius + 1, greatest = INT64_MAX; break;
            case RegionMask::InsideRadius: least = INT64_MIN, greatest = radius - 1; break;
            case RegionMask::Annulus:
                least = std::int64_t{params_.mask.annulusInner} + 1;
                greatest = std::int64_t{params_.mask.annulusOuter} - 1;
                break;
        }
        const double t = offsets_[static_cast<std::size_t>(j)];
        const auto distance = [&](int row) -> std::int64_t {
            return roundedDistanceOf(t, offsets_[static_cast<std::size_t>(row)]);
        };
        const auto firstWhere = [](int from, int to, auto&& holds) {
            while (from < to) {
                const int middle = from + (to - from) / 2;
                if (holds(middle)) {
                    to = middle;
                } else {
                    from = middle + 1;
                }
            }
            return from;
        };
        const int centre =
            firstWhere(0, rows, [&](int row) { return offsets_[static_cast<std::size_t>(row)] >= 0; });
        AdmittedRows admitted;
        admitted.from[0] = firstWhere(0, centre, [&](int row) { return distance(row) <= greatest; });
        admitted.to[0] = firstWhere(admitted.from[0], centre, [&](int row) { return distance(row) < least; });
        admitted.from[1] = firstWhere(centre, rows, [&](int row) { return distance(row) >= least; });
        admitted.to[1] =
            firstWhere(admitted.from[1], rows, [&](int row) { return distance(row) > greatest; });
        return admitted;
    }

    static constexpr std::int64_t kLeastAngle = 27000, kGreatestAngle = 63000;
    static constexpr std::int32_t kPhaseReach = 1001;

    // σ per shifted angle and v per σ and half of q's range, captured with
    // their faults; where none faults, the shown colour per shifted angle
    // and half.
    void prepareSawtooth() {
        const std::int64_t period = phi::sawtoothPeriod(params_.g1.n);
        std::int32_t least = kPhaseReach, greatest = -kPhaseReach;
        for (std::int64_t a = kLeastAngle; a <= kGreatestAngle; ++a) {
            const Captured<std::int32_t>& sigma =
                phases_.emplace_back(capture([&] { return phi::phaseOf(a, period); }));
            if (sigma.fault != Fault::None) perSampleFaults_ = true;
            least = std::min(least, sigma.value);
            greatest = std::max(greatest, sigma.value);
        }
        // A σ that no angle gives is never read.
        if (perSampleFaults_) least = -kPhaseReach, greatest = kPhaseReach;
        luminance_.assign(2 * (2 * std::size_t{kPhaseReach} + 1), {});
        BorderWeightMemo weights(params_.regions.width);
        for (std::int32_t sigma = least; sigma <= greatest; ++sigma) {
            for (const std::int32_t q : {0, 1001}) {
                const std::size_t at = 2 * static_cast<std::size_t>(sigma + kPhaseReach) + (q == 0 ? 0 : 1);
                luminance_[at] =
                    capture([&] { return phi::luminanceWith(params_.regions, sigma, q, weights); });
                if (luminance_[at].fault != Fault::None) perSampleFaults_ = true;
            }
        }
        if (perSampleFaults_) return;
        for (const Captured<std::int32_t>& sigma : phases_) {
            const std::size_t at = 2 * static_cast<std::size_t>(sigma.value + kPhaseReach);
            shownByAngle_.push_back(Surface::shown(gray(luminance_[at].value)));
            shownByAngle_.push_back(Surface::shown(gray(luminance_[at + 1].value)));
        }
    }

    // What the rule asks of each grating: levels (Archimedean sum), bands
    // (classification) or q > 500 (sawtooth, of grating 2 only): Round(((Sin(x)
    // + 1) / 2) × 1001) > 500 exactly where Sin(x) + 1 > 1, which the
    // light/dark decision gives wherever it decides (there |sin x| > 2^−36).
    std::array<fastsine::SampledAsk, 2> asks() const {
        using Ask = fastsine::SampledAsk;
        switch (rule_) {
            case PhiRule::Classification:
                return {Ask{Ask::kBand, 500, false, &phi::kFirstLevelBands},
                        Ask{Ask::kBand, 500, false, &phi::kSecondLevelBands}};
            case PhiRule::Sum:
                return {Ask{Ask::kLevel, 63.5, false, nullptr}, Ask{Ask::kLevel, 63.5, false, nullptr}};
            case PhiRule::Sawtooth: break;
        }
        return {Ask{Ask::kLight, 63.5, false, nullptr}, Ask{Ask::kLight, 63.5, false, nullptr}};
    }

    // The fast answers of rows from … from + count − 1 of column j's
    // gratings into first and second (grating 2's alone, into second, for
    // the sawtooth), read from the table in place where it allows, else
    // from laid-out rows; the rows' θ.
    const double* answer(int j, int from, int count, std::int16_t* first, std::int16_t* second,
                         Chunk& chunk) const {
        const fastsine::Path path = fastsine::path();
        const double margin = fastsine::margin();
        const Grating &g1 = params_.g1, &g2 = params_.g2;
        const bool sawtooth = rule_ == PhiRule::Sawtooth;
        const SampledPolar::Askings askings = sawtooth ? askingsOf(g2.n, 0) : askingsOf(g1.n, g2.n);
        const std::array<fastsine::SampledAsk, 2> ask = asks();
        if (polar_.inPlace()) return answerInPlace(j, from, count, askings, first, second, chunk);
        polar_.fill(j, from, count, askings, chunk);
        if (sawtooth) {
            std::fill_n(first, count, 0);
            fastsine::quadrantLights(path, laidRows(chunk, 0, g2.n, count), 0, count, margin, second);
        } else if (rule_ == PhiRule::Classification) {
            fastsine::quadrantBands(path, laidRows(chunk, 0, g1.n, count), 0, count, *ask[0].bands, 1000,
                                    margin, first);
            fastsine::quadrantBands(path, laidRows(chunk, 1, g2.n, count), 0, count, *ask[1].bands, 1000,
                                    margin, second);
        } else {
            fastsine::quadrantLevels(path, laidRows(chunk, 0, g1.n, count), 0, count, 127, false, margin,
                                     first);
            fastsine::quadrantLevels(path, laidRows(chunk, 1, g2.n, count), 0, count, 127, false, margin,
                                     second);
        }
        fastsine::countPoints((sawtooth ? 1 : 2) * chunk.asked);
        return chunk.theta.data();
    }

    // The same read from the table in place.
    const double* answerInPlace(int j, int from, int count, const SampledPolar::Askings& askings,
                                std::int16_t* first, std::int16_t* second, Chunk& chunk) const {
        const fastsine::Path path = fastsine::path();
        const double margin = fastsine::margin();
        const Grating &g1 = params_.g1, &g2 = params_.g2;
        const bool sawtooth = rule_ == PhiRule::Sawtooth;
        const std::array<fastsine::SampledAsk, 2> ask = asks();
        double* theta = chunk.theta.data();
        const fastsine::SampledColumn column = polar_.column(j);
        if (sawtooth) {
            std::fill_n(first, count, 0);
            fastsine::sampledAnswers(path, column, polar_.term(j, 0, askings[0], g2.n), ask[1], from,
                                     from + count, margin, second, theta);
        } else {
            fastsine::sampledAnswers(path, column, polar_.term(j, 0, askings[0], g1.n), ask[0], from,
                                     from + count, margin, first, theta);
            fastsine::sampledAnswers(path, column, polar_.term(j, 1, askings[1], g2.n), ask[1], from,
                                     from + count, margin, second);
        }
        int asked = count;
        for (int y = 0; offsets_[static_cast<std::size_t>(j)] == 0 && y < count; ++y)
            asked -= offsets_[static_cast<std::size_t>(from) + static_cast<std::size_t>(y)] == 0 ? 1 : 0;
        fastsine::countPoints((sawtooth ? 1 : 2) * asked);
        return theta;
    }

    ColumnEnd shadeChunk(int j, int from, int count, const AdmittedRows& admitted, std::uint32_t* out) const {
        Chunk chunk;
        alignas(32) std::int16_t first[kChunk + 4], second[kChunk + 4];
        const double* theta = answer(j, from, count, first, second, chunk);
        const Samples at{offsets_[static_cast<std::size_t>(j)], &offsets_[static_cast<std::size_t>(from)]};
        // The centre's answers, read in place, are not the fast path's.
        for (int y = 0; at.t == 0 && y < count; ++y) {
            if (at.centre(y)) first[y] = second[y] = fastsine::kUndecided;
        }
        if (perSampleFaults_) return shadeEach(second, theta, at, from, count, admitted, out);
        // Nothing here can fault: the rows the fast path leaves, in order after.
        alignas(32) std::uint8_t lacking[kChunk];
        std::uint8_t any = 0;
        for (int y = 0; y < count; ++y) {
            const bool shows = admitted.has(from + y);
            const std::uint32_t shown = shows ? fastShown(first[y], second[y], theta[y]) : kPrior;
            out[y] = shown;
            lacking[y] = shows && shown == kPrior ? 1 : 0;
            any = static_cast<std::uint8_t>(any | lacking[y]);
        }
        return any != 0 ? fallBack(lacking, at, from, count, out) : ColumnEnd{from + count};
    }

    // The rows marked lacking on the x87, in order (the centre's colour 0).
    ColumnEnd fallBack(const std::uint8_t* lacking, const Samples& at, int from, int count,
                       std::uint32_t* out) const {
        for (int y = 0; y < count; ++y) {
            if (lacking[y] == 0) continue;
            try {
                out[y] = Surface::shown(at.centre(y) ? 0 : x87Colour(at, y));
            } catch (...) {
                return {from + y, currentFault()};
            }
        }
        return {from + count};
    }

    // The shown colour from the fast answers, or kPrior where the fast path
    // leaves the sample (the centre's answers are undecided).
    std::uint32_t fastShown(std::int16_t first, std::int16_t second, double theta) const {
        switch (rule_) {
            case PhiRule::Classification:
                if ((first | second) < 0) return kPrior;
                return Surface::shown(phi::classifiedLevels(first, second));
            case PhiRule::Sum:
                if ((first | second) < 0) return kPrior;
                return Surface::shown(static_cast<Colour>(add32(first, second)));
            case PhiRule::Sawtooth: {
                const std::int64_t a = shiftedAngleOf(theta);
                if (second < 0 || a < kLeastAngle || a > kGreatestAngle) return kPrior;
                return shownByAngle_[2 * static_cast<std::size_t>(a - kLeastAngle) + (second != 0 ? 1 : 0)];
            }
        }
        return kPrior;
    }

    Colour x87Colour(const Samples& at, int y) const {
        const GridPoint p = at.x87(y);
        return phiShade(params_, type_, p.r, p.theta);
    }

    // Where a sawtooth table holds a fault: every sample through the rule,
    // each one raising its fault in walk order, shown where admitted.
    ColumnEnd shadeEach(const std::int16_t* second, const double* theta, const Samples& at, int from,
                        int count, const AdmittedRows& shown, std::uint32_t* out) const {
        for (int y = 0; y < count; ++y) {
            try {
                const bool admitted = shown.has(from + y);
                Colour colour = 0;
                if (!at.centre(y) && !sawtoothColour(second[y], theta[y], colour)) colour = x87Colour(at, y);
                out[y] = admitted ? Surface::shown(colour) : kPrior;
            } catch (...) {
                return {from + y, currentFault()};
            }
        }
        return {from + count};
    }

    // upper: whether q > 500 (1 or 0), or negative where undecided.
    bool sawtoothColour(int upper, double theta, Colour& colour) const {
        const std::int64_t a = shiftedAngleOf(theta);
        if (upper < 0 || a < kLeastAngle || a > kGreatestAngle) return false;
        const Captured<std::int32_t>& sigma = phases_[static_cast<std::size_t>(a - kLeastAngle)];
        if (sigma.fault != Fault::None) return false;
        const std::size_t at = 2 * static_cast<std::size_t>(sigma.value + kPhaseReach) + (upper != 0 ? 1 : 0);
        if (luminance_[at].fault != Fault::None) return false;
        colour = gray(luminance_[at].value);
        return true;
    }

    const PhiParams& params_;
    SpiralType type_;
    RegionMask mask_;
    PhiRule rule_;
    std::vector<double> offsets_;
    const SampledPolar& polar_;
    std::vector<Captured<std::int32_t>> phases_;     // by A − kLeastAngle
    std::vector<Captured<std::int32_t>> luminance_;  // by 2 × (σ + 1001) + (q > 500)
    std::vector<std::uint32_t> shownByAngle_;        // by 2 × (A − kLeastAngle) + (q > 500)
    bool perSampleFaults_ = false;
};

// The grid's first shaded sample's point: (first, first).
GridPoint firstSample(const Grid& grid) { return grid.point(grid.first(), grid.first()); }

}  // namespace

// Every fault of the k- and p-based rules depends on a and k alone
// (render/numeric/grating.h: r is never 0 off the centre, and the argument holds
// for any r > 0), so the rule is run at the pass's first sample before
// anything is computed in bulk, as on the window's grid.
void kDrawAnySize(Drawing& drawing) {
    Picture& picture = drawing.picture;
    if (picture.sampling().windowGrid()) {
        kDraw(drawing);
        return;
    }
    const Grid grid(picture.sampling(), kFigureGrid);
    Surface& surface = picture.access();
    surface.setPenClear();
    const KParameters parameters = kPrepare(drawing.panel);
    const SpiralType type = drawing.spiralType;
    const GridPoint first = firstSample(grid);
    const auto shadeFirst = [&](const KParameters& pass) {
        if (first.r != 0) {
            atPoint({0, 0}, [&] { kShade(pass.g1, pass.g2, pass.levels, type, first.r, first.theta); });
        }
    };
    shadeFirst(parameters);
    const bool logarithmic = type == SpiralType::Bernoulli;
    const SampledPolar polar(
        grid.offsets(), {fastTermOf(parameters.g1, logarithmic), fastTermOf(parameters.g2, logarithmic)});
    runSampledPass(picture, grid, KFirstPass(parameters, type, grid, polar));
    KParameters negated = parameters;
    negated.g1.k = -negated.g1.k;
    negated.g2.k = -negated.g2.k;
    shadeFirst(negated);
    // k takes no part in the Archimedean rule, and an empty ring takes no
    // sample: then the second pass changes no pixel and cannot fault.
    if (logarithmic && !KSecondPass::ringEmpty(parameters)) {
        runSampledPass(picture, grid, KSecondPass(parameters, type, grid, polar));
    } else {
        for (int i = 0; i < grid.pixels(); ++i) picture.setProgress(i);
        picture.setProgress(0);
    }
    surface.convertTo24Bit();
}

void pDrawAnySize(Drawing& drawing) {
    Picture& picture = drawing.picture;
    if (picture.sampling().windowGrid()) {
        pDraw(drawing);
        return;
    }
    const Grid grid(picture.sampling(), kPGrid);
    Surface& surface = picture.access();
    surface.setPenClear();
    const Grating g = pPrepare(drawing.panel);
    const GridPoint first = firstSample(grid);
    if (first.r != 0) {
        const int pixel = grid.pixelOf(grid.first());
        atPoint({pixel, pixel}, [&] { pShade(g, drawing.spiralType, first.r, first.theta); });
    }
    const SampledPolar polar(grid.offsets(), {fastTermOf(g, drawing.spiralType == SpiralType::Bernoulli)});
    runSampledPass(picture, grid, PShader(g, drawing.spiralType, grid, polar));
    surface.convertTo24Bit();
}

void phiDrawAnySize(Drawing& drawing) {
    Picture& picture = drawing.picture;
    if (picture.sampling().windowGrid()) {
        phiDraw(drawing);
        return;
    }
    const PhiParams params = phiParameters(drawing);
    const Grid grid(picture.sampling(), kFigureGrid);
    const PhiRule rule = phiRuleOf(params, drawing.spiralType);
    if (fastsine::path() == fastsine::Path::X87 || phiParametersFault(params, rule)) {
        runSampledPass(picture, grid, PhiShader(params, drawing.spiralType, drawing.regionMask, grid));
    } else {
        const SampledPolar polar(grid.offsets(), phiFastTerms(params, rule));
        runSampledPass(picture, grid,
                       PhiFastShader(params, drawing.spiralType, drawing.regionMask, grid, polar));
    }
    picture.access().convertTo24Bit();
}

}  // namespace kestrune
