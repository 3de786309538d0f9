#include "picture/rgb_rows.h"

namespace kestrune {

RgbRows surfaceRows(const Surface& surface, std::span<std::uint8_t> bytes) {
    constexpr std::size_t n = Surface::kSize;
    for (std::size_t y = 0; y < n; ++y)
        surface.rgbRow(static_cast<int>(y), bytes.data() + y * Surface::kRgbRowBytes);
    return {n, n, 8, bytes.first(n * Surface::kRgbRowBytes)};
}

RgbRows surfaceRows(const Surface& surface, std::vector<std::uint8_t>& owned) {
    owned.resize(std::size_t{Surface::kSize} * Surface::kRgbRowBytes);
    return surfaceRows(surface, std::span<std::uint8_t>(owned));
}

}  // namespace kestrune
