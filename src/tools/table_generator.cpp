// kestrune-tables FOLDER: works out the tables the program embeds
// (embedded_tables.cpp) and writes the bytes of each into FOLDER.
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <span>
#include <string>

#include "render/grid/polar_table.h"
#include "render/grid/shifted_angles.h"

namespace {

template <class T>
bool write(const std::string& path, std::span<const T> values) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(values.data()),
              static_cast<std::streamsize>(values.size_bytes()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kestrune-tables FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    const kestrune::PolarTable table = kestrune::PolarTable::build();
    const kestrune::ShiftedAngles angles = kestrune::ShiftedAngles::build(table);
    const kestrune::PolarTable::Arrays arrays = table.arrays();
    const std::array<std::uint16_t, 2> range = angles.range();
    const bool written = write(folder + "/polar_theta.bin", arrays.theta) &&
                         write(folder + "/polar_slots.bin", arrays.slots) &&
                         write(folder + "/polar_squares.bin", arrays.squares) &&
                         write(folder + "/polar_r.bin", arrays.r) &&
                         write(folder + "/shifted_angles.bin", angles.angles()) &&
                         write(folder + "/shifted_angles_range.bin", std::span<const std::uint16_t>(range));
    if (!written) {
        std::cerr << "kestrune-tables: cannot write the tables into " << folder << "\n";
        return 1;
    }
    return 0;
}
