// kestrune-fields markdown|roff: the field table for the README and the
// manual page (see scripts/fields_table.sh and packaging/CMakeLists.txt).
#include <iostream>
#include <string_view>

#include "record/fields_doc.h"

int main(int argc, char** argv) {
    const std::string_view form = argc == 2 ? argv[1] : "";
    if (form == "markdown") {
        std::cout << kestrune::fieldsMarkdown();
    } else if (form == "roff") {
        std::cout << kestrune::fieldsRoff();
    } else {
        std::cerr << "usage: kestrune-fields markdown|roff\n";
        return 2;
    }
    return std::cout.flush() ? 0 : 1;
}
