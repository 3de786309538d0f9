#include "record/messages.h"

#include <cstring>

#include "panel/field_table.h"
#include "record/shown_text.h"
#include "render/faults.h"

namespace kestrune {

namespace {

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
    if (const FaultKind* kind = faultKindOf(error)) return fault(std::string(kind->description), error);
    return shownText(error.message(), kShownFieldText);
}

std::string whyFileFailed(const FileError& error) {
    const bool creating = dynamic_cast<const EFCreateError*>(&error) != nullptr;
    std::string line = (creating ? "cannot create " : "cannot write ") + shownText(error.path(), 1000);
    if (error.errorNumber() != 0) line += ": " + std::string(std::strerror(error.errorNumber()));
    return line;
}

}  // namespace kestrune
