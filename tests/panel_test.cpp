/*
 * Checks the panel's fields as text: how a text becomes a 32-bit integer, how integers become
 * text, and which names lead to a field. A field stores the text it is given and is converted only
 * when read, so a bad text shows up at the read and not at the write. Reading through the panel
 * adds the field number to the conversion error.
 */
#include "panel/panel.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "panel/errors.h"
#include "panel/field_table.h"
#include "panel/int_text.h"
#include "throw_message.h"

namespace kestrune {
namespace {

using ::testing::Eq;
using ::testing::Optional;
using ::testing::Property;

// An empty value means that the text must be refused.
struct ReadCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// Spaces may lead but not trail, and a sign goes only with decimal digits: -$FF is refused.
// Hexadecimal text fills 32 bits and wraps into the signed range, so $FFFFFFFF is −1 and
// $100000000 is refused, while leading zeros do not count: $00000000010 is 16.
class IntReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IntReadTest, ValueOrConversionErrorWithWholeText) {
    const ReadCase& c = GetParam();
    if (c.value) {
        EXPECT_EQ(intRead(c.text), *c.value) << '"' << c.text << '"';
    } else {
        EXPECT_THROW_MESSAGE(intRead(c.text), EConvertError,
                             std::string("'") + c.text + "' は整数ではありません")
            << '"' << c.text << '"';
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Grammar, IntReadTest,
    ::testing::Values(
        ReadCase{"42", 42}, ReadCase{"  42", 42}, ReadCase{"42 ", {}}, ReadCase{"4 2", {}},
        ReadCase{"+7", 7}, ReadCase{"-0", 0}, ReadCase{"+0", 0}, ReadCase{"0", 0}, ReadCase{"0010", 10},
        ReadCase{"- 5", {}}, ReadCase{"-", {}}, ReadCase{"+", {}}, ReadCase{"", {}}, ReadCase{"   ", {}},
        ReadCase{"$FF", 255}, ReadCase{"xff", 255}, ReadCase{"XFF", 255}, ReadCase{"0xFF", 255},
        ReadCase{"0XfF", 255}, ReadCase{"  $ff", 255}, ReadCase{"-$FF", {}}, ReadCase{"+0x1", {}},
        ReadCase{"$", {}}, ReadCase{"0x", {}}, ReadCase{"x", {}}, ReadCase{"$G", {}},
        ReadCase{"$000000FF", 255}, ReadCase{"$00000000010", 16}, ReadCase{"$FFFFFFFF", -1},
        ReadCase{"$80000000", INT32_MIN}, ReadCase{"$100000000", {}}, ReadCase{"00x1", {}},
        ReadCase{"2147483647", INT32_MAX}, ReadCase{"-2147483648", INT32_MIN},
        ReadCase{"2147483648", {}}, ReadCase{"-2147483649", {}}, ReadCase{"99999999999999999999", {}},
        ReadCase{"1.5", {}}, ReadCase{"1e3", {}}, ReadCase{"\t5", {}}, ReadCase{"\xEF\xBC\x95", {}},
        ReadCase{"\xE3\x80\x80" "5", {}}, ReadCase{"5\n", {}}, ReadCase{"0x-1", {}}));
// clang-format on

TEST(IntRead, MessageKeepsTextPastANul) {
    // The length 3 keeps the NUL and the x; from the bare literal the string would stop after 0,
    // which is a valid number.
    const std::string text("0\0x", 3);
    EXPECT_THROW_MESSAGE(intRead(text), EConvertError, "'" + text + "' は整数ではありません");
}

TEST(IntWrite, DecimalAsPercentD) {
    EXPECT_EQ(intWrite(-125), "-125");
    EXPECT_EQ(intWrite(0), "0");
    EXPECT_EQ(intWrite(5000000000), "5000000000");
    EXPECT_EQ(intWrite(1000000000000), "1000000000000");
    // The lowest value has no positive counterpart in 64 bits, so code that negates before
    // printing would overflow.
    EXPECT_EQ(intWrite(INT64_MIN), "-9223372036854775808");
}

TEST(Panel, DefaultsReadAsTheirIntegers) {
    const MemoryPanel panel;
    const int expected[kFieldCount] = {10000, 8,   1000, 0,   80,  15,  10000, 100, 90,  80,  160, 240, 230,
                                       150,   150, 150,  10,  194, 0,   0,     0,   255, 255, 0,   255, 255,
                                       255,   0,   0,    255, 100, 200, 155,   120, 20,  255, 75};
    // Fields count from 1 and the array from 0: Edit5 is expected[4], 80.
    for (int n = 1; n <= kFieldCount; ++n) EXPECT_EQ(readField(panel, n), expected[n - 1]) << "Edit" << n;
}

TEST(Panel, A64BitWriteFailsTheNextRead) {
    MemoryPanel panel;
    // 5000000000 exceeds 2147483647, so it can be stored as text but not read back as a 32-bit
    // integer until another write replaces it.
    writeField64(panel, 3, 5000000000);
    EXPECT_EQ(panel.text(field::k1), "5000000000");
    EXPECT_THROW(readField(panel, 3), EConvertError);
    writeField32(panel, 3, -125);
    EXPECT_EQ(readField(panel, 3), -125);
}

TEST(Panel, AFailedReadNamesItsField) {
    MemoryPanel panel;
    panel.setText(field::radius, " 1x");
    EXPECT_THROW_MESSAGE(readField(panel, 13), EConvertError, "' 1x' は整数ではありません",
                         Property("field", &Exception::field, Optional(13)),
                         Property("point", &Exception::point, Eq(std::nullopt)));
}

TEST(FieldNames, EditNumbersAndAliasesNameTheirField) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"Edit1", 1},    {"Edit37", 37},       {"k1", 3},     {"phi2", 9},    {"B1", 31},     {"w", 37},
        {"bg_blue", 16}, {"colour4_blue", 30}, {"Edit0", {}}, {"Edit03", {}}, {"Edit38", {}}, {"Edit", {}},
        {"edit3", {}},   {"K1", {}},           {"k1 ", {}},   {"Edit3x", {}}, {"", {}}};
    // Names match exactly, with their case and without leading zeros or trailing blanks; an empty
    // optional means no field.
    for (const auto& [name, field] : cases) EXPECT_EQ(fieldNamed(name), field) << name;
}

TEST(FieldNames, EveryAliasIsDistinctAndNamesItsOwnField) {
    std::set<std::string_view> seen;
    for (const FieldInfo& f : fieldTable()) {
        // insert reports false for a repeat, so two fields sharing an alias fail here by name.
        EXPECT_TRUE(seen.insert(f.alias).second) << f.alias;
        EXPECT_EQ(fieldNamed(f.alias), f.number) << f.alias;
        EXPECT_EQ(defaultText(f.number), f.defaultText);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kFieldCount));
}

TEST(ErrorBox, AppendsDotAfterCharactersAboveDot) {
    EXPECT_EQ(errorBoxText("'x' は整数ではありません"), "'x' は整数ではありません.");
    EXPECT_EQ(errorBoxText("done."), "done.");
    // The last character decides: ) is 0x29, below the dot's 0x2E, and gets none; c is 0x63 and
    // gets one. An empty text has no last character and stays empty.
    EXPECT_EQ(errorBoxText("(fine)"), "(fine)");
    EXPECT_EQ(errorBoxText("abc"), "abc.");
    EXPECT_EQ(errorBoxText(""), "");
}

}  // namespace
}  // namespace kestrune
