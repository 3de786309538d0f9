/*
 * Builds the English text for three cases: a draw that stopped, an alias that a draw reads in
 * another sense, and a file that could not be written. For a stopped draw the error picks the
 * path: a field number leads to the conversion text, a recognised fault kind to the draw's table
 * of causes or, if none fits, to the grid point, and anything else to the error's own message. The
 * functions share no state and return their text.
 */
#include "record/messages.h"

#include <algorithm>
#include <cstring>

#include "panel/field_table.h"
#include "record/shown_text.h"
#include "render/numeric/faults.h"

namespace kestrune {

namespace {

// Whether a text the integer read refused is a decimal integer all the same
// (blanks, a sign, digits): then only its size is wrong.
bool decimalOutOfRange(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // One sign at most is taken off: "-99999999999" counts as out of range, while "--5" and a lone
    // "+" are not integers.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string conversion(int n, const PanelTexts& panel) {
    const std::string text = panel.text(n);
    return "Edit" + std::to_string(n) + " (" + std::string(fieldInfo(n).alias) + ") holds '" +
           shownText(text, kShownFieldText) + "', which is " +
           (decimalOutOfRange(text) ? "outside the 32-bit range -2147483648 … 2147483647" : "not an integer");
}

std::string pointText(const GridIndex& point) {
    return "grid point (" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
}

std::string fault(const std::string& kind, const Exception& error) {
    if (const auto point = error.point()) return kind + " at " + pointText(*point);
    return kind + " while deriving the draw's parameters, before its grid walk";
}

// "k1 (Edit3) = 0 and n1 (Edit2) = 8": the cause's fields with the values
// the draw read.
std::string causeFields(const FaultCause& cause, const PanelTexts& before) {
    std::string text;
    for (const int n : cause.fields) {
        // A 0 in the cause's list stands for no field, as fields count from 1.
        if (n == 0) continue;
        text += (text.empty() ? "" : " and ") + std::string(fieldInfo(n).alias) + " (Edit" +
                std::to_string(n) + ") = " + std::to_string(readField(before, n));
    }
    return text;
}

std::string faultWithCause(const std::string& kind, const Exception& error, const FaultCause& cause,
                           const PanelTexts& before) {
    std::string line = kind + " in " + std::string(cause.operation) + ": " + causeFields(cause, before);
    if (!cause.condition.empty()) line += ", " + std::string(cause.condition);
    // The error must have a point and the cause must depend on it; otherwise the fields alone
    // explain the fault.
    if (const auto point = error.point(); point && cause.pointMatters) line += ", at " + pointText(*point);
    return line;
}

}  // namespace

std::string whyDrawStopped(const Exception& error, const PanelTexts& panel, const DrawKind& draw,
                           const DrawInputs& before) {
    // A conversion error quotes `panel`, the texts as the draw left them. A fault's cause is
    // looked up and printed from `before` instead, so the values shown are those the draw started
    // with.
    if (const auto n = error.field()) return conversion(*n, panel);
    if (const FaultKind* kind = faultKindOf(error)) {
        const std::string description(kind->description);
        if (const FaultCause* cause = draw.causeOf(kind->fault, before))
            return faultWithCause(description, error, *cause, before.panel);
        return fault(description, error);
    }
    return shownText(error.message(), kShownFieldText);
}

std::string aliasNote(std::string_view name, int n, const std::vector<const DrawKind*>& draws) {
    const std::string_view alias = fieldInfo(n).alias;
    if (name != alias) return "";
    std::string misread;
    std::vector<const DrawKind*> said;
    for (const DrawKind* draw : draws) {
        // A draw listed twice is told of once, and a draw that misreads the alias but does not
        // read the field is left out.
        if (!draw->misreadsAlias(n) || !draw->reads(n) || std::ranges::count(said, draw) != 0) continue;
        said.push_back(draw);
        misread += (misread.empty() ? "" : " and, to the ") + std::string(draw->label) + " draw, the " +
                   std::string(draw->meaning(n));
    }
    if (misread.empty()) return "";
    std::string line = std::string(alias) + " (Edit" + std::to_string(n) + ") is, to the " + misread;
    // The first draw in the table that reads the field in the alias's sense completes the line;
    // where there is none, the line ends after the misreadings.
    for (const DrawKind& kind : drawKinds()) {
        if (kind.reads(n) && !kind.misreadsAlias(n)) {
            line += "; " + std::string(alias) + " names the " + std::string(kind.label) +
                    " draw's reading (" + std::string(kind.meaning(n)) + ")";
            break;
        }
    }
    return line;
}

std::string whyFileFailed(const FileError& error) {
    const bool creating = dynamic_cast<const EFCreateError*>(&error) != nullptr;
    std::string line = (creating ? "cannot create " : "cannot write ") + shownText(error.path(), 1000);
    // With error number 0 the line ends at the path, since strerror would have no failure to
    // describe.
    if (error.errorNumber() != 0) line += ": " + std::string(std::strerror(error.errorNumber()));
    return line;
}

}  // namespace kestrune
