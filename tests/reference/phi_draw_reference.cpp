#include "reference/reference_draws.h"
#include "reference/sampled_reference.h"
#include "render/draws/phi_rules.h"
#include "render/grid/polar_grid.h"
#include "render/numeric/numeric.h"

namespace kestrune::reference {

void phiDraw(Drawing& drawing) {
    constexpr int kLast = 512;
    constexpr int kCentre = 256;

    const PhiParams params = phiParameters(drawing);
    Picture& picture = drawing.picture;
    if (!picture.sampling().windowGrid()) {
        sampledPhiPass(drawing, params);
        return;
    }
    Surface& surface = picture.access();
    for (int x = 0; x <= kLast; ++x) {
        for (int y = 0; y <= kLast; ++y) {
            const std::int32_t t = x - kCentre, u = y - kCentre;
            const GridPoint p = polarPoint(t, u);
            // Shaded before the mask is asked, so a point left unwritten can still fault.
            const Colour colour = p.r == 0 ? 0 : atPoint({x, y}, [&] {
                return phiShade(params, drawing.spiralType, p.r, p.theta);
            });
            if (phiMaskAdmits(params.mask, drawing.regionMask, std::int64_t{t} * t + std::int64_t{u} * u)) {
                surface.write(x, y, colour);
            }
        }
        picture.setProgress(x);
    }
    picture.setProgress(0);
    surface.convertTo24Bit();
}

}  // namespace kestrune::reference
