// The options that choose a figure's sampling and a PNG's physical size,
// read from their texts with one set of messages: the renderer's
// `--size 300` and Python's `size=300` are the same reading, each spelt its
// own way in what it says ("--ppd 37.3 × --deg 10.1 is not a whole number
// of pixels …", "ppd=37.3 × deg=10.1 is not a whole number of pixels …").
// Every function throws std::invalid_argument saying what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "render/grid/sampling.h"

namespace kestrune {

// How an option is spelt in messages: a prefix before its name, and what
// stands between the name and a value.
struct OptionSpelling {
    std::string_view prefix;  // "--" on the command line
    std::string_view joiner;  // " " on the command line, "=" for a keyword

    std::string name(std::string_view key) const { return std::string(prefix) + std::string(key); }
    std::string typed(std::string_view key, std::string_view value) const {
        return name(key) + std::string(joiner) + std::string(value);
    }
};

inline constexpr OptionSpelling kCommandLine{"--", " "};
inline constexpr OptionSpelling kKeywords{"", "="};

// A whole number within from … to, for the option key.
int wholeOption(const OptionSpelling& spelling, std::string_view key, const std::string& text, int from,
                int to);

// Sets the sampling's part that key names ("size", "supersample",
// "average" or "depth") from its text.
void setSamplingOption(const OptionSpelling& spelling, std::string_view key, const std::string& text,
                       Sampling& sampling);

// The texts of size, ppd and deg, each where given.
struct SizeTexts {
    std::optional<std::string> size, ppd, deg;
};

// The size they give: any two of size, ppd and deg give the third, and the
// size is P × D, exactly, which must be a whole number of pixels (never
// rounded: the message names the two whole sizes around it). nullopt when
// none of them is given, so that the size stays what it was.
std::optional<int> sizeOf(const OptionSpelling& spelling, const SizeTexts& texts);

// The pixels per inch a PNG records (1 … 1000000).
std::uint32_t dpiOf(const OptionSpelling& spelling, const std::string& text);

// Why a 16-bit figure cannot be a BMP: "--depth 16 needs a PNG; …".
std::string depthNeedsPng(const OptionSpelling& spelling);

}  // namespace kestrune
