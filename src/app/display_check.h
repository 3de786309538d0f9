// Whether the window can open here.
#pragma once

#include <optional>
#include <string>

namespace kestrune::app {

// Why no window can be shown (no display set, or none reachable), in words
// for the user; nothing when a display is there or another Qt platform was
// chosen. Qt itself would abort with a bare platform-plugin error instead.
// With WAYLAND_DISPLAY set but no Wayland to be had, an X display that
// answers is chosen for Qt (QT_QPA_PLATFORM=xcb) and none is a problem.
std::optional<std::string> displayProblem();

}  // namespace kestrune::app
