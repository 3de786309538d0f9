/*
 * Pins down the arithmetic that the figures are computed with, at the edges where a plain C++
 * expression could give another result. Rounding and remainders come first, then the exceptions
 * that failing operations raise and the families those belong to. The transcendental functions,
 * the polar coordinates of grid points and the packing of grays into colours follow. Many
 * expectations are exact, down to the bits of a double, because a difference in the last place can
 * move a pixel by one gray level.
 */
#include "render/numeric/numeric.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <type_traits>

#include "picture/picture_file.h"
#include "render/grid/polar_grid.h"
#include "render/numeric/faults.h"
#include "render/surface/surface.h"
#include "throw_message.h"

namespace kestrune {
namespace {

TEST(Round, TiesToEvenAnd64Bit) {
    // A tie goes to the even neighbour: 62.5 falls to 62 while 63.5 rises to 64.
    const std::pair<Ext, std::int64_t> cases[] = {
        {62.5L, 62}, {63.5L, 64}, {127.5L, 128}, {2.5L, 2},
        {-0.5L, 0},  {-1.5L, -2}, {0.49L, 0},    {1e18L, 1000000000000000000}};
    for (const auto& [v, r] : cases) EXPECT_EQ(Round(v), r) << static_cast<double>(v);
    // 2^31 fits the 64-bit result; low32 then keeps the lower half, 0x80000000, which reads as the
    // least 32-bit integer.
    EXPECT_EQ(low32(Round(2147483648.0L)), INT32_MIN);
    // The range is -2^63 up to but not including 2^63. Its lower end is a valid result, and one
    // step beyond either end raises instead of wrapping.
    EXPECT_EQ(Round(-0x1p63L), INT64_MIN);
    EXPECT_THROW(Round(1e19L), EInvalidOp);
    EXPECT_THROW(Round(0x1p63L), EInvalidOp);
    EXPECT_THROW(Round(-0x1p63L - 1), EInvalidOp);
}

TEST(Round, SameAsTheLibrarysNearestIntegerEverywhereInRange) {
    std::mt19937_64 random(7);
    // Odd turns give quarters from -1000 to 1000, ties included. Even turns scale a fraction below
    // 1 by a power from 2^-62 to 2^63, so no value leaves Round's range. The fixed seed repeats
    // the same values on each run.
    for (int i = 0; i < 100000; ++i) {
        // Halves and quarters around small integers, and values of every magnitude.
        const Ext v =
            i % 2 ? static_cast<Ext>(static_cast<std::int64_t>(random() % 8001) - 4000) / 4
                  : std::ldexp(static_cast<Ext>(random()) / 0x1p64L, static_cast<int>(random() % 126) - 62) *
                        (random() % 2 ? 1 : -1);
        EXPECT_EQ(Round(v), static_cast<std::int64_t>(std::nearbyint(v))) << static_cast<double>(v);
    }
    // Ext must hold 2^63 - 1 exactly: as a double it would become 2^63, which Round refuses.
    EXPECT_EQ(Round(0x1p63L - 1), INT64_MAX);
}

TEST(Remainder, Truncating) {
    EXPECT_EQ(mod64(7, 3), 1);
    EXPECT_EQ(mod64(-7, 3), -1);
    EXPECT_EQ(mod64(7, -3), 1);
    // The sign follows the dividend. This pair needs care of its own, since the quotient 2^63 does
    // not fit and the plain % operator is undefined for it.
    EXPECT_EQ(mod64(INT64_MIN, -1), 0);
    EXPECT_THROW(mod64(5, 0), EDivByZero);
}

TEST(Faults, KindsAndMessages) {
    EXPECT_THROW_MESSAGE(Ln(0), EZeroDivide, "0 による浮動小数点数除算");
    EXPECT_THROW_MESSAGE(Ln(-1), EInvalidOp, "不正な浮動小数点数演算命令");
    // e^12000 is beyond even the extended range, which ends near e^11356.
    EXPECT_THROW_MESSAGE(Exp(12000), EOverflow, "浮動小数点数のオーバーフロー");
    EXPECT_THROW_MESSAGE(mod64(1, 0), EDivByZero, "ゼロによる除算");
    EXPECT_THROW(Div(1, 0), EZeroDivide);
    EXPECT_THROW(Div(0, 0), EInvalidOp);
    // 1e309 is an ordinary Ext; only narrowing it to a double, whose largest value is about
    // 1.8e308, overflows.
    EXPECT_THROW(toDouble(1e309L), EOverflow);
}

// A handler that catches a family catches each of its kinds.
static_assert(std::is_base_of_v<EMathError, EInvalidOp>);
static_assert(std::is_base_of_v<EMathError, EZeroDivide>);
static_assert(std::is_base_of_v<EMathError, EOverflow>);
static_assert(std::is_base_of_v<Exception, EMathError>);
static_assert(std::is_base_of_v<EIntError, EDivByZero>);
static_assert(std::is_base_of_v<Exception, EIntError>);
static_assert(std::is_base_of_v<Exception, EConvertError>);
static_assert(std::is_base_of_v<FileError, EFCreateError>);
static_assert(std::is_base_of_v<FileError, EWriteError>);
static_assert(std::is_base_of_v<Exception, FileError>);
// Dividing by zero raises unrelated kinds for integers and for floating point, so a handler for
// one family does not catch the other.
static_assert(!std::is_base_of_v<EMathError, EDivByZero> && !std::is_base_of_v<EIntError, EZeroDivide>);

TEST(Transcendentals, AgreeWithTheLibraryWhereItIsExact) {
    EXPECT_EQ(Ln(1), 0);
    EXPECT_EQ(Exp(0), 1);
    EXPECT_EQ(Sin(0), 0);
    EXPECT_EQ(Exp(-20000), 0);  // underflow passes silently
    EXPECT_NEAR(static_cast<double>(Exp(1)), std::exp(1.0), 1e-15);
    EXPECT_NEAR(static_cast<double>(Ln(10)), std::log(10.0), 1e-15);
    EXPECT_NEAR(static_cast<double>(Tan(kPi / 4)), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(Sin(1)), std::sin(1.0), 1e-15);
}

TEST(Transcendentals, SineOutOfReachIsZero) {
    // From 2^63 on, in either direction, the sine is 0 with no exception; 2^62 is still computed.
    EXPECT_EQ(Sin(0x1p63L), 0);
    EXPECT_EQ(Sin(-0x1p64L), 0);
    EXPECT_NE(Sin(0x1p62L), 0);
}

TEST(PolarGrid, WorkedAngles) {
    const Ext pi = kPi;
    struct Case {
        int t, u;
        double theta;
    } cases[] = {
        {1, 0, 0.0},
        {-1, 0, static_cast<double>(pi)},
        {0, 1, kHalfPi},
        {0, -1, kThreeHalfPi},
        {256, 256, static_cast<double>(pi / 4)},
        {-256, 256, static_cast<double>(ArcTan(-1) + pi)},
        {-256, -256, static_cast<double>(ArcTan(1) + pi)},
        {256, -256, static_cast<double>(-pi / 4)},
    };
    // Angles run from -π/2 up to 3π/2: ArcTan(u / t) to the right of the centre, the same plus π
    // to its left, and fixed values on the column t = 0. They are compared exactly, as doubles.
    for (const Case& c : cases) EXPECT_EQ(polarPoint(c.t, c.u).theta, c.theta) << c.t << "," << c.u;
    EXPECT_NEAR(polarPoint(-256, 256).theta, 3 * M_PI / 4, 1e-15);
    EXPECT_NEAR(polarPoint(-256, -256).theta, 5 * M_PI / 4, 1e-15);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kHalfPi), 0x3FF921FB54442D18u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kThreeHalfPi), 0x4012D97C7F3321D2u);
    EXPECT_EQ(polarPoint(0, 0).r, 0);
    EXPECT_EQ(polarPoint(3, 4).r, 5);
}

