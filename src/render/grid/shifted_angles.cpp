/*
 * Turns the polar table's θ values, in their own order, into 16-bit shifted angles with their
 * extremes.
 */
#include "render/grid/shifted_angles.h"

#include <algorithm>

namespace kestrune {

// Holds only a view, so the caller keeps the angles alive.
ShiftedAngles::ShiftedAngles(std::span<const std::uint16_t> angles, std::int32_t lowest, std::int32_t highest)
    : least(lowest), greatest(highest), angles_(angles) {}

ShiftedAngles ShiftedAngles::build(const PolarTable& table) {
    auto storage = std::make_shared<std::vector<std::uint16_t>>();
    storage->reserve(table.arrays().theta.size());
    for (const double theta : table.arrays().theta)
        storage->push_back(static_cast<std::uint16_t>(shiftedAngle(theta)));
    const auto [low, high] = std::minmax_element(storage->begin(), storage->end());
    ShiftedAngles angles(*storage, *low, *high);
    // The span stays valid: moving the pointer leaves the vector's elements in place, and copies
    // share ownership.
    angles.storage_ = std::move(storage);
    return angles;
}

}  // namespace kestrune
