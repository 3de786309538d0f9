// Checks a panel's field texts as one table of {field, expected text}, naming
// the field by its alias when one differs.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "panel/field_table.h"
#include "panel/panel.h"

namespace kestrune {

struct FieldText {
    int field;
    std::string_view text;
};

inline void expectTexts(const PanelTexts& panel, std::initializer_list<FieldText> expected) {
    for (const FieldText& e : expected)
        EXPECT_EQ(panel.text(e.field), e.text) << "field " << fieldInfo(e.field).alias;
}

}  // namespace kestrune
