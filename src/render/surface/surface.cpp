#include "render/surface/surface.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kestrune {

Surface::Surface(int side, bool deep)
    : side_(side),
      pixels_(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * sizeof(std::uint32_t)) {
    std::fill_n(pixels(), pixelCount(), shown(kWhite));
    if (deep) deep_.assign(3 * pixelCount(), 0xFFFF);
}

Surface::Surface(const Surface& other)
    : side_(other.side_),
      pixels_(other.pixelCount() * sizeof(std::uint32_t)),
      deep_(other.deep_),
      is24Bit_(other.is24Bit_),
      penClear_(other.penClear_),
      brush_(other.brush_) {
    std::memcpy(pixels_.data(), other.pixels_.data(), pixelCount() * sizeof(std::uint32_t));
}

Surface& Surface::operator=(const Surface& other) {
    if (this != &other) *this = Surface(other);
    return *this;
}

void Surface::fill(Colour colour) {
    brush_ = colour;
    std::fill_n(pixels(), pixelCount(), shown(colour));
    if (!deep_.empty()) {
        for (std::size_t at = 0; at < pixelCount(); ++at) setDeep(at, shown(colour));
    }
}

void Surface::rgbRow(int y, std::uint8_t* out) const {
    const std::uint32_t* pixel = pixels() + static_cast<std::size_t>(y) * static_cast<std::size_t>(side_);
    // 0xFFRRGGBB byte-swapped and shifted is 0x00BBGGRR: its three low bytes
    // in memory order are red, green, blue. Four pixels make three words,
    // stored whole (the byte-at-a-time form reloaded each pixel per byte).
    static_assert(std::endian::native == std::endian::little);
    const auto rgb = [](std::uint32_t p) { return __builtin_bswap32(p) >> 8; };
    int x = 0;
    for (; x + 4 <= side_; x += 4, pixel += 4, out += 12) {
        const std::uint32_t a = rgb(pixel[0]), b = rgb(pixel[1]), c = rgb(pixel[2]), d = rgb(pixel[3]);
        const std::array<std::uint32_t, 3> words{a | b << 24, b >> 8 | c << 16, c >> 16 | d << 8};
        std::memcpy(out, words.data(), 12);
    }
    for (; x < side_; ++x, ++pixel, out += 3) {
        const std::uint32_t p = *pixel;
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
    }
}

void Surface::rgb16Row(int y, std::uint8_t* out) const {
    const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(side_);
    for (std::size_t at = first; at < first + static_cast<std::size_t>(side_); ++at) {
        const std::uint32_t pixel = pixels()[at];
        for (std::size_t c = 0; c < 3; ++c, out += 2) {
            const unsigned value =
                deep_.empty() ? ((pixel >> (16 - 8 * c)) & 0xFFu) * 257u : deep_[3 * at + c];
            out[0] = static_cast<std::uint8_t>(value >> 8);
            out[1] = static_cast<std::uint8_t>(value);
        }
    }
}

}  // namespace kestrune
