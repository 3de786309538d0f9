#include "record/messages.h"

#include <cstring>

#include "panel/field_table.h"
#include "record/shown_text.h"
#include "render/faults.h"

namespace kestrune {

namespace {

std::string faultKind(const Exception& error) {
    if (dynamic_cast<const EInvalidOp*>(&error)) return "invalid floating-point operation";
    if (dynamic_cast<const EZeroDivide*>(&error)) return "floating-point division by zero";
    if (dynamic_cast<const EOverflow*>(&error)) return "floating-point overflow";
    if (dynamic_cast<const EDivByZero*>(&error)) return "integer division by zero";
    return "";
}

std::string conversion(int n, const PanelTexts& panel) {
    return "Edit" + std::to_string(n) + " (" + std::string(fieldInfo(n).alias) + ") holds '" +
           shownText(panel.text(n), kShownFieldText) + "', which is not an integer";
}

std::string fault(const std::string& kind, const Exception& error) {
    if (const auto point = error.point()) {
        return kind + " at grid point (" + std::to_string(point->x) + ", " + std::to_string(point->y) + ")";
    }
    return kind + " while deriving the draw's parameters, before its grid walk";
}

}  // namespace

std::string whyDrawStopped(const Exception& error, const PanelTexts& panel) {
    if (const auto n = error.field()) return conversion(*n, panel);
    if (const std::string kind = faultKind(error); !kind.empty()) return fault(kind, error);
    return shownText(error.message(), kShownFieldText);
}

std::string whyFileFailed(const FileError& error) {
    const bool creating = dynamic_cast<const EFCreateError*>(&error) != nullptr;
    std::string line = (creating ? "cannot create " : "cannot write ") + shownText(error.path(), 1000);
    if (error.errorNumber() != 0) line += ": " + std::string(std::strerror(error.errorNumber()));
    return line;
}

}  // namespace kestrune
