#include "render/sampled_draws.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "render/bulk_pass.h"
#include "render/draw_pool.h"
#include "render/fast_sine.h"
#include "render/k_draw.h"
#include "render/light.h"
#include "render/numeric.h"
#include "render/p_draw.h"
#include "render/phi_draw.h"
#include "render/phi_rules.h"
#include "render/sample_grid.h"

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

// The offsets of the fine grid's columns (and rows) from centre m.
std::vector<double> offsetsFrom(const Sampling& sampling, int centre) {
    std::vector<double> offsets(static_cast<std::size_t>(sampling.samples()));
    for (int j = 0; j < sampling.samples(); ++j)
        offsets[static_cast<std::size_t>(j)] = sampleOffset(sampling, j, centre);
    return offsets;
}

// One output column as its job leaves it for the commit.
struct Outcome {
    int finished = 0;  // its pixels 0 … finished − 1 are final
    Fault fault = Fault::None;
    int faultRow = 0;  // the faulting sample's row on the fine grid
};

// A pass over the fine grid with a Shader: visits(i), whether output column
// i has samples the pass computes (it sets the progress position after such
// a column), and shade(j, out), the shown colours of sample column j
// (kPrior where a sample keeps its pixel's colour) up to its first fault.
template <class Shader>
class SampledPass {
public:
    SampledPass(Picture& picture, const Shader& shader)
        : picture_(picture),
          surface_(picture.access()),
          sampling_(picture.sampling()),
          shader_(shader),
          mean_(sampling_.averaging, sampling_.supersample * sampling_.supersample) {}

    void run() {
        const int n = sampling_.size;
        const int block = std::min(n, 4 * DrawPool::shared().threads());
        shown_.assign(static_cast<std::size_t>(block) * static_cast<std::size_t>(n), kPrior);
        if (surface_.deep()) deep_.assign(shown_.size(), {});
        outcomes_.assign(static_cast<std::size_t>(block), {});
        for (int first = 0; first < n; first += block) {
            const int count = std::min(block, n - first);
            DrawPool::shared().run(count, [&](int b) { shadeOutput(first + b, b); });
            for (int b = 0; b < count; ++b) commit(first + b, b);
        }
        picture_.setProgress(0);
    }

private:
    std::size_t at(int b, int y) const {
        return static_cast<std::size_t>(b) * static_cast<std::size_t>(sampling_.size) +
               static_cast<std::size_t>(y);
    }

    // The samples of output column i on the draw pool, its pixels' means
    // into slot b of the block, up to the first fault.
    void shadeOutput(int i, int b) {
        const int n = sampling_.size, s = sampling_.supersample;
        std::vector<light::Sums> sums(static_cast<std::size_t>(n), light::Sums{});
        std::vector<bool> own(static_cast<std::size_t>(n));
        std::vector<std::uint32_t> column(static_cast<std::size_t>(sampling_.samples()));
        Outcome& outcome = outcomes_[static_cast<std::size_t>(b)];
        outcome = {n, Fault::None, 0};
        for (int j = i * s; j < (i + 1) * s && outcome.fault == Fault::None; ++j) {
            const ColumnEnd end = shader_.shade(j, column);
            accumulate(i, std::span(column).first(static_cast<std::size_t>(end.row)), sums, own);
            // At a fault only the pixels whose last sample came before it are done.
            if (end.fault != Fault::None)
                outcome = {j == (i + 1) * s - 1 ? end.row / s : 0, end.fault, end.row};
        }
        for (int y = 0; y < outcome.finished; ++y) {
            const auto p = static_cast<std::size_t>(y);
            shown_[at(b, y)] = own[p] ? mean_.shown(sums[p]) : kPrior;
            if (own[p] && !deep_.empty()) deep_[at(b, y)] = mean_.deep(sums[p]);
        }
    }

    // Adds a sample column's first rows to their pixels' sums.
    void accumulate(int i, std::span<const std::uint32_t> colours, std::vector<light::Sums>& sums,
                    std::vector<bool>& own) const {
        const int s = sampling_.supersample;
        for (std::size_t k = 0; k < colours.size(); ++k) {
            const int y = static_cast<int>(k) / s;
            const auto p = static_cast<std::size_t>(y);
            const std::uint32_t colour = colours[k];
            mean_.add(sums[p], colour != kPrior ? colour : surface_.pixel(i, y));
            if (colour != kPrior) own[p] = true;
        }
    }

    void commit(int i, int b) {
        const Outcome& outcome = outcomes_[static_cast<std::size_t>(b)];
        for (int y = 0; y < outcome.finished; ++y) {
            const std::uint32_t pixel = shown_[at(b, y)];
            if (pixel != kPrior)
                surface_.writeAveraged(i, y, pixel,
                                       deep_.empty() ? std::array<std::uint16_t, 3>{} : deep_[at(b, y)]);
        }
        if (outcome.fault != Fault::None) raise(outcome.fault, {i, outcome.faultRow / sampling_.supersample});
        if (shader_.visits(i)) picture_.setProgress(i);
    }

