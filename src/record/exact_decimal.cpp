#include "record/exact_decimal.h"

#include <gmpxx.h>

#include <limits>
#include <stdexcept>

#include "record/shown_text.h"

namespace kestrune {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits at the front of text, taken off it.
std::string_view takeDigits(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && isDigit(text[n])) ++n;
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

// An exponent's digits as a number, held at a bound far past any value
// read (so that no exponent overflows).
long exponentOf(std::string_view digits) {
    long value = 0;
    for (const char c : digits) value = std::min(value * 10 + (c - '0'), 1'000'000'000L);
    return value;
}

// The parts of a decimal: digits before and after the point and the
// exponent; nullopt unless text is one (an optional "+", one digit at least
// in the mantissa, an optional exponent with its sign).
struct Parts {
    std::string_view whole, fraction;
    long exponent = 0;
};

std::optional<Parts> partsOf(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    Parts parts;
    parts.whole = takeDigits(text);
    if (text.starts_with('.')) {
        text.remove_prefix(1);
        parts.fraction = takeDigits(text);
    }
    if (parts.whole.empty() && parts.fraction.empty()) return std::nullopt;
    if (text.starts_with('e') || text.starts_with('E')) {
        text.remove_prefix(1);
        const bool negative = text.starts_with('-');
        if (negative || text.starts_with('+')) text.remove_prefix(1);
        const std::string_view digits = takeDigits(text);
        if (digits.empty()) return std::nullopt;
        parts.exponent = negative ? -exponentOf(digits) : exponentOf(digits);
    }
    if (!text.empty()) return std::nullopt;
    return parts;
}

mpz_class tenTo(long power) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(power));
    return p;
}

}  // namespace

ExactDecimal ExactDecimal::read(std::string_view text, const std::string& option) {
    const std::string shown = shownText(text, 40);
    if (text.size() > kMaxDecimalText) {
        throw std::invalid_argument(option + " takes a number of at most " + std::to_string(kMaxDecimalText) +
                                    " characters, not '" + shown + "'");
    }
    const std::optional<Parts> parts = partsOf(text);
    std::string digits = parts ? std::string(parts->whole) + std::string(parts->fraction) : "";
    const auto first = digits.find_first_not_of('0');
    if (!parts || first == std::string::npos) {
        throw std::invalid_argument(option + " takes a positive number such as 40 or 37.5, not '" + shown +
                                    "'");
    }
    const auto last = digits.find_last_not_of('0');
    long exponent = parts->exponent - static_cast<long>(parts->fraction.size()) +
                    static_cast<long>(digits.size() - 1 - last);
    digits = digits.substr(first, last + 1 - first);
    // The place of the leading digit: the value lies in 10^lead … 10^(lead+1).
    const long lead = exponent + static_cast<long>(digits.size()) - 1;
    if (lead < -kMaxDecimalPower || lead >= kMaxDecimalPower) {
        throw std::invalid_argument(option + " takes a positive number from 1e-" +
                                    std::to_string(kMaxDecimalPower) + " to 1e" +
                                    std::to_string(kMaxDecimalPower) + ", not '" + shown + "'");
    }
    return ExactDecimal(std::move(digits), exponent);
}

ExactDecimal::Product ExactDecimal::product(const ExactDecimal& a, const ExactDecimal& b) {
    mpz_class n = mpz_class(a.digits_) * mpz_class(b.digits_);
    const long exponent = a.exponent_ + b.exponent_;
    Product out;
    if (exponent >= 0) {
        n *= tenTo(exponent);
        out.whole = true;
    } else {
        const mpz_class scale = tenTo(-exponent);
        const mpz_class remainder = n % scale;
        n /= scale;
        out.whole = remainder == 0;
    }
    if (n <= mpz_class(std::int64_t{1} << 62)) out.below = static_cast<std::int64_t>(n.get_si());
    return out;
}

}  // namespace kestrune
