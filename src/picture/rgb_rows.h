// A picture's pixels as a PNG stores them, the one form every encoder and
// the pixels' SHA-256 take: rows from the top, each pixel's red, green and
// blue samples in turn, each of 8 bits or of 16 bits big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/surface/surface.h"

namespace kestrune {

struct RgbRows {
    std::uint32_t width = 0, height = 0;
    int depth = 8;                        // bits per sample: 8 or 16
    std::span<const std::uint8_t> bytes;  // height × rowBytes()

    std::size_t rowBytes() const { return std::size_t{width} * 3 * static_cast<std::size_t>(depth / 8); }
    std::span<const std::uint8_t> row(std::uint32_t y) const {
        return bytes.subspan(y * rowBytes(), rowBytes());
    }
};

// The bytes the surface's rows take: side × side pixels of three samples,
// of 16 bits on a deep surface, else of 8.
std::size_t surfaceRowsBytes(const Surface& surface);

// The surface's rows (Surface::rgbRow, or rgb16Row for a deep surface)
// into bytes, which holds surfaceRowsBytes of them; the rows that view them.
RgbRows surfaceRows(const Surface& surface, std::span<std::uint8_t> bytes);

// The same in an array of their own, which must outlive the rows' use.
RgbRows surfaceRows(const Surface& surface, std::vector<std::uint8_t>& owned);

}  // namespace kestrune
