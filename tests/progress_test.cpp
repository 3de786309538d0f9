// The renderer's progress lines: how far a figure's draws are from the
// positions they set, and the time left from the rate lately measured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/draw_progress.h"

namespace kestrune {
namespace {

Record figure(int size, std::vector<std::string> draws) {
    Record record;
    record.sampling.size = size;
    record.draws = std::move(draws);
    return record;
}

// The positions of a pass over columns from … to − 1, then its end.
std::vector<int> pass(int from, int to) {
    std::vector<int> positions;
    for (int x = from; x < to; ++x) positions.push_back(x);
    positions.push_back(0);
    return positions;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Seen {
    std::size_t after;  // positions told
    std::string where;
    int percent;
};

// Each pass of each draw is shown, the k-based draw's second too, also
// when it computes nothing (its end alone) or only the columns of its ring.
TEST(DrawShare, ShowsEachPassOfEachDraw) {
    const std::vector<std::string> twoDraws{"k", "phi"}, fourDraws{"k", "phi", "k", "phi"};
    const struct {
        const char* name;
        const std::vector<std::string>& draws;
        std::vector<int> positions;
        std::vector<Seen> seen;
    } cases[] = {
        {"an empty second pass, then phi",
         twoDraws,
         pass(0, 64) + pass(0, 0) + pass(0, 64),
         {{64, "draw 1 of 2 (k), pass 1 of 2, column 64 of 64", 33},
          {65, "draw 1 of 2 (k), pass 2 of 2, column 0 of 64", 33},
          {66, "draw 1 of 2 (k), pass 2 of 2, column 0 of 64", 33},  // its end, or its column 0
          {67, "draw 2 of 2 (phi), column 0 of 64", 66},             // its end, it was
          {68, "draw 2 of 2 (phi), column 2 of 64", 67},
          {129, "draw 2 of 2 (phi), column 63 of 64", 99}}},
        {"a ring's columns in the second pass",
         twoDraws,
         pass(0, 64) + pass(10, 50) + pass(0, 64),
         {{65, "draw 1 of 2 (k), pass 2 of 2, column 0 of 64", 33},
          {66, "draw 1 of 2 (k), pass 2 of 2, column 11 of 64", 39},
          {105, "draw 1 of 2 (k), pass 2 of 2, column 50 of 64", 59},
          {106, "draw 2 of 2 (phi), column 0 of 64", 66}}},
        {"empty passes, and one after them that starts further in",
         fourDraws,
         pass(0, 64) + pass(0, 0) + pass(0, 64) + pass(0, 0) + pass(0, 0) + pass(3, 64),
         {{131, "draw 3 of 4 (k), pass 1 of 2, column 0 of 64", 50},
          {132, "draw 3 of 4 (k), pass 1 of 2, column 0 of 64", 50},
          {133, "draw 3 of 4 (k), pass 2 of 2, column 0 of 64", 66},
          {134, "draw 4 of 4 (phi), column 4 of 64", 84}}},
    };
    for (const auto& c : cases) {
        DrawShare share(figure(64, c.draws));
        double before = 0;
        std::size_t next = 0;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            share.position(c.positions[i]);
            ASSERT_GE(share.fraction(), before) << c.name << ", position " << i;  // never back
            before = share.fraction();
            if (next < c.seen.size() && c.seen[next].after == i + 1) {
                EXPECT_EQ(share.where(), c.seen[next].where) << c.name << ", after " << i + 1;
                EXPECT_EQ(static_cast<int>(share.fraction() * 100), c.seen[next].percent) << c.name;
                ++next;
            }
        }
        EXPECT_EQ(next, c.seen.size()) << c.name;
        EXPECT_TRUE(share.done()) << c.name;
    }
}

// The time left follows the rate of the last seconds, not the whole run's:
// a slow start is soon forgotten.
TEST(TimeLeft, FollowsTheRateMeasuredLately) {
    TimeLeft time;
    time.at(0, 0, 0);
    time.at(0.5, 0.1, 0.1);
    EXPECT_EQ(time.left(), std::nullopt);  // not a second to go by yet
    time.at(1, 0.2, 0.2);
    EXPECT_DOUBLE_EQ(*time.left(), 4);  // 0.2 a second, 0.8 to go
    time.at(10, 0.25, 0.25);            // a slow while
    for (int s = 11; s <= 16; ++s) time.at(s, 0.25 + 0.1 * (s - 10), 0.25 + 0.1 * (s - 10));
    // The last five seconds drew 0.5: 0.1 a second, 0.15 to go.
    EXPECT_NEAR(*time.left(), 1.5, 1e-9);

    // A pass that computed nothing adds to the share at once, not to the
    // rate: 0.2 drawn in 2 s, 0.5 to go at 0.1 a second (not 2 s at 0.25).
    TimeLeft skipping;
    skipping.at(0, 0, 0);
    skipping.at(1, 0.1, 0.1);
    skipping.at(2, 0.5, 0.2);
    EXPECT_DOUBLE_EQ(*skipping.left(), 5);
}

// The share such a pass adds is not counted as drawn.
TEST(DrawShare, APassThatComputesNothingIsNotDrawn) {
    DrawShare share(figure(64, {"k", "phi"}));
    for (const int x : pass(0, 64) + pass(0, 0)) share.position(x);
    EXPECT_NEAR(share.drawn(), 1.0 / 3, 1e-12);
    share.position(0);  // phi's column 0: the k-based draw's second pass ended empty
    EXPECT_NEAR(share.fraction(), 2.0 / 3, 1e-12);
    EXPECT_NEAR(share.drawn(), 1.0 / 3, 1e-12);
}

}  // namespace
}  // namespace kestrune
