// A kit's ladder: every px/deg of its range within half a step of a rung,
// checked against the definition point by point, and the ladders that
// cannot be made refused with what to change.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/ladder.h"

namespace {

using kestrune::kCommandLine;
using kestrune::kKeywords;
using kestrune::Ladder;
using kestrune::ladderOf;

struct Case {
    std::string deg, ppd, step;  // step in percent
};

long double value(const std::string& decimal) { return std::stold(decimal); }

// The ladder's promise, from the definition: for p over the range (a fine
// grid, every rung and every geometric midpoint between rungs), the rung
// nearest in ratio is at most √(1 + step) away; and the rungs are whole
// sizes of 16 to 8192, rising by at most a step, bracketing the range.
void expectLadderHolds(const Case& c, const std::vector<int>& sizes) {
    const long double deg = value(c.deg), step = value(c.step) / 100;
    const auto colon = c.ppd.find(':');
    const long double min = value(c.ppd.substr(0, colon)), max = value(c.ppd.substr(colon + 1));
    ASSERT_FALSE(sizes.empty());
    EXPECT_GE(sizes.front(), 16);
    EXPECT_LE(sizes.back(), 8192);
    EXPECT_LE(sizes.front() / deg, min);
    EXPECT_GT((sizes.front() + 1) / deg, min);  // the largest size at or below MIN
    EXPECT_GE(sizes.back() / deg, max);
    EXPECT_LT((sizes.back() - 1) / deg, max);
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        EXPECT_GT(sizes[i], sizes[i - 1]);
        EXPECT_LE(sizes[i], sizes[i - 1] * (1 + step) * (1 + 1e-15L)) << "step " << i;
        // Each rung as high as a step allows: none could be left out.
        if (i + 1 < sizes.size()) {
            EXPECT_GT(sizes[i] + 1, sizes[i - 1] * (1 + step)) << "rung " << i;
        }
    }
    const long double half = std::sqrt(1 + step) * (1 + 1e-15L);
    std::vector<long double> points;
    constexpr int kGrid = 20000;
    for (int i = 0; i <= kGrid; ++i) points.push_back(min + (max - min) * i / kGrid);
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
        points.push_back(std::sqrt(static_cast<long double>(sizes[i]) * sizes[i + 1]) / deg);
    for (const long double p : points) {
        if (p < min || p > max) continue;
        long double nearest = INFINITY;
        for (const int s : sizes) nearest = std::min(nearest, std::max(s / deg / p, p / (s / deg)));
        ASSERT_LE(nearest, half) << "p " << static_cast<double>(p) << " px/deg";
    }
}

