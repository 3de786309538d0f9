// kestrune: the program with its one window.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/DrawKestrune.h"
#include "app/display_check.h"
#include "version/version.h"

namespace {

constexpr const char* kHelp =
    "usage: kestrune [--help] [--version] [Qt's options] [FILE]\n"
    "Opens the Kestrune window: the parameter panel, the picture, the draws and\n"
    "Save. It needs a display; without one it says so and ends with status 1.\n"
    "kestrune-render computes the same figures without a window.\n"
    "\n"
    "FILE, a record, a parameter file or a PNG that carries one, fills the panel\n"
    "and both selections as the figure's record gives them; no draw runs until\n"
    "you ask. A file that cannot be read shows in the error box.\n"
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

// The file named after Qt took its options out of argv; nullopt for none.
// More than one, or an option neither Qt nor we know, is a usage error.
std::optional<std::string> fileArgument(int argc, char** argv, bool* usageError) {
    std::optional<std::string> file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with('-') || file) {
            std::fprintf(stderr,
                         "kestrune: %s: %.*s\nusage: kestrune [--help] [--version] [Qt's options] [FILE]\n",
                         file && !arg.starts_with('-') ? "one file at most" : "unknown option",
                         static_cast<int>(arg.size()), arg.data());
            *usageError = true;
            return std::nullopt;
        }
        file = std::string(arg);
    }
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (answeredWithoutAWindow(argc, argv)) return 0;
    if (const auto problem = kestrune::app::displayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }

    QApplication application(argc, argv);
    bool usageError = false;
    const std::optional<std::string> file = fileArgument(argc, argv, &usageError);
    if (usageError) return 2;
    TForm1 form;
    kestrune::app::setApplicationTitle();
    form.show();
    // Once the window is up: an unreadable file's error box comes over it.
    if (file) QTimer::singleShot(0, &form, [&form, &file] { form.openFile(*file); });
    return QApplication::exec();
}
