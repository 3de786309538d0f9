// The tables the build worked out (tools/table_generator.cpp), embedded in the
// program. They are read-only data mapped from the executable, so a fresh
// process neither computes them nor zeroes memory for them, and pages them in
// sixteen at a time from the file cache.
#include <cstdint>
#include <span>

#include "render/grid/polar_table.h"
#include "render/grid/shifted_angles.h"
#include "render/numeric/embed.h"

#ifndef KESTRUNE_TABLES_DIR
#error "KESTRUNE_TABLES_DIR names the folder the table generator wrote"
#endif

KESTRUNE_EMBED(kestrune_polar_theta, KESTRUNE_TABLES_DIR "/polar_theta.bin");
KESTRUNE_EMBED(kestrune_polar_slots, KESTRUNE_TABLES_DIR "/polar_slots.bin");
KESTRUNE_EMBED(kestrune_polar_squares, KESTRUNE_TABLES_DIR "/polar_squares.bin");
KESTRUNE_EMBED(kestrune_polar_r, KESTRUNE_TABLES_DIR "/polar_r.bin");
KESTRUNE_EMBED(kestrune_shifted_angles, KESTRUNE_TABLES_DIR "/shifted_angles.bin");
KESTRUNE_EMBED(kestrune_shifted_angles_range, KESTRUNE_TABLES_DIR "/shifted_angles_range.bin");

#define KESTRUNE_EMBEDDED(type, name)                                   \
    extern "C" __attribute__((visibility("hidden"))) const type name[]; \
    extern "C" __attribute__((visibility("hidden"))) const std::uint64_t name##_bytes

KESTRUNE_EMBEDDED(double, kestrune_polar_theta);
KESTRUNE_EMBEDDED(std::uint16_t, kestrune_polar_slots);
KESTRUNE_EMBEDDED(std::int32_t, kestrune_polar_squares);
KESTRUNE_EMBEDDED(double, kestrune_polar_r);
KESTRUNE_EMBEDDED(std::uint16_t, kestrune_shifted_angles);
KESTRUNE_EMBEDDED(std::uint16_t, kestrune_shifted_angles_range);  // least, greatest

namespace kestrune {

namespace {

template <class T>
std::span<const T> embedded(const T* values, std::uint64_t bytes) {
    return {values, static_cast<std::size_t>(bytes / sizeof(T))};
}

}  // namespace

const PolarTable& PolarTable::get() {
    static const PolarTable table({embedded(kestrune_polar_theta, kestrune_polar_theta_bytes),
                                   embedded(kestrune_polar_slots, kestrune_polar_slots_bytes),
                                   embedded(kestrune_polar_squares, kestrune_polar_squares_bytes),
                                   embedded(kestrune_polar_r, kestrune_polar_r_bytes)});
    return table;
}

const ShiftedAngles& ShiftedAngles::get() {
    static const ShiftedAngles angles(embedded(kestrune_shifted_angles, kestrune_shifted_angles_bytes),
                                      kestrune_shifted_angles_range[0], kestrune_shifted_angles_range[1]);
    return angles;
}

}  // namespace kestrune
