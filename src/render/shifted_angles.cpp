#include "render/shifted_angles.h"

#include <algorithm>

namespace kestrune {

ShiftedAngles::ShiftedAngles(std::span<const std::uint16_t> angles) : angles_(angles) {
    const auto [low, high] = std::minmax_element(angles.begin(), angles.end());
    least = *low;
    greatest = *high;
}

ShiftedAngles ShiftedAngles::build(const PolarTable& table) {
    auto storage = std::make_shared<std::vector<std::uint16_t>>();
    storage->reserve(table.arrays().theta.size());
    for (const double theta : table.arrays().theta)
        storage->push_back(static_cast<std::uint16_t>(shiftedAngle(theta)));
    ShiftedAngles angles(*storage);
    angles.storage_ = std::move(storage);
    return angles;
}

}  // namespace kestrune