TEST(PolarGrid, IntegerDistanceTests) {
    // Squared distances are compared with a limit that is not squared, and equality counts as
    // neither below nor above. A negative limit needs its sign looked at: squaring -1 would make
    // distance 0 seem not above it.
    EXPECT_TRUE(distanceBelow(229 * 229, 230));
    EXPECT_FALSE(distanceBelow(230 * 230, 230));
    EXPECT_FALSE(distanceBelow(0, 0));
    EXPECT_TRUE(distanceAbove(0, -1));
    EXPECT_FALSE(distanceAbove(160 * 160, 160));
    EXPECT_TRUE(distanceAbove(160 * 160 + 1, 160));
    // 229.5² is 52670.25, so 52670 rounds down and 52671 up. No whole number of squares can land
    // on a tie.
    EXPECT_EQ(roundedDistance(229 * 229 + 229), 229);  // just below 229.5
    EXPECT_EQ(roundedDistance(229 * 229 + 230), 230);
}

TEST(Colour, GrayPackingWrapsWithoutClamping) {
    EXPECT_EQ(gray(255), 0x00FFFFFF);
    // The gray is multiplied by 0x10101, so above 255 it carries into the next byte: 300 × 65793 =
    // 0x012D2D2C. Showing it swaps the red and blue bytes and sets the top byte to FF.
    EXPECT_EQ(gray(300), 0x012D2D2C);
    EXPECT_EQ(Surface::shown(gray(300)), 0xFF2C2D2Du);
    EXPECT_EQ(Surface::shown(-1), 0xFFFFFFFFu);
    EXPECT_EQ(Surface::shown(65535), 0xFFFFFF00u);  // yellow
    EXPECT_EQ(gray(INT32_MAX), static_cast<Colour>(0x7FFFFFFFu * 65793u));
}

}  // namespace
}  // namespace kestrune
