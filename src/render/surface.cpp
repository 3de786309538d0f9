#include "render/surface.h"

#include <algorithm>
#include <cstring>

namespace kestrune {

Surface::Surface() : pixels_(kBytes) { std::fill_n(pixels(), kSize * kSize, shown(kWhite)); }

Surface::Surface(const Surface& other)
    : pixels_(kBytes), is24Bit_(other.is24Bit_), penClear_(other.penClear_), brush_(other.brush_) {
    std::memcpy(pixels_.data(), other.pixels_.data(), kBytes);
}

Surface& Surface::operator=(const Surface& other) {
    if (this != &other) *this = Surface(other);
    return *this;
}

void Surface::fill(Colour colour) {
    brush_ = colour;
    std::fill_n(pixels(), kSize * kSize, shown(colour));
}

void Surface::rgbRow(int y, std::uint8_t* out) const {
    const std::uint32_t* pixel = pixels() + static_cast<std::size_t>(y) * kSize;
    for (int x = 0; x < kSize; ++x, ++pixel, out += 3) {
        out[0] = static_cast<std::uint8_t>(*pixel >> 16);  // 0xFFRRGGBB
        out[1] = static_cast<std::uint8_t>(*pixel >> 8);
        out[2] = static_cast<std::uint8_t>(*pixel);
    }
}

}  // namespace kestrune
