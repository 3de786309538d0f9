/*
 * Works the polar table out from polarPoint and holds its arrays. The distinct sums of squares are
 * marked, then numbered in ascending order, and only then can each quadrant offset be given its
 * slot. θ is kept for every signed offset.
 */
#include "render/grid/polar_table.h"

#include <limits>
#include <stdexcept>
#include <vector>

#include "render/grid/polar_grid.h"

namespace kestrune {

struct PolarTable::Storage {
    std::vector<double> theta;
    std::vector<std::uint16_t> slots;
    std::vector<std::int32_t> squares;
    std::vector<double> r;
};

// Only views are kept: the arrays must outlive the table unless storage_ holds them.
PolarTable::PolarTable(const Arrays& arrays)
    : theta_(arrays.theta), slots_(arrays.slots), squares_(arrays.squares), r_(arrays.r) {}

namespace {

constexpr int kReach = PolarTable::kReach;
constexpr std::int32_t kMaxSquares = 2 * kReach * kReach;

std::size_t sumOfSquares(int t, int u) {
    const auto at = static_cast<std::size_t>(t), au = static_cast<std::size_t>(u);  // both at least 0
    return at * at + au * au;
}

}  // namespace

PolarTable PolarTable::build() {
    auto storage = std::make_shared<Storage>();

    // The slots: the distinct sums, numbered in ascending order, each with r
    // as polarPoint forms it.
    std::vector<int> slotOf(kMaxSquares + 1, -1);
    std::vector<double> rOf(kMaxSquares + 1);
    for (int t = 0; t <= kReach; ++t) {
        for (int u = 0; u <= kReach; ++u) {
            // 0 only marks the sum as reached; the number comes below. Offsets sharing a sum, such
            // as (0, 5) and (3, 4), write the same r, since the sum is exact.
            slotOf[sumOfSquares(t, u)] = 0;
            rOf[sumOfSquares(t, u)] = polarPoint(t, u).r;
        }
    }
    for (std::int32_t s = 0; s <= kMaxSquares; ++s) {
        const auto at = static_cast<std::size_t>(s);
        // No offset gives this sum: 3 is skipped, so sums 0, 1, 2, 4 take slots 0, 1, 2, 3.
        if (slotOf[at] < 0) continue;
        slotOf[at] = static_cast<int>(storage->squares.size());
        storage->squares.push_back(s);
        storage->r.push_back(rOf[at]);
    }
    if (storage->squares.size() > std::numeric_limits<std::uint16_t>::max()) {
        throw std::logic_error("polar table: more slots than a 16-bit number holds");
    }
    for (int t = 0; t <= kReach; ++t) {
        for (int u = 0; u <= kReach; ++u)
            storage->slots.push_back(static_cast<std::uint16_t>(slotOf[sumOfSquares(t, u)]));
    }

    storage->theta.resize(static_cast<std::size_t>(kSide) * kSide);
    for (int t = -kReach; t <= kReach; ++t) {
        for (int u = -kReach; u <= kReach; ++u) storage->theta[index(t, u)] = polarPoint(t, u).theta;
    }

    PolarTable table({storage->theta, storage->slots, storage->squares, storage->r});
    // The spans point into the vectors, which stay put when the pointer moves; copies of the table
    // share them.
    table.storage_ = std::move(storage);
    return table;
}

}  // namespace kestrune
