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

}  // namespace kestrune
