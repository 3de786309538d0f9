// The phi-based draw: the figure from the pitch angles.
//
// The draw computes the rules of phi_rules.h in bulk: each term once where it
// depends on less than the point, the points on the draw pool, committed in
// walk order. It gives exactly the pixels, texts, progress and stopping
// point of those rules run point by point.
#pragma once

#include "render/draws/drawing.h"

namespace kestrune {

// Runs the whole draw; leaves with the first error, as far as it got.
void phiDraw(Drawing& drawing);

}  // namespace kestrune
