// Positive decimals read exactly, in any form a program prints a number:
// "40", "37.5", "37.5000000000", ".5", "5.", "+40", "1e-5", "4.8E+01".
// The value is the decimal's own (digits × 10^exponent), never a binary
// rounding of it, so that a product can be checked to be a whole number.
//
// Bounds, so that no text costs more than a moment: at most kMaxDecimalText
// characters, and a value within 10^-kMaxDecimalPower … 10^kMaxDecimalPower.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

inline constexpr std::size_t kMaxDecimalText = 10000;
inline constexpr int kMaxDecimalPower = 1000;

class ExactDecimal {
public:
    // The decimal `text` is, for the option named `option` ("--ppd", "deg");
    // std::invalid_argument saying why not ("--ppd takes a positive number
    // such as 40 or 37.5, not 'banana'").
    static ExactDecimal read(std::string_view text, const std::string& option);

    // Exactly how many whole units the product a × b is: its whole part
    // (nullopt past 2^62) and whether it has no fraction.
    struct Product {
        std::optional<std::int64_t> below;
        bool whole = false;
    };
    static Product product(const ExactDecimal& a, const ExactDecimal& b);

private:
    ExactDecimal(std::string digits, long exponent) : digits_(std::move(digits)), exponent_(exponent) {}

    std::string digits_;  // significant digits: no leading or trailing zero
    long exponent_ = 0;   // the value is digits_ × 10^exponent_
};

}  // namespace kestrune
