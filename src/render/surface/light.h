// The mean of a pixel's samples: in linear light or of the bytes themselves.
//
// Linear light: each sample's shown byte is decoded through a fixed table
// of the sRGB curve (light in units of 2^−32, white 2^32), the samples'
// lights are summed exactly in integers, and the mean, sum / count, is
// encoded back by searching a fixed monotone table of the boundaries
// between neighbouring codes (the light of code + ½), a mean exactly on a
// boundary going to the even code. The tables are worked out at build time
// with MPFR (tools/light_table_generator.cpp) and embedded, so the result
// depends on no maths library. Encoded: the mean of the bytes, rounded to
// nearest with ties to even (for 16 bits, of the bytes × 257).
//
// A pixel whose samples all show one byte keeps it: each decoded byte lies
// strictly between its two boundaries (tests/light_test.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "render/grid/sampling.h"

namespace kestrune::light {

// The light of each byte, 256 entries.
std::span<const std::uint64_t> decodeTable();
// The boundaries between 8-bit codes (255) and between 16-bit codes (65535).
std::span<const std::uint64_t> bounds8();
std::span<const std::uint64_t> bounds16();

// The code whose boundaries hold sum / count, ties to even.
unsigned encode(std::span<const std::uint64_t> bounds, std::uint64_t sum, std::uint64_t count);
// The same where the code is known to lie within least … greatest (the
// least and greatest byte of the samples, whose mean lies between theirs):
// only the boundaries between them are searched.
unsigned encodeWithin(std::span<const std::uint64_t> bounds, std::uint64_t sum, std::uint64_t count,
                      unsigned least, unsigned greatest);

// round(sum / count), ties to even.
std::uint64_t roundedQuotient(std::uint64_t sum, std::uint64_t count);

// The sums of one pixel's samples, red, green, blue.
using Sums = std::array<std::uint64_t, 3>;

// Averaging one way over count samples a pixel.
class PixelMean {
public:
    PixelMean(Averaging averaging, int count)
        : linear_(averaging == Averaging::Linear),
          count_(static_cast<std::uint64_t>(count)),
          decode_(decodeTable().data()) {}

    // Adds a sample showing 0xFFRRGGBB.
    void add(Sums& sums, std::uint32_t shown) const {
        if (linear_) {
            const std::uint64_t* decode = decode_;
            sums[0] += decode[(shown >> 16) & 0xFFu];
            sums[1] += decode[(shown >> 8) & 0xFFu];
            sums[2] += decode[shown & 0xFFu];
        } else {
            sums[0] += (shown >> 16) & 0xFFu;
            sums[1] += (shown >> 8) & 0xFFu;
            sums[2] += shown & 0xFFu;
        }
    }

    // The mean as shown bytes, 0xFFRRGGBB.
    std::uint32_t shown(const Sums& sums) const;
    // The mean of greys whose channel sum is sum and whose bytes lie within
    // least … greatest: the same as shown of three such sums.
    std::uint32_t shownGrey(std::uint64_t sum, unsigned least, unsigned greatest) const;
    // The mean in 16 bits a channel.
    std::array<std::uint16_t, 3> deep(const Sums& sums) const;

    // What one channel showing byte adds to its sum.
    std::uint64_t level(std::uint32_t byte) const { return linear_ ? decode_[byte] : byte; }

private:
    bool linear_;
    std::uint64_t count_;
    const std::uint64_t* decode_;
};

// Whether a shown colour is a grey: its three bytes equal.
inline bool isGrey(std::uint32_t shown) {
    return ((shown >> 16) & 0xFFu) == (shown & 0xFFu) && ((shown >> 8) & 0xFFu) == (shown & 0xFFu);
}

}  // namespace kestrune::light
