// What a draw works on: the panel's texts, the picture and the two selections.
#pragma once

#include <cstdint>

#include "panel/panel.h"
#include "render/surface/picture.h"

namespace kestrune {

// The spiral type, as the front end's selection gives it. The window's radio
// group gives 0 or 1; parameter files, records, sweeps, the renderer's
// --type and the Python package accept only these. The Python binding's
// record tuple, for a caller that goes round the package, passes any int.
// The k- and p-based draws read every value but Bernoulli as Archimedean
// (their test is type == Bernoulli); the phi-based draw reads only
// Archimedean as such and every other value as Bernoulli (type ==
// Archimedean).
enum class SpiralType : int {
    Bernoulli = 0,    // "Bernoulli's": logarithmic spirals
    Archimedean = 1,  // "Archemedes's"
};

// The region mask of the phi-based draw, the one draw that reads it: which
// points it writes, by their rounded distance R from the centre. The same
// front ends give 0, 1 or 2, the binding any int; any other value writes no
// point (the points are still shaded, and can fault).
enum class RegionMask : int {
    OutsideRadius = 0,  // "中抜き": R > radius
    InsideRadius = 1,   // "外抜き": R < radius
    Annulus = 2,        // "annulus": inner < R < outer
};

struct Drawing {
    PanelTexts& panel;
    Picture& picture;
    SpiralType spiralType = SpiralType::Bernoulli;
    RegionMask regionMask = RegionMask::InsideRadius;
};

// A field's integer divided by 1000, held as a double.
double thousandths(const PanelTexts& panel, int n);

// The pitch angle Round(ArcTan(1 / (n × k)) × 180 / π), 90 where n × k is 0.
std::int32_t pitchAngle(std::int32_t n, double k);

// The ratio per turn Round(Exp((−2 × k) × π) × 100), kept in 32 bits.
std::int32_t ratioPerTurn(double k);

}  // namespace kestrune
