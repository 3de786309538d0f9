// Rendering one figure from its record: the function the renderer's single
// run, its sweeps and the Python module share.
//
// The record's draws run in order on a copy of its panel and one fresh
// picture, as clicks in the window would. A draw that stops with an error
// ends the run there, as an error ends a handler; nothing is rolled back.
// Thread-safe: figures may be rendered on several threads at once (the draw
// pool takes one draw at a time).
#pragma once

#include <optional>
#include <string>

#include "panel/panel.h"
#include "record/draw_run.h"
#include "record/record.h"
#include "render/surface/picture.h"

namespace kestrune {

struct Figure {
    MemoryPanel panel;             // the panel after the draws, as the window would show it
    Picture picture;               // what the draws painted; empty when none started
    std::optional<DrawStop> stop;  // the draw that stopped with an error, and why
    // The pixels' SHA-256 (record/pixel_hash.h) once worked out, so that a
    // figure's record, its PNG's texts and a manifest row hash it once.
    std::optional<std::string> pixelsSha256;
};

// std::invalid_argument for a record with an unknown draw name. progress,
// when given, receives every progress position the draws set.
Figure renderFigure(const Record& record, const Picture::ProgressSink& progress = {});

}  // namespace kestrune
