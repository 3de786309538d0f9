// The fast draws against the plain point-by-point ones (tests/reference),
// through the comparison in draw_comparison.h: sequences of draws on one
// panel and one picture, over random and adversarial panels.
//
// KESTRUNE_PROPERTY_CASES sets the number of random sequences (for long runs),
// KESTRUNE_PROPERTY_SEED the first seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "draw_comparison.h"
#include "panel/panel.h"
#include "random_panels.h"

namespace kestrune {
namespace {

// In the order the random sequences pick them.
const char* const kDrawNames[] = {"k", "p", "phi"};

std::vector<DrawStep> randomSteps(std::uint32_t seed) {
    PanelValues values(seed);
    std::vector<DrawStep> steps(static_cast<std::size_t>(1 + values.pick(3)));
    for (DrawStep& s : steps) {
        s.draw = kDrawNames[values.pick(static_cast<int>(std::size(kDrawNames)))];
        s.spiralType = values.pick(2);
        s.regionMask = values.pick(3);
        for (int edits = values.pick(6); edits > 0; --edits) {
            const int field = values.pick(4) == 0 ? 1 + values.pick(kFieldCount) : 1 + values.pick(16);
            s.edits.emplace_back(field, values.text(field));
        }
    }
    return steps;
}

int environmentNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

DrawStep step(const char* draw, int type, std::vector<std::pair<int, std::string>> edits, int mask = 1) {
    return DrawStep{draw, type, mask, std::move(edits)};
}

TEST(DrawProperty, AdversarialPanels) {
    const std::vector<std::vector<DrawStep>> cases = {
        {step("k", 0, {})},
        {step("k", 1, {})},
        {step("k", 0, {{11, "240"}, {12, "160"}})},
        {step("k", 1, {{11, "240"}, {12, "-1"}})},
        {step("k", 0, {{11, "400"}, {12, "-5"}}), step("k", 0, {{11, "0"}})},
        {step("k", 0, {{1, "0"}})},
        {step("k", 0, {{1, "-5"}, {3, "0"}})},  // the logarithm's fault comes before 1 / k's
        {step("k", 0, {{3, "0"}}), step("k", 1, {})},
        {step("k", 0, {{7, "-1"}, {8, "0"}})},
        {step("k", 0, {{2, "2147483647"}, {6, "-2147483648"}})},
        {step("k", 0, {{1, "1"}, {7, "2147483647"}, {3, "1"}, {8, "-1"}})},
        {step("k", 1, {{8, "-6218"}})},
        {step("k", 0, {{3, "-1806714"}})},
        {step("k", 0, {{13, "-1"}, {14, "300"}, {16, "bad"}})},
        {step("k", 0, {}), step("k", 0, {{1, "0"}}), step("k", 1, {{1, "10000"}})},
        {step("p", 0, {})},
        {step("p", 1, {})},
        {step("k", 0, {}), step("p", 0, {{5, "100"}}), step("p", 1, {{1, "-3"}})},
        {step("p", 0, {{5, "1"}, {2, "-2147483648"}}), step("p", 0, {{5, "2147483647"}, {1, "1"}})},
        {step("p", 0, {{5, "99"}, {1, "-1"}}), step("p", 0, {{5, "0"}}), step("p", 0, {{5, "-5"}})},
        {step("p", 1, {{1, "0"}, {2, "0"}})},
        {step("phi", 0, {})},  // the sector sawtooth
        {step("phi", 0, {{4, "10"}})},
        {step("phi", 1, {})},
        {step("phi", 0, {}, 0), step("phi", 0, {{13, "0"}}, 0),
         step("phi", 0, {{11, "100"}, {12, "200"}}, 2)},
        {step("phi", 0, {{37, "0"}})},                  // faults where the phase lies on a half's edge
        {step("phi", 0, {{37, "0"}, {13, "100"}}, 1)},  // ... also where the mask hides the point
        {step("phi", 0, {{37, "0"}, {2, "-8"}})},
        // selections only the Python binding can pass
        {step("k", 2, {}), step("p", -1, {}), step("phi", 2, {}, 3), step("phi", -1, {{4, "10"}}, -1)},
        {step("phi", 0, {{37, "0"}, {2, "7"}}, 2)},
        {step("phi", 0, {{37, "0"}, {7, "-1"}})},  // the logarithm's fault comes first
        {step("phi", 0, {{37, "-1"}, {2, "-12"}})},
        {step("phi", 0, {{37, "300"}, {2, "700"}, {31, "300"}, {36, "-1"}})},
        {step("phi", 0, {{37, "1073741824"}}), step("phi", 0, {{37, "-2147483648"}})},
        // border distances out to both ends of their range (σ = −1001 … 0)
        {step("phi", 0, {{37, "1501"}, {2, "-8"}, {35, "-2147483648"}}),
         step("phi", 0, {{37, "1500"}, {2, "-1"}})},
        {step("phi", 0, {{2, "72000"}}), step("phi", 0, {{2, "-72000"}}), step("phi", 0, {{2, "71999"}})},
        {step("phi", 0, {{2, "2147483647"}, {6, "-2147483648"}})},
        {step("phi", 0, {{4, "10"}, {1, "0"}}), step("phi", 0, {{4, "10"}, {1, "-1"}, {9, "0"}})},
        {step("phi", 0, {{4, "10"}, {7, "-1"}, {3, "0"}}, 0)},
        {step("phi", 0, {{4, "90"}, {9, "45"}, {6, "0"}, {8, "0"}})},
        {step("phi", 0, {{4, "180"}})},
        {step("phi", 1, {{1, "0"}}), step("phi", 1, {{1, "-7"}, {7, "1"}}, 2)},
        {step("phi", 0, {{25, "x"}}), step("k", 0, {{25, "x"}}), step("phi", 0, {{3, "bad"}, {4, "90"}})},
        {step("phi", 0, {{14, "300"}, {16, "-1"}}), step("p", 0, {}), step("k", 1, {})},
    };
    for (const auto& steps : cases) {
        const std::string failure = firstDifference(steps);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

// Both engines name the field a draw could not read and the grid point whose
// fault stopped it; a fault in deriving the parameters has no point.
TEST(DrawProperty, ErrorsSayWhereTheDrawStopped) {
    const std::pair<DrawStep, std::string> cases[] = {
        {step("k", 0, {{16, "bad"}}), " in Edit16"},
        {step("k", 1, {{1, "0"}}), " at (0, 0)"},
        {step("p", 0, {{5, "0"}}), ""},
        {step("phi", 0, {{37, "0"}}), " at (0, 0)"},
        {step("phi", 0, {{37, "0"}, {2, "7"}}, 2), " at (0, 256)"},  // met in the pass, not before it
    };
    for (const auto& [s, where] : cases) {
        for (const bool fast : {true, false}) {
            DrawSession session(fast, MemoryPanel());
            session.run(s);
            ASSERT_TRUE(session.error) << where;
            EXPECT_EQ(session.error->where, where) << (fast ? "fast" : "point by point");
        }
    }
}

TEST(DrawProperty, RandomPanels) {
    const int count = environmentNumber("KESTRUNE_PROPERTY_CASES", 30);
    const auto seed = static_cast<std::uint32_t>(environmentNumber("KESTRUNE_PROPERTY_SEED", 1));
    for (int i = 0; i < count; ++i) {
        const std::vector<DrawStep> steps = randomSteps(seed + static_cast<std::uint32_t>(i));
        const std::string failure = firstDifference(steps);
        ASSERT_TRUE(failure.empty()) << "seed " << seed + static_cast<std::uint32_t>(i) << ", " << failure;
    }
}

// Figures at other sizes and sample counts (sizes where 512 / N is not a
// power of two among them, and 256 × 2, whose samples include the
// centre), the fast draws against the sample-by-sample reference: random
// sequences, and panels whose faults and masks matter.
TEST(DrawProperty, SampledFigures) {
    const Sampling samplings[] = {
        {16, 1, Averaging::Linear, 8},    {100, 3, Averaging::Linear, 8}, {300, 2, Averaging::Encoded, 8},
        {777, 1, Averaging::Linear, 8},   {48, 8, Averaging::Linear, 16}, {512, 2, Averaging::Linear, 8},
        {200, 5, Averaging::Encoded, 16}, {96, 4, Averaging::Linear, 8},  {256, 2, Averaging::Linear, 8},
    };
    const std::vector<std::vector<DrawStep>> fixed = {
        {step("k", 0, {{11, "240"}, {12, "160"}}), step("p", 0, {})},
        {step("phi", 0, {{37, "0"}, {2, "7"}}, 2)},
        {step("phi", 0, {{14, "300"}}, 1), step("p", 1, {}), step("k", 1, {{1, "0"}})},
        {step("phi", 1, {}, 0), step("phi", 0, {{4, "10"}}, 2)},
    };
    const auto seed = static_cast<std::uint32_t>(environmentNumber("KESTRUNE_PROPERTY_SEED", 1));
    std::uint32_t next = seed + 1000;
    for (const Sampling& sampling : samplings) {
        const std::string where =
            "size " + std::to_string(sampling.size) + " × " + std::to_string(sampling.supersample) + ", ";
        for (const auto& steps : fixed) {
            const std::string failure = firstDifference(steps, MemoryPanel(), sampling);
            EXPECT_TRUE(failure.empty()) << where << failure;
        }
        for (int i = 0; i < 2; ++i, ++next) {
            const std::string failure = firstDifference(randomSteps(next), MemoryPanel(), sampling);
            EXPECT_TRUE(failure.empty()) << where << "seed " << next << ", " << failure;
        }
    }
}

}  // namespace
}  // namespace kestrune
