#include "reference/sampled_reference.h"

#include <vector>

#include "render/draws/p_draw.h"
#include "render/grid/polar_grid.h"
#include "render/numeric/numeric.h"
#include "render/surface/light.h"

namespace kestrune::reference {

namespace {

// A sample's shown colour (0xFFRRGGBB), or nullopt where the sample takes
// the colour its pixel showed before the pass.
using SampleColour = std::optional<std::uint32_t>;

// One pass over the fine grid: colourOf(j, k) for every sample in walk
// order, each as the shading of its output pixel; a pixel at least one of
// whose samples has a colour of its own is written with the mean when its
// last sample is done. After each output column with a sample column the
// pass visits (visits(j)), the progress position is set to the column;
// after the pass, to 0.
template <class ColourOf>
void walk(Picture& picture, ColourOf&& colourOf, bool (*visits)(const Sampling&, int) = nullptr) {
    const Sampling& sampling = picture.sampling();
    Surface& surface = picture.access();
    const int n = sampling.size, s = sampling.supersample;
    const light::PixelMean mean(sampling.averaging, s * s);
    for (int i = 0; i < n; ++i) {
        std::vector<light::Sums> sums(static_cast<std::size_t>(n));
        std::vector<bool> own(static_cast<std::size_t>(n));
        bool columnVisited = false;
        for (int j = i * s; j < (i + 1) * s; ++j) {
            columnVisited = columnVisited || !visits || visits(sampling, j);
            const bool lastOfPixels = j == (i + 1) * s - 1;
            for (int k = 0; k < n * s; ++k) {
                const int y = k / s;
                const auto at = static_cast<std::size_t>(y);
                const SampleColour colour = atPoint({i, y}, [&] { return colourOf(j, k); });
                mean.add(sums[at], colour.value_or(surface.pixel(i, y)));
                own[at] = own[at] || colour.has_value();
                if (lastOfPixels && k % s == s - 1 && own[at])
                    surface.writeAveraged(i, y, mean.shown(sums[at]), mean.deep(sums[at]));
            }
        }
        if (columnVisited) picture.setProgress(i);
    }
    picture.setProgress(0);
}

}  // namespace

void sampledKPasses(Drawing& drawing, KParameters& parameters) {
    constexpr int kCentre = 256, kRingCentre = 250;
    const Sampling& sampling = drawing.picture.sampling();
    const auto shade = [&](const GridPoint& p) {
        const std::int32_t g = p.r == 0 ? 0
                                        : kShade(parameters.g1, parameters.g2, parameters.levels,
                                                 drawing.spiralType, p.r, p.theta);
        return Surface::shown(gray(g));
    };
    const auto pointOf = [&](int j, int k) {
        return polarPoint(sampleOffset(sampling, j, kCentre), sampleOffset(sampling, k, kCentre));
    };
    walk(drawing.picture, [&](int j, int k) -> SampleColour { return shade(pointOf(j, k)); });

    // Both passes run per sample: a sample outside the ring keeps its
    // first pass's colour.
    const Grating first1 = parameters.g1, first2 = parameters.g2;
    parameters.g1.k = -parameters.g1.k;
    parameters.g2.k = -parameters.g2.k;
    const Grating second1 = parameters.g1, second2 = parameters.g2;
    walk(drawing.picture, [&](int j, int k) -> SampleColour {
        const GridPoint p = pointOf(j, k);
        const std::uint32_t second = shade(p);
        if (inRing(squaresOf(sampleOffset(sampling, j, kRingCentre), sampleOffset(sampling, k, kRingCentre)),
                   parameters.outer, parameters.inner)) {
            return second;
        }
        parameters.g1 = first1;
        parameters.g2 = first2;
        const std::uint32_t first = shade(p);
        parameters.g1 = second1;
        parameters.g2 = second2;
        return first;
    });
    drawing.picture.access().convertTo24Bit();
}

void sampledPPass(Drawing& drawing, const Grating& g) {
    constexpr int kLast = 500, kCentre = 250;
    const Sampling& sampling = drawing.picture.sampling();
    walk(
        drawing.picture,
        [&](int j, int k) -> SampleColour {
            if (!sampleWithin(sampling, j, kLast) || !sampleWithin(sampling, k, kLast)) return std::nullopt;
            const GridPoint p =
                polarPoint(sampleOffset(sampling, j, kCentre), sampleOffset(sampling, k, kCentre));
            return Surface::shown(gray(p.r == 0 ? 0 : pShade(g, drawing.spiralType, p.r, p.theta)));
        },
        [](const Sampling& s, int j) { return sampleWithin(s, j, kLast); });
    drawing.picture.access().convertTo24Bit();
}

void sampledPhiPass(Drawing& drawing, const PhiParams& params) {
    constexpr int kCentre = 256;
    const Sampling& sampling = drawing.picture.sampling();
    walk(drawing.picture, [&](int j, int k) -> SampleColour {
        const double t = sampleOffset(sampling, j, kCentre), u = sampleOffset(sampling, k, kCentre);
        const GridPoint p = polarPoint(t, u);
        // Shaded before the mask is asked, so a sample left unwritten can still fault.
        const Colour colour = p.r == 0 ? 0 : phiShade(params, drawing.spiralType, p.r, p.theta);
        if (!phiMaskAdmitsDistance(params.mask, drawing.regionMask, roundedDistance(squaresOf(t, u))))
            return std::nullopt;
        return Surface::shown(colour);
    });
    drawing.picture.access().convertTo24Bit();
}

}  // namespace kestrune::reference
