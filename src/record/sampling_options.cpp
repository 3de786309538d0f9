#include "record/sampling_options.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

#include "record/record.h"

namespace kestrune {

namespace {

// A positive decimal number (digits, at most one point) as the exact
// fraction numerator / 10^places.
struct Decimal {
    std::int64_t numerator = 0;
    int places = 0;
};

Decimal decimalOf(const std::string& option, const std::string& text) {
    Decimal d;
    bool point = false, digits = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && d.numerator < 100000000000 && d.places < 9) {
            d.numerator = d.numerator * 10 + (c - '0');
            d.places += point ? 1 : 0;
            digits = true;
        } else {
            digits = false;
            break;
        }
    }
    if (!digits || d.numerator == 0) {
        throw std::invalid_argument(option + " takes a positive number such as 40 or 37.5, not '" + text +
                                    "'");
    }
    return d;
}

std::int64_t powerOfTen(int places) {
    std::int64_t p = 1;
    for (int i = 0; i < places; ++i) p *= 10;
    return p;
}

// The size that pixels per degree and degrees give: P × D, which must be a
// whole number of pixels; never rounded in silence.
int productSize(const OptionSpelling& spelling, const std::string& ppd, const std::string& deg) {
    const Decimal p = decimalOf(spelling.name("ppd"), ppd), d = decimalOf(spelling.name("deg"), deg);
    const __int128 product = static_cast<__int128>(p.numerator) * d.numerator;
    const __int128 scale = static_cast<__int128>(powerOfTen(p.places)) * powerOfTen(d.places);
    const auto below = static_cast<std::int64_t>(product / scale);
    const std::string typed = spelling.typed("ppd", ppd) + " × " + spelling.typed("deg", deg);
    if (product % scale != 0) {
        throw std::invalid_argument(typed + " is not a whole number of pixels (between " +
                                    std::to_string(below) + " and " + std::to_string(below + 1) +
                                    "); choose values whose product is a whole size, or give " +
                                    spelling.name("size"));
    }
    if (below < Sampling::kMinSize || below > Sampling::kMaxSize) {
        throw std::invalid_argument(typed + " makes " + std::to_string(below) + " pixels; a figure has " +
                                    std::to_string(Sampling::kMinSize) + " to " +
                                    std::to_string(Sampling::kMaxSize));
    }
    return static_cast<int>(below);
}

}  // namespace

int wholeOption(const OptionSpelling& spelling, std::string_view key, const std::string& text, int from,
                int to) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < from || value > to) {
        throw std::invalid_argument(spelling.name(key) + " takes a whole number from " +
                                    std::to_string(from) + " to " + std::to_string(to) + ", not '" + text +
                                    "'");
    }
    return value;
}

void setSamplingOption(const OptionSpelling& spelling, std::string_view key, const std::string& text,
                       Sampling& sampling) {
    if (key == "size") {
        sampling.size = wholeOption(spelling, key, text, Sampling::kMinSize, Sampling::kMaxSize);
    } else if (key == "supersample") {
        sampling.supersample = wholeOption(spelling, key, text, 1, Sampling::kMaxSupersample);
    } else if (key == "average") {
        for (const Averaging a : {Averaging::Linear, Averaging::Encoded}) {
            if (text == averagingName(a)) {
                sampling.averaging = a;
                return;
            }
        }
        throw std::invalid_argument(spelling.name(key) + " takes linear or encoded, not '" + text + "'");
    } else if (key == "depth") {
        if (text != "8" && text != "16")
            throw std::invalid_argument(spelling.name(key) + " takes 8 or 16, not '" + text + "'");
        sampling.depth = text == "8" ? 8 : 16;
    } else {
        throw std::invalid_argument("no sampling option named " + std::string(key));
    }
}

std::optional<int> sizeOf(const OptionSpelling& spelling, const SizeTexts& texts) {
    std::optional<int> size;
    if (texts.size) size = wholeOption(spelling, "size", *texts.size, Sampling::kMinSize, Sampling::kMaxSize);
    if (texts.ppd && texts.deg) {
        const int product = productSize(spelling, *texts.ppd, *texts.deg);
        if (size && product != *size) {
            throw std::invalid_argument(
                spelling.typed("ppd", *texts.ppd) + " × " + spelling.typed("deg", *texts.deg) + " makes " +
                std::to_string(product) + " pixels, not the " + spelling.typed("size", *texts.size));
        }
        return product;
    }
    // With the size, pixels per degree or degrees alone give the other.
    if ((texts.ppd || texts.deg) && !size) {
        throw std::invalid_argument(spelling.name(texts.ppd ? "ppd" : "deg") + " needs " +
                                    spelling.name(texts.ppd ? "deg" : "ppd") + " (or " +
                                    spelling.name("size") + ") to give the figure's size");
    }
    return size;
}

std::uint32_t dpiOf(const OptionSpelling& spelling, const std::string& text) {
    std::uint32_t dpi = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), dpi);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || dpi < 1 ||
        dpi > 1'000'000) {
        throw std::invalid_argument(spelling.name("dpi") +
                                    " takes a whole number of pixels per inch from 1 to 1000000, not '" +
                                    text + "'");
    }
    return dpi;
}

std::string depthNeedsPng(const OptionSpelling& spelling) {
    return spelling.typed("depth", "16") + " needs a PNG; a BMP holds 8 bits a channel";
}

}  // namespace kestrune
