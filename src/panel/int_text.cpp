#include "panel/int_text.h"

#include "panel/errors.h"

namespace kestrune {

namespace {

bool isDecimal(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One or more decimal digits to the end; magnitude limit 2^31 (the caller
// narrows by sign).
std::optional<std::uint64_t> decimalDigits(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (!isDecimal(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0x80000000u) value = 0x80000001u;  // saturate: too large either way
    }
    return value;
}

// One or more hexadecimal digits to the end, at most eight significant ones.
std::optional<std::uint32_t> hexDigits(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        const int d = hexValue(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(d);
        if (value > 0xFFFFFFFFu) return std::nullopt;  // a ninth significant digit
    }
    return static_cast<std::uint32_t>(value);
}

// A sign and decimal digits, in range for the sign.
std::optional<std::int32_t> signedDecimal(std::string_view s) {
    const bool negative = s.front() == '-';
    const auto magnitude = decimalDigits(s.substr(1));
    if (!magnitude) return std::nullopt;
    if (negative) {
        if (*magnitude > 0x80000000u) return std::nullopt;
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude));
    }
    if (*magnitude > 0x7FFFFFFFu) return std::nullopt;
    return static_cast<std::int32_t>(*magnitude);
}

// The length of the hexadecimal prefix s starts with ("0x", "0X", "$", "x"
// or "X"), 0 for none.
std::size_t hexPrefix(std::string_view s) {
    if (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X") return 2;
    if (!s.empty() && (s.front() == '$' || s.front() == 'x' || s.front() == 'X')) return 1;
    return 0;
}

}  // namespace

std::optional<std::int32_t> parseInt(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) return signedDecimal(s);
    if (const std::size_t prefix = hexPrefix(s)) {
        const auto bits = hexDigits(s.substr(prefix));
        if (!bits) return std::nullopt;
        return static_cast<std::int32_t>(*bits);  // two's complement above 7FFFFFFF
    }
    const auto magnitude = decimalDigits(s);
    if (!magnitude || *magnitude > 0x7FFFFFFFu) return std::nullopt;
    return static_cast<std::int32_t>(*magnitude);
}

std::int32_t intRead(std::string_view text) {
    if (const auto value = parseInt(text)) return *value;
    throw EConvertError("'" + std::string(text) + "' は整数ではありません");
}

std::string intWrite(std::int64_t value) { return std::to_string(value); }

}  // namespace kestrune
