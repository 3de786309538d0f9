#include "record/params.h"
#include "record/shown_text.h"

namespace kestrune {

namespace {

void checkSize(Params& params, const std::string& fileName) {
    try {
        params.checkSize();
    } catch (const std::invalid_argument& e) {
        throw ParamsError(fileName + ": " + e.what());
    }
}

}  // namespace

Params parseParamsText(std::string_view bytes, const std::string& fileName) {
    if (bytes.size() > kMaxParamsBytes) throw ParamsError::tooLarge(fileName);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    Params params;
    int lineNumber = 0;
    while (!bytes.empty()) {
        ++lineNumber;
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            throw ParamsError(where + "a line needs KEY=TEXT, not '" + shownText(line, 80) + "'");
        }
        try {
            params.set(line.substr(0, eq), line.substr(eq + 1));
        } catch (const std::invalid_argument& e) {
            throw ParamsError(where + e.what());
        }
    }
    checkSize(params, fileName);
    return params;
}

}  // namespace kestrune
