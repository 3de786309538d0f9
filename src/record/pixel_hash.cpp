#include "record/pixel_hash.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>

namespace kestrune {

std::string pixelSha256(const Surface& surface) {
    sha256_ctx context;
    sha256_init(&context);
    std::array<std::uint8_t, Surface::kRgbRowBytes> row{};
    for (int y = 0; y < Surface::kSize; ++y) {
        surface.rgbRow(y, row.data());
        sha256_update(&context, row.size(), row.data());
    }
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::string pixelSha256(const Picture& picture) {
    const Surface* surface = picture.surface();
    return surface ? pixelSha256(*surface) : "";
}

}  // namespace kestrune
