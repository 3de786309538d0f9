// The drawing surface: the 512 × 512 picture every draw paints.
#pragma once

#include <cstdint>

#include "render/mapped_block.h"

namespace kestrune {

// A colour value is 0x00BBGGRR in a 32-bit signed integer. Nothing clamps
// one; a pixel shows its low three bytes (two's complement for negatives).
using Colour = std::int32_t;

inline constexpr Colour kWhite = 0x00FFFFFF;

// g × 0x010101 in 32-bit wrap-around arithmetic.
inline Colour gray(std::int32_t g) { return static_cast<Colour>(static_cast<std::uint32_t>(g) * 65793u); }

class Surface {
public:
    static constexpr int kSize = 512;

    Surface();  // white, in the "display" format until converted
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&&) noexcept = default;
    Surface& operator=(Surface&&) noexcept = default;

    // Does nothing outside 0 … 511.
    void write(int x, int y, Colour colour) {
        if (static_cast<unsigned>(x) < kSize && static_cast<unsigned>(y) < kSize) {
            pixels()[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)] = shown(colour);
        }
    }

    // The background fill: the brush's colour over every pixel, no outline.
    void fill(Colour colour);

    // The pixel as shown, 0xFFRRGGBB (the layout of a 32-bit RGB image).
    std::uint32_t pixel(int x, int y) const {
        return pixels()[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)];
    }
    const std::uint32_t* bits() const { return pixels(); }
    std::uint32_t* bits() { return pixels(); }

    // What a colour value shows: its red, green and blue bytes.
    static std::uint32_t shown(Colour colour) {
        const auto c = static_cast<std::uint32_t>(colour);
        return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }

    bool is24Bit() const { return is24Bit_; }
    void convertTo24Bit() { is24Bit_ = true; }

    bool penClear() const { return penClear_; }
    void setPenClear() { penClear_ = true; }

    Colour brush() const { return brush_; }

    static constexpr std::size_t kRgbRowBytes = std::size_t{3} * kSize;

    // Row y (0 at the top) as kRgbRowBytes bytes, each pixel's red, green
    // and blue: what a PNG holds, what the pixels' SHA-256 is taken over and
    // what Python's arrays show, one conversion so that they all agree.
    void rgbRow(int y, std::uint8_t* out) const;

private:
    static constexpr std::size_t kBytes = std::size_t{kSize} * kSize * sizeof(std::uint32_t);
    std::uint32_t* pixels() const { return reinterpret_cast<std::uint32_t*>(pixels_.data()); }

    // The one megabyte of pixels is mapped on its own (see MappedBlock): a
    // first draw in a fresh process touches it in one trap where it can.
    MappedBlock pixels_;
    bool is24Bit_ = false;
    bool penClear_ = false;
    Colour brush_ = kWhite;
};

}  // namespace kestrune
