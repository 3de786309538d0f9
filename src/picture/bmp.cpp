#include "picture/bmp.h"

namespace kestrune {

namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> encodeBmp(const Surface& surface) {
    constexpr int n = Surface::kSize;
    std::vector<std::uint8_t> out(kBmpFileSize, 0);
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
    return out;
}

}  // namespace kestrune
