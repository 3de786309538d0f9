/*
 * Estimates a figure's peak memory from a few measurements and puts it into words. figurePeakMiB
 * picks the column by depth and interpolates by pixel count, figureNeeds sets the estimate in a
 * phrase, and notEnoughMemory prefixes that. Supersampling changes the wording but not the
 * estimate.
 */
#include "record/figure_memory.h"

#include <array>
#include <cmath>

namespace kestrune {

namespace {

// Measured peaks in MiB by side, 8 and 16 bits a channel (rounded up to
// 10 MiB, never less than a smaller side's).
struct Peak {
    int side;
    double depth8, depth16;
};
// Rows must stay in ascending order of side: the lookup stops at the first one that is not smaller
// than the figure.
constexpr std::array<Peak, 5> kPeaks{{
    {512, 40, 40},
    {1024, 40, 50},
    {2048, 80, 140},
    {4096, 240, 300},
    {8192, 510, 1130},
}};

double pixels(int side) { return static_cast<double>(side) * side; }

}  // namespace

std::uint64_t figurePeakMiB(const Sampling& sampling) {
    const auto at = [&](const Peak& p) { return sampling.depth == 16 ? p.depth16 : p.depth8; };
    if (sampling.size <= kPeaks.front().side) return static_cast<std::uint64_t>(at(kPeaks.front()));
    for (std::size_t i = 1; i < kPeaks.size(); ++i) {
        const Peak &below = kPeaks[i - 1], &above = kPeaks[i];
        // The last pair is never skipped, so a side past 8192 is extrapolated along the line from
        // 4096 to 8192.
        if (sampling.size > above.side && i + 1 < kPeaks.size()) continue;
        // For side 3072 at 8 bits the share is 5242880 / 12582912, about 0.417, giving 80 + 0.417
        // × 160, about 147, which is rounded up to 150.
        const double share =
            (pixels(sampling.size) - pixels(below.side)) / (pixels(above.side) - pixels(below.side));
        const double mib = at(below) + share * (at(above) - at(below));
        return static_cast<std::uint64_t>(std::ceil(mib / 10) * 10);
    }
    return static_cast<std::uint64_t>(at(kPeaks.back()));
}

std::string figureNeeds(const Sampling& sampling) {
    const std::string side = std::to_string(sampling.size), s = std::to_string(sampling.supersample);
    const std::string samples = sampling.supersample == 1 ? "1 sample" : s + " × " + s + " samples";
    return side + " × " + side + " pixels, " + std::to_string(sampling.depth) + " bits a channel, " +
           samples + " a pixel, about " + std::to_string(figurePeakMiB(sampling)) + " MiB at its peak";
}

std::string notEnoughMemory(const Sampling& sampling) {
    return "not enough memory for the figure: " + figureNeeds(sampling);
}

}  // namespace kestrune
