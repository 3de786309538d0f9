// Rendering one figure from its record: the function the renderer's single
// run, its sweeps and the Python module share.
//
// The record's draws run in order on a copy of its panel and one fresh
// picture, as clicks in the window would. A draw that stops with an error
// ends the run there, as an error ends a handler; nothing is rolled back.
// Thread-safe: figures may be rendered on several threads at once (the draw
// pool takes one draw at a time).
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>

#include "panel/panel.h"
#include "record/record.h"
#include "render/surface.h"

namespace kestrune {

// Where and how a run stopped.
struct DrawStop {
    std::size_t draw = 0;      // index into Record::draws of the draw that stopped
    std::exception_ptr error;  // the kestrune::Exception it raised, of its own kind
    std::string message;       // that error's message
};

struct Figure {
    MemoryPanel panel;             // the panel after the draws, as the window would show it
    Picture picture;               // what the draws painted; empty when none started
    std::optional<DrawStop> stop;  // set when a draw stopped with an error
};

// std::invalid_argument for a record with an unknown draw name. progress,
// when given, receives every progress position the draws set.
Figure renderFigure(const Record& record, const Picture::ProgressSink& progress = {});

}  // namespace kestrune
