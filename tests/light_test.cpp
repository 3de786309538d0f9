// The averaging of a pixel's samples: the sRGB tables, the mean's rounding,
// and what it makes of a drawn figure's edges.
#include "render/surface/light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "panel/panel.h"
#include "render/draws/drawing.h"
#include "render/draws/k_draw.h"
#include "render/surface/picture.h"

namespace kestrune::light {
namespace {

// A pixel whose samples all show one byte keeps it, in 8 and 16 bits, by
// either averaging: each decoded byte lies strictly between its boundaries.
TEST(Light, UniformSamplesKeepTheirByte) {
    for (const Averaging averaging : {Averaging::Linear, Averaging::Encoded}) {
        const PixelMean mean(averaging, 16);
        for (std::uint32_t b = 0; b < 256; ++b) {
            Sums sums{};
            for (int i = 0; i < 16; ++i) mean.add(sums, 0xFF000000u | b << 16 | b << 8 | b);
            EXPECT_EQ(mean.shown(sums), 0xFF000000u | b << 16 | b << 8 | b) << b;
            EXPECT_EQ(mean.deep(sums)[0], b * 257) << b;
        }
    }
}

// The tables are monotone and agree with the sRGB curve in long double to
// within the rounding of the 2^32 scale.
TEST(Light, TablesFollowTheSrgbCurve) {
    // In units of 2^32, as a double: exact enough for a distance of one unit.
    const auto decode = [](long double c) {
        return static_cast<double>((c <= 0.04045L ? c / 12.92L : std::pow((c + 0.055L) / 1.055L, 2.4L)) *
                                   0x1p32L);
    };
    const auto value = [](std::uint64_t v) { return static_cast<double>(v); };
    for (std::size_t b = 0; b < 256; ++b) {
        EXPECT_NEAR(value(decodeTable()[b]), decode(b / 255.0L), 1.0) << b;
    }
    for (std::size_t e = 0; e < bounds8().size(); ++e) {
        EXPECT_NEAR(value(bounds8()[e]), decode((e + 0.5L) / 255), 1.0) << e;
        if (e > 0) {
            EXPECT_LT(bounds8()[e - 1], bounds8()[e]);
        }
    }
    for (std::size_t v = 1; v < bounds16().size(); v += 97) {
        EXPECT_NEAR(value(bounds16()[v]), decode((v + 0.5L) / 65535), 1.0) << v;
        EXPECT_LT(bounds16()[v - 1], bounds16()[v]);
    }
}

TEST(Light, MeansRoundToNearestTiesToEven) {
    EXPECT_EQ(roundedQuotient(5, 2), 2u);   // 2.5
    EXPECT_EQ(roundedQuotient(7, 2), 4u);   // 3.5
    EXPECT_EQ(roundedQuotient(10, 4), 2u);  // 2.5
    EXPECT_EQ(roundedQuotient(11, 4), 3u);  // 2.75
    // Black and white half and half: the byte of half the light (188), not 128.
    const PixelMean linear(Averaging::Linear, 4), encoded(Averaging::Encoded, 4);
    Sums a{}, b{};
    for (const std::uint32_t p : {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}) {
        linear.add(a, p);
        encoded.add(b, p);
    }
    EXPECT_EQ(linear.shown(a), 0xFFBCBCBCu);
    EXPECT_EQ(encoded.shown(b), 0xFF808080u);  // 127.5 to the even 128
    // A mean exactly on a boundary goes to the even code.
    const std::uint64_t bound = bounds8()[100];  // between 100 and 101
    EXPECT_EQ(encode(bounds8(), bound * 3, 3), 100u);
    EXPECT_EQ(encode(bounds8(), bounds8()[101] * 3, 3), 102u);
    EXPECT_EQ(encode(bounds8(), bound * 3 - 1, 3), 100u);
    EXPECT_EQ(encode(bounds8(), bound * 3 + 1, 3), 101u);
}

// The encoding's search finds, for every mean next to every boundary of
// both tables (on it, just below and above, and the ends), the code a plain
// search of the boundaries gives: the first at or above the mean, the even
// one of two where it lies on a boundary.
TEST(Light, EncodingFindsTheCodeAPlainSearchFinds) {
    const auto plain = [](std::span<const std::uint64_t> bounds, std::uint64_t sum, std::uint64_t count) {
        unsigned code = 0;
        while (code < bounds.size() && bounds[code] * count < sum) ++code;
        if (code < bounds.size() && bounds[code] * count == sum) return code + (code & 1u);
        return code;
    };
    for (const std::span<const std::uint64_t> bounds : {bounds8(), bounds16()}) {
        const bool deep = bounds.size() > 256;
        for (const std::uint64_t count : {1u, 3u, 16u, 64u}) {
            for (std::size_t i = 0; i < bounds.size(); i += deep ? 97 : 1) {
                for (const std::uint64_t sum :
                     {bounds[i] * count - 1, bounds[i] * count, bounds[i] * count + 1}) {
                    const unsigned code = plain(bounds, sum, count);
                    ASSERT_EQ(encode(bounds, sum, count), code) << "boundary " << i;
                    // Searched only between codes around it, the same code.
                    const auto size = static_cast<unsigned>(bounds.size());
                    for (const unsigned below : {0u, 1u, 2u}) {
                        const unsigned least = std::min(code, size) - std::min(code, below);
                        for (const unsigned above : {0u, 1u, 3u}) {
                            ASSERT_EQ(encodeWithin(bounds, sum, count, least, std::min(code + above, size)),
                                      code)
                                << "boundary " << i << ", " << below << " below, " << above << " above";
                        }
                    }
                }
            }
            EXPECT_EQ(encode(bounds, 0, count), 0u);
            EXPECT_EQ(encode(bounds, bounds.back() * count + 1, count), bounds.size());
        }
    }
}

Picture kFigure(const Sampling& sampling, const std::vector<std::pair<int, std::string>>& edits) {
    MemoryPanel panel;
    for (const auto& [n, text] : edits) panel.setText(n, text);
    Picture picture(sampling);
    Drawing drawing{panel, picture};
    kDraw(drawing);
    return picture;
}

int grayAt(const Picture& picture, int x, int y) {
    return static_cast<int>(picture.surface()->pixel(x, y) & 0xFF);
}

// The darkest and lightest of the 4 × 4 pixels of `samples` that pixel (x, y)
// of the figure a quarter its size covers.
std::pair<int, int> sampleRange(const Picture& samples, int x, int y) {
    int low = 255, high = 0;
    for (int j = 0; j < 16; ++j) {
        const int g = grayAt(samples, 4 * x + j % 4, 4 * y + j / 4);
        low = std::min(low, g);
        high = std::max(high, g);
    }
    return {low, high};
}

// With 4 × 4 samples every edge of the grating gets in-between values, the
// centre's too. A figure of N pixels with S samples a side is sampled where
// the plain figure of N × S pixels has its pixels, so that one shows each
// pixel's 16 samples: a pixel whose samples are one gray keeps it, and one
// whose samples differ shows a gray strictly between the darkest and the
// lightest of them, never one of the two levels beside it (a stair step).
// The k-based draw's figures have two gray levels (three with the ring), so
// every stripe's edge is such a pixel.
TEST(Antialiasing, EveryEdgeGetsInBetweenValues) {
    struct Case {
        int size;
        Averaging averaging;
        std::vector<std::pair<int, std::string>> edits;
    };
    const Case cases[] = {
        {128, Averaging::Linear, {}},  // the samples are the window's own figure
        {256, Averaging::Linear, {}},
        {256, Averaging::Encoded, {{11, "240"}, {12, "160"}}},  // with the second pass's ring
    };
    for (const Case& c : cases) {
        const Picture figure = kFigure({c.size, 4, c.averaging, 8}, c.edits);
        const Picture samples = kFigure({4 * c.size, 1, Averaging::Linear, 8}, c.edits);
        int edges = 0;
        for (int y = 0; y < c.size; ++y) {
            for (int x = 0; x < c.size; ++x) {
                const auto [low, high] = sampleRange(samples, x, y);
                const int shown = grayAt(figure, x, y);
                if (low == high) {
                    ASSERT_EQ(shown, low) << "size " << c.size << " at (" << x << ", " << y << ")";
                } else {
                    ++edges;
                    ASSERT_TRUE(low < shown && shown < high)
                        << "size " << c.size << " at (" << x << ", " << y << "): " << shown << " of " << low
                        << " … " << high;
                }
            }
        }
        EXPECT_GT(edges, c.size) << "size " << c.size;  // the figure has edges to look at
    }
}

}  // namespace
}  // namespace kestrune::light
