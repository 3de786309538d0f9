// kestrune-light FOLDER: works out the sRGB tables the averaging of
// supersampled figures uses (render/surface/light.h) and writes each into FOLDER.
//
// The tables are worked out here once, with MPFR (every value correctly
// rounded, so any machine builds the same bytes), and embedded: the program
// itself decodes and encodes by table lookups and integer comparisons only,
// and its averages depend on no maths library.
#include <mpfr.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr mpfr_prec_t kPrecision = 256;

// round(decode(numerator / denominator) × 2^32), decode the sRGB curve:
// c / 12.92 up to 0.04045, ((c + 0.055) / 1.055)^2.4 above.
std::uint64_t linear(unsigned long numerator, unsigned long denominator) {
    mpfr_t c, v, k;
    mpfr_inits2(kPrecision, c, v, k, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_ui(c, numerator, MPFR_RNDN);
    mpfr_div_ui(c, c, denominator, MPFR_RNDN);
    mpfr_set_str(k, "0.04045", 10, MPFR_RNDN);
    if (mpfr_lessequal_p(c, k)) {
        mpfr_set_str(k, "12.92", 10, MPFR_RNDN);
        mpfr_div(v, c, k, MPFR_RNDN);
    } else {
        mpfr_set_str(k, "0.055", 10, MPFR_RNDN);
        mpfr_add(v, c, k, MPFR_RNDN);
        mpfr_set_str(k, "1.055", 10, MPFR_RNDN);
        mpfr_div(v, v, k, MPFR_RNDN);
        mpfr_set_str(k, "2.4", 10, MPFR_RNDN);
        mpfr_pow(v, v, k, MPFR_RNDN);
    }
    mpfr_mul_2ui(v, v, 32, MPFR_RNDN);
    mpfr_rint(v, v, MPFR_RNDN);
    const auto result = static_cast<std::uint64_t>(mpfr_get_ui(v, MPFR_RNDN));
    mpfr_clears(c, v, k, static_cast<mpfr_ptr>(nullptr));
    return result;
}

bool write(const std::string& path, const std::vector<std::uint64_t>& values) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(values.data()),
              static_cast<std::streamsize>(values.size() * sizeof(std::uint64_t)));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kestrune-light FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::uint64_t> decode, bounds8, bounds16;
    for (unsigned long b = 0; b <= 255; ++b) decode.push_back(linear(b, 255));
    // The boundary between byte e and e + 1: the light of (e + ½) / 255.
    for (unsigned long e = 0; e < 255; ++e) bounds8.push_back(linear(2 * e + 1, 510));
    for (unsigned long v = 0; v < 65535; ++v) bounds16.push_back(linear(2 * v + 1, 131070));
    if (!write(folder + "/light_decode.bin", decode) || !write(folder + "/light_bounds8.bin", bounds8) ||
        !write(folder + "/light_bounds16.bin", bounds16)) {
        std::cerr << "kestrune-light: cannot write the tables into " << folder << "\n";
        return 1;
    }
    return 0;
}
