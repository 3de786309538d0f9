// The sizes the PNG readers admit, in one place: the readers bound what a
// file that comes from anywhere may cost, and their messages name these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrune {

// The widest and tallest PNG the readers decode.
inline constexpr std::uint32_t kMaxPngReadSide = 4096;

// The largest text chunk the PNG reader takes, stored or inflated.
inline constexpr std::size_t kMaxPngTextChunkBytes = std::size_t{4} << 20;

}  // namespace kestrune
