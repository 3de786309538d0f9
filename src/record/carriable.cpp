#include "record/carriable.h"

#include <cstdint>

#include "panel/field_table.h"

namespace kestrune {

namespace {

// What a byte starts: the length of its sequence and its bits of the code
// point; length 0 for a byte that starts none (a continuation byte, C0, C1,
// F5 … FF).
struct Lead {
    std::size_t length;
    std::uint32_t bits;
};

Lead leadOf(unsigned char c) {
    if (c < 0x80) return {1, c};
    if (c >= 0xC2 && c <= 0xDF) return {2, c & 0x1Fu};
    if (c >= 0xE0 && c <= 0xEF) return {3, c & 0x0Fu};
    if (c >= 0xF0 && c <= 0xF4) return {4, c & 0x07u};
    return {0, 0};
}

// The length of the well-formed sequence s starts with, or 0: no overlong
// forms, surrogates or code points past U+10FFFF.
std::size_t sequenceLength(std::string_view s) {
    const Lead lead = leadOf(static_cast<unsigned char>(s[0]));
    if (lead.length == 0 || s.size() < lead.length) return 0;
    std::uint32_t cp = lead.bits;
    for (std::size_t j = 1; j < lead.length; ++j) {
        const auto d = static_cast<unsigned char>(s[j]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3Fu);
    }
    const bool overlong = (lead.length == 3 && cp < 0x800) || (lead.length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return lead.length;
}

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = sequenceLength(s.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace

std::optional<std::string> uncarriable(std::string_view text, Carrier carrier) {
    if (text.find_first_of("\n\r") != std::string_view::npos) return "holds a line break";
    if (text.size() > kMaxCarriedText)
        return "is longer than " + std::to_string(kMaxCarriedText >> 20) + " MiB";
    if (carrier == Carrier::Png) {
        if (text.find('\0') != std::string_view::npos) return "holds a NUL byte";
        if (!validUtf8(text)) return "is not UTF-8";
    }
    return std::nullopt;
}

std::optional<std::string> uncarriableField(const PanelTexts& panel, Carrier carrier) {
    for (int n = 1; n <= kFieldCount; ++n) {
        if (const auto why = uncarriable(panel.text(n), carrier)) {
            return "Edit" + std::to_string(n) + "'s text " + *why;
        }
    }
    return std::nullopt;
}

}  // namespace kestrune
