#include "app/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <cstdlib>
#include <cstring>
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

// A compositor accepts connections where WAYLAND_DISPLAY points (a name in
// XDG_RUNTIME_DIR, or a path).
bool waylandSocketAnswers() {
    std::string path(env("WAYLAND_DISPLAY"));
    if (path.front() != '/') {
        const std::string_view runtime = env("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Qt has a Wayland platform plugin to load (Debian ships it apart, in qt6-wayland).
bool qtHasWaylandPlatform() {
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    const QString extra = qEnvironmentVariable("QT_PLUGIN_PATH");
    if (!extra.isEmpty()) folders += extra.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        if (!platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty()) return true;
    }
    return false;
}

bool waylandUsable() { return qtHasWaylandPlatform() && waylandSocketAnswers(); }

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
    // A Wayland session may serve the window without X. When it cannot
    // (no compositor answers, or Qt has no Wayland plugin), Qt would try it
    // and then X; X is checked here instead, so a missing display is told,
    // not an abort.
    const bool waylandSet = platform.empty() && !env("WAYLAND_DISPLAY").empty();
    if (waylandSet && waylandUsable()) return std::nullopt;

    const std::string display(env("DISPLAY"));
    std::string why;
    if (display.empty()) {
        why = "there is no display (DISPLAY is not set)";
    } else if (!xDisplayReachable()) {
        why = "the display " + display + " cannot be reached";
    } else {
        if (waylandSet) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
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
