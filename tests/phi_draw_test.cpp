#include "render/draws/phi_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "field_texts.h"
#include "panel/field_table.h"
#include "panel/panel.h"
#include "render/draws/draws.h"
#include "render/draws/k_draw.h"
#include "render/draws/p_draw.h"
#include "render/draws/phi_rules.h"
#include "render/fastpath/fast_sine.h"
#include "render/grid/polar_grid.h"
#include "render/numeric/numeric.h"
#include "render/pass/captured.h"
#include "throw_message.h"

namespace kestrune {
namespace {

struct PhiRun : DrawRun {
    PhiRun() : DrawRun(&phiDraw) {}
    PhiParams prepare() {
        Drawing d = drawing();
        return phiParameters(d);
    }
};

// A background no gray level can produce, so a written pixel always stands out.
void markBackground(PhiRun& run) {
    run.set(field::bg_red, "1");
    run.set(field::bg_green, "2");
    run.set(field::bg_blue, "3");
}
const std::uint32_t kMarked = Surface::shown(0x030201);

Fault faultOf(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        return currentFault();
    }
    return Fault::None;
}

// ---- Preparation: reads, fill, derivation, write-back ----

// Records every field access, tagged with the surface's state at that moment:
// '-' no surface yet, 'w' white, 'f' filled.
class TracingPanel : public MemoryPanel {
public:
    explicit TracingPanel(const Picture& picture) : picture_(picture) {}
    std::string text(int n) const override {
        note('R', n);
        return MemoryPanel::text(n);
    }
    void setText(int n, const std::string& text) override {
        note('W', n);
        MemoryPanel::setText(n, text);
    }
    mutable std::vector<std::string> trace;

private:
    void note(char kind, int n) const {
        const Surface* s = picture_.surface();
        const char state = !s ? '-' : s->pixel(0, 0) == Surface::shown(kWhite) ? 'w' : 'f';
        trace.push_back(std::string{state, kind} + std::to_string(n));
    }
    const Picture& picture_;
};

TEST(PhiDraw, PanelAccessOrderWithInitialPanel) {
    Picture picture;
    TracingPanel panel(picture);
    Drawing drawing{panel, picture};
    phiDraw(drawing);
    std::vector<std::string> expected = {"-R17", "-R18", "wR2", "wR6", "wR1", "wR7", "wR4", "wR9"};
    for (int n = 11; n <= 16; ++n) expected.push_back("wR" + std::to_string(n));
    for (int n = 19; n <= 37; ++n) expected.push_back("wR" + std::to_string(n));
    // φ2 is 90: n2 written as 0, and Edit8 read again for k2.
    for (const char* s : {"fW6", "fR3", "fR8", "fW3", "fR8", "fW5", "fW10"}) expected.push_back(s);
    EXPECT_EQ(panel.trace, expected);
    EXPECT_TRUE(picture.surface()->penClear());
}

TEST(PhiDraw, InitialPanel) {
    PhiRun run;
    run.draw();
    expectTexts(run.panel, {{field::n2, "0"},
                            {field::k1, "100"},
                            {field::k2, "100"},
                            {field::p1, "53"},
                            {field::p2, "53"},
                            {field::n1, "8"}});

    PhiRun again;
    const PhiParams params = again.prepare();
    EXPECT_EQ(params.g1.k, 0.1);
    EXPECT_EQ(params.g2.k, 0.1);
    EXPECT_EQ(params.g1.n, 8);
    EXPECT_EQ(params.g2.n, 0);
    EXPECT_TRUE(params.phi1Zero);

    const Surface& s = *run.picture.surface();
    EXPECT_TRUE(s.is24Bit());
    EXPECT_EQ(s.brush(), gray(150));
    EXPECT_EQ(run.at(0, 0), Surface::shown(gray(150)));  // outside the disc of radius 230
    EXPECT_EQ(run.at(256, 256), Surface::shown(0));      // the centre, inside it
    // σ = 0 on the ray θ = 0 and straight down; q = Round(500.5) = 500 where
    // r = a2, so region 1 and its left border; at r = 20, q = 803: region 2.
    EXPECT_EQ(run.at(266, 256), Surface::shown(gray(20)));
    EXPECT_EQ(run.at(256, 266), Surface::shown(gray(20)));
    EXPECT_EQ(run.at(276, 256), Surface::shown(gray(255)));

    ASSERT_EQ(run.progress.size(), 514u);
    for (std::size_t x = 0; x <= 512; ++x) ASSERT_EQ(run.progress[x], static_cast<int>(x));
    EXPECT_EQ(run.progress.back(), 0);
}

TEST(PhiDraw, DerivationTableForBothGratings) {
    const struct {
        int phi, n;
        double k;      // NaN: k begins with the digits of kNear
        double kNear;  // those digits, plus 5 in the next place
        const char *kText, *pText, *nText;
        int nUsed;
    } cases[] = {
        {0, 8, 0.1, 0, "100", "53", "8", 8},
        {10, 8, NAN, 0.7089105, "709", "1", "8", 8},
        {45, 8, 0.125, 0, "125", "46", "8", 8},
        {-45, 8, -0.125, 0, "-125", "219", "8", 8},
        {80, 8, NAN, 0.0220405, "22", "87", "8", 8},
        {90, 8, 1, 0, "1000", "0", "0", 0},    // k field not written
        {-90, 5, 1, 0, "1000", "0", "0", 0},   // as 90
        {270, 8, NAN, 0, "0", "100", "8", 8},  // through the tangent
        {0, 0, 0.1, 0, "100", "53", "0", 12},  // the field keeps 0, the loop uses 12
        {45, 0, 1, 0, "1000", "0", "0", 0},    // n = 0: no derivation, no write
    };
    const struct {
        int n, k, phi, p;
    } fields[] = {{field::n1, field::k1, field::phi1, field::p1},
                  {field::n2, field::k2, field::phi2, field::p2}};
    for (int g = 0; g < 2; ++g) {
        const auto& f = fields[g];
        for (const auto& c : cases) {
            PhiRun run;
            run.set(f.phi, std::to_string(c.phi));
            run.set(f.n, std::to_string(c.n));
            run.set(f.k, "1000");
            const PhiParams params = run.prepare();
            const Grating& grating = g == 0 ? params.g1 : params.g2;
            const std::string where = "grating " + std::to_string(g + 1) + " φ " + std::to_string(c.phi);
            if (std::isnan(c.k)) {
                EXPECT_NEAR(grating.k, c.kNear, 5e-7) << where;
            } else {
                EXPECT_EQ(grating.k, c.k) << where;
            }
            EXPECT_EQ(grating.n, c.nUsed) << where;
            SCOPED_TRACE(where);
            expectTexts(run.panel, {{f.k, c.kText}, {f.p, c.pText}, {f.n, c.nText}});
        }
    }
}

TEST(PhiDraw, BackgroundColourWrapsIn32Bits) {
    const struct {
        const char *red, *green, *blue;
        Colour colour;
    } cases[] = {
        {"300", "0", "0", 300},  // red byte 44, green byte 1
        {"0", "256", "-1", 0},   // 256 × 256 − 65536
        {"1", "2", "3", 0x030201},
    };
    for (const auto& c : cases) {
        PhiRun run;
        run.set(field::bg_red, c.red);
        run.set(field::bg_green, c.green);
        run.set(field::bg_blue, c.blue);
        run.prepare();
        EXPECT_EQ(run.picture.surface()->brush(), c.colour);
        EXPECT_TRUE(run.everywhere(Surface::shown(c.colour)));
    }
    EXPECT_EQ(Surface::shown(300), 0xFF2C0100u);
}

TEST(PhiDraw, FirstMalformedFieldInReadOrder) {
    const struct {
        std::vector<int> bad;
        int reported;
        char surface;  // '-' none, 'w' white, 'f' filled (and the ±90 rule applied)
    } cases[] = {
        {{field::gap, field::n1}, field::gap, '-'},
        {{field::gap_lightness}, field::gap_lightness, '-'},
        {{field::colour3_red, field::n1}, field::n1, 'w'},
        {{field::colour3_red}, field::colour3_red, 'w'},
        {{field::w, field::k1}, field::w, 'w'},
        {{field::k1, field::k2}, field::k1, 'f'},
        {{field::k2}, field::k2, 'f'},
    };
    for (const auto& c : cases) {
        PhiRun run;
        run.set(field::phi1, "90");  // φ1 and φ2 both right angles: n1 and n2 written as 0
        for (int n : c.bad) run.set(n, "bad" + std::to_string(n));
        EXPECT_THROW_MESSAGE(run.draw(), EConvertError,
                             "'bad" + std::to_string(c.reported) + "' は整数ではありません");
        const std::string where = "Edit" + std::to_string(c.reported);
        if (c.surface == '-') {
            EXPECT_TRUE(run.picture.empty()) << where;
        } else {
            ASSERT_FALSE(run.picture.empty()) << where;
            EXPECT_TRUE(run.everywhere(Surface::shown(c.surface == 'w' ? kWhite : gray(150)))) << where;
            EXPECT_FALSE(run.picture.surface()->is24Bit());
        }
        const bool rightAngleRule = c.surface == 'f';
        if (std::find(c.bad.begin(), c.bad.end(), field::n1) == c.bad.end()) {
            EXPECT_EQ(run.panel.text(field::n1), rightAngleRule ? "0" : "8") << where;
        }
        SCOPED_TRACE(where);
        expectTexts(run.panel,
                    {{field::n2, rightAngleRule ? "0" : "15"}, {field::p1, "80"}, {field::p2, "80"}});
        EXPECT_TRUE(run.progress.empty());
    }
}

TEST(PhiDraw, DerivationFaults) {
    // φ a nonzero multiple of 180: Tan is about 5e-20, not 0, and k × 1000 leaves 64 bits.
    PhiRun half;
    half.set(field::phi1, "180");
    EXPECT_THROW(half.draw(), EInvalidOp);
    // n2 0: the ±90 rule came first
    expectTexts(half.panel, {{field::k1, "1000"}, {field::n2, "0"}, {field::p1, "80"}});
    EXPECT_TRUE(half.everywhere(Surface::shown(gray(150))));
    EXPECT_FALSE(half.picture.surface()->is24Bit());

    // Grating 1 is complete, its write included, before grating 2 faults.
    PhiRun second;
    second.set(field::phi2, "-360");
    EXPECT_THROW(second.prepare(), EInvalidOp);
    expectTexts(second.panel, {{field::k1, "100"}, {field::k2, "100"}, {field::p1, "80"}});

    // Enough spirals bring k × 1000 back into 64 bits: written with all its digits.
    PhiRun many;
    many.set(field::phi1, "180");
    many.set(field::n1, "2500");
    const PhiParams params = many.prepare();
    EXPECT_GT(params.g1.k, 1e15);
    EXPECT_EQ(many.panel.text(field::k1).size(), 19u);
    EXPECT_EQ(many.panel.text(field::k1), std::to_string(Round(static_cast<Ext>(params.g1.k) * 1000)));
    EXPECT_EQ(many.panel.text(field::p1), "0");

    // The same k negated: p = Exp(2πk) × 100 leaves the extended range.
    PhiRun negative;
    negative.set(field::phi1, "-180");
    negative.set(field::n1, "2500");
    EXPECT_THROW(negative.prepare(), EOverflow);
    EXPECT_EQ(negative.panel.text(field::k1).front(), '-');
    EXPECT_EQ(negative.panel.text(field::p1), "80");
}

// ---- Shading rules at single points ----

GridPoint at(int x, int y) { return polarPoint(x - 256, y - 256); }

// A grating whose sine is s at the point r = 10, θ = 0, (266, 256).
Grating sineAt(double s) { return {1, 10 / std::exp(std::asin(s)), 1.0}; }

TEST(PhiDraw, ColourClassificationThresholds) {
    // Sines that put the level just either side of 63|64, 111|112 and 15|16.
    const double l63 = -0.874, l64 = -0.872, l111 = -0.778, l112 = -0.776, l15 = -0.970, l16 = -0.968;
    const struct {
        double s1, s2;
        Colour colour;
    } cases[] = {
        {l64, l112, kGreen}, {l64, l111, kBlue}, {l64, l16, kBlue},
        {l63, l16, kYellow}, {l63, l15, kGreen}, {l63, l112, kYellow},
    };
    const GridPoint p = at(266, 256);
    ASSERT_EQ(p.r, 10);
    ASSERT_EQ(p.theta, 0);
    for (const auto& c : cases) {
        EXPECT_EQ(classifiedColour(sineAt(c.s1), sineAt(c.s2), p.r, p.theta), c.colour)
            << c.s1 << " " << c.s2;
    }
    EXPECT_EQ(gratingLevel(sineAt(l63), p.r, p.theta, 1000), 63);
    EXPECT_EQ(gratingLevel(sineAt(l64), p.r, p.theta, 1000), 64);
}

TEST(PhiDraw, ArchimedeanSumIsTheRedByte) {
    // r / a = 1: Round((1 + sin 1) / 2 × 127) = 117, and with the minus sign 10.
    const Grating g{8, 10.0, 0.0};
    const GridPoint p = at(266, 256);
    EXPECT_EQ(archimedeanColour(g, g, p.r, p.theta), 127);
    PhiParams params{};
    params.g1 = params.g2 = g;
    params.phi1Zero = true;
    EXPECT_EQ(phiShade(params, SpiralType::Archimedean, p.r, p.theta), 127);  // whatever φ1 is
    params.phi1Zero = false;
    EXPECT_EQ(phiShade(params, SpiralType::Archimedean, p.r, p.theta), 127);
}

TEST(PhiDraw, SawtoothPhase) {
    const double downRight = at(512, 0).theta;  // −π/4: A = 31500
    const struct {
        int n1;
        double theta;
        int sigma;
    } cases[] = {
        {8, 0, 0},               // A 36000, P 4500
        {8, downRight, 0},       // 31500 = 7 × 4500
        {7, downRight, 125},     // P 5143: 642 × 1001 / 5143 = 124.95
        {-7, downRight, -125},   // P −5143: same remainder, negative σ
        {700, downRight, 648},   // P 51: 33 × 1001 / 51 = 647.7
        {8, at(0, 0).theta, 0},  // 5π/4: A 58500 = 13 × 4500
        {7, at(0, 0).theta, 375},
    };
    for (const auto& c : cases) EXPECT_EQ(sawtoothPhase(c.n1, c.theta), c.sigma) << c.n1 << " " << c.theta;
    EXPECT_THROW(sawtoothPhase(72000, 0), EDivByZero);  // P = Round(0.5) = 0
    EXPECT_THROW(sawtoothPhase(-72000, 0), EDivByZero);
    EXPECT_NO_THROW(sawtoothPhase(71999, 0));
}

TEST(PhiDraw, SawtoothLuminanceTable) {
    const SawtoothRegions initial{{100, 155, 20}, {200, 120, 255}, 75};
    const std::vector<std::pair<int, int>> lower = {
        {0, 20},    {10, 37},   {25, 60},   {50, 89},   {75, 100},  {200, 100},  {425, 100}, {450, 107},
        {475, 127}, {490, 144}, {500, 155}, {501, 255}, {511, 244}, {526, 227},  {551, 207}, {575, 200},
        {750, 200}, {926, 200}, {951, 189}, {976, 160}, {991, 137}, {1001, 120},
    };
    for (const auto& [sigma, v] : lower) {
        EXPECT_EQ(sawtoothLuminance(initial, sigma, 500), v) << "σ " << sigma;
        EXPECT_EQ(sawtoothLuminance(initial, sigma, 0), v) << "σ " << sigma;
    }
    // Above 500 the regions trade halves.
    const std::vector<std::pair<int, int>> upper = {
        {0, 255}, {200, 200}, {500, 120}, {501, 20}, {750, 100}, {1001, 155},
    };
    for (const auto& [sigma, v] : upper) {
        EXPECT_EQ(sawtoothLuminance(initial, sigma, 501), v) << "σ " << sigma;
        EXPECT_EQ(sawtoothLuminance(initial, sigma, 1001), v) << "σ " << sigma;
    }
}

TEST(PhiDraw, SawtoothOverlappingZonesAndOddLevels) {
    // w = 300: both zones cover σ 200 … 300; the left border decides there.
    const SawtoothRegions wide{{100, 155, 20}, {200, 120, 255}, 300};
    const int sigma = 250;
    const int left = 100 + static_cast<int>(std::lround((1 - std::sin(250 * M_PI / 600)) * -80));
    EXPECT_EQ(sawtoothLuminance(wide, sigma, 0), left);
    EXPECT_EQ(sawtoothLuminance(wide, 500, 0), 155);
    EXPECT_EQ(sawtoothLuminance(wide, 0, 0), 20);
    EXPECT_EQ(sawtoothLuminance(wide, 751, 0),
              200 + static_cast<int>(std::lround((1 - std::sin(250 * M_PI / 600)) * 55)));
    // A negative width leaves no border zones for positive σ.
    const SawtoothRegions none{{100, 155, 20}, {200, 120, 255}, -1};
    EXPECT_EQ(sawtoothLuminance(none, 0, 0), 100);
    EXPECT_EQ(sawtoothLuminance(none, 1001, 0), 200);
    // Levels are not clamped: the gray carries into the next byte.
    const SawtoothRegions bright{{300, 300, 300}, {200, 120, 255}, 75};
    EXPECT_EQ(sawtoothLuminance(bright, 250, 0), 300);
}

TEST(PhiDraw, PointFaultsByRule) {
    PhiParams base{};
    base.g1 = {8, 10.0, 0.125};
    base.g2 = {15, 10.0, 0.1};
    base.regions = {{100, 155, 20}, {200, 120, 255}, 75};
    enum Rule { Classify, Archimedes, Sawtooth };
    const struct {
        const char* what;
        Rule rule;
        std::function<void(PhiParams&)> change;
        Fault fault;
    } cases[] = {
        // clang-format off
        {"a1 0", Classify, [](PhiParams& p) { p.g1.a = 0; }, Fault::ZeroDivide},
        {"a2 0", Classify, [](PhiParams& p) { p.g2.a = 0; }, Fault::ZeroDivide},
        {"a1 < 0", Classify, [](PhiParams& p) { p.g1.a = -10; }, Fault::InvalidOp},
        {"a2 < 0", Classify, [](PhiParams& p) { p.g2.a = -10; }, Fault::InvalidOp},
        {"k1 0", Classify, [](PhiParams& p) { p.g1.k = 0; }, Fault::ZeroDivide},
        {"k2 0", Classify, [](PhiParams& p) { p.g2.k = 0; }, Fault::ZeroDivide},
        {"a1 < 0 before k1 0", Classify, [](PhiParams& p) { p.g1 = {8, -10, 0}; }, Fault::InvalidOp},
        {"a1 0", Archimedes, [](PhiParams& p) { p.g1.a = 0; }, Fault::ZeroDivide},
        {"a2 0", Archimedes, [](PhiParams& p) { p.g2.a = 0; }, Fault::ZeroDivide},
        {"a < 0, k 0", Archimedes, [](PhiParams& p) { p.g1 = p.g2 = {8, -10, 0}; }, Fault::None},
        {"a1 0, k1 0", Sawtooth, [](PhiParams& p) { p.g1 = {8, 0, 0}; }, Fault::None},
        {"a2 0", Sawtooth, [](PhiParams& p) { p.g2.a = 0; }, Fault::ZeroDivide},
        {"a2 < 0", Sawtooth, [](PhiParams& p) { p.g2.a = -10; }, Fault::InvalidOp},
        {"k2 0", Sawtooth, [](PhiParams& p) { p.g2.k = 0; }, Fault::ZeroDivide},
        // clang-format on
        {"n1 72000", Sawtooth, [](PhiParams& p) { p.g1.n = 72000; }, Fault::DivByZero},
        {"w 0, σ 0", Sawtooth, [](PhiParams& p) { p.regions.width = 0; }, Fault::InvalidOp},
        {"w 0, σ 375", Sawtooth, [](PhiParams& p) { p.regions.width = 0, p.g1.n = 7; }, Fault::None},
        {"w 0, σ < 0", Sawtooth, [](PhiParams& p) { p.regions.width = 0, p.g1.n = -7; }, Fault::ZeroDivide},
    };
    const GridPoint p = at(0, 0);
    for (const auto& c : cases) {
        PhiParams params = base;
        params.phi1Zero = c.rule == Sawtooth;
        c.change(params);
        const SpiralType type = c.rule == Archimedes ? SpiralType::Archimedean : SpiralType::Bernoulli;
        EXPECT_EQ(faultOf([&] { phiShade(params, type, p.r, p.theta); }), c.fault) << c.what;
    }
}

// ---- The pass: masks, what a rule can paint, stopping mid-picture ----

TEST(PhiDraw, MaskAdmitsByRoundedDistance) {
    const PhiMask mask{160, 240, 230};
    const auto sq = [](int r) { return std::int64_t{r} * r; };
    const struct {
        int regionMask;
        std::int64_t squares;
        bool admitted;
    } cases[] = {
        // clang-format off
        {1, 0, true},           {1, 52670, true},        {1, 52671, false},  // R 229 | 230
        {0, 0, false},          {0, 53130, false},       {0, 53131, true},   // R 230 | 231
        {2, sq(160) + 160, false}, {2, sq(160) + 161, true},                    // R 160 | 161
        {2, sq(239) + 239, true},  {2, sq(239) + 240, false},                   // R 239 | 240
        // clang-format on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(phiMaskAdmits(mask, RegionMask{c.regionMask}, c.squares), c.admitted)
            << c.regionMask << " " << c.squares;
    }
    EXPECT_TRUE(phiMaskAdmits({-1, 1, 0}, RegionMask::Annulus, 0));  // only R = 0
    EXPECT_FALSE(phiMaskAdmits({-1, 1, 0}, RegionMask::Annulus, 1));
    EXPECT_FALSE(phiMaskAdmits({160, 240, 0}, RegionMask::InsideRadius, 0));
    EXPECT_TRUE(phiMaskAdmits({160, 240, -1}, RegionMask::OutsideRadius, 0));
    // A mask none of the three (only the binding can pass one) writes no point.
    EXPECT_FALSE(phiMaskAdmits({-1, 1000, 1000}, RegionMask{3}, 1));
    EXPECT_FALSE(phiMaskAdmits({-1, 1000, 1000}, RegionMask{-1}, 1));
}

TEST(PhiDraw, MaskedPictures) {
    const struct {
        int regionMask;
        const char *inner, *outer, *radius;
        std::function<bool(int)> written;  // by the squared distance
    } cases[] = {
        {1, "160", "240", "230", [](int s) { return s <= 52670; }},  // the disc R ≤ 229
        {0, "160", "240", "230", [](int s) { return s >= 53131; }},  // R ≥ 231
        {2, "160", "240", "230", [](int s) { return s >= 25761 && s <= 57360; }},
        {2, "240", "160", "230", [](int) { return false; }},
        {2, "200", "200", "230", [](int) { return false; }},
    };
    for (const auto& c : cases) {
        PhiRun run;
        markBackground(run);
        run.regionMask = c.regionMask;
        run.set(field::annulus1, c.inner);
        run.set(field::annulus2, c.outer);
        run.set(field::radius, c.radius);
        run.draw();
        int mismatches = 0;
        for (int x = 0; x < 512; ++x) {
            for (int y = 0; y < 512; ++y) {
                const int s = (x - 256) * (x - 256) + (y - 256) * (y - 256);
                mismatches += (run.at(x, y) != kMarked) != c.written(s);
            }
        }
        EXPECT_EQ(mismatches, 0) << "mask " << c.regionMask << " " << c.inner << " " << c.outer;
        // The centre is black where it is written.
        EXPECT_EQ(run.at(256, 256), c.written(0) ? Surface::shown(0) : kMarked);
        EXPECT_EQ(run.progress.back(), 0);
    }
}

TEST(PhiDraw, ArchimedesGivesOnlyRedShades) {
    for (const char* phi1 : {"0", "30"}) {
        PhiRun run;
        run.spiralType = 1;
        run.regionMask = 0;
        run.set(field::radius, "-1");  // every point written
        run.set(field::phi1, phi1);
        run.draw();
        std::set<std::uint32_t> reds;
        for (int i = 0; i < 512 * 512; ++i) {
            const std::uint32_t shown = run.picture.surface()->bits()[i];
            ASSERT_EQ(shown & 0x00FFFFu, 0u) << "φ1 " << phi1;  // green and blue bytes
            reds.insert(shown >> 16 & 0xFF);
        }
        EXPECT_LE(*reds.rbegin(), 254u);
        EXPECT_GT(reds.size(), 200u);
        EXPECT_EQ(run.at(256, 256), Surface::shown(0));
    }
}

TEST(PhiDraw, ColourClassificationGivesOnlyItsColours) {
    PhiRun run;
    run.regionMask = 0;
    run.set(field::radius, "-1");
    run.set(field::phi1, "30");
    run.draw();
    std::set<std::uint32_t> seen;
    for (int x = 0; x < 512; ++x)
        for (int y = 0; y < 512; ++y)
            if (x != 256 || y != 256) seen.insert(run.at(x, y));
    const std::set<std::uint32_t> three = {Surface::shown(kGreen), Surface::shown(kBlue),
                                           Surface::shown(kYellow)};
    EXPECT_EQ(seen, three);
    EXPECT_EQ(run.at(256, 256), Surface::shown(0));
}

// The first point in walk order whose shading faults.
std::optional<std::pair<int, int>> firstFault(const PhiParams& params, int spiralType) {
    for (int x = 0; x <= 512; ++x) {
        for (int y = 0; y <= 512; ++y) {
            const GridPoint p = at(x, y);
            if (p.r != 0 &&
                faultOf([&] { phiShade(params, SpiralType{spiralType}, p.r, p.theta); }) != Fault::None) {
                return std::make_pair(x, y);
            }
        }
    }
    return std::nullopt;
}

TEST(PhiDraw, ZeroBorderWidthStopsMidPicture) {
    const auto zeroWidth = [](PhiRun& r) {
        r.set(field::w, "0");
        r.set(field::n1, "31");  // the first point on a period's edge is in column 2
        r.regionMask = 0;
        r.set(field::radius, "-1");  // every point written
        markBackground(r);
    };
    PhiRun run, probe;
    zeroWidth(run);
    zeroWidth(probe);
    const PhiParams params = probe.prepare();
    const auto fault = firstFault(params, 0);
    ASSERT_TRUE(fault);
    const auto [fx, fy] = *fault;
    ASSERT_GT(fx, 0);
    ASSERT_LT(fx, 512);
    const std::int32_t sigma = sawtoothPhase(31, at(fx, fy).theta);
    EXPECT_TRUE(sigma == 0 || sigma == 500 || sigma == 1001) << sigma;

    EXPECT_THROW(run.draw(), EInvalidOp);
    int wrong = 0;
    for (int x = 0; x < 512; ++x) {
        for (int y = 0; y < 512; ++y) {
            const bool before = x < fx || (x == fx && y < fy);
            const GridPoint p = at(x, y);
            const std::uint32_t expected =
                !before
                    ? kMarked
                    : Surface::shown(p.r == 0 ? 0 : phiShade(params, SpiralType::Bernoulli, p.r, p.theta));
            wrong += run.at(x, y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(run.picture.progress(), fx - 1);
    EXPECT_EQ(static_cast<int>(run.progress.size()), fx);
    EXPECT_FALSE(run.picture.surface()->is24Bit());
    EXPECT_EQ(run.panel.text(field::k1), "100");  // the preparation's writes stay

    // A point the mask leaves out still stops the draw: only the centre is admitted here.
    PhiRun masked;
    zeroWidth(masked);
    masked.regionMask = 1;
    masked.set(field::radius, "1");
    EXPECT_THROW(masked.draw(), EInvalidOp);
    EXPECT_EQ(masked.picture.progress(), fx - 1);
    EXPECT_EQ(masked.at(256, 256), fx > 256 ? Surface::shown(0) : kMarked);
}

TEST(PhiDraw, FaultInFirstColumnKeepsEarlierProgress) {
    // With n1 = 8 the very first point lies on a period's edge.
    PhiRun run;
    run.draw();
    run.progress.clear();
    run.picture.setProgress(77);
    run.set(field::w, "0");
    run.set(field::phi1, "0");
    run.set(field::bg_red, "9");
    EXPECT_THROW(run.draw(), EInvalidOp);
    EXPECT_EQ(run.picture.progress(), 77);
    EXPECT_TRUE(run.everywhere(Surface::shown(0x969609)));
    EXPECT_TRUE(run.picture.surface()->is24Bit());  // left so by the first draw
}

// Selections the window cannot give (the Python binding passes any int):
// the k- and p-based draws read every spiral type but 0 as Archimedean, the
// phi-based draw every one but 1 as Bernoulli's, and a region mask beyond
// the three lets the phi-based draw write no point. Alike at 512 and at
// other sizes and sample counts, on the x87 and on the fast path.
TEST(Selections, ValuesBeyondTheWindowsKeepTheirReading) {
    const Sampling samplings[] = {
        {}, {128, 2, Averaging::Linear, 8}, {100, 3, Averaging::Encoded, 8}, {300, 1, Averaging::Linear, 8}};
    struct Reading {
        const char* draw;
        int as;  // the spiral type an odd one reads as
    };
    const Reading readings[] = {{"k", 1}, {"p", 1}, {"phi", 0}};
    const auto pixelsOf = [](const char* draw, const Sampling& sampling, int type, int mask) {
        MemoryPanel panel;
        Picture picture(sampling);
        Drawing drawing{panel, picture, SpiralType{type}, RegionMask{mask}};
        drawNamed(draw)->run(drawing);
        const Surface& surface = *picture.surface();
        const auto side = static_cast<std::size_t>(surface.side());
        return std::vector<std::uint32_t>(surface.bits(), surface.bits() + side * side);
    };
    for (const fastsine::Path path : {fastsine::Path::X87, fastsine::bestPath()}) {
        fastsine::usePath(path);
        for (const Sampling& sampling : samplings) {
            const std::string where = "path " + std::to_string(static_cast<int>(path)) + ", size " +
                                      std::to_string(sampling.size) + " × " +
                                      std::to_string(sampling.supersample);
            for (const Reading& reading : readings) {
                const std::vector<std::uint32_t> expected = pixelsOf(reading.draw, sampling, reading.as, 1);
                for (const int odd : {2, -1})
                    EXPECT_EQ(pixelsOf(reading.draw, sampling, odd, 1), expected)
                        << reading.draw << " " << odd << ", " << where;
            }
            const auto side = static_cast<std::size_t>(sampling.size);
            const std::vector<std::uint32_t> background(side * side, Surface::shown(gray(150)));
            for (const int mask : {3, -1})
                EXPECT_EQ(pixelsOf("phi", sampling, 0, mask), background) << "mask " << mask << ", " << where;
        }
    }
    fastsine::usePath(fastsine::bestPath());
}

TEST(PhiDraw, DrawsReadWhatTheOtherWrote) {
    // The k-based draw writes φ1 7 and φ2 34; the phi-based draw derives k from them.
    PhiRun run;
    Drawing d = run.drawing();
    kDraw(d);
    ASSERT_EQ(run.panel.text(field::phi1), "7");
    ASSERT_EQ(run.panel.text(field::phi2), "34");
    run.draw();
    expectTexts(run.panel, {
                               {field::k1, "1018"},  // 1 / (tan 7° × 8) = 1.0180
                               {field::k2, "99"},    // 1 / (tan 34° × 15) = 0.0988
                               {field::p1, "0"},
                               {field::p2, "54"},
                           });

    // The phi-based draw writes k1 100 and n2 0; the k-based draw reads them.
    PhiRun back;
    back.draw();
    Drawing d2 = back.drawing();
    kDraw(d2);
    expectTexts(back.panel, {
                                {field::phi1, "51"},  // arctan(1 / (8 × 0.1)) = 51.3°
                                {field::phi2, "90"},  // n2 × k2 = 0
                                {field::p1, "53"},
                            });
}

}  // namespace
}  // namespace kestrune
