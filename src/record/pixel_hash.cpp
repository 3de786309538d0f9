#include "record/pixel_hash.h"

#include <nettle/sha2.h>

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include "picture/bmp.h"
#include "picture/png.h"

namespace kestrune {

namespace {

std::string hexDigest(sha256_ctx& context) {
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

}  // namespace

std::string pixelSha256(const Surface& surface) {
    sha256_ctx context;
    sha256_init(&context);
    const bool deep = surface.deep();
    std::vector<std::uint8_t> row(surface.rgbRowBytes() * (deep ? 2 : 1));
    for (int y = 0; y < surface.side(); ++y) {
        if (deep) {
            surface.rgb16Row(y, row.data());
        } else {
            surface.rgbRow(y, row.data());
        }
        sha256_update(&context, row.size(), row.data());
    }
    return hexDigest(context);
}

std::string pixelSha256(const Picture& picture) {
    const Surface* surface = picture.surface();
    return surface ? pixelSha256(*surface) : "";
}

std::string pixelSha256(const Figure& figure) {
    return figure.pixelsSha256 ? *figure.pixelsSha256 : pixelSha256(figure.picture);
}

std::string rgbSha256(std::span<const std::uint8_t> rgb) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, rgb.size(), rgb.data());
    return hexDigest(context);
}

std::optional<std::string> filePixelSha256(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in && !in.eof()) return std::nullopt;
    if (hasPngSignature(bytes)) {
        try {
            return rgbSha256(decodePngRows(bytes).bytes);
        } catch (const PngReadError&) {
            return std::nullopt;
        }
    }
    const auto rgb = decodeBmpRgb(bytes);
    return rgb ? std::optional(rgbSha256(*rgb)) : std::nullopt;
}

}  // namespace kestrune
