// Running a list of draws on one panel and one picture, as successive clicks
// in the window would, and saying in English which one stopped and why.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "render/draws/draws.h"

namespace kestrune {

// The draw that stopped with an error.
struct DrawStop {
    std::exception_ptr error;  // the kestrune::Exception it raised, of its own kind
    std::size_t position = 0;  // 1 … count
    std::size_t count = 0;     // draws in the list
    std::string name;
    std::string boxText;  // the error box's text, the "." rule applied
    std::string reason;   // what stopped it and where, in English
};

// Runs the draws in order on drawing; at the first error, the draw it
// stopped and why (the panel and picture stay as the draw left them).
std::optional<DrawStop> runDraws(Drawing& drawing, const std::vector<const DrawKind*>& draws);

// "draw 2 of 3 (phi) stopped: " and the reason.
std::string describe(const DrawStop& stop);

}  // namespace kestrune
