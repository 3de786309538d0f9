/*
 * Lays a square surface out as packed RGB rows, 16 bits a sample for a deep surface and 8
 * otherwise. The returned rows view the caller's bytes, which must outlive them and stay
 * unresized.
 */
#include "picture/rgb_rows.h"

namespace kestrune {

namespace {

int depthOf(const Surface& surface) { return surface.deep() ? 16 : 8; }

}  // namespace

std::size_t surfaceRowsBytes(const Surface& surface) {
    const auto side = static_cast<std::size_t>(surface.side());
    // A side of 512 gives 786,432 bytes, or 1,572,864 when deep.
    return side * side * 3 * static_cast<std::size_t>(depthOf(surface) / 8);
}

RgbRows surfaceRows(const Surface& surface, std::span<std::uint8_t> bytes) {
    const auto side = static_cast<std::uint32_t>(surface.side());
    // bytes must hold at least surfaceRowsBytes(surface), which first() requires.
    const RgbRows rows{side, side, depthOf(surface), bytes.first(surfaceRowsBytes(surface))};
    for (std::uint32_t y = 0; y < side; ++y) {
        std::uint8_t* out = bytes.data() + y * rows.rowBytes();
        if (rows.depth == 16) {
            surface.rgb16Row(static_cast<int>(y), out);
        } else {
            surface.rgbRow(static_cast<int>(y), out);
        }
    }
    return rows;
}

RgbRows surfaceRows(const Surface& surface, std::vector<std::uint8_t>& owned) {
    owned.resize(surfaceRowsBytes(surface));
    return surfaceRows(surface, std::span<std::uint8_t>(owned));
}

}  // namespace kestrune
