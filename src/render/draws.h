// The draws by name, for front ends that pick one at run time, and the one
// way every front end runs a draw.
#pragma once

#include <string_view>
#include <vector>

#include "render/drawing.h"

namespace kestrune {

using DrawFunction = void (*)(Drawing&);

// "k" and the other draws the engine has; nullptr for an unknown name.
DrawFunction drawNamed(std::string_view name);

// draw(drawing) under the draws' floating-point environment (fpu.h); the
// caller's control words are its own again on return, also by an exception.
void runDraw(DrawFunction draw, Drawing& drawing);

// The names drawNamed knows, in the window's order of its buttons.
std::vector<std::string_view> drawNames();

}  // namespace kestrune