    Picture& picture_;
    Surface& surface_;
    const Sampling& sampling_;
    const Shader& shader_;
    light::PixelMean mean_;
    std::vector<std::uint32_t> shown_;  // per block, column by column
    std::vector<std::array<std::uint16_t, 3>> deep_;
    std::vector<Outcome> outcomes_;
};

template <class Shader>
void runSampledPass(Picture& picture, const Shader& shader) {
    SampledPass<Shader>(picture, shader).run();
}

// Rows of a sample column worked out together: the fast path's column
// sines hold fastsine::ColumnSines::kRows.
constexpr int kChunk = 512;

// r, θ and the radial terms of a chunk of rows.
struct ChunkPoints {
    std::array<double, kChunk> r, theta;
    std::array<Ext, kChunk> first, second;
};

// r and θ of rows from … from + count − 1 at column offset t (the rows'
// offsets in us), and terms(r, first, second) the radial terms of each row
// off the centre; the first fault ends it, the terms being a rule's first
// steps.
template <class Terms>
ColumnEnd pointsOf(ChunkPoints& points, double t, const std::vector<double>& us, int from, int count,
                   Terms&& terms) {
    for (int y = 0; y < count; ++y) {
        const auto at = static_cast<std::size_t>(y);
        const GridPoint p = samplePoint(t, us[static_cast<std::size_t>(from) + at]).polar;
        points.r[at] = p.r;
        points.theta[at] = p.theta;
        if (p.r == 0) continue;
        try {
            terms(p.r, points.first[at], points.second[at]);
        } catch (...) {
            return {from + y, currentFault()};
        }
    }
    return {from + count};
}

// term(y) for ColumnSines: a row's radial term off the centre.
auto termsOf(const ChunkPoints& points, const std::array<Ext, kChunk>& terms) {
    return [&points, &terms](int y) {
        const auto at = static_cast<std::size_t>(y);
        return points.r[at] == 0 ? fastsine::kNoTerm : fastsine::partsOf(terms[at]);
    };
}

// Round(((1 − Sin(x)) / 2) × 127): the Archimedean rule's second term.
Ext mirroredValue(Ext sine) { return ((1 - sine) / 2) * 127; }

// The k-based draw's shading of samples, a pass's gratings given.
class KShader {
public:
    KShader(const KParameters& parameters, SpiralType type, const Sampling& sampling)
        : parameters_(parameters), type_(type), offsets_(offsetsFrom(sampling, 256)) {}

    // The shown colours of rows from … from + count − 1 of column j, into
    // out; the first fault ends it.
    ColumnEnd shadeChunk(const Grating& g1, const Grating& g2, int j, int from, int count,
                         std::uint32_t* out) const {
        ChunkPoints points;
        const bool logarithmic = type_ == SpiralType::Bernoulli;
        const ColumnEnd end = pointsOf(points, offsets_[static_cast<std::size_t>(j)], offsets_, from, count,
                                       [&](double r, Ext& a, Ext& b) {
                                           a = logarithmic ? logarithmicTerm(g1, r) : archimedeanTerm(g1, r);
                                           b = logarithmic ? logarithmicTerm(g2, r) : archimedeanTerm(g2, r);
                                       });
        if (end.fault != Fault::None) return end;
        if (logarithmic) {
            fastsine::ColumnSines first, second;
            first.lightness(count, termsOf(points, points.first), points.theta.data(), g1.n);
            second.lightness(count, termsOf(points, points.second), points.theta.data(), g2.n);
            for (int y = 0; y < count; ++y)
                out[y] = Surface::shown(gray(bernoulliLevel(points, g1, g2, first, second, y)));
        } else {
            fastsine::ColumnSines first, second;
            first.levels(count, termsOf(points, points.first), points.theta.data(), g1.n, 127);
            second.levels(count, termsOf(points, points.second), points.theta.data(), g2.n, 127, true);
            for (int y = 0; y < count; ++y)
                out[y] = Surface::shown(gray(archimedeanLevel(points, g1, g2, first, second, y)));
        }
        return end;
    }

protected:
    std::int32_t bernoulliLevel(const ChunkPoints& points, const Grating& g1, const Grating& g2,
                                const fastsine::ColumnSines& first, const fastsine::ColumnSines& second,
                                int y) const {
        const auto at = static_cast<std::size_t>(y);
        if (points.r[at] == 0) return 0;
        const double theta = points.theta[at];
        const bool light1 = first.light(y, [&] { return Sin(sineArgument(g1, points.first[at], theta)); });
        const bool light2 = second.light(y, [&] { return Sin(sineArgument(g2, points.second[at], theta)); });
        const KLevels& levels = parameters_.levels;
        if (light1) return light2 ? levels.bothLight : levels.firstLight;
        return light2 ? levels.secondLight : levels.bothDark;
    }

