// The 37 fields of the parameter panel: default texts, names, captions and
// units. Front ends print and parse fields through this one table; the draws
// name the fields they read and write by the constants in `field`, and what
// each draw makes of a field is in the draw kinds' table (render/draws/draws.h).
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kestrune {

inline constexpr int kFieldCount = 37;

struct FieldInfo {
    int number;                    // 1 … 37: the field "EditN"
    std::string_view alias;        // short stable name, e.g. "k1"
    std::string_view caption;      // the window's caption near it, "" where none
    std::string_view defaultText;  // the text it shows at start
    std::string_view unit;         // unit of its integer, "" where it has none
};

// Every field, in field order: fieldTable()[n − 1] is field n.
std::span<const FieldInfo> fieldTable();

// The entry of field n (1 … 37); std::out_of_range otherwise.
const FieldInfo& fieldInfo(int n);

// Default text of field n (1 ... 37), the text "EditN" shows at start.
std::string_view defaultText(int n);

// The field a name stands for: "EditN" with N from 1 to 37 written without
// leading zeros, or an alias, matched exactly. nullopt for anything else.
std::optional<int> fieldNamed(std::string_view name);

// The fields by their alias, for the code that reads and writes them.
namespace field {
// clang-format off
inline constexpr int a1 = 1, n1 = 2, k1 = 3, phi1 = 4, p1 = 5;
inline constexpr int n2 = 6, a2 = 7, k2 = 8, phi2 = 9, p2 = 10;
inline constexpr int annulus1 = 11, annulus2 = 12, radius = 13;
inline constexpr int bg_red = 14, bg_green = 15, bg_blue = 16;
inline constexpr int gap = 17, gap_lightness = 18;
inline constexpr int colour1_red = 19, colour1_green = 20, colour1_blue = 21;
inline constexpr int colour2_red = 22, colour2_green = 23, colour2_blue = 24;
inline constexpr int colour3_red = 25, colour3_green = 26, colour3_blue = 27;
inline constexpr int colour4_red = 28, colour4_green = 29, colour4_blue = 30;
inline constexpr int B1 = 31, B2 = 32, RB1 = 33, RB2 = 34, LB1 = 35, LB2 = 36, w = 37;
// clang-format on
}  // namespace field

}  // namespace kestrune
