// The draws at any size as plain point-by-point loops (sampling.h): every
// sample of the fine grid walked in order, its r and θ worked out afresh on
// the x87, its colour by the draw's own per-point function, and each pixel
// written with the mean of its samples when the last of them is done.
#pragma once

#include <cstdint>
#include <optional>

#include "render/draws/drawing.h"
#include "render/draws/k_draw.h"
#include "render/draws/phi_rules.h"

namespace kestrune::reference {

// The passes of each draw after its preparation, on a picture whose
// sampling is not the window's grid.
void sampledKPasses(Drawing& drawing, KParameters& parameters);
void sampledPPass(Drawing& drawing, const Grating& g);
void sampledPhiPass(Drawing& drawing, const PhiParams& params);

}  // namespace kestrune::reference
