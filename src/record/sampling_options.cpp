#include "record/sampling_options.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

#include "record/exact_decimal.h"
#include "record/record.h"
#include "record/shown_text.h"

namespace kestrune {

namespace {

// The size that pixels per degree and degrees give: P × D, exactly, which
// must be a whole number of pixels; never rounded in silence.
int productSize(const OptionSpelling& spelling, const std::string& ppd, const std::string& deg) {
    const ExactDecimal p = ExactDecimal::read(ppd, spelling.name("ppd"));
    const ExactDecimal d = ExactDecimal::read(deg, spelling.name("deg"));
    const ExactDecimal::Product product = ExactDecimal::product(p, d);
    const std::string typed =
        spelling.typed("ppd", shownText(ppd, 40)) + " × " + spelling.typed("deg", shownText(deg, 40));
    const auto inRange = [](std::int64_t n) { return n >= Sampling::kMinSize && n <= Sampling::kMaxSize; };
    if (product.whole && product.below && inRange(*product.below)) return static_cast<int>(*product.below);
    const std::string range =
        "a figure has " + std::to_string(Sampling::kMinSize) + " to " + std::to_string(Sampling::kMaxSize);
    if (!product.below) {
        throw std::invalid_argument(typed + " makes more than " + std::to_string(Sampling::kMaxSize) +
                                    " pixels; " + range);
    }
    const std::int64_t below = *product.below;
    if (product.whole) {
        throw std::invalid_argument(typed + " makes " + std::to_string(below) + " pixels; " + range);
    }
    const std::string between = std::to_string(below) + " and " + std::to_string(below + 1);
    if (below < Sampling::kMinSize || below >= Sampling::kMaxSize) {
        throw std::invalid_argument(typed + " makes between " + between + " pixels; " + range);
    }
    throw std::invalid_argument(typed + " is not a whole number of pixels (between " + between +
                                "); choose values whose product is a whole size, or give " +
                                spelling.name("size"));
}

}  // namespace

int wholeOption(const OptionSpelling& spelling, std::string_view key, const std::string& text, int from,
                int to) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < from || value > to) {
        throw std::invalid_argument(spelling.name(key) + " takes a whole number from " +
                                    std::to_string(from) + " to " + std::to_string(to) + ", not '" +
                                    shownText(text, 40) + "'");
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
        throw std::invalid_argument(spelling.name(key) + " takes linear or encoded, not '" +
                                    shownText(text, 40) + "'");
    } else if (key == "depth") {
        if (text != "8" && text != "16")
            throw std::invalid_argument(spelling.name(key) + " takes 8 or 16, not '" + shownText(text, 40) +
                                        "'");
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
            throw std::invalid_argument(spelling.typed("ppd", shownText(*texts.ppd, 40)) + " × " +
                                        spelling.typed("deg", shownText(*texts.deg, 40)) + " makes " +
                                        std::to_string(product) + " pixels, not the " +
                                        spelling.typed("size", *texts.size));
        }
        return product;
    }
    // Either alone is still read: a value given is a value checked.
    if (texts.ppd) ExactDecimal::read(*texts.ppd, spelling.name("ppd"));
    if (texts.deg) ExactDecimal::read(*texts.deg, spelling.name("deg"));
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
                                    shownText(text, 40) + "'");
    }
    return dpi;
}

std::string depthNeedsPng(const OptionSpelling& spelling) {
    return spelling.typed("depth", "16") + " needs a PNG; a BMP holds 8 bits a channel";
}

}  // namespace kestrune
