/*
 * Runs the k-spiral draw on a 512 by 512 picture through the fixture's run object and checks what
 * a draw leaves behind: derived field texts, pixels, progress and surface state. Expected pixels
 * come either from worked constants or from calling the shading function directly with the same
 * gratings. The failure cases pin the order of effects: some fields are read first, then the
 * derived texts are written, the remaining fields read, and only then are points shaded. What was
 * written before a fault therefore stays.
 */
#include "render/draws/k_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw_fixture.h"
#include "field_texts.h"
#include "panel/field_table.h"
#include "panel/panel.h"
#include "render/grid/polar_grid.h"
#include "render/numeric/numeric.h"
#include "throw_message.h"

namespace kestrune {
namespace {

struct KRun : DrawRun {
    KRun() : DrawRun(&kDraw) {}
};

TEST(KDraw, DefaultPanelWritesDerivedValues) {
    KRun run;
    run.draw();
    // p follows 100 × e^(−2πk): k = 0.1 gives 53.3, shown as 53, and k = 1 gives 0.19, shown as 0.
    expectTexts(run.panel, {{field::phi1, "7"}, {field::phi2, "34"}, {field::p1, "0"}, {field::p2, "53"}});
    EXPECT_TRUE(run.picture.surface()->is24Bit());
    EXPECT_TRUE(run.picture.surface()->penClear());
}

TEST(KDraw, WorkedPointsBothSpiralTypes) {
    const Grating g1{8, 10.0, 1.0}, g2{15, 10.0, 0.1};
    const KLevels levels{1, 2, 3, 4};  // tells the four cases apart
    const auto shade = [&](int type, int x, int y) {
        const GridPoint p = polarPoint(x - 256, y - 256);
        return kShade(g1, g2, levels, SpiralType{type}, p.r, p.theta);
    };
    // A value of 64 counts as light and 63 as dark, so the next two points sit on either side of
    // that threshold.
    EXPECT_EQ(shade(0, 0, 0), 3);      // L1 36 dark, L2 97 light
    EXPECT_EQ(shade(0, 266, 256), 1);  // both sines exactly 0: 64, 64
    EXPECT_EQ(shade(0, 256, 266), 4);  // 8θ falls short of 4π: L1 63
    // Spiral type 1 returns a gray of its own, not one of the four levels.
    EXPECT_EQ(shade(1, 0, 0), 15);
    EXPECT_EQ(shade(1, 266, 256), 127);
}

TEST(KDraw, PictureOfDefaultDraw) {
    KRun run;
    run.draw();
    EXPECT_EQ(run.at(0, 0), grayPixel(150));
    EXPECT_EQ(run.at(266, 256), grayPixel(230));
    // The centre has radius 0 and is painted 0 without being shaded.
    EXPECT_EQ(run.at(256, 256), grayPixel(0));
    // Progress follows the columns of both passes and ends at 0.
    ASSERT_EQ(run.progress.size(), 2u * 514u);
    EXPECT_EQ(run.progress[0], 0);
    EXPECT_EQ(run.progress[512], 512);
    EXPECT_EQ(run.progress[513], 0);
    EXPECT_EQ(run.progress.back(), 0);
}

// Each case spoils a later-read field together with an earlier one, so the message shows which was
// read first. The field number inside the bad text tells them apart.
TEST(KDraw, FirstMalformedFieldInReadOrderIsReported) {
    const struct {
        std::vector<int> bad;
        int reported;
        bool derivedWritten;
    } cases[] = {
        {{field::bg_blue, field::n1}, field::n1, false},
        {{field::k2, field::n2}, field::n2, false},
        {{field::k1, field::a2}, field::a2, false},
        {{field::bg_blue, field::annulus1}, field::annulus1, true},
        {{field::bg_blue, field::radius}, field::radius, true},
        {{field::bg_blue}, field::bg_blue, true},
    };
    for (const auto& c : cases) {
        KRun run;
        for (int n : c.bad) run.panel.setText(n, "bad" + std::to_string(n));
        EXPECT_THROW_MESSAGE(run.draw(), EConvertError,
                             "'bad" + std::to_string(c.reported) + "' は整数ではありません");
        // "0" and "80" are the texts the panel starts with, so they show that nothing derived was
        // written.
        expectTexts(run.panel, {{field::phi1, c.derivedWritten ? "7" : "0"},
                                {field::p2, c.derivedWritten ? "53" : "80"}});
        ASSERT_FALSE(run.picture.empty());  // the clear pen came first
        EXPECT_TRUE(run.untouched());
        EXPECT_FALSE(run.picture.surface()->is24Bit());
    }
}

TEST(KDraw, FaultAtFirstPointLeavesSurfaceAndProgress) {
    const struct {
        int field;
        const char* text;
        int type;
        bool zeroDivide;
    } cases[] = {
        {field::a1, "0", 0, true}, {field::a1, "0", 1, true},   {field::a2, "0", 0, true},
        {field::k1, "0", 0, true}, {field::a1, "-5", 0, false}, {field::a2, "-5", 0, false},
    };
    for (const auto& c : cases) {
        KRun run;
        // A nonzero mark is needed, since a progress report of 0 would not show against 0.
        run.picture.setProgress(77);
        run.panel.setText(c.field, c.text);
        run.spiralType = c.type;
        if (c.zeroDivide) {
            EXPECT_THROW(run.draw(), EZeroDivide);
        } else {
            EXPECT_THROW(run.draw(), EInvalidOp);
        }
        EXPECT_TRUE(run.untouched());
        EXPECT_EQ(run.picture.progress(), 77);
        EXPECT_FALSE(run.picture.surface()->is24Bit());
        EXPECT_NE(run.panel.text(field::phi1), "0");  // derived fields were written first
    }
}

// k = 0 faults in the same draw with spiral type 0, as the cases above show; here e^0 × 100 gives
// 100.
TEST(KDraw, ZeroKCompletesWithArchimedesAndShowsNinetyAndHundred) {
    KRun run;
    run.panel.setText(field::k1, "0");
    run.spiralType = 1;
    run.draw();
    expectTexts(run.panel, {{field::phi1, "90"}, {field::p1, "100"}});
    EXPECT_TRUE(run.picture.surface()->is24Bit());
}

TEST(KDraw, RatioBeyond32BitsAndItsFaults) {
    // From −2687 to −6217 the rounded p leaves 32 bits: the low 32 bits show.
    for (const char* k : {"-2687", "-4000", "-6217"}) {
        KRun run;
        run.panel.setText(field::k1, k);
        run.spiralType = 1;
        run.draw();
        const double k1 = static_cast<double>(std::stold(k) / 1000);  // k is held as a double
        const long double exact = std::exp(-2 * static_cast<long double>(k1) * 3.14159265358979323846L) * 100;
        ASSERT_GT(exact, 2147483647.5L);
        // Exp goes through 2^(v × log2 e), a few units of 10^-18 off the library's expl.
        const auto shown = static_cast<std::uint32_t>(std::stol(run.panel.text(field::p1)));
        const auto wanted = static_cast<std::uint32_t>(std::llround(exact));
        // The unsigned subtraction wraps modulo 2^32, so the signed gap stays small even when the
        // two values lie on either side of a wrap.
        const auto gap = static_cast<std::int32_t>(shown - wanted);
        // Near k = −6.217 the value is about 9.2 × 10^18, which allows a gap of about 38.
        EXPECT_LE(std::abs(gap), exact * 4e-18L + 1) << k << " shows " << run.panel.text(field::p1);
        if (k == std::string("-2687")) {
            EXPECT_EQ(run.panel.text(field::p1).front(), '-');  // low 32 bits, read as signed
        }
    }
    KRun invalid;
    // −6.218 gives about 9.28 × 10^18, past the signed 64-bit limit of 9.22 × 10^18; −6.217 still
    // fits.
    invalid.panel.setText(field::k2, "-6218");
    EXPECT_THROW(invalid.draw(), EInvalidOp);
    // φ2 written before the fault; p1 written, p2 not
    expectTexts(invalid.panel, {{field::phi2, "-1"}, {field::p1, "0"}, {field::p2, "80"}});

    KRun below;
    // The logarithm of the percentage is about 11356.518 here and 11356.524 for −1806714. The
    // 80-bit extended range ends at 11356.523, so this one fails in the conversion to an integer
    // and the next already in the arithmetic.
    below.panel.setText(field::k1, "-1806713");
    EXPECT_THROW(below.draw(), EInvalidOp);
    KRun overflow;
    overflow.panel.setText(field::k1, "-1806714");
    EXPECT_THROW(overflow.draw(), EOverflow);
    EXPECT_EQ(overflow.panel.text(field::p1), "80");
}

TEST(KDraw, SecondPassRepaintsOnlyTheRing) {
    KRun plain, ring;
    plain.draw();
    ring.panel.setText(field::annulus1, "240");
    ring.panel.setText(field::annulus2, "160");
    ring.draw();
    // The ring uses the default gratings with the sign of k reversed.
    const Grating g1{8, 10.0, -1.0}, g2{15, 10.0, -0.1};
    const KLevels levels{230, 150, 150, 150};
    int repainted = 0;
    for (int x = 0; x < 512; ++x) {
        for (int y = 0; y < 512; ++y) {
            // The ring is centred on (250, 250), while the spiral's polar points are taken from
            // (256, 256). Both ring edges are excluded.
            const int d2 = (x - 250) * (x - 250) + (y - 250) * (y - 250);
            if (d2 > 160 * 160 && d2 < 240 * 240) {
                const GridPoint p = polarPoint(x - 256, y - 256);
                const int g = p.r == 0 ? 0 : kShade(g1, g2, levels, SpiralType::Bernoulli, p.r, p.theta);
                ASSERT_EQ(ring.at(x, y), grayPixel(g)) << x << "," << y;
                repainted += ring.at(x, y) != plain.at(x, y);
            } else {
                ASSERT_EQ(ring.at(x, y), plain.at(x, y)) << x << "," << y;
            }
        }
    }
    // Guards against a ring that matches only because both windings give the same picture.
    EXPECT_GT(repainted, 10000);  // the reversed winding shows
}

TEST(KDraw, ArchimedesSecondPassChangesNothing) {
    KRun plain, ring;
    plain.spiralType = ring.spiralType = 1;
    plain.draw();
    ring.panel.setText(field::annulus1, "240");
    ring.panel.setText(field::annulus2, "-1");
    ring.draw();
    // Compares all 262144 pixels, so a ring leaves no trace with spiral type 1.
    EXPECT_TRUE(std::equal(plain.picture.surface()->bits(), plain.picture.surface()->bits() + 512 * 512,
                           ring.picture.surface()->bits()));
}

TEST(KDraw, GrayLevelsOutsideByteRangeAreNotClamped) {
    KRun run;
    // The radius field supplies the first gray level, seen at (266, 256), and bg_green the third,
    // seen in the corner.
    run.panel.setText(field::radius, "300");
    run.panel.setText(field::bg_green, "-1");
    run.draw();
    EXPECT_EQ(run.at(266, 256), 0xFF2C2D2Du);           // 300 × 65793 = 0x012D2D2C
    EXPECT_EQ(run.at(0, 0), Surface::shown(gray(-1)));  // −65793: low bytes FF FE FE
    EXPECT_EQ(Surface::shown(gray(-1)), 0xFFFFFEFEu);
}

TEST(KDraw, LaterDrawStartsFromTheLeftSurface) {
    KRun run;
    run.draw();
    // Faults at the first point, before any pixel of the second figure is painted.
    run.panel.setText(field::a1, "0");
    EXPECT_THROW(run.draw(), EZeroDivide);
    EXPECT_EQ(run.at(0, 0), grayPixel(150));  // the first figure stays
    EXPECT_TRUE(run.picture.surface()->is24Bit());
}

}  // namespace
}  // namespace kestrune
