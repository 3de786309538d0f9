#include "picture/bmp.h"

#include <algorithm>
#include <array>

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

void putHeader(std::span<std::uint8_t> out) {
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
}

// The file's bytes into out, which holds kBmpFileSize of them.
void encodeInto(const Surface& surface, std::span<std::uint8_t> out) {
    constexpr int n = Surface::kSize;
    putHeader(out);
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

std::span<const std::uint8_t> encodeBmp(const Surface& surface, Scratch& scratch) {
    const std::span<std::uint8_t> out = scratch.take<std::uint8_t>(kBmpFileSize);
    encodeInto(surface, out);
    return out;
}

std::optional<std::vector<std::uint8_t>> decodeBmpRgb(std::string_view bytes) {
    std::array<std::uint8_t, kBmpHeaderSize> header{};
    putHeader(header);
    if (bytes.size() != kBmpFileSize ||
        !std::equal(header.begin(), header.end(), bytes.begin(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
        return std::nullopt;
    }
    constexpr std::size_t row = std::size_t{Surface::kSize} * 3;
    std::vector<std::uint8_t> rgb(row * Surface::kSize);
    for (std::size_t y = 0; y < Surface::kSize; ++y) {
        const std::size_t from = kBmpHeaderSize + (Surface::kSize - 1 - y) * row;
        for (std::size_t x = 0; x < row; x += 3) {
            for (std::size_t c = 0; c < 3; ++c)
                rgb[y * row + x + c] = static_cast<std::uint8_t>(bytes[from + x + 2 - c]);
        }
    }
    return rgb;
}

}  // namespace kestrune
