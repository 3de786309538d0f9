// The k-based draw: the figure from the pitch constants.
#pragma once

#include <cstdint>

#include "render/draws/drawing.h"
#include "render/numeric/grating.h"

namespace kestrune {

struct KLevels {
    std::int32_t bothLight, firstLight, secondLight, bothDark;  // fields 13 … 16
};

// What the draw works from once its panel is read.
struct KParameters {
    Grating g1, g2;
    std::int32_t outer, inner;  // the second pass's ring about (250, 250)
    KLevels levels;
};

// Reads the panel and writes the derived angles and ratios, in the draw's
// order; leaves with the first malformed field or fault.
KParameters kPrepare(PanelTexts& panel);

// ((1 − Sin(x)) / 2) × 127 before its rounding: the second grating's term of
// the Archimedean sum, its level mirrored.
inline Ext mirroredValue(Ext sine) { return ((1 - sine) / 2) * 127; }

// The gray level of the four by the two gratings' light/dark decisions.
std::int32_t pick(const KLevels& levels, bool light1, bool light2);

// The gray level of one point off the centre (r > 0); every spiral type but
// Bernoulli is read as Archimedean (see SpiralType).
std::int32_t kShade(const Grating& g1, const Grating& g2, const KLevels& levels, SpiralType type, double r,
                    double theta);

// Runs the whole draw; leaves with the first error, as far as it got.
void kDraw(Drawing& drawing);

}  // namespace kestrune
