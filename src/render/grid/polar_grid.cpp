/*
 * Rounds the extended square root of an integer sum of squares.
 */
#include "render/grid/polar_grid.h"

namespace kestrune {

std::int32_t roundedDistance(std::int64_t squares) {
    return static_cast<std::int32_t>(Round(Sqrt(static_cast<Ext>(squares))));
}

}  // namespace kestrune
