// The draws at any size (sampling.h): each draw kind's function as the
// draw kinds' table (draws.h) holds it. On the window's grid (512 pixels,
// one sample each) it is the draw itself, unchanged; at any other size or
// sample count the same preparation, then passes over the fine grid of
// samples, computed in bulk on the draw pool one block of output columns at
// a time (never every sample at once) and committed in walk order: pixels,
// progress per finished output column, and the first faulting sample's
// fault carrying its output pixel.
#pragma once

#include "render/draws/drawing.h"

namespace kestrune {

void kDrawAnySize(Drawing& drawing);
void pDrawAnySize(Drawing& drawing);
void phiDrawAnySize(Drawing& drawing);

}  // namespace kestrune
