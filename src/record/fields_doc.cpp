/*
 * Builds the panel's field table as terminal text, Markdown and roff, in each case by walking
 * fieldTable() and, for each field, drawKinds(). The three builders share the helpers for names,
 * meanings and read/write lists, so they differ in layout and not in facts. Nothing is kept
 * between calls. A new field or draw kind shows up in all three forms without a change here.
 */
#include "record/fields_doc.h"

#include <string_view>

#include "panel/field_table.h"
#include "render/draws/draws.h"

namespace kestrune {

namespace {

// The kinds that read (or write) field n: "k, phi", or "none".
std::string drawList(int n, bool (DrawKind::*uses)(int) const) {
    // The member pointer is DrawKind::reads or DrawKind::writes, so one loop makes both lists,
    // with the names in drawKinds() order.
    std::string out;
    for (const DrawKind& d : drawKinds()) {
        if ((d.*uses)(n)) out += (out.empty() ? "" : ", ") + std::string(d.name);
    }
    return out.empty() ? "none" : out;
}

// The separator is a parameter so that the same pair can end a sentence ("; written by ") or fill
// two table cells (" | ").
std::string readAndWritten(const FieldInfo& f, std::string_view between) {
    return drawList(f.number, &DrawKind::reads) + std::string(between) +
           drawList(f.number, &DrawKind::writes);
}

std::string meaningOf(const DrawKind& d, const FieldInfo& f) { return fieldMeaning(d, f.number); }

std::string editName(const FieldInfo& f) { return "Edit" + std::to_string(f.number); }

std::string orNone(std::string_view s) { return s.empty() ? "none" : std::string(s); }

// Text safe in a man page: backslashes and minus signs escaped.
std::string roff(std::string_view s) {
    // Characters special only at the start of a line, such as a dot, pass through as they are; a
    // draw's label opens a line in fieldsRoff and so must not begin with one.
    std::string out;
    for (const char c : s) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string fieldMeaning(const DrawKind& d, int n) {
    std::string meaning(d.meaning(n));
    // An ignored field has to stay "", since the text and roff builders skip a draw by that
    // emptiness; the note is therefore added only to a meaning that exists.
    if (!meaning.empty() && d.misreadsAlias(n)) {
        meaning += " (not what its alias " + std::string(fieldInfo(n).alias) +
                   " says, which is another draw's reading)";
    }
    return meaning;
}

std::string fieldsText() {
    std::string out =
        "The fields of the panel. --set, --sweep and parameter files take a field by\n"
        "its name EditN or its alias; what is printed names it EditN. An alias names\n"
        "one reading of its field; where another draw reads the field otherwise, that\n"
        "draw's line says so, and so does a note when the alias is typed for it.\n";
    for (const FieldInfo& f : fieldTable()) {
        out += "\n" + editName(f) + " (" + std::string(f.alias) + "): default " + std::string(f.defaultText) +
               ", unit " + orNone(f.unit) + ", caption " +
               (f.caption.empty() ? "none" : "\"" + std::string(f.caption) + "\"") + "\n";
        for (const DrawKind& d : drawKinds()) {
            const std::string meaning = meaningOf(d, f);
            if (!meaning.empty()) out += "  " + std::string(d.label) + ": " + meaning + "\n";
        }
        out += "  read by " + readAndWritten(f, "; written by ") + "\n";
    }
    return out;
}

std::string fieldsMarkdown() {
    std::string out = "| Field | Alias | Caption | Default | Unit | ";
    // The rule grows in the same loop as the header, so the two keep equal column counts: five
    // fixed, one per draw, two at the end. With three draws that is ten.
    std::string rule = "|---|---|---|---|---|";
    for (const DrawKind& d : drawKinds()) {
        out += std::string(d.label) + " draw | ";
        rule += "---|";
    }
    out += "Read by | Written by |\n" + rule + "---|---|\n";
    for (const FieldInfo& f : fieldTable()) {
        out += "| `" + editName(f) + "` | `" + std::string(f.alias) + "` | " + std::string(f.caption) +
               " | " + std::string(f.defaultText) + " | " + std::string(f.unit) + " | ";
        // An empty meaning still gets its cell here, unlike in the other two forms; skipping it
        // would shift the later columns left.
        for (const DrawKind& d : drawKinds()) out += meaningOf(d, f) + " | ";
        out += readAndWritten(f, " | ") + " |\n";
    }
    return out;
}

std::string fieldsRoff() {
    std::string out;
    for (const FieldInfo& f : fieldTable()) {
        // After .TP the next line is the paragraph's tag and what follows is its indented body.
        out += ".TP\n\\fB" + editName(f) + "\\fR (\\fB" + roff(f.alias) + "\\fR)\n";
        // The quote escapes \(lq and \(rq are added outside roff(), which would otherwise escape
        // their backslashes and print them literally.
        out += "Default " + roff(f.defaultText) + "; unit " + roff(orNone(f.unit)) + "; caption " +
               (f.caption.empty() ? "none" : "\\(lq" + roff(f.caption) + "\\(rq") + ".\n";
        for (const DrawKind& d : drawKinds()) {
            const std::string meaning = meaningOf(d, f);
            // Without .br, roff would fill the draws' lines together into one running paragraph.
            if (!meaning.empty()) out += ".br\n" + roff(d.label) + ": " + roff(meaning) + ".\n";
        }
        out += ".br\nRead by " + readAndWritten(f, "; written by ") + ".\n";
    }
    return out;
}

}  // namespace kestrune
