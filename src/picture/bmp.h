// The 24-bit BMP form of the picture, encoded into memory.
//
// Any side: 24 bits per pixel, uncompressed, no colour table, bottom-up
// rows each padded with zeros to a multiple of 4 bytes, resolution fields
// 0. The window's 512 × 512 picture is always 786486 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "picture/rgb_rows.h"
#include "render/pass/workspace.h"
#include "render/surface/surface.h"

namespace kestrune {

inline constexpr std::size_t kBmpHeaderSize = 54;
inline constexpr std::size_t kBmpFileSize = kBmpHeaderSize + std::size_t{512} * 512 * 3;

// The size of the BMP of a side × side picture.
std::size_t bmpFileSize(std::uint32_t side);

// The BMP's encoder in the format table (picture_format.h), for the 8-bit
// bytes a surface shows: the bytes in an array taken from scratch, where
// the draws' arrays lie, memory that a process which drew has touched
// already; in owned when they do not fit there.
std::span<const std::uint8_t> encodeBmp(const Surface& surface, Scratch& scratch,
                                        std::vector<std::uint8_t>& owned);

// The pixels of a BMP in the form encodeBmp writes (its very header, its
// size), as 8-bit RGB rows from the top; nullopt for any other file.
std::optional<std::vector<std::uint8_t>> decodeBmpRgb(std::string_view bytes);

}  // namespace kestrune
