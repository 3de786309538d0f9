#include "panel/field_table.h"

#include <array>
#include <stdexcept>

namespace kestrune {

namespace {

// clang-format off
constexpr std::array<FieldInfo, kFieldCount> kFields = {{
    {1, "a1", "a, /1000", "10000", "1/1000 px"},
    {2, "n1", "number of gratings", "8", "spirals"},
    {3, "k1", "k, /1000", "1000", "1/1000"},
    {4, "phi1", "φ, 0 is OK, deg", "0", "degrees"},
    {5, "p1", "p, %", "80", "percent"},
    {6, "n2", "number of gratings", "15", "spirals"},
    {7, "a2", "/1000", "10000", "1/1000 px"},
    {8, "k2", "/1000", "100", "1/1000"},
    {9, "phi2", "90 is OK, deg", "90", "degrees"},
    {10, "p2", "%", "80", "percent"},
    {11, "annulus1", "annulus", "160", "px"},
    {12, "annulus2", "annulus", "240", "px"},
    {13, "radius", "半径", "230", "gray level (k), px (phi)"},
    {14, "bg_red", "背景色", "150", "gray level (k), red (phi)"},
    {15, "bg_green", "背景色", "150", "gray level (k), green (phi)"},
    {16, "bg_blue", "背景色", "150", "gray level (k), blue (phi)"},
    {17, "gap", "gap", "10", ""},
    {18, "gap_lightness", "gap's, lightness", "194", ""},
    {19, "colour1_red", "", "0", ""},
    {20, "colour1_green", "", "0", ""},
    {21, "colour1_blue", "", "0", ""},
    {22, "colour2_red", "", "255", ""},
    {23, "colour2_green", "", "255", ""},
    {24, "colour2_blue", "", "0", ""},
    {25, "colour3_red", "", "255", ""},
    {26, "colour3_green", "", "255", ""},
    {27, "colour3_blue", "", "255", ""},
    {28, "colour4_red", "", "0", ""},
    {29, "colour4_green", "", "0", ""},
    {30, "colour4_blue", "", "255", ""},
    {31, "B1", "region 1, base", "100", "gray level"},
    {32, "B2", "region 2, base", "200", "gray level"},
    {33, "RB1", "region 1, right border", "155", "gray level"},
    {34, "RB2", "region 2, right border", "120", "gray level"},
    {35, "LB1", "region 1, left border", "20", "gray level"},
    {36, "LB2", "region 2, left border", "255", "gray level"},
    {37, "w", "border width, / 500", "75", "1/500 of a half period"},
}};
// clang-format on

constexpr bool numberedInOrder() {
    for (int n = 1; n <= kFieldCount; ++n) {
        if (kFields[static_cast<std::size_t>(n - 1)].number != n) return false;
    }
    return true;
}
static_assert(numberedInOrder());
static_assert(kFields[field::k1 - 1].alias == "k1" && kFields[field::w - 1].alias == "w");

std::optional<int> editNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "Edit";
    if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 2 || name.substr(0, 4) != kPrefix) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(kPrefix.size());
    if (digits[0] == '0') return std::nullopt;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > kFieldCount) return std::nullopt;
    return n;
}

}  // namespace

std::span<const FieldInfo> fieldTable() { return kFields; }

const FieldInfo& fieldInfo(int n) {
    if (n < 1 || n > kFieldCount) throw std::out_of_range("no such field");
    return kFields[static_cast<std::size_t>(n - 1)];
}

std::string_view defaultText(int n) { return fieldInfo(n).defaultText; }

std::optional<int> fieldNamed(std::string_view name) {
    if (const auto n = editNumber(name)) return n;
    for (const FieldInfo& f : kFields) {
        if (f.alias == name) return f.number;
    }
    return std::nullopt;
}

}  // namespace kestrune
