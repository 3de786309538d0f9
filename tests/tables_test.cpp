// The tables built into the program, held to the code that defines them:
// every entry as polarPoint and shiftedAngle give it, and every byte as the
// run-time construction (what the build embeds) gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "render/grid/polar_grid.h"
#include "render/grid/polar_table.h"
#include "render/grid/shifted_angles.h"

namespace kestrune {
namespace {

template <class T>
bool sameBytes(std::span<const T> a, std::span<const T> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
}

constexpr int kReach = PolarTable::kReach;

TEST(PolarTable, EmbeddedIsTheRunTimeConstruction) {
    const PolarTable::Arrays embedded = PolarTable::get().arrays();
    const PolarTable built = PolarTable::build();
    const PolarTable::Arrays fresh = built.arrays();
    EXPECT_TRUE(sameBytes(embedded.theta, fresh.theta));
    EXPECT_TRUE(sameBytes(embedded.slots, fresh.slots));
    EXPECT_TRUE(sameBytes(embedded.squares, fresh.squares));
    EXPECT_TRUE(sameBytes(embedded.r, fresh.r));
}

TEST(PolarTable, EveryOffsetAsPolarPointGivesIt) {
    const PolarTable& table = PolarTable::get();
    for (int t = -kReach; t <= kReach; ++t) {
        for (int u = -kReach; u <= kReach; ++u) {
            const GridPoint p = polarPoint(t, u);
            const std::int32_t slot = table.slot(t, u);
            ASSERT_EQ(table.squares(slot), t * t + u * u) << t << "," << u;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(table.r(slot)), std::bit_cast<std::uint64_t>(p.r))
                << t << "," << u;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(table.thetaColumn(t)[u + kReach]),
                      std::bit_cast<std::uint64_t>(p.theta))
                << t << "," << u;
        }
    }
    EXPECT_EQ(table.squares(0), 0);  // slot 0 is the centre's
    for (int s = 1; s < table.slotCount(); ++s) ASSERT_LT(table.squares(s - 1), table.squares(s));
}

TEST(ShiftedAngles, EmbeddedIsTheRunTimeConstruction) {
    const PolarTable built = PolarTable::build();
    const ShiftedAngles fresh = ShiftedAngles::build(built);
    const ShiftedAngles& embedded = ShiftedAngles::get();
    EXPECT_TRUE(sameBytes(embedded.angles(), fresh.angles()));
    EXPECT_EQ(embedded.least, fresh.least);
    EXPECT_EQ(embedded.greatest, fresh.greatest);
}

TEST(ShiftedAngles, EveryOffsetAsShiftedAngleGivesIt) {
    const ShiftedAngles& angles = ShiftedAngles::get();
    std::int64_t least = shiftedAngle(polarPoint(0, 0).theta), greatest = least;
    for (int t = -kReach; t <= kReach; ++t) {
        for (int u = -kReach; u <= kReach; ++u) {
            const std::int64_t a = shiftedAngle(polarPoint(t, u).theta);
            ASSERT_EQ(angles.column(t)[u + kReach], a) << t << "," << u;
            least = std::min(least, a);
            greatest = std::max(greatest, a);
        }
    }
    EXPECT_EQ(angles.least, least);
    EXPECT_EQ(angles.greatest, greatest);
    EXPECT_GE(least, 27000);
    EXPECT_LE(greatest, 63000);
}

}  // namespace
}  // namespace kestrune
