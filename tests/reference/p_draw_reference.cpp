#include "reference/reference_draws.h"
#include "reference/sampled_reference.h"
#include "render/draws/p_draw.h"
#include "render/grid/polar_grid.h"
#include "render/numeric/numeric.h"

namespace kestrune::reference {

void pDraw(Drawing& drawing) {
    constexpr int kLast = 500;
    constexpr int kCentre = 250;

    Picture& picture = drawing.picture;
    Surface& surface = picture.access();
    surface.setPenClear();

    const Grating g = pPrepare(drawing.panel);
    if (!picture.sampling().windowGrid()) {
        sampledPPass(drawing, g);
        return;
    }

    for (int x = 0; x <= kLast; ++x) {
        for (int y = 0; y <= kLast; ++y) {
            const GridPoint p = polarPoint(x - kCentre, y - kCentre);
            const std::int32_t level =
                p.r == 0 ? 0 : atPoint({x, y}, [&] { return pShade(g, drawing.spiralType, p.r, p.theta); });
            surface.write(x, y, gray(level));
        }
        picture.setProgress(x);
    }
    picture.setProgress(0);
    surface.convertTo24Bit();
}

}  // namespace kestrune::reference
