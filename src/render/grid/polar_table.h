// r and θ of every offset a grid can have, worked out when the program is
// built.
//
// A point's r and θ depend only on its offset (t, u) from the grid's centre,
// never on a draw's parameters, so one table serves every draw and both
// grids (513 × 513 about 256, 501 × 501 about 250). Each entry is exactly
// what polarPoint gives for that offset: the build runs build() below, which
// calls polarPoint for every offset, and embeds what it gives in the program
// (embedded_tables.cpp); a test holds the embedded table to build() and to
// polarPoint entry by entry.
//
// Terms that depend on r alone depend only on the integer sum of squares
// t² + u²; the table numbers the distinct sums ("slots") so that a draw can
// work such a term out once per sum instead of once per point. The sum is
// the same for ±t and ±u, so the slots are kept for t, u ≥ 0 only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace kestrune {

class PolarTable {
public:
    static constexpr int kReach = 256;  // offsets −256 … 256 on both axes
    static constexpr int kSide = 2 * kReach + 1;

    // The table built into the program.
    static const PolarTable& get();

    // The same table worked out now, from polarPoint: what the build embeds.
    static PolarTable build();

    // θ of the offsets (t, u) for u = −kReach … kReach: thetaColumn(t)[u + kReach].
    const double* thetaColumn(int t) const { return &theta_[index(t, -kReach)]; }
    // The slot of t² + u².
    std::int32_t slot(int t, int u) const {
        return slots_[static_cast<std::size_t>(std::abs(t)) * (kReach + 1) +
                      static_cast<std::size_t>(std::abs(u))];
    }

    // Slot 0 is the centre's; no rule shades it, and its r of 0 would fault
    // in a logarithm, so terms per slot start at this one.
    static constexpr int kFirstOffCentre = 1;

    int slotCount() const { return static_cast<int>(squares_.size()); }
    std::int32_t squares(int slot) const { return squares_[static_cast<std::size_t>(slot)]; }
    double r(int slot) const { return r_[static_cast<std::size_t>(slot)]; }

    // The arrays as the build writes and embeds them.
    struct Arrays {
        std::span<const double> theta;          // kSide × kSide, column by column
        std::span<const std::uint16_t> slots;   // (kReach + 1)², t ≥ 0 by u ≥ 0
        std::span<const std::int32_t> squares;  // per slot, ascending
        std::span<const double> r;              // per slot
    };
    Arrays arrays() const { return {theta_, slots_, squares_, r_}; }

    explicit PolarTable(const Arrays& arrays);

private:
    struct Storage;

    static std::size_t index(int t, int u) {
        return static_cast<std::size_t>(t + kReach) * kSide + static_cast<std::size_t>(u + kReach);
    }

    std::shared_ptr<const Storage> storage_;  // a built table's arrays; none for the embedded one
    std::span<const double> theta_;
    std::span<const std::uint16_t> slots_;
    std::span<const std::int32_t> squares_;
    std::span<const double> r_;
};

}  // namespace kestrune
