// A figure at any size: how many pixels a side, how many samples each pixel
// side is sampled with, and how the samples of a pixel are averaged.
//
// The figure is a function of a real position, so it can be evaluated at
// any point and drawn at any size. Contract of the sample grid (see
// docs/how-it-computes.md):
// - sample (i, s) of an N-pixel figure sampled S times per pixel side sits
//   at x = (i + (s + ½) / S) × 512 / N − ½ on the 512-pixel figure's
//   scale; its offset from the draw's centre m (256, or 250 for the p-based
//   draw) is t = ((2j + 1) × 512 − (2m + 1) × N × S) / (2NS) with j = iS + s
//   the sample's column on the fine grid, an exact rational rounded once to
//   a double; rows likewise give u;
// - the samples are walked column by column over the fine grid (sample
//   columns left to right, each top to bottom), and a pixel is written with
//   the mean of its S × S samples when the last of them is done;
// - N = 512 with S = 1 is the window's figure, drawn on its 513 × 513 (or
//   501 × 501) grid exactly as the window draws it.
#pragma once

#include <cstdint>

namespace kestrune {

// How the samples of a pixel are averaged: in linear light (each byte
// decoded through the sRGB curve, the mean encoded back), or the bytes
// themselves (for a display already linearised by a lookup table).
enum class Averaging { Linear, Encoded };

struct Sampling {
    static constexpr int kWindowSize = 512;
    static constexpr int kMinSize = 16, kMaxSize = 8192;
    static constexpr int kMaxSupersample = 8;

    int size = kWindowSize;  // pixels a side
    int supersample = 1;     // samples a pixel side
    Averaging averaging = Averaging::Linear;
    int depth = 8;  // bits a channel kept: 8, or 16 for the averages unrounded to bytes

    // The window's figure, drawn on the grid exactly as the window draws it.
    bool windowGrid() const { return size == kWindowSize && supersample == 1; }
    int samples() const { return size * supersample; }  // sample columns (and rows)
    bool operator==(const Sampling&) const = default;
};

// The offset from centre m of the fine grid's sample column (or row) j: the
// exact rational ((2j + 1) × 512 − (2m + 1) × N × S) / (2NS) rounded once to
// the nearest double, ties to even. Numerator and denominator are integers
// below 2^53, so each is a double exactly and one IEEE division (SSE2, in
// double precision) is that correctly rounded quotient.
inline double sampleOffset(const Sampling& sampling, int j, int centre) {
    const std::int64_t ns = std::int64_t{sampling.size} * sampling.supersample;
    const std::int64_t numerator = (2 * std::int64_t{j} + 1) * 512 - (2 * std::int64_t{centre} + 1) * ns;
    return static_cast<double>(numerator) / static_cast<double>(2 * ns);
}

// Whether sample column (or row) j lies within 0 … last on the 512-pixel
// scale: 0 ≤ x ≤ last with x = ((2j + 1) × 512 − NS) / (2NS), decided on
// the integers.
inline bool sampleWithin(const Sampling& sampling, int j, int last) {
    const std::int64_t ns = std::int64_t{sampling.size} * sampling.supersample;
    const std::int64_t scaled = (2 * std::int64_t{j} + 1) * 512 - ns;  // 2NS × x
    return scaled >= 0 && scaled <= 2 * ns * last;
}

}  // namespace kestrune