    static std::int32_t archimedeanLevel(const ChunkPoints& points, const Grating& g1, const Grating& g2,
                                         const fastsine::ColumnSines& first,
                                         const fastsine::ColumnSines& second, int y) {
        const auto at = static_cast<std::size_t>(y);
        if (points.r[at] == 0) return 0;
        const double theta = points.theta[at];
        const std::int32_t level1 =
            first.level(y, [&] { return levelValue(Sin(sineArgument(g1, points.first[at], theta)), 127); });
        return add32(level1, second.level(y, [&] {
            return mirroredValue(Sin(sineArgument(g2, points.second[at], theta)));
        }));
    }

    const KParameters& parameters_;
    SpiralType type_;
    std::vector<double> offsets_;
};

class KFirstPass : public KShader {
public:
    using KShader::KShader;
    bool visits(int) const { return true; }
    ColumnEnd shade(int j, std::span<std::uint32_t> out) const {
        const int rows = static_cast<int>(out.size());
        for (int from = 0; from < rows; from += kChunk) {
            const ColumnEnd end = shadeChunk(parameters_.g1, parameters_.g2, j, from,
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
    KSecondPass(const KParameters& parameters, SpiralType type, const Sampling& sampling)
        : KShader(parameters, type, sampling), sampling_(sampling), ring_(offsetsFrom(sampling, 250)) {
        second1_ = parameters.g1;
        second2_ = parameters.g2;
        second1_.k = -second1_.k;
        second2_.k = -second2_.k;
    }
    bool visits(int) const { return true; }

    ColumnEnd shade(int j, std::span<std::uint32_t> out) const {
        const int rows = static_cast<int>(out.size());
        if (!mayMeetRing(j / sampling_.supersample)) {
            std::fill(out.begin(), out.end(), kPrior);
            return {rows};
        }
        std::vector<std::uint32_t> firstColours(static_cast<std::size_t>(kChunk));
        for (int from = 0; from < rows; from += kChunk) {
            const int count = std::min(kChunk, rows - from);
            ColumnEnd end = shadeChunk(second1_, second2_, j, from, count, out.data() + from);
            if (end.fault != Fault::None) return end;
            end = shadeChunk(parameters_.g1, parameters_.g2, j, from, count, firstColours.data());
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
            if (!sampleInRing(dx, ring_[k], parameters_.outer, parameters_.inner)) out[k] = firstColours[y];
        }
    }

    // Whether a sample of output column i can lie in the ring: never where
    // the ring is empty (a distance above inner and below outer needs inner
    // < outer), nor where every sample column's |dx| reaches outer.
    bool mayMeetRing(int i) const {
        if (parameters_.outer <= parameters_.inner || parameters_.outer <= 0) return false;
        const int s = sampling_.supersample;
        for (int j = i * s; j < (i + 1) * s; ++j) {
            if (std::abs(ring_[static_cast<std::size_t>(j)]) < parameters_.outer) return true;
        }
        return false;
    }

    const Sampling& sampling_;
    std::vector<double> ring_;
    Grating second1_{}, second2_{};
};

// The p-based draw: the samples within 0 … 500 of the 512-pixel scale, about
// (250, 250); the rest keep their pixel's colour.
class PShader {
public:
    PShader(const Grating& g, SpiralType type, const Sampling& sampling)
        : g_(g), type_(type), sampling_(sampling), offsets_(offsetsFrom(sampling, 250)) {}

    bool visits(int i) const {
        const int s = sampling_.supersample;
        for (int j = i * s; j < (i + 1) * s; ++j) {
            if (sampleWithin(sampling_, j, kLast)) return true;
        }
        return false;
    }

    ColumnEnd shade(int j, std::span<std::uint32_t> out) const {
        const int rows = static_cast<int>(out.size());
        std::fill(out.begin(), out.end(), kPrior);
        if (!sampleWithin(sampling_, j, kLast)) return {rows};
        int first = 0;
        while (!sampleWithin(sampling_, first, kLast)) ++first;
        int last = rows - 1;
        while (!sampleWithin(sampling_, last, kLast)) --last;
        for (int from = first; from <= last; from += kChunk) {
            const ColumnEnd end = shadeChunk(j, from, std::min(kChunk, last + 1 - from), out.data() + from);
            if (end.fault != Fault::None) return end;
        }
        return {rows};
    }

private:
    static constexpr int kLast = 500;

    ColumnEnd shadeChunk(int j, int from, int count, std::uint32_t* out) const {
        ChunkPoints points;
        const ColumnEnd end =
            pointsOf(points, offsets_[static_cast<std::size_t>(j)], offsets_, from, count,
                     [&](double r, Ext& a, Ext&) {
                         a = type_ == SpiralType::Bernoulli ? logarithmicTerm(g_, r) : archimedeanTerm(g_, r);
                     });
        if (end.fault != Fault::None) return end;
        fastsine::ColumnSines levels;
        levels.levels(count, termsOf(points, points.first), points.theta.data(), g_.n, 255);
        for (int y = 0; y < count; ++y) {
            const auto at = static_cast<std::size_t>(y);
            std::int32_t g = 0;
            if (points.r[at] != 0) {
                g = levels.level(y, [&] {
                    return levelValue(Sin(sineArgument(g_, points.first[at], points.theta[at])), 255);
                });
            }
            out[y] = Surface::shown(gray(g));
        }
        return end;
    }

    Grating g_;
    SpiralType type_;
    const Sampling& sampling_;
    std::vector<double> offsets_;
};

// The phi-based draw: every sample shaded by the rule, then written where
// the mask admits its rounded distance; the rest keep their pixel's colour
// (the background).
class PhiShader {
public:
    PhiShader(const PhiParams& params, SpiralType type, RegionMask mask, const Sampling& sampling)
        : params_(params), type_(type), mask_(mask), offsets_(offsetsFrom(sampling, 256)) {}

    bool visits(int) const { return true; }

    ColumnEnd shade(int j, std::span<std::uint32_t> out) const {
        const double t = offsets_[static_cast<std::size_t>(j)];
        const int rows = static_cast<int>(out.size());
        for (int k = 0; k < rows; ++k) {
            const SamplePoint p = samplePoint(t, offsets_[static_cast<std::size_t>(k)]);
            Colour colour = 0;
            try {
                if (p.polar.r != 0) colour = phiShade(params_, type_, p.polar.r, p.polar.theta);
                const bool admitted =
                    phiMaskAdmitsDistance(params_.mask, mask_, sampleRoundedDistance(p.squares));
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

// The first sample of the fine grid (0, 0)'s point, about centre m.
GridPoint firstSample(const Sampling& sampling, int j, int centre) {
    const double offset = sampleOffset(sampling, j, centre);
    return samplePoint(offset, offset).polar;
}

}  // namespace

// Every fault of the k- and p-based rules depends on a and k alone
// (render/grating.h: r is never 0 off the centre, and the argument holds
// for any r > 0), so the rule is run at the pass's first sample before
// anything is computed in bulk, as on the window's grid.
void kDrawAnySize(Drawing& drawing) {
    Picture& picture = drawing.picture;
    if (picture.sampling().windowGrid()) {
        kDraw(drawing);
        return;
    }
    const Sampling& sampling = picture.sampling();
    Surface& surface = picture.access();
    surface.setPenClear();
    KParameters parameters = kPrepare(drawing.panel);
    const SpiralType type = drawing.spiralType;
    const GridPoint first = firstSample(sampling, 0, 256);
    const auto shadeFirst = [&] {
        if (first.r != 0) {
            atPoint({0, 0}, [&] {
                kShade(parameters.g1, parameters.g2, parameters.levels, type, first.r, first.theta);
            });
        }
    };
    shadeFirst();
    runSampledPass(picture, KFirstPass(parameters, type, sampling));
    KParameters negated = parameters;
    negated.g1.k = -negated.g1.k;
    negated.g2.k = -negated.g2.k;
    {
        std::swap(parameters, negated);
        shadeFirst();
        std::swap(parameters, negated);
    }
    // k takes no part in the Archimedean rule: the second pass changes no pixel.
    if (type == SpiralType::Bernoulli) {
        runSampledPass(picture, KSecondPass(parameters, type, sampling));
    } else {
        for (int i = 0; i < sampling.size; ++i) picture.setProgress(i);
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
    const Sampling& sampling = picture.sampling();
    Surface& surface = picture.access();
    surface.setPenClear();
    const Grating g = pPrepare(drawing.panel);
    int j = 0;
    while (!sampleWithin(sampling, j, 500)) ++j;
    const GridPoint first = firstSample(sampling, j, 250);
    if (first.r != 0) {
        const int pixel = j / sampling.supersample;
        atPoint({pixel, pixel}, [&] { pShade(g, drawing.spiralType, first.r, first.theta); });
    }
    runSampledPass(picture, PShader(g, drawing.spiralType, sampling));
    surface.convertTo24Bit();
}

void phiDrawAnySize(Drawing& drawing) {
    Picture& picture = drawing.picture;
    if (picture.sampling().windowGrid()) {
        phiDraw(drawing);
        return;
    }
    const PhiParams params = phiParameters(drawing);
    runSampledPass(picture, PhiShader(params, drawing.spiralType, drawing.regionMask, picture.sampling()));
    picture.access().convertTo24Bit();
}

}  // namespace kestrune
