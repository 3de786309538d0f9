// The field table for people: what `kestrune-render --fields` prints, and
// the copies docs/fields.md and the manual page carry, all made from the one
// table in panel/field_table.h so they never disagree.
#pragma once

#include <string>

#include "render/draws/draws.h"

namespace kestrune {

// What draw d makes of field n, for people: its meaning, and where the
// field's alias names another draw's reading, that it does not say this
// one's. "" for a field d ignores.
std::string fieldMeaning(const DrawKind& d, int n);

std::string fieldsText();      // plain text for a terminal
std::string fieldsMarkdown();  // a Markdown table
std::string fieldsRoff();      // man(7) paragraphs, one per field

}  // namespace kestrune
