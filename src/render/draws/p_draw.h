// The p-based draw: one grating from its ratio per turn.
#pragma once

#include <cstdint>

#include "render/draws/drawing.h"
#include "render/numeric/grating.h"

namespace kestrune {

// k = −Ln(p / 100) / (2π), held as a double; Ln faults for p ≤ 0.
double pitchFromRatio(std::int32_t p);

// Reads n, a and p of grating 1, then writes the derived k (in thousandths,
// 64-bit) and φ back before anything is painted. The grating's k is the one
// worked out from p.
Grating pPrepare(PanelTexts& panel);

// The gray level, 0 … 255, of one point off the centre (r > 0); every spiral
// type but Bernoulli is read as Archimedean (see SpiralType).
std::int32_t pShade(const Grating& g, SpiralType type, double r, double theta);

// Runs the whole draw; leaves with the first error, as far as it got.
void pDraw(Drawing& drawing);

}  // namespace kestrune
