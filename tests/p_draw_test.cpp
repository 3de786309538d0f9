/*
 * Checks the draw that starts from the ratio p1: it derives k1 and phi1, writes them to the panel,
 * then shades the 501 × 501 pixels around the centre (250, 250). Expected grays come from worked
 * points, from pShade called directly and from a separate formula. The order of the steps matters
 * as much as the pixels, since a fault must leave behind just what the steps before it did. So the
 * tests look at the panel, the picture, the progress and the pixel format after failures too.
 * Every run has its own panel and picture, unless a test draws twice on one to see what carries
 * over.
 */
#include "render/draws/p_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draw_fixture.h"
#include "field_texts.h"
#include "panel/field_table.h"
#include "panel/panel.h"
#include "render/draws/k_draw.h"
#include "render/grid/polar_grid.h"
#include "render/numeric/numeric.h"
#include "throw_message.h"

namespace kestrune {
namespace {

// Ties the shared fixture to pDraw; a test sets the panel's fields and spiralType before it calls
// draw.
struct PRun : DrawRun {
    PRun() : DrawRun(&pDraw) {}
};

TEST(PDraw, DefaultPanelWritesPitchConstantAndAngle) {
    PRun run;
    run.draw();
    // the input p1 stays as typed
    expectTexts(run.panel, {{field::k1, "36"}, {field::phi1, "74"}, {field::p1, "80"}});
    // -ln(80 / 100) / 2π = 0.22314 / 6.28319 = 0.0355144. The panel shows it in thousandths,
    // rounded: 36.
    EXPECT_NEAR(pitchFromRatio(80), 0.0355144, 1e-7);
    EXPECT_TRUE(run.picture.surface()->penClear());
    EXPECT_TRUE(run.picture.surface()->is24Bit());
}

TEST(PDraw, DerivedValuesAcrossRatios) {
    // With p = 80 and n = 8 the product n × k is 0.284, and the arctangent of its reciprocal is
    // 74°. A product of 0 gives 90° instead of a division by zero.
    const struct {
        const char* p;
        const char* n;
        const char* k;
        const char* phi;
    } cases[] = {
        {"1", "8", "733", "10"},
        {"80", "8", "36", "74"},
        {"100", "8", "0", "90"},
        {"200", "8", "-110", "-49"},         // above 100: both negative
        {"150", "-3", "-65", "79"},          // a negative n turns φ back
        {"80", "0", "36", "90"},             // n = 0: the product is 0
        {"2147483647", "8", "-2687", "-3"},  // the far end of the 32-bit range
    };
    for (const auto& c : cases) {
        PRun run;
        run.panel.setText(field::p1, c.p);
        run.panel.setText(field::n1, c.n);
        // Type 1 does not divide by k, so the row with p = 100, where k is 0, can finish its draw.
        run.spiralType = 1;
        run.draw();
        SCOPED_TRACE(std::string("p = ") + c.p + ", n = " + c.n);
        expectTexts(run.panel, {{field::k1, c.k}, {field::phi1, c.phi}});
    }
}

TEST(PDraw, WorkedPointsBothSpiralTypes) {
    const Grating g{8, 10.0, pitchFromRatio(80)};
    const auto shade = [&](int type, int x, int y) {
        // Pixel coordinates become offsets from the centre, with y growing downwards.
        const GridPoint p = polarPoint(x - 250, y - 250);
        return pShade(g, SpiralType{type}, p.r, p.theta);
    };
    // (0 + 1) / 2 × 255 is 127.5, a tie that goes to the even 128. For type 1 the same point has r
    // / a = 1, and (sin 1 + 1) / 2 × 255 = 234.8 gives 235.
    EXPECT_EQ(shade(0, 260, 250), 128);  // r / a = 1, θ = 0: a sine of exactly 0
    EXPECT_EQ(shade(0, 0, 0), 110);
    EXPECT_EQ(shade(0, 250, 260), 127);  // 8 × (π/2 as a double) falls short of 4π
    EXPECT_EQ(shade(1, 260, 250), 235);
    EXPECT_EQ(shade(1, 0, 0), 36);
}

TEST(PDraw, PictureHoldsTheWorkedPointsAndTheCentre) {
    PRun run;
    run.draw();
    EXPECT_EQ(run.at(260, 250), grayPixel(128));
    EXPECT_EQ(run.at(0, 0), grayPixel(110));
    EXPECT_EQ(run.at(250, 260), grayPixel(127));
    // At the centre r is 0, where the spiral has no logarithm to take; the pixel is black for both
    // types.
    EXPECT_EQ(run.at(250, 250), grayPixel(0));
    // The centre column: 3π/2 above the centre, π/2 below.
    const Grating g{8, 10.0, pitchFromRatio(80)};
    EXPECT_EQ(run.at(250, 0), grayPixel(pShade(g, SpiralType::Bernoulli, 250, kThreeHalfPi)));
    EXPECT_EQ(run.at(250, 500), grayPixel(pShade(g, SpiralType::Bernoulli, 250, kHalfPi)));

    PRun archimedes;
    archimedes.spiralType = 1;
    archimedes.draw();
    EXPECT_EQ(archimedes.at(260, 250), grayPixel(235));
    EXPECT_EQ(archimedes.at(0, 0), grayPixel(36));
    EXPECT_EQ(archimedes.at(250, 250), grayPixel(0));
}

// An independent computation of the figure with the library's atan2 and
// logarithm; it may differ by one level where a value lies on a rounding edge.
// An odd n tells the two angles of the centre column apart.
TEST(PDraw, FigureAgreesWithIndependentFormula) {
    for (const auto& [type, n] : {std::pair{0, 8}, std::pair{1, 8}, std::pair{0, 3}, std::pair{1, 3}}) {
        PRun run;
        run.spiralType = type;
        run.panel.setText(field::n1, std::to_string(n));
        run.draw();
        const long double pi = 3.14159265358979323846264338327950288L;
        const long double k = -std::log(0.8L) / (2 * pi);
        int offByOne = 0;
        for (int x = 0; x <= 500; ++x) {
            for (int y = 0; y <= 500; ++y) {
                const long double t = x - 250, u = y - 250;
                const long double r = std::sqrt(t * t + u * u);
                int want = 0;
                if (r > 0) {
                    long double theta = std::atan2(u, t);
                    // atan2 ends its range at ±π. The shift moves the angles to those polarPoint
                    // uses, so the column above the centre gets 3π/2 and not -π/2.
                    if (theta <= -pi / 2) theta += 2 * pi;
                    // The pixel's radial term is ln(r / a) / k for type 0 and r / a for type 1,
                    // with a = 10.
                    const long double radial = type == 0 ? std::log(r / 10) / k : r / 10;
                    want = static_cast<int>(std::lround((std::sin(radial + n * theta) + 1) / 2 * 255));
                }
                const int got = static_cast<int>(run.at(x, y) & 0xFF);
                ASSERT_LE(std::abs(got - want), 1) << type << ", n " << n << ": " << x << "," << y;
                ASSERT_EQ(run.at(x, y), grayPixel(got));
                // A level off by one is tolerated for a pixel but not for the figure: fewer than
                // 50 of its 251001 pixels may differ.
                offByOne += got != want;
            }
        }
        EXPECT_LT(offByOne, 50) << type << ", n " << n;
    }
}

TEST(PDraw, ProgressReachesExactly500ThenZero) {
    PRun run;
    run.draw();
    // One report for each of the columns 0 to 500 and a closing 0: 501 + 1 = 502.
    ASSERT_EQ(run.progress.size(), 502u);
    for (std::size_t x = 0; x <= 500; ++x) ASSERT_EQ(run.progress[x], static_cast<int>(x));
    EXPECT_EQ(run.progress.back(), 0);
}

TEST(PDraw, BandRightAndBottomKeepsWhatWasThere) {
    PRun fresh;
    fresh.draw();
    PRun after;  // a k-based figure first, on the same picture
    {
        Drawing drawing{after.panel, after.picture};
        kDraw(drawing);
    }
    // A copy, because the second draw paints over the same surface.
    const std::vector<std::uint32_t> kFigure(after.picture.surface()->bits(),
                                             after.picture.surface()->bits() + 512 * 512);
    EXPECT_EQ(after.panel.text(field::p1), "0");  // the k-based draw's ratio, which Ln would refuse
    after.panel.setText(field::p1, "80");
    after.draw();
    int repainted = 0;
    for (int x = 0; x < 512; ++x) {
        for (int y = 0; y < 512; ++y) {
            // The draw covers 0 to 500 of a 512-pixel side. In the 11 columns and rows beyond, a
            // fresh picture stays white and a used one keeps the earlier figure.
            if (x > 500 || y > 500) {
                ASSERT_EQ(fresh.at(x, y), Surface::shown(kWhite)) << x << "," << y;
                ASSERT_EQ(after.at(x, y), kFigure[static_cast<std::size_t>(y * 512 + x)]) << x << "," << y;
            } else {
                ASSERT_EQ(after.at(x, y), fresh.at(x, y)) << x << "," << y;
                // Counts the pixels the second draw really changed, so the comparison could not
                // pass on two figures that were alike anyway.
                repainted += after.at(x, y) != kFigure[static_cast<std::size_t>(y * 512 + x)];
            }
        }
    }
    EXPECT_GT(repainted, 100000);
    EXPECT_NE(kFigure[511 * 512 + 511], Surface::shown(kWhite));  // the band shows the k figure
}

TEST(PDraw, NoSpiralsGiveConcentricRings) {
    for (int type : {0, 1}) {
        PRun run;
        run.panel.setText(field::n1, "0");
        run.spiralType = type;
        run.draw();
        EXPECT_EQ(run.panel.text(field::phi1), "90");
        // With n = 0 the angle drops out of the sine, so pixels equally far from the centre must
        // match exactly. The whole-number squared distance is the key, which groups them without
        // rounding; emplace keeps the first pixel of each group for the others to be compared
        // with.
        std::map<int, std::uint32_t> bySquares;
        std::set<std::uint32_t> levels;
        for (int x = 0; x <= 500; ++x) {
            for (int y = 0; y <= 500; ++y) {
                const int squares = (x - 250) * (x - 250) + (y - 250) * (y - 250);
                const auto [it, first] = bySquares.emplace(squares, run.at(x, y));
                ASSERT_EQ(it->second, run.at(x, y)) << type << ": " << x << "," << y;
                levels.insert(run.at(x, y));
            }
        }
        EXPECT_GT(levels.size(), 200u) << type;  // rings, not a flat field
    }
}

TEST(PDraw, MalformedFieldStopsBeforeAnyWrite) {
    // n1 and a1 are read before p1: where two fields are malformed, the message names the one read
    // first, not p1.
    const struct {
        std::vector<int> bad;
        int reported;
    } cases[] = {
        {{field::p1, field::n1}, field::n1},
        {{field::p1, field::a1}, field::a1},
        {{field::p1}, field::p1},
    };
    for (const auto& c : cases) {
        PRun run;
        // Any value the draw would not leave by itself serves; finding 77 again shows that the
        // progress was not touched.
        run.picture.setProgress(77);
        for (int n : c.bad) run.panel.setText(n, "bad" + std::to_string(n));
        EXPECT_THROW_MESSAGE(run.draw(), EConvertError,
                             "'bad" + std::to_string(c.reported) + "' は整数ではありません");
        expectTexts(run.panel, {{field::k1, "1000"}, {field::phi1, "0"}});
        ASSERT_FALSE(run.picture.empty());  // the clear pen came first
        EXPECT_TRUE(run.untouched());
        EXPECT_EQ(run.picture.progress(), 77);
        EXPECT_FALSE(run.picture.surface()->is24Bit());
    }
}

// EXPECT_THROW takes a type, which a table cannot hold, so the rows carry this and the loop picks
// the type.
enum class Kind { ZeroDivide, InvalidOp };

TEST(PDraw, FaultsAndWhatTheyLeave) {
    // The k and phi columns show how far each run came. A fault in the derivation leaves the
    // initial 1000 and 0. A fault in the shading comes after the derived values were written, so
    // they stay.
    const struct {
        const char* p;
        const char* a;
        int type;
        Kind kind;
        const char* k;    // Edit3 after the fault
        const char* phi;  // Edit4 after the fault
    } cases[] = {
        {"0", "10000", 0, Kind::ZeroDivide, "1000", "0"},  // Ln(0) in the derivation
        {"-5", "10000", 1, Kind::InvalidOp, "1000", "0"},  // Ln of a negative ratio
        {"100", "10000", 0, Kind::ZeroDivide, "0", "90"},  // 1 / k with k = 0, at (0, 0)
        {"80", "0", 0, Kind::ZeroDivide, "36", "74"},      // r / a with a = 0
        {"80", "0", 1, Kind::ZeroDivide, "36", "74"},
        {"80", "-10000", 0, Kind::InvalidOp, "36", "74"},  // Ln(r / a) with a < 0
        {"100", "-10000", 0, Kind::InvalidOp, "0", "90"},  // the logarithm faults before 1 / k
    };
    for (const auto& c : cases) {
        PRun run;
        run.picture.setProgress(77);
        run.panel.setText(field::p1, c.p);
        run.panel.setText(field::a1, c.a);
        run.spiralType = c.type;
        if (c.kind == Kind::ZeroDivide) {
            EXPECT_THROW(run.draw(), EZeroDivide) << c.p << " " << c.a << " " << c.type;
        } else {
            EXPECT_THROW(run.draw(), EInvalidOp) << c.p << " " << c.a << " " << c.type;
        }
        expectTexts(run.panel, {{field::k1, c.k}, {field::phi1, c.phi}, {field::p1, c.p}});
        // The shading faults happen at the first pixel, before any is painted or progress
        // reported, and before the switch to 24 bits.
        EXPECT_TRUE(run.untouched());
        EXPECT_EQ(run.picture.progress(), 77);
        EXPECT_FALSE(run.picture.surface()->is24Bit());
    }
}

TEST(PDraw, FullRatioCompletesWithArchimedesAndNegativeScale) {
    // p = 100 gives k = 0, which stops type 0 at 1 / k; type 1 never needs the reciprocal and
    // finishes.
    PRun full;
    full.panel.setText(field::p1, "100");
    full.spiralType = 1;
    full.draw();
    expectTexts(full.panel, {{field::k1, "0"}, {field::phi1, "90"}});
    EXPECT_TRUE(full.picture.surface()->is24Bit());
    EXPECT_EQ(full.progress.back(), 0);

    PRun negative;
    negative.panel.setText(field::a1, "-10000");
    negative.spiralType = 1;
    negative.draw();
    EXPECT_TRUE(negative.picture.surface()->is24Bit());
    // This pixel lies 10 to the left of the centre, so its angle is π and r / a is -1. The pitch
    // is passed as 0 because the Archimedean shade does not use it.
    EXPECT_EQ(negative.at(240, 250),
              grayPixel(pShade({8, -10.0, 0}, SpiralType::Archimedean, 10, static_cast<double>(kPi))));
}

TEST(PDraw, LaterDrawStartsFromTheLeftSurface) {
    PRun run;
    run.draw();
    const std::uint32_t before = run.at(0, 0);
    run.panel.setText(field::p1, "100");
    // The default type 0 with k = 0 faults at the first pixel, so the earlier figure and its
    // 24-bit format are still in place.
    EXPECT_THROW(run.draw(), EZeroDivide);
    EXPECT_EQ(run.at(0, 0), before);
    EXPECT_TRUE(run.picture.surface()->is24Bit());
    run.panel.setText(field::p1, "80");
    run.draw();  // runs normally after the fault
    // The faulted run had left 0 here, so 36 shows that the value was derived anew.
    EXPECT_EQ(run.panel.text(field::k1), "36");
    EXPECT_EQ(run.at(0, 0), grayPixel(110));
}

}  // namespace
}  // namespace kestrune
