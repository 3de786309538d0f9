// The fast draws against the plain point-by-point ones (tests/reference):
// sequences of draws on one panel and one picture, over random and
// adversarial panels, must leave the same texts, pixels, 24-bit state, error
// (kind, message, field and grid point) and progress positions after every
// draw.
//
// KESTRUNE_PROPERTY_CASES sets the number of random sequences (for long runs),
// KESTRUNE_PROPERTY_SEED the first seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "panel/errors.h"
#include "panel/panel.h"
#include "random_panels.h"
#include "reference/reference_draws.h"
#include "render/k_draw.h"
#include "render/p_draw.h"
#include "render/phi_draw.h"

namespace kestrune {
namespace {

struct DrawKind {
    const char* name;
    void (*fast)(Drawing&);
    void (*reference)(Drawing&);
};

const DrawKind kDraws[] = {
    {"k", &kDraw, &reference::kDraw},
    {"p", &pDraw, &reference::pDraw},
    {"phi", &phiDraw, &reference::phiDraw},
};

struct Step {
    int draw = 0;  // index into kDraws
    int spiralType = 0;
    int regionMask = 1;
    std::vector<std::pair<int, std::string>> edits;  // applied before the draw
};

std::string describe(const std::vector<Step>& steps) {
    std::ostringstream out;
    for (const Step& s : steps) {
        out << "  draw " << kDraws[s.draw].name << " type " << s.spiralType << " mask " << s.regionMask
            << " after";
        for (const auto& [n, text] : s.edits) out << " Edit" << n << "=\"" << text << '"';
        out << '\n';
    }
    return out.str();
}

// One panel and one picture, as the window holds them, with the progress
// positions the bar was set to.
struct Session {
    MemoryPanel panel;
    Picture picture;
    std::vector<int> progress;
    std::string where;  // the last error's field and point

    Session() {
        picture.onProgress([this](int p) { progress.push_back(p); });
    }

    // The error's kind, message and where it arose, or "" when the draw completed.
    std::string run(const Step& step, bool fast) {
        for (const auto& [n, text] : step.edits) panel.setText(n, text);
        progress.clear();
        Drawing drawing{panel, picture, step.spiralType, step.regionMask};
        try {
            (fast ? kDraws[step.draw].fast : kDraws[step.draw].reference)(drawing);
        } catch (const Exception& e) {
            where = reference::whereOf(e);
            return std::string(typeid(e).name()) + ": " + e.message() + where;
        }
        return "";
    }
};

// Runs the steps on both engines; "" when they agree throughout.
std::string compare(const std::vector<Step>& steps) {
    Session fast, plain;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string fastError = fast.run(steps[i], true);
        const std::string plainError = plain.run(steps[i], false);
        std::ostringstream why;
        if (fastError != plainError)
            why << "error \"" << fastError << "\" instead of \"" << plainError << "\"; ";
        if (fast.progress != plain.progress) {
            why << "progress differs (" << fast.progress.size() << " against " << plain.progress.size()
                << " positions); ";
        }
        for (int n = 1; n <= kFieldCount; ++n) {
            if (fast.panel.text(n) != plain.panel.text(n)) {
                why << "Edit" << n << " \"" << fast.panel.text(n) << "\" instead of \"" << plain.panel.text(n)
                    << "\"; ";
            }
        }
        const Surface* a = fast.picture.surface();
        const Surface* b = plain.picture.surface();
        if (!a != !b) {
            why << "picture " << (a ? "created" : "empty") << " against " << (b ? "created" : "empty")
                << "; ";
        } else if (a) {
            if (a->is24Bit() != b->is24Bit()) why << "is24Bit " << a->is24Bit() << "; ";
            if (a->penClear() != b->penClear()) why << "penClear " << a->penClear() << "; ";
            if (a->brush() != b->brush()) why << "brush " << a->brush() << "; ";
            constexpr std::size_t kPixels = static_cast<std::size_t>(Surface::kSize) * Surface::kSize;
            if (std::memcmp(a->bits(), b->bits(), kPixels * sizeof(std::uint32_t)) != 0) {
                std::size_t differing = 0, first = kPixels;
                for (std::size_t p = 0; p < kPixels; ++p) {
                    if (a->bits()[p] != b->bits()[p]) {
                        ++differing;
                        first = std::min(first, p);
                    }
                }
                why << differing << " pixels differ, first (" << first % Surface::kSize << ", "
                    << first / Surface::kSize << "); ";
            }
        }
        if (!why.str().empty()) {
            return "after draw " + std::to_string(i + 1) + " of\n" + describe(steps) + why.str() +
                   (plainError.empty() ? "" : "(reference: " + plainError + ")");
        }
    }
    return "";
}

std::vector<Step> randomSteps(std::uint32_t seed) {
    PanelValues values(seed);
    std::vector<Step> steps(static_cast<std::size_t>(1 + values.pick(3)));
    for (Step& s : steps) {
        s.draw = values.pick(static_cast<int>(std::size(kDraws)));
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

Step step(const char* draw, int type, std::vector<std::pair<int, std::string>> edits, int mask = 1) {
    Step s;
    s.regionMask = mask;
    while (std::string(kDraws[s.draw].name) != draw) ++s.draw;
    s.spiralType = type;
    s.edits = std::move(edits);
    return s;
}

TEST(DrawProperty, AdversarialPanels) {
    const std::vector<std::vector<Step>> cases = {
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
        {step("phi", 0, {{37, "0"}, {2, "7"}}, 2)},
        {step("phi", 0, {{37, "0"}, {7, "-1"}})},  // the logarithm's fault comes first
        {step("phi", 0, {{37, "-1"}, {2, "-12"}})},
        {step("phi", 0, {{37, "300"}, {2, "700"}, {31, "300"}, {36, "-1"}})},
        {step("phi", 0, {{37, "1073741824"}}), step("phi", 0, {{37, "-2147483648"}})},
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
        const std::string failure = compare(steps);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

// Both engines name the field a draw could not read and the grid point whose
// fault stopped it; a fault in deriving the parameters has no point.
TEST(DrawProperty, ErrorsSayWhereTheDrawStopped) {
    const std::pair<Step, std::string> cases[] = {
        {step("k", 0, {{16, "bad"}}), " in Edit16"},
        {step("k", 1, {{1, "0"}}), " at (0, 0)"},
        {step("p", 0, {{5, "0"}}), ""},
        {step("phi", 0, {{37, "0"}}), " at (0, 0)"},
        {step("phi", 0, {{37, "0"}, {2, "7"}}, 2), " at (0, 256)"},  // met in the pass, not before it
    };
    for (const auto& [s, where] : cases) {
        for (const bool fast : {true, false}) {
            Session session;
            EXPECT_NE(session.run(s, fast), "") << where;
            EXPECT_EQ(session.where, where) << (fast ? "fast" : "point by point");
        }
    }
}

TEST(DrawProperty, RandomPanels) {
    const int count = environmentNumber("KESTRUNE_PROPERTY_CASES", 30);
    const auto seed = static_cast<std::uint32_t>(environmentNumber("KESTRUNE_PROPERTY_SEED", 1));
    for (int i = 0; i < count; ++i) {
        const std::vector<Step> steps = randomSteps(seed + static_cast<std::uint32_t>(i));
        const std::string failure = compare(steps);
        ASSERT_TRUE(failure.empty()) << "seed " << seed + static_cast<std::uint32_t>(i) << ", " << failure;
    }
}

}  // namespace
}  // namespace kestrune
