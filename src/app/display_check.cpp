#include "app/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace kestrune::app {

namespace {

namespace fs = std::filesystem;

std::string_view env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool xDisplayReachable() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

// A path as a shell takes it: quoted where it holds anything but plain characters.
std::string forShell(const std::string& path) {
    if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_/.+-") ==
        std::string::npos) {
        return path;
    }
    std::string quoted = "'";
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// This program and the renderer where they are (installed side by side, or
// in a build folder), so the advice can be followed as printed.
struct Programs {
    std::string window = "kestrune", renderer = "kestrune-render";
};

Programs programs() {
    Programs p;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return p;
    p.window = forShell(self.string());
    for (const fs::path& folder : {self.parent_path(), self.parent_path().parent_path()}) {
        if (fs::exists(folder / "kestrune-render", error)) {
            p.renderer = forShell((folder / "kestrune-render").string());
            break;
        }
    }
    return p;
}

}  // namespace

std::optional<std::string> displayProblem() {
    const std::string_view platform = env("QT_QPA_PLATFORM");
    if (!platform.empty() && platform.rfind("xcb", 0) != 0) return std::nullopt;
    // A Wayland session may serve the window without X.
    if (platform.empty() && !env("WAYLAND_DISPLAY").empty()) return std::nullopt;

    const std::string display(env("DISPLAY"));
    std::string why;
    if (display.empty()) {
        why = "there is no display (DISPLAY is not set)";
    } else if (!xDisplayReachable()) {
        why = "the display " + display + " cannot be reached";
    } else {
        return std::nullopt;
    }
    const Programs p = programs();
    return "kestrune: the window needs a display, and " + why +
           ".\n"
           "Start it from a desktop session, or on a virtual display:\n"
           "    xvfb-run -a " +
           p.window +
           "\n"
           "To compute pictures without a window, use " +
           p.renderer + ".";
}

}  // namespace kestrune::app
