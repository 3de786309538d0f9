#include "picture/bmp.h"

#include <algorithm>
#include <array>
#include <new>

#include "picture/limits.h"

namespace kestrune {

namespace {

std::size_t rowBytes(std::uint32_t side) { return (std::size_t{side} * 3 + 3) / 4 * 4; }

void put16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return v;
}

void putHeader(std::span<std::uint8_t> out, std::uint32_t side) {
    std::fill_n(out.begin(), kBmpHeaderSize, std::uint8_t{0});
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, static_cast<std::uint32_t>(bmpFileSize(side)));
    put32(out, 10, static_cast<std::uint32_t>(kBmpHeaderSize));
    put32(out, 14, 40);
    put32(out, 18, side);
    put32(out, 22, side);
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 34, static_cast<std::uint32_t>(bmpFileSize(side) - kBmpHeaderSize));
}

// The file's bytes into out, which holds bmpFileSize of them.
void encodeInto(const Surface& surface, std::span<std::uint8_t> out) {
    const int n = surface.side();
    const std::size_t padding =
        rowBytes(static_cast<std::uint32_t>(n)) - std::size_t{3} * static_cast<std::size_t>(n);
    putHeader(out, static_cast<std::uint32_t>(n));
    std::size_t at = kBmpHeaderSize;
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; ++x) {
            const std::uint32_t p = surface.pixel(x, y);  // 0xFFRRGGBB
            out[at++] = static_cast<std::uint8_t>(p);
            out[at++] = static_cast<std::uint8_t>(p >> 8);
            out[at++] = static_cast<std::uint8_t>(p >> 16);
        }
        for (std::size_t i = 0; i < padding; ++i) out[at++] = 0;
    }
}

}  // namespace

std::size_t bmpFileSize(std::uint32_t side) { return kBmpHeaderSize + rowBytes(side) * side; }

std::span<const std::uint8_t> encodeBmp(const Surface& surface, Scratch& scratch,
                                        std::vector<std::uint8_t>& owned) {
    const std::size_t size = bmpFileSize(static_cast<std::uint32_t>(surface.side()));
    std::span<std::uint8_t> out;
    try {
        out = scratch.take<std::uint8_t>(size);
    } catch (const std::bad_alloc&) {  // larger than the workspace
        owned.resize(size);
        out = owned;
    }
    encodeInto(surface, out);
    return out;
}

std::optional<std::vector<std::uint8_t>> decodeBmpRgb(std::string_view bytes) {
    if (bytes.size() < kBmpHeaderSize) return std::nullopt;
    const std::uint32_t side = get32(bytes, 18);
    if (side < kMinFigureSide || side > kMaxFigureSide || bytes.size() != bmpFileSize(side))
        return std::nullopt;
    std::array<std::uint8_t, kBmpHeaderSize> header{};
    putHeader(header, side);
    if (!std::equal(header.begin(), header.end(), bytes.begin(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
        return std::nullopt;
    }
    const std::size_t row = std::size_t{side} * 3;
    std::vector<std::uint8_t> rgb(row * side);
    for (std::size_t y = 0; y < side; ++y) {
        const std::size_t from = kBmpHeaderSize + (side - 1 - y) * rowBytes(side);
        for (std::size_t x = 0; x < row; x += 3) {
            for (std::size_t c = 0; c < 3; ++c)
                rgb[y * row + x + c] = static_cast<std::uint8_t>(bytes[from + x + 2 - c]);
        }
    }
    return rgb;
}

}  // namespace kestrune
