// The SHA-256 of a picture's pixels, the fingerprint records and manifests
// carry: computed over the rows as the PNG stores them (picture/rgb_rows.h),
// from the top, each pixel as its red, green and blue samples: for the
// window's 512 × 512 figure its 786432 bytes (the PNG's decoded image or
// the NumPy array (512, 512, 3) of uint8), for a 16-bit figure each sample
// as two bytes, big-endian. So any decoder can check it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "record/figure.h"
#include "render/surface/picture.h"

namespace kestrune {

// 64 lower-case hexadecimal digits.
std::string pixelSha256(const Surface& surface);

// The same for a picture, "" when it is empty (no draw has started).
std::string pixelSha256(const Picture& picture);

// The same for a figure's picture: its pixelsSha256 where that is set.
std::string pixelSha256(const Figure& figure);

// The same over rows as a PNG stores them, from the top.
std::string rgbSha256(std::span<const std::uint8_t> rgb);

// The same for the pixels of a picture file (a PNG, or a BMP as the
// renderer writes it); nullopt when it cannot be read or decoded.
std::optional<std::string> filePixelSha256(const std::string& path);

}  // namespace kestrune
