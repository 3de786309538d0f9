#include "record/fields_doc.h"

#include <string_view>

#include "panel/field_table.h"

namespace kestrune {

namespace {

struct DrawName {
    unsigned flag;
    const char* name;
    std::string_view FieldInfo::*meaning;
};

constexpr DrawName kDraws[] = {
    {kKDraw, "k", &FieldInfo::kMeaning},
    {kPhiDraw, "phi", &FieldInfo::phiMeaning},
    {kPDraw, "p", &FieldInfo::pMeaning},
};

std::string drawList(unsigned flags) {
    std::string out;
    for (const DrawName& d : kDraws) {
        if (flags & d.flag) out += (out.empty() ? "" : ", ") + std::string(d.name);
    }
    return out.empty() ? "none" : out;
}

std::string editName(const FieldInfo& f) { return "Edit" + std::to_string(f.number); }

std::string orNone(std::string_view s) { return s.empty() ? "none" : std::string(s); }

// Text safe in a man page: backslashes and minus signs escaped.
std::string roff(std::string_view s) {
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

std::string fieldsText() {
    std::string out =
        "The fields of the panel. --set, --sweep and parameter files take a field by\n"
        "its name EditN or its alias; what is printed names it EditN.\n";
    for (const FieldInfo& f : fieldTable()) {
        out += "\n" + editName(f) + " (" + std::string(f.alias) + "): default " + std::string(f.defaultText) +
               ", unit " + orNone(f.unit) + ", caption " +
               (f.caption.empty() ? "none" : "\"" + std::string(f.caption) + "\"") + "\n";
        for (const DrawName& d : kDraws) {
            const std::string_view meaning = f.*d.meaning;
            if (!meaning.empty())
                out += "  " + std::string(d.name) + "-based: " + std::string(meaning) + "\n";
        }
        out += "  read by " + drawList(f.readBy) + "; written by " + drawList(f.writtenBy) + "\n";
    }
    return out;
}

std::string fieldsMarkdown() {
    std::string out =
        "| Field | Alias | Caption | Default | Unit | k-based draw | phi-based draw | p-based draw | Read by "
        "| "
        "Written by |\n|---|---|---|---|---|---|---|---|---|---|\n";
    for (const FieldInfo& f : fieldTable()) {
        out += "| `" + editName(f) + "` | `" + std::string(f.alias) + "` | " + std::string(f.caption) +
               " | " + std::string(f.defaultText) + " | " + std::string(f.unit) + " | ";
        for (const DrawName& d : kDraws) out += std::string(f.*d.meaning) + " | ";
        out += drawList(f.readBy) + " | " + drawList(f.writtenBy) + " |\n";
    }
    return out;
}

std::string fieldsRoff() {
    std::string out;
    for (const FieldInfo& f : fieldTable()) {
        out += ".TP\n\\fB" + editName(f) + "\\fR (\\fB" + roff(f.alias) + "\\fR)\n";
        out += "Default " + roff(f.defaultText) + "; unit " + roff(orNone(f.unit)) + "; caption " +
               (f.caption.empty() ? "none" : "\\(lq" + roff(f.caption) + "\\(rq") + ".\n";
        for (const DrawName& d : kDraws) {
            const std::string_view meaning = f.*d.meaning;
            if (!meaning.empty()) out += ".br\n" + std::string(d.name) + "\\-based: " + roff(meaning) + ".\n";
        }
        out += ".br\nRead by " + drawList(f.readBy) + "; written by " + drawList(f.writtenBy) + ".\n";
    }
    return out;
}

}  // namespace kestrune