TEST(KitLadder, EveryPxPerDegreeOfTheRangeIsWithinHalfAStepOfARung) {
    const Case cases[] = {
        {"10", "20:130", "3"},     {"3", "20.5:130", "3"},        {"10.1", "37.3:41.1", "1"},
        {"0.3", "60:130", "6"},    {"2", "8:64", "6.25"},         {"60", "20:130", "3"},
        {"63", "20:130", "0.5"},   {"1", "16:8192", "100"},       {"7", "20.5:20.5", "3"},
        {"0.123", "300:900", "5"}, {"100", "0.16:81.92", "6.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deg + " deg, " + c.ppd + " px/deg, " + c.step + " %");
        const Ladder ladder = ladderOf(kCommandLine, {c.deg, c.ppd, c.step, true});
        expectLadderHolds(c, ladder.sizes);
    }
}

TEST(KitLadder, TheDefaultLadderOfATenDegreeFigure) {
    const Ladder ladder = ladderOf(kCommandLine, {"10", std::nullopt, std::nullopt, true});
    ASSERT_EQ(ladder.sizes.size(), 67u);
    EXPECT_EQ(ladder.sizes.front(), 200);
    EXPECT_EQ(ladder.sizes[1], 206);  // ⌊200 × 1.03⌋
    EXPECT_EQ(ladder.sizes[2], 212);  // ⌊206 × 1.03⌋ = ⌊212.18⌋
    EXPECT_EQ(ladder.sizes.back(), 1300);
    // Python's step is a fraction: step=0.03 is --step 3.
    EXPECT_EQ(ladderOf(kKeywords, {"10", "20:130", "0.03", false}).sizes, ladder.sizes);
    // A whole product is a rung exactly; one pixels-per-degree value is one or two rungs.
    EXPECT_EQ(ladderOf(kCommandLine, {"10", "40", std::nullopt, true}).sizes, std::vector<int>{400});
    EXPECT_EQ(ladderOf(kCommandLine, {"3", "20.5", std::nullopt, true}).sizes, (std::vector<int>{61, 62}));
}

TEST(KitLadder, ExactProductsOfDecimalsMakeTheEnds) {
    // 37.3 × 10.1 = 376.73 and 41.1 × 10.1 = 415.11, exactly.
    const Ladder ladder = ladderOf(kCommandLine, {"10.1", "37.3:41.1", "3", true});
    EXPECT_EQ(ladder.sizes.front(), 376);
    EXPECT_EQ(ladder.sizes.back(), 416);
    EXPECT_EQ(ladder.degText, "10.1");
    // 20 × 8 = 160 exactly, though 0.1 and 0.2 have no exact double.
    EXPECT_EQ(ladderOf(kCommandLine, {"0.2", "800:800.5", "3", true}).sizes, (std::vector<int>{160, 161}));
}

TEST(KitLadder, APpdIsTheIntegerOrTheNearestDouble) {
    const auto deg = ladderOf(kCommandLine, {"3", "20:21", "5", true}).deg;
    const kestrune::KitNumber whole = kestrune::ppdOf(63, deg), real = kestrune::ppdOf(62, deg);
    EXPECT_TRUE(whole.whole);
    EXPECT_EQ(whole.integer, 21);
    EXPECT_FALSE(real.whole);
    EXPECT_EQ(real.real, 62.0 / 3.0);
}

TEST(KitLadder, ALadderThatCannotBeMadeIsRefusedWithWhatToChange) {
    struct Refused {
        kestrune::LadderTexts texts;
        const kestrune::OptionSpelling* spelling;
        std::string message;
    };
    const Refused cases[] = {
        {{"100", "20:130", std::nullopt, true},
         &kCommandLine,
         "--ppd 20:130 at --deg 100 needs sizes from 2000 to 13000 pixels; a figure has 16 to 8192 (lower "
         "MAX or "
         "lower --deg)"},
        {{"0.5", "20:130", std::nullopt, true},
         &kCommandLine,
         "--ppd 20:130 at --deg 0.5 needs sizes from 10 to 65 pixels; a figure has 16 to 8192 (raise MIN or "
         "raise "
         "--deg)"},
        {{"0.5", "20:130", "0.03", false},
         &kKeywords,
         "ppd=20:130 at deg=0.5 needs sizes from 10 to 65 pixels; a figure has 16 to 8192 (raise MIN or "
         "raise "
         "deg)"},
        {{"1", "20:130", std::nullopt, true},
         &kCommandLine,
         "--step 3 is finer than whole sizes allow at the ladder's foot: 20 and 21 pixels are 5 % apart; "
         "give "
         "--step 5 or more, or a larger MIN of --ppd or --deg"},
        {{"1", "34:130", "1", true},
         &kCommandLine,
         "--step 1 is finer than whole sizes allow at the ladder's foot: 34 and 35 pixels are 2.95 % apart; "
         "give "
         "--step 2.95 or more, or a larger MIN of --ppd or --deg"},
        {{"1", "34:130", "0.01", false},
         &kKeywords,
         "step=0.01 is finer than whole sizes allow at the ladder's foot: 34 and 35 pixels are 2.95 % apart; "
         "give "
         "step=0.0295 or more, or a larger MIN of ppd or deg"},
        {{"10", "130:20", std::nullopt, true},
         &kCommandLine,
         "--ppd takes MIN:MAX, pixels per degree from MIN up to MAX (such as 20:130), or one number P, not "
         "'130:20'"},
        {{"10", "20:", std::nullopt, true},
         &kCommandLine,
         "--ppd takes MIN:MAX, pixels per degree from MIN up to MAX (such as 20:130), or one number P, not "
         "'20:'"},
        {{"-10", std::nullopt, std::nullopt, true},
         &kCommandLine,
         "--deg takes a positive number such as 10 or 2.5, not '-10'"},
        {{"10", std::nullopt, "0", true},
         &kCommandLine,
         "--step takes a positive number such as 3 or 1.5 (percent), not '0'"},
    };
    for (const Refused& c : cases) {
        try {
            ladderOf(*c.spelling, c.texts);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

}  // namespace
