#include "reference/reference_draws.h"
#include "reference/sampled_reference.h"
#include "render/draws/k_draw.h"
#include "render/grid/polar_grid.h"
#include "render/numeric/numeric.h"

namespace kestrune::reference {

void kDraw(Drawing& drawing) {
    constexpr int kLast = 512;
    constexpr int kCentre = 256;
    constexpr int kRingCentre = 250;

    Picture& picture = drawing.picture;
    Surface& surface = picture.access();
    surface.setPenClear();

    KParameters parameters = kPrepare(drawing.panel);
    Grating& g1 = parameters.g1;
    Grating& g2 = parameters.g2;
    const std::int32_t outer = parameters.outer;
    const std::int32_t inner = parameters.inner;
    const KLevels& levels = parameters.levels;
    if (!picture.sampling().windowGrid()) {
        sampledKPasses(drawing, parameters);
        return;
    }

    for (int pass = 0; pass < 2; ++pass) {
        for (int x = 0; x <= kLast; ++x) {
            for (int y = 0; y <= kLast; ++y) {
                const GridPoint p = polarPoint(x - kCentre, y - kCentre);
                const std::int32_t g = p.r == 0 ? 0 : atPoint({x, y}, [&] {
                    return kShade(g1, g2, levels, drawing.spiralType, p.r, p.theta);
                });
                if (pass == 1) {
                    const std::int64_t dx = x - kRingCentre, dy = y - kRingCentre;
                    const std::int64_t squares = dx * dx + dy * dy;
                    if (!distanceBelow(squares, outer) || !distanceAbove(squares, inner)) continue;
                }
                surface.write(x, y, gray(g));
            }
            picture.setProgress(x);
        }
        picture.setProgress(0);
        g1.k = -g1.k;
        g2.k = -g2.k;
    }
    surface.convertTo24Bit();
}

}  // namespace kestrune::reference
