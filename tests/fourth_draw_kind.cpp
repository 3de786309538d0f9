// A fourth draw kind, added as one entry to the draw kinds' table, for the
// tests that show every list of the draws follows that table. Linked into a
// renderer, a Python module and a test program built for them alone.
#include "panel/field_table.h"
#include "render/draws/draws.h"

namespace kestrune {
namespace {

// Copies a1's text into the gap field and paints the picture gray.
void tDraw(Drawing& drawing) {
    drawing.panel.setText(field::gap, drawing.panel.text(field::a1));
    drawing.picture.access().fill(gray(128));
}

constexpr FieldUse kTFields[] = {
    {field::a1, kReads, "the text the t-based draw copies"},
    {field::gap, kWrites, "a copy of a1"},
};

[[maybe_unused]] const bool added = (addDrawKindForTests({"t", "t-based", &tDraw, kTFields, {}}), true);

}  // namespace
}  // namespace kestrune
