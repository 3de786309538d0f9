#include "render/surface/light.h"

#include <algorithm>

namespace kestrune::light {

std::uint64_t roundedQuotient(std::uint64_t sum, std::uint64_t count) {
    const std::uint64_t q = sum / count, rest = sum % count;
    if (2 * rest > count || (2 * rest == count && (q & 1u) != 0)) return q + 1;
    return q;
}

unsigned encode(std::span<const std::uint64_t> bounds, std::uint64_t sum, std::uint64_t count) {
    return encodeWithin(bounds, sum, count, 0, static_cast<unsigned>(bounds.size()));
}

unsigned encodeWithin(std::span<const std::uint64_t> bounds, std::uint64_t sum, std::uint64_t count,
                      unsigned least, unsigned greatest) {
    // The first boundary at or above the mean: the mean lies below it, or on
    // it. Halving without branches (the steps depend only on the range's
    // size, each a conditional move): the mean of a pixel's samples is
    // wherever they put it, so a branch per step would be mispredicted half
    // the time.
    const std::uint64_t* base = bounds.data() + least;
    std::size_t length = std::min<std::size_t>(greatest, bounds.size()) - least;
    const std::uint64_t* at = base;
    if (length > 0) {
        while (length > 1) {
            const std::size_t half = length / 2;
            base = base[half] * count < sum ? base + half : base;
            length -= half;
        }
        at = *base * count < sum ? base + 1 : base;
    }
    const auto code = static_cast<unsigned>(at - bounds.data());
    if (code < bounds.size() && *at * count == sum) return code + (code & 1u);  // between code and code + 1
    return code;
}

std::uint32_t PixelMean::shownGrey(std::uint64_t sum, unsigned least, unsigned greatest) const {
    const auto byte = static_cast<std::uint32_t>(
        linear_ ? encodeWithin(bounds8(), sum, count_, least, greatest) : roundedQuotient(sum, count_));
    return 0xFF000000u | byte << 16 | byte << 8 | byte;
}

std::uint32_t PixelMean::shown(const Sums& sums) const {
    // A grey pixel's channels have one mean: searched for once.
    if (sums[0] == sums[1] && sums[1] == sums[2]) {
        const auto byte = static_cast<std::uint32_t>(linear_ ? encode(bounds8(), sums[0], count_)
                                                             : roundedQuotient(sums[0], count_));
        return 0xFF000000u | byte << 16 | byte << 8 | byte;
    }
    std::uint32_t pixel = 0xFF000000u;
    for (std::size_t c = 0; c < 3; ++c) {
        const auto byte = static_cast<std::uint32_t>(linear_ ? encode(bounds8(), sums[c], count_)
                                                             : roundedQuotient(sums[c], count_));
        pixel |= byte << (16 - 8 * c);
    }
    return pixel;
}

std::array<std::uint16_t, 3> PixelMean::deep(const Sums& sums) const {
    std::array<std::uint16_t, 3> rgb{};
    for (std::size_t c = 0; c < 3; ++c) {
        rgb[c] = static_cast<std::uint16_t>(linear_ ? encode(bounds16(), sums[c], count_)
                                                    : roundedQuotient(sums[c] * 257, count_));
    }
    return rgb;
}

}  // namespace kestrune::light
