// The sizes a picture may have, in one place: what the renderer writes and
// what the PNG readers admit, which is every picture the renderer can write
// and, from files that come from anywhere, no more. The readers bound what
// such a file may cost, and their messages name these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrune {

// A figure's width and height in pixels.
inline constexpr std::uint32_t kMinFigureSide = 16;
inline constexpr std::uint32_t kMaxFigureSide = 8192;

// The widest and tallest PNG the readers decode.
inline constexpr std::uint32_t kMaxPngReadSide = kMaxFigureSide;

// The largest text chunk the PNG reader takes, stored or inflated.
inline constexpr std::size_t kMaxPngTextChunkBytes = std::size_t{4} << 20;

// The largest PNG file the readers take in. The largest PNG the renderer
// writes, 8192 × 8192 of 16-bit RGB samples that deflate could not shrink
// at all, holds its filtered rows stored (5 bytes per 65535 added) in IDATs
// of a MiB each, and a record of a few MiB at most.
inline constexpr std::uint64_t kMaxPngFileBytes = std::uint64_t{512} << 20;

namespace limits_detail {
inline constexpr std::uint64_t kLargestFilteredRows =
    std::uint64_t{kMaxFigureSide} * (1 + kMaxFigureSide * 6);
inline constexpr std::uint64_t kLargestStoredDeflate =
    kLargestFilteredRows + kLargestFilteredRows / 65535 * 5 + 64;
inline constexpr std::uint64_t kLargestIdats =
    kLargestStoredDeflate + (kLargestStoredDeflate >> 20) * 12 + 12;
static_assert(kLargestIdats + (std::uint64_t{64} << 20) < kMaxPngFileBytes);
}  // namespace limits_detail

}  // namespace kestrune
