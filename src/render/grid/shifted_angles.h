// The sector sawtooth's shifted angle of every offset a grid can have,
// worked out when the program is built (see polar_table.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render/grid/polar_table.h"
#include "render/numeric/numeric.h"

namespace kestrune {

// A = Round(θ × 180 × 100 / π + 36000): θ in hundredths of a degree, shifted
// by a full turn. Working it out cannot fault: π is no zero divisor, and A
// lies within 27000 … 63000 (θ is in (−π/2, 3π/2]), so it fits 16 bits.
inline std::int64_t shiftedAngle(double theta) {
    return Round(Div(static_cast<Ext>(theta) * 180 * 100, kPi) + 36000);
}

class ShiftedAngles {
public:
    // The table built into the program.
    static const ShiftedAngles& get();

    // The same table worked out now from the polar table's θ: what the build embeds.
    static ShiftedAngles build(const PolarTable& table);

    // The embedded table comes with its least and greatest entry, worked out
    // by the build: scanning half a megabyte for them cost a fresh process
    // more than half a millisecond.
    ShiftedAngles(std::span<const std::uint16_t> angles, std::int32_t lowest, std::int32_t highest);

    // A of the offsets (t, u) for u = −kReach … kReach, laid out as θ is.
    const std::uint16_t* column(int t) const {
        return &angles_[static_cast<std::size_t>(t + PolarTable::kReach) * PolarTable::kSide];
    }
    std::span<const std::uint16_t> angles() const { return angles_; }
    // least and greatest as the build embeds them.
    std::array<std::uint16_t, 2> range() const {
        return {static_cast<std::uint16_t>(least), static_cast<std::uint16_t>(greatest)};
    }

    std::int32_t least = 0, greatest = 0;  // over the whole table

private:
    std::shared_ptr<const std::vector<std::uint16_t>> storage_;  // a built table's; none for the embedded one
    std::span<const std::uint16_t> angles_;
};

}  // namespace kestrune
