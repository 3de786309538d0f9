// Random field texts for property tests: ordinary values, the edges of each
// field's meaning (every threshold a draw has), extremes, and texts that are
// not integers at all.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kestrune {

// Texts for a field: ordinary values, the edges of its meaning, extremes
// and a few that are not integers at all.
class PanelValues {
public:
    // The same seed and the same order of calls give the same texts, so a failing case can be
    // repeated from its seed.
    explicit PanelValues(std::uint32_t seed) : random_(seed) {}

    std::string text(int field) {
        // Of 100 equally likely rolls, 3 give an odd text, 10 a 32-bit number of either sign, 12 a
        // number from -1000 to 1000, and the other 75 an entry from the field's own list.
        const int roll = pick(100);
        if (roll < 3) return oddText();
        if (roll < 13) return std::to_string(static_cast<std::int32_t>(random_()));  // anything at all
        if (roll < 25) return std::to_string(pick(2001) - 1000);
        const std::vector<std::string>& special = edges(field);
        return special[static_cast<std::size_t>(pick(static_cast<int>(special.size())))];
    }

    // Gives 0 to count - 1, so count must be above zero. The plain remainder picks alike with
    // every standard library, which std::uniform_int_distribution does not promise.
    int pick(int count) { return static_cast<int>(random_() % static_cast<std::uint32_t>(count)); }

private:
    std::string oddText() {  // malformed, or valid in an unusual form
        static const char* const texts[] = {"",           " 1",          "1 ",  "abc", "1e3",
                                            "2147483648", "-2147483649", "--1", "+"};
        static const char* const valid[] = {"$7F", "0x10", "+5", "-0"};
        // 13 is the nine malformed texts plus the four valid ones: 8 picks "+" and 9 picks "$7F".
        // Adding a text to either list changes these numbers.
        const int i = pick(13);
        return i < 9 ? texts[i] : valid[i - 9];
    }

    // The lists are built on first use and last until the program ends, so the returned reference
    // stays valid. Each needs at least one entry, because text() picks by size. Several hold both
    // sides of a step, such as 255 and 256 or 71999 and 72000, to catch comparisons that are off
    // by one.
    static const std::vector<std::string>& edges(int field) {
        static const std::vector<std::string> scale = {
            "0", "-1", "1", "-5", "10000", "1000", "250", "2147483647", "-2147483648", "999", "12000"};
        static const std::vector<std::string> pitch = {
            "0",     "1",        "-1",       "1000",       "100",         "-2687", "-6217",
            "-6218", "-1806713", "-1806714", "2147483647", "-2147483648", "5000"};
        static const std::vector<std::string> count = {
            "0",   "1",     "-1",    "8",      "-8",         "15",          "12",   "7",
            "700", "71999", "72000", "-72000", "2147483647", "-2147483648", "36001"};
        static const std::vector<std::string> angle = {"0",   "90", "-90", "180", "-180",
                                                       "270", "45", "-45", "10",  "80",
                                                       "1",   "89", "-1",  "360", "2147483647"};
        static const std::vector<std::string> ratio = {"0",  "100", "-1", "1",          "80",
                                                       "99", "101", "53", "2147483647", "-2147483648"};
        static const std::vector<std::string> radius = {"0",          "-1",          "1",    "160", "240",
                                                        "230",        "256",         "362",  "363", "100",
                                                        "2147483647", "-2147483648", "46341"};
        static const std::vector<std::string> level = {"0",   "150", "230", "255",        "256",
                                                       "300", "-1",  "20",  "2147483647", "-2147483648"};
        static const std::vector<std::string> width = {
            "0",   "-1",  "1",    "75",         "250",         "251",       "300",
            "500", "501", "1001", "1073741824", "-2147483648", "2147483647"};
        static const std::vector<std::string> plain = {"0", "1", "100", "-7"};
        switch (field) {
            case 1:
            case 7: return scale;
            case 3:
            case 8: return pitch;
            case 2:
            case 6: return count;
            case 4:
            case 9: return angle;
            case 5:
            case 10: return ratio;
            case 11:
            case 12:
            case 13: return radius;
            case 14:
            case 15:
            case 16:
            case 31:
            case 32:
            case 33:
            case 34:
            case 35:
            case 36: return level;
            case 37: return width;
            // Fields 17 to 30, and numbers with no case above, still get valid integers.
            default: return plain;
        }
    }

    std::mt19937 random_;
};

}  // namespace kestrune
