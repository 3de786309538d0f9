// The 24-bit BMP form of the picture, encoded into memory.
//
// Limits: 512 × 512 only, 24 bits per pixel, uncompressed, no colour table,
// bottom-up rows, resolution fields 0. The file is always 786486 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "render/surface.h"
#include "render/workspace.h"

namespace kestrune {

inline constexpr std::size_t kBmpHeaderSize = 54;
inline constexpr std::size_t kBmpFileSize = kBmpHeaderSize + std::size_t{512} * 512 * 3;

// The BMP's encoder in the format table (picture_format.h): the bytes in an
// array taken from scratch, where the draws' arrays lie, memory that a
// process which drew has touched already.
std::span<const std::uint8_t> encodeBmp(const Surface& surface, Scratch& scratch);

// The pixels of a BMP in the form encodeBmp writes (its very header, its
// size), as RGB rows from the top; nullopt for any other file.
std::optional<std::vector<std::uint8_t>> decodeBmpRgb(std::string_view bytes);

}  // namespace kestrune
