#include "picture/bmp.h"

#include <algorithm>

namespace kestrune {

namespace {

void put16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The file's bytes into out, which holds kBmpFileSize of them.
void encodeInto(const Surface& surface, std::span<std::uint8_t> out) {
    constexpr int n = Surface::kSize;
    std::fill_n(out.begin(), kBmpHeaderSize, std::uint8_t{0});
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, static_cast<std::uint32_t>(kBmpFileSize));
    put32(out, 10, static_cast<std::uint32_t>(kBmpHeaderSize));
    put32(out, 14, 40);
    put32(out, 18, n);
    put32(out, 22, n);
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 34, static_cast<std::uint32_t>(kBmpFileSize - kBmpHeaderSize));

    std::size_t at = kBmpHeaderSize;
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; ++x) {
            const std::uint32_t p = surface.pixel(x, y);  // 0xFFRRGGBB
            out[at++] = static_cast<std::uint8_t>(p);
            out[at++] = static_cast<std::uint8_t>(p >> 8);
            out[at++] = static_cast<std::uint8_t>(p >> 16);
        }
    }
}

}  // namespace

std::vector<std::uint8_t> encodeBmp(const Surface& surface) {
    std::vector<std::uint8_t> out(kBmpFileSize);
    encodeInto(surface, out);
    return out;
}

std::span<const std::uint8_t> encodeBmp(const Surface& surface, Scratch& scratch) {
    const std::span<std::uint8_t> out = scratch.take<std::uint8_t>(kBmpFileSize);
    encodeInto(surface, out);
    return out;
}

}  // namespace kestrune
