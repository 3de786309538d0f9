// A kit's ladder: the sizes of one figure whose pixels per degree (size / D
// for a figure D degrees wide) climb from MIN to MAX in steps of at most
// PCT percent, so that a screen of any pixels per degree p within MIN … MAX
// has a rung within half a step of it:
//
//   max(r / p, p / r) ≤ √(1 + PCT / 100)   for the rung nearest p in ratio, r its px/deg
//
// (half the step on a logarithmic scale: 1.489 % for 3 %).
//
// The rungs, worked out exactly on rationals (no rounding anywhere):
//   s₀ = ⌊MIN × D⌋, the largest size at or below MIN px/deg;
//   sᵢ₊₁ = min(⌊sᵢ × (1 + PCT / 100)⌋, ⌈MAX × D⌉), until ⌈MAX × D⌉.
// Every ratio sᵢ₊₁ / sᵢ is at most 1 + PCT / 100 and the rungs bracket
// MIN … MAX, so any p there lies between two rungs whose ratio is at most a
// step, and the nearer of them in ratio is within half a step. Each rung
// is as far above the one before as the step allows, so no rung could be
// left out.
//
// A ladder that cannot be made is refused with a message: sizes outside 16
// … 8192 pixels, or a step smaller than one pixel's at the ladder's foot
// (⌊MIN × D⌋ × PCT / 100 < 1, where the next whole size is already more than
// a step away).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/sampling_options.h"

namespace kestrune {

// A positive rational, exactly: numerator / denominator.
struct Ratio {
    std::int64_t numerator = 0, denominator = 1;
};

// The texts the ladder is read from, as typed.
struct LadderTexts {
    std::string deg;                 // the figure's width in degrees: 10, 2.5
    std::optional<std::string> ppd;  // "MIN:MAX", or "P" for P:P; default 20:130
    std::optional<std::string> step;
    bool stepInPercent = true;  // --step 3 on the command line; step=0.03 in Python
};

struct Ladder {
    Ratio deg;
    std::string degText;     // the degrees' shortest decimal: "10", "2.5"
    std::vector<int> sizes;  // increasing
};

inline constexpr std::string_view kDefaultPpd = "20:130";
inline constexpr std::string_view kDefaultStepPercent = "3";

// The ladder those texts ask for; std::invalid_argument says what is wrong,
// spelt as the caller's options are.
Ladder ladderOf(const OptionSpelling& spelling, const LadderTexts& texts);

// The same from numbers already read: sizes from ⌊min × deg⌋ to
// ⌈max × deg⌉ (std::invalid_argument, plainly worded, where it cannot be made).
std::vector<int> ladderSizes(Ratio deg, Ratio min, Ratio max, Ratio step);

// A number as kit.json holds it: a whole number exactly where it is one,
// else the double nearest it.
struct KitNumber {
    bool whole = true;
    std::int64_t integer = 0;
    double real = 0;
};

// A rung's pixels per degree, size / deg; the degrees themselves.
KitNumber ppdOf(int size, Ratio deg);
KitNumber numberOf(Ratio r);

}  // namespace kestrune
