// kestrune-fields: the field table for the fields page and the manual page, so
// that neither is typed twice (scripts/fields_table.sh, packaging/).
//
//   kestrune-fields markdown | roff   the table alone
//   kestrune-fields readme FILE       FILE (docs/fields.md) with the table between its markers renewed
//   kestrune-fields man FILE          the manual page FILE with the table in place of its marker
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "record/fields_doc.h"

namespace {

constexpr std::string_view kReadmeBegin = "<!-- The field table below is generated from the code:";
constexpr std::string_view kReadmeEnd = "<!-- End of the generated field table. -->";
constexpr std::string_view kManMarker = ".\\\" The field table is put here when the page is built.\n";

std::optional<std::string> contents(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text with the lines between the begin marker's line and the end
// marker replaced by table.
std::optional<std::string> spliced(const std::string& text, const std::string& table) {
    const auto begin = text.find(kReadmeBegin);
    const auto afterBegin = begin == std::string::npos ? begin : text.find('\n', begin);
    const auto end = afterBegin == std::string::npos ? afterBegin : text.find(kReadmeEnd, afterBegin);
    if (end == std::string::npos) return std::nullopt;
    return text.substr(0, afterBegin + 1) + table + text.substr(end);
}

std::optional<std::string> withManTable(const std::string& text) {
    const auto at = text.find(kManMarker);
    if (at == std::string::npos) return std::nullopt;
    return text.substr(0, at) + kestrune::fieldsRoff() + text.substr(at + kManMarker.size());
}

// The fields page or manual page at path with the table put in; nullopt after
// saying why not.
std::optional<std::string> withTable(std::string_view form, const char* path) {
    const auto text = contents(path);
    if (!text) {
        std::cerr << "kestrune-fields: cannot read " << path << "\n";
        return std::nullopt;
    }
    auto out = form == "readme" ? spliced(*text, kestrune::fieldsMarkdown()) : withManTable(*text);
    if (!out) std::cerr << "kestrune-fields: " << path << " has no field-table marker\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view form = argc >= 2 ? argv[1] : "";
    std::optional<std::string> out;
    if (argc == 2 && form == "markdown") {
        out = kestrune::fieldsMarkdown();
    } else if (argc == 2 && form == "roff") {
        out = kestrune::fieldsRoff();
    } else if (argc == 3 && (form == "readme" || form == "man")) {
        out = withTable(form, argv[2]);
        if (!out) return 1;
    } else {
        std::cerr << "usage: kestrune-fields markdown|roff | readme FILE | man FILE\n";
        return 2;
    }
    std::cout << *out;
    return std::cout.flush() ? 0 : 1;
}
