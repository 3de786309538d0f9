#include "render/surface/surface.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "render/pass/draw_pool.h"

namespace kestrune {

namespace {

// count pixels from pixel on set to value, eight at a time.
void fillPixels(std::uint32_t* pixel, std::size_t count, std::uint32_t value) {
    using Eight = std::uint32_t __attribute__((vector_size(32)));
    const Eight eight = Eight{} + value;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) std::memcpy(pixel + i, &eight, sizeof eight);
    for (; i < count; ++i) pixel[i] = value;
}

// rows(first, end) for runs of rows that together cover 0 … side − 1, on
// the draw pool once a draw has made it. Filling a picture's megabyte on
// one core costs as much as the rest of a fast draw on many: its lines
// mostly sit in the caches of the cores that wrote the last picture's
// pixels.
template <class Rows>
void byRows(int side, Rows&& rows) {
    constexpr int kRowsAJob = 32;
    DrawPool* pool = DrawPool::sharedIfMade();
    if (!pool || side <= kRowsAJob) {
        rows(0, side);
        return;
    }
    pool->run((side + kRowsAJob - 1) / kRowsAJob,
              [&](int job) { rows(job * kRowsAJob, std::min(side, (job + 1) * kRowsAJob)); });
}

}  // namespace

Surface::Surface(int side, bool deep)
    : side_(side),
      pixels_(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * sizeof(std::uint32_t)) {
    fillRows(shown(kWhite));
    if (deep) deep_.assign(3 * pixelCount(), 0xFFFF);
}

void Surface::fillRows(std::uint32_t shownPixel) {
    const auto width = static_cast<std::size_t>(side_);
    byRows(side_, [&](int first, int end) {
        const std::size_t from = static_cast<std::size_t>(first) * width;
        const std::size_t to = static_cast<std::size_t>(end) * width;
        fillPixels(pixels() + from, to - from, shownPixel);
        if (deep_.empty()) return;
        for (std::size_t at = from; at < to; ++at) setDeep(at, shownPixel);
    });
}

Surface::Surface(const Surface& other)
    : side_(other.side_),
      pixels_(other.pixelCount() * sizeof(std::uint32_t)),
      deep_(other.deep_),
      is24Bit_(other.is24Bit_),
      penClear_(other.penClear_),
      brush_(other.brush_) {
    std::memcpy(pixels_.data(), other.pixels_.data(), pixelCount() * sizeof(std::uint32_t));
}

Surface& Surface::operator=(const Surface& other) {
    if (this != &other) *this = Surface(other);
    return *this;
}

void Surface::fill(Colour colour) {
    brush_ = colour;
    fillRows(shown(colour));
}

void Surface::rgbRow(int y, std::uint8_t* out) const {
    const std::uint32_t* pixel = pixels() + static_cast<std::size_t>(y) * static_cast<std::size_t>(side_);
    // 0xFFRRGGBB byte-swapped and shifted is 0x00BBGGRR: its three low bytes
    // in memory order are red, green, blue. Four pixels make three words,
    // stored whole (the byte-at-a-time form reloaded each pixel per byte).
    static_assert(std::endian::native == std::endian::little);
    const auto rgb = [](std::uint32_t p) { return __builtin_bswap32(p) >> 8; };
    int x = 0;
    for (; x + 4 <= side_; x += 4, pixel += 4, out += 12) {
        const std::uint32_t a = rgb(pixel[0]), b = rgb(pixel[1]), c = rgb(pixel[2]), d = rgb(pixel[3]);
        const std::array<std::uint32_t, 3> words{a | b << 24, b >> 8 | c << 16, c >> 16 | d << 8};
        std::memcpy(out, words.data(), 12);
    }
    for (; x < side_; ++x, ++pixel, out += 3) {
        const std::uint32_t p = *pixel;
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
    }
}

void Surface::rgb16Row(int y, std::uint8_t* out) const {
    const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(side_);
    for (std::size_t at = first; at < first + static_cast<std::size_t>(side_); ++at) {
        const std::uint32_t pixel = pixels()[at];
        for (std::size_t c = 0; c < 3; ++c, out += 2) {
            const unsigned value =
                deep_.empty() ? ((pixel >> (16 - 8 * c)) & 0xFFu) * 257u : deep_[3 * at + c];
            out[0] = static_cast<std::uint8_t>(value >> 8);
            out[1] = static_cast<std::uint8_t>(value);
        }
    }
}

}  // namespace kestrune
