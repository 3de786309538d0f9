#include "kit/ladder.h"

#include <stdexcept>

#include "render/grid/sampling.h"

namespace kestrune {

namespace {

using Wide = __int128;

constexpr std::int64_t kMaxDigits = 100'000'000'000;     // a numerator below 10^12
constexpr std::int64_t kMaxDenominator = 1'000'000'000;  // 9 places

// One more digit of a decimal; false where it would take it past the bounds.
bool addDigit(Ratio& r, int digit, bool afterPoint) {
    if (r.numerator >= kMaxDigits || (afterPoint && r.denominator == kMaxDenominator)) return false;
    r.numerator = r.numerator * 10 + digit;
    if (afterPoint) r.denominator *= 10;
    return true;
}

// A positive decimal (digits, at most one point, at most 9 places) as
// numerator / 10^places; nullopt for anything else.
std::optional<Ratio> decimal(std::string_view text) {
    Ratio r;
    bool point = false, digits = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && addDigit(r, c - '0', point)) {
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits || r.numerator == 0) return std::nullopt;
    return r;
}

Ratio positive(const OptionSpelling& spelling, std::string_view key, const std::string& text,
               std::string_view example) {
    const auto r = decimal(text);
    if (!r) {
        throw std::invalid_argument(spelling.name(key) + " takes a positive number such as " +
                                    std::string(example) + ", not '" + text + "'");
    }
    return *r;
}

Wide floorOf(Wide n, Wide d) { return n / d; }  // both positive
Wide ceilOf(Wide n, Wide d) { return (n + d - 1) / d; }

// ⌊a × b⌋ and ⌈a × b⌉ of two ratios.
Wide floorProduct(Ratio a, Ratio b) {
    return floorOf(Wide{a.numerator} * b.numerator, Wide{a.denominator} * b.denominator);
}
Wide ceilProduct(Ratio a, Ratio b) {
    return ceilOf(Wide{a.numerator} * b.numerator, Wide{a.denominator} * b.denominator);
}

// A ratio's shortest decimal (its denominator is a power of ten).
std::string decimalText(Ratio r) {
    std::string whole = std::to_string(r.numerator / r.denominator);
    std::string part;
    for (std::int64_t d = r.denominator, rest = r.numerator % r.denominator; d > 1; d /= 10) {
        rest *= 10;
        part += static_cast<char>('0' + rest / r.denominator);
        rest %= r.denominator;
    }
    while (!part.empty() && part.back() == '0') part.pop_back();
    return part.empty() ? whole : whole + "." + part;
}

struct PpdRange {
    Ratio min, max;
};

PpdRange ppdRange(const OptionSpelling& spelling, const std::string& text) {
    const auto colon = text.find(':');
    const std::string low = text.substr(0, colon);
    const std::string high = colon == std::string::npos ? low : text.substr(colon + 1);
    const auto min = decimal(low), max = decimal(high);
    if (!min || !max || Wide{min->numerator} * max->denominator > Wide{max->numerator} * min->denominator) {
        throw std::invalid_argument(spelling.name("ppd") +
                                    " takes MIN:MAX, pixels per degree from MIN up to MAX (such as " +
                                    std::string(kDefaultPpd) + "), or one number P, not '" + text + "'");
    }
    return {*min, *max};
}

Ratio stepOf(const OptionSpelling& spelling, const LadderTexts& texts) {
    const std::string text =
        texts.step.value_or(std::string(texts.stepInPercent ? kDefaultStepPercent : "0.03"));
    Ratio step =
        positive(spelling, "step", text, texts.stepInPercent ? "3 or 1.5 (percent)" : "0.03 or 0.015");
    if (texts.stepInPercent) step.denominator *= 100;
    return step;
}

// 100 / size percent rounded up to hundredths: the least step a ladder
// starting at that size can take, as a user would type it.
std::string leastStep(int size, bool inPercent) {
    const std::int64_t hundredths = (10000 + size - 1) / size;  // of a percent
    return decimalText(inPercent ? Ratio{hundredths, 100} : Ratio{hundredths, 10000});
}

void checkSizes(const OptionSpelling& spelling, const LadderTexts& texts, Wide low, Wide high) {
    if (low >= Sampling::kMinSize && high <= Sampling::kMaxSize) return;
    const std::string ppd = texts.ppd.value_or(std::string(kDefaultPpd));
    const bool tooSmall = low < Sampling::kMinSize;
    throw std::invalid_argument(spelling.typed("ppd", ppd) + " at " + spelling.typed("deg", texts.deg) +
                                " needs sizes from " + std::to_string(static_cast<std::int64_t>(low)) +
                                " to " + std::to_string(static_cast<std::int64_t>(high)) +
                                " pixels; a figure has " + std::to_string(Sampling::kMinSize) + " to " +
                                std::to_string(Sampling::kMaxSize) + " (" +
                                (tooSmall ? "raise MIN" : "lower MAX") + " or " +
                                (tooSmall ? "raise " : "lower ") + spelling.name("deg") + ")");
}

}  // namespace

std::vector<int> ladderSizes(Ratio deg, Ratio min, Ratio max, Ratio step) {
    const auto foot = static_cast<int>(floorProduct(min, deg));
    const auto top = static_cast<int>(ceilProduct(max, deg));
    if (foot < 1 || (foot < top && Wide{foot} * step.numerator < step.denominator)) {
        throw std::invalid_argument("no ladder: the step is below one pixel at its foot");
    }
    std::vector<int> sizes{foot};
    const Ratio up{step.denominator + step.numerator, step.denominator};
    while (sizes.back() < top) {
        const auto next = floorProduct(Ratio{sizes.back(), 1}, up);
        sizes.push_back(static_cast<int>(std::min<Wide>(next, top)));
    }
    return sizes;
}

Ladder ladderOf(const OptionSpelling& spelling, const LadderTexts& texts) {
    const Ratio deg = positive(spelling, "deg", texts.deg, "10 or 2.5");
    const PpdRange range = ppdRange(spelling, texts.ppd.value_or(std::string(kDefaultPpd)));
    const Ratio step = stepOf(spelling, texts);
    const Wide foot = floorProduct(range.min, deg), top = ceilProduct(range.max, deg);
    checkSizes(spelling, texts, foot, top);
    if (foot < top && foot * step.numerator < step.denominator) {
        const std::string stepText = texts.step.value_or(std::string(kDefaultStepPercent));
        const auto size = static_cast<int>(foot);
        throw std::invalid_argument(
            spelling.typed("step", stepText) + " is finer than whole sizes allow at the " +
            "ladder's foot: " + std::to_string(size) + " and " + std::to_string(size + 1) + " pixels are " +
            leastStep(size, true) + " % apart; give " +
            spelling.typed("step", leastStep(size, texts.stepInPercent)) + " or more, or a larger MIN of " +
            spelling.name("ppd") + " or " + spelling.name("deg"));
    }
    return {deg, decimalText(deg), ladderSizes(deg, range.min, range.max, step)};
}

KitNumber numberOf(Ratio r) {
    if (r.numerator % r.denominator == 0) return {true, r.numerator / r.denominator, 0};
    // Both below 2^53, so each is a double exactly and one division rounds the quotient once.
    return {false, 0, static_cast<double>(r.numerator) / static_cast<double>(r.denominator)};
}

KitNumber ppdOf(int size, Ratio deg) {
    return numberOf(Ratio{std::int64_t{size} * deg.denominator, deg.numerator});
}

}  // namespace kestrune
