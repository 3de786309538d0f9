// kestrune: the program with its one window.
#include <QApplication>
#include <cstdio>
#include <string_view>

#include "app/DrawKestrune.h"
#include "app/display_check.h"
#include "version/version.h"

namespace {

constexpr const char* kHelp =
    "usage: kestrune [--help] [--version] [Qt's options]\n"
    "Opens the Kestrune window: the parameter panel, the picture, the draws and\n"
    "Save. It needs a display; without one it says so and ends with status 1.\n"
    "kestrune-render computes the same figures without a window.\n"
    "\n"
    "  --version   print the version and exit\n"
    "  -h, --help  print this help and exit\n"
    "Other arguments go to Qt (-platform, -display, ...).\n";

// Answers --help and --version without a window; true when it did.
bool answeredWithoutAWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            std::printf("kestrune %.*s\n", static_cast<int>(kestrune::kVersion.size()),
                        kestrune::kVersion.data());
            return true;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (answeredWithoutAWindow(argc, argv)) return 0;
    if (const auto problem = kestrune::app::displayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }

    QApplication application(argc, argv);
    TForm1 form;
    kestrune::app::setApplicationTitle();
    form.show();
    return QApplication::exec();
}
