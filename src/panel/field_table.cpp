#include "panel/field_table.h"

#include <array>
#include <stdexcept>

namespace kestrune {

namespace {

constexpr unsigned kAll = kKDraw | kPhiDraw | kPDraw;
constexpr unsigned kKPhi = kKDraw | kPhiDraw;
constexpr std::string_view kUnused = "read (a malformed text stops the draw), no other effect";

// clang-format off
constexpr std::array<FieldInfo, kFieldCount> kFields = {{
    {1, "a1", "a, /1000", "10000", "1/1000 px",
     "radial scale of grating 1", "radial scale of grating 1", "radial scale of the grating", kAll, 0},
    {2, "n1", "number of gratings", "8", "spirals",
     "spiral count of grating 1", "spiral count of grating 1; set to 0 when phi1 is 90 or -90",
     "spiral count of the grating", kAll, kPhiDraw},
    {3, "k1", "k, /1000", "1000", "1/1000",
     "pitch constant of grating 1", "pitch constant of grating 1, derived from phi1 and n1 (100 when phi1 is 0)",
     "pitch constant, derived from p1", kKPhi, kPhiDraw | kPDraw},
    {4, "phi1", "φ, 0 is OK, deg", "0", "degrees",
     "pitch angle of grating 1, derived from n1 and k1",
     "pitch angle of grating 1; 0 chooses the sector sawtooth", "pitch angle, derived from n1 and k1",
     kPhiDraw, kKDraw | kPDraw},
    {5, "p1", "p, %", "80", "percent",
     "ratio per turn of grating 1, derived from k1", "ratio per turn of grating 1, derived from k1",
     "ratio per turn of the grating", kPDraw, kKPhi},
    {6, "n2", "number of gratings", "15", "spirals",
     "spiral count of grating 2", "spiral count of grating 2; set to 0 when phi2 is 90 or -90", "",
     kKPhi, kPhiDraw},
    {7, "a2", "/1000", "10000", "1/1000 px",
     "radial scale of grating 2", "radial scale of grating 2", "", kKPhi, 0},
    {8, "k2", "/1000", "100", "1/1000",
     "pitch constant of grating 2", "pitch constant of grating 2, derived from phi2 and n2 (100 when phi2 is 0)",
     "", kKPhi, kPhiDraw},
    {9, "phi2", "90 is OK, deg", "90", "degrees",
     "pitch angle of grating 2, derived from n2 and k2", "pitch angle of grating 2", "", kPhiDraw, kKDraw},
    {10, "p2", "%", "80", "percent",
     "ratio per turn of grating 2, derived from k2", "ratio per turn of grating 2, derived from k2", "",
     0, kKPhi},
    {11, "annulus1", "annulus", "160", "px",
     "outer radius of the second pass's ring about (250, 250)", "inner radius of the annulus mask", "",
     kKPhi, 0},
    {12, "annulus2", "annulus", "240", "px",
     "inner radius of the second pass's ring about (250, 250)", "outer radius of the annulus mask", "",
     kKPhi, 0},
    {13, "radius", "半径", "230", "gray level (k), px (phi)",
     "gray level where both gratings are light", "radius of the 中抜き and 外抜き masks", "", kKPhi, 0},
    {14, "bg_red", "背景色", "150", "gray level (k), red (phi)",
     "gray level where grating 1 is light and grating 2 dark", "red of the background colour", "", kKPhi, 0},
    {15, "bg_green", "背景色", "150", "gray level (k), green (phi)",
     "gray level where grating 1 is dark and grating 2 light", "green of the background colour", "", kKPhi, 0},
    {16, "bg_blue", "背景色", "150", "gray level (k), blue (phi)",
     "gray level where both gratings are dark", "blue of the background colour", "", kKPhi, 0},
    {17, "gap", "gap", "10", "", "", kUnused, "", kPhiDraw, 0},
    {18, "gap_lightness", "gap's, lightness", "194", "", "", kUnused, "", kPhiDraw, 0},
    {19, "colour1_red", "", "0", "", "", kUnused, "", kPhiDraw, 0},
    {20, "colour1_green", "", "0", "", "", kUnused, "", kPhiDraw, 0},
    {21, "colour1_blue", "", "0", "", "", kUnused, "", kPhiDraw, 0},
    {22, "colour2_red", "", "255", "", "", kUnused, "", kPhiDraw, 0},
    {23, "colour2_green", "", "255", "", "", kUnused, "", kPhiDraw, 0},
    {24, "colour2_blue", "", "0", "", "", kUnused, "", kPhiDraw, 0},
    {25, "colour3_red", "", "255", "", "", kUnused, "", kPhiDraw, 0},
    {26, "colour3_green", "", "255", "", "", kUnused, "", kPhiDraw, 0},
    {27, "colour3_blue", "", "255", "", "", kUnused, "", kPhiDraw, 0},
    {28, "colour4_red", "", "0", "", "", kUnused, "", kPhiDraw, 0},
    {29, "colour4_green", "", "0", "", "", kUnused, "", kPhiDraw, 0},
    {30, "colour4_blue", "", "255", "", "", kUnused, "", kPhiDraw, 0},
    {31, "B1", "region 1, base", "100", "gray level", "", "base level of region 1", "", kPhiDraw, 0},
    {32, "B2", "region 2, base", "200", "gray level", "", "base level of region 2", "", kPhiDraw, 0},
    {33, "RB1", "region 1, right border", "155", "gray level", "", "right-border level of region 1", "",
     kPhiDraw, 0},
    {34, "RB2", "region 2, right border", "120", "gray level", "", "right-border level of region 2", "",
     kPhiDraw, 0},
    {35, "LB1", "region 1, left border", "20", "gray level", "", "left-border level of region 1", "",
     kPhiDraw, 0},
    {36, "LB2", "region 2, left border", "255", "gray level", "", "left-border level of region 2", "",
     kPhiDraw, 0},
    {37, "w", "border width, / 500", "75", "1/500 of a half period", "",
     "border width of the regions (sector sawtooth)", "", kPhiDraw, 0},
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
