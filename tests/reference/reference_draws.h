// The draws as plain point-by-point loops: every point's r and θ worked out
// afresh, its shade by the draw's own per-point function, its pixel written
// at once. The definition the fast engine is held to; a fault met at a
// point carries that point.
#pragma once

#include <string>

#include "panel/errors.h"
#include "render/draws/drawing.h"

namespace kestrune::reference {

void kDraw(Drawing& drawing);
void pDraw(Drawing& drawing);
void phiDraw(Drawing& drawing);

// Where an error says it arose ("" when it does not say), to hold the fast
// draws to the same field and point as these.
inline std::string whereOf(const Exception& e) {
    std::string where;
    if (e.field()) where += " in Edit" + std::to_string(*e.field());
    if (e.point())
        where += " at (" + std::to_string(e.point()->x) + ", " + std::to_string(e.point()->y) + ")";
    return where;
}

}  // namespace kestrune::reference
