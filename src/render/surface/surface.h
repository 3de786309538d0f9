// The drawing surface: the picture every draw paints, 512 × 512 as the window
// shows it, or side × side for a figure drawn at another size (sampling.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/pass/mapped_block.h"

namespace kestrune {

// A colour value is 0x00BBGGRR in a 32-bit signed integer. Nothing clamps
// one; a pixel shows its low three bytes (two's complement for negatives).
using Colour = std::int32_t;

inline constexpr Colour kWhite = 0x00FFFFFF;

// g × 0x010101 in 32-bit wrap-around arithmetic.
inline Colour gray(std::int32_t g) { return static_cast<Colour>(static_cast<std::uint32_t>(g) * 65793u); }

class Surface {
public:
    static constexpr int kSize = 512;  // the window's picture

    // White, in the "display" format until converted. deep keeps 16 bits per
    // channel beside the shown bytes: the averages a supersampled figure
    // gives before they are rounded to bytes (a 16-bit PNG stores them).
    explicit Surface(int side = kSize, bool deep = false);
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&&) noexcept = default;
    Surface& operator=(Surface&&) noexcept = default;

    int side() const { return side_; }
    bool deep() const { return !deep_.empty(); }

    // Does nothing outside 0 … side − 1.
    void write(int x, int y, Colour colour) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(side_) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(side_)) {
            const std::size_t at =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(x);
            pixels()[at] = shown(colour);
            if (!deep_.empty()) setDeep(at, pixels()[at]);
        }
    }

    // A pixel as shown (0xFFRRGGBB), within 0 … side − 1: what write gives
    // its colour value, the mean of one sample.
    void writeShown(int x, int y, std::uint32_t shownPixel) {
        const std::size_t at =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(x);
        pixels()[at] = shownPixel;
        if (!deep_.empty()) setDeep(at, shownPixel);
    }
    // A pixel of a supersampled figure: its shown bytes (0xFFRRGGBB) and, on
    // a deep surface, its 16-bit red, green and blue.
    void writeAveraged(int x, int y, std::uint32_t shownPixel, const std::array<std::uint16_t, 3>& deepRgb) {
        const std::size_t at =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(x);
        pixels()[at] = shownPixel;
        if (!deep_.empty())
            std::copy(deepRgb.begin(), deepRgb.end(), deep_.begin() + static_cast<std::ptrdiff_t>(3 * at));
    }

    // The background fill: the brush's colour over every pixel, no outline.
    void fill(Colour colour);

    // The pixel as shown, 0xFFRRGGBB (the layout of a 32-bit RGB image).
    std::uint32_t pixel(int x, int y) const {
        return pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(side_) +
                        static_cast<std::size_t>(x)];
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

    static constexpr std::size_t kRgbRowBytes = std::size_t{3} * kSize;  // of the window's picture
    std::size_t rgbRowBytes() const { return std::size_t{3} * static_cast<std::size_t>(side_); }

    // Row y (0 at the top) as rgbRowBytes() bytes, each pixel's red, green
    // and blue: what a PNG holds, what the pixels' SHA-256 is taken over and
    // what Python's arrays show, one conversion so that they all agree.
    void rgbRow(int y, std::uint8_t* out) const;

    // Row y of a deep surface as 2 × rgbRowBytes() bytes: each pixel's red,
    // green and blue as 16-bit numbers, big-endian, as a 16-bit PNG stores
    // them. A surface that is not deep gives each byte b as b × 257.
    void rgb16Row(int y, std::uint8_t* out) const;

private:
    std::size_t pixelCount() const {
        return static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_);
    }
    std::uint32_t* pixels() const { return reinterpret_cast<std::uint32_t*>(pixels_.data()); }
    // Every pixel shownPixel (and its 16-bit channels, on a deep surface),
    // on the draw pool.
    void fillRows(std::uint32_t shownPixel);
    // The 16-bit channels of a shown pixel, each byte b as b × 257.
    void setDeep(std::size_t at, std::uint32_t shownPixel) {
        deep_[3 * at] = static_cast<std::uint16_t>(((shownPixel >> 16) & 0xFFu) * 257u);
        deep_[3 * at + 1] = static_cast<std::uint16_t>(((shownPixel >> 8) & 0xFFu) * 257u);
        deep_[3 * at + 2] = static_cast<std::uint16_t>((shownPixel & 0xFFu) * 257u);
    }

    // The one megabyte of pixels is mapped on its own (see MappedBlock): a
    // first draw in a fresh process touches it in one trap where it can.
    int side_;
    MappedBlock pixels_;
    std::vector<std::uint16_t> deep_;  // red, green, blue per pixel; empty unless deep
    bool is24Bit_ = false;
    bool penClear_ = false;
    Colour brush_ = kWhite;
};

}  // namespace kestrune
