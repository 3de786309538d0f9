// The sRGB tables the build worked out (tools/light_table_generator.cpp),
// embedded in the program as the polar tables are (embedded_tables.cpp).
#include <cstdint>
#include <span>

#include "render/numeric/embed.h"
#include "render/surface/light.h"

#ifndef KESTRUNE_LIGHT_DIR
#error "KESTRUNE_LIGHT_DIR names the folder the light table generator wrote"
#endif

KESTRUNE_EMBED(kestrune_light_decode, KESTRUNE_LIGHT_DIR "/light_decode.bin");
KESTRUNE_EMBED(kestrune_light_bounds8, KESTRUNE_LIGHT_DIR "/light_bounds8.bin");
KESTRUNE_EMBED(kestrune_light_bounds16, KESTRUNE_LIGHT_DIR "/light_bounds16.bin");

extern "C" {
extern const std::uint64_t kestrune_light_decode[];
extern const std::uint64_t kestrune_light_bounds8[];
extern const std::uint64_t kestrune_light_bounds16[];
}

namespace kestrune::light {

std::span<const std::uint64_t> decodeTable() { return {kestrune_light_decode, 256}; }
std::span<const std::uint64_t> bounds8() { return {kestrune_light_bounds8, 255}; }
std::span<const std::uint64_t> bounds16() { return {kestrune_light_bounds16, 65535}; }

}  // namespace kestrune::light
